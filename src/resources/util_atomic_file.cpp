#include "resources/util_atomic_file.h"

#include <exception>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/md5_manager.h"
#include "resources/util_paths.h"

namespace Shell::Util {

namespace {

std::string tempPathAvoiding(const std::string& path, const ListedName& listed) {
  const std::string dataPath = DataPath();
  if (!path.starts_with(dataPath)) return path + ".tmp";
  const std::string name = path.substr(dataPath.size());
  return TempPathFor(path, name,
                     [&listed](const std::string& n) { return Md5Manager::IsListed(n) || (listed && listed(n)); });
}

}  // namespace

std::string TempPathFor(const std::string& path) { return tempPathAvoiding(path, {}); }

std::string TempPathFor(const std::string& path, const std::string& name,
                        const std::function<bool(const std::string& name)>& listed) {
  std::string suffix = ".tmp";
  while (listed && listed(name + suffix)) suffix += '~';
  return path + suffix;
}

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, const ListedName& listed) {
  platform::FileSystem& files = platform::files();
  const std::string temp = tempPathAvoiding(path, listed);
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

void WriteTextAtomic(const std::string& path, std::string_view text, const ListedName& listed) {
  WriteFileAtomic(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, listed);
}

bool IsDiskFull(std::string_view failure) {
  if (failure.rfind("HTTP/", 0) == 0) return false;
  return failure.find("Disk full") != std::string_view::npos;
}

}  // namespace Shell::Util
