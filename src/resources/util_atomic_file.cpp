#include "resources/util_atomic_file.h"

#include <exception>

#include "platform/file_system.h"
#include "platform/platform.h"

namespace Shell::Util {

std::string TempPathFor(const std::string& path) { return path + ".tmp"; }

std::string TempPathFor(const std::string& path, const std::string& name,
                        const std::function<bool(const std::string& name)>& listed) {
  std::string suffix = ".tmp";
  while (listed && listed(name + suffix)) suffix += '~';
  return path + suffix;
}

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
  platform::FileSystem& files = platform::files();
  const std::string temp = TempPathFor(path);
  try {
    files.writeAll(temp, bytes);
    files.rename(temp, path);
  } catch (...) {
    try {
      files.remove(temp);
    } catch (const std::exception&) {
      // The next write of this file truncates the leftover.
    }
    throw;
  }
}

void WriteTextAtomic(const std::string& path, std::string_view text) {
  WriteFileAtomic(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool IsDiskFull(std::string_view failure) {
  if (failure.rfind("HTTP/", 0) == 0) return false;
  return failure.find("Disk full") != std::string_view::npos;
}

}  // namespace Shell::Util
