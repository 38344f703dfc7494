/*
 * Folder creation and file replacement share one try block, so a std::exception from either is
 * logged and turned into false.
 */
#include "assets/ostra_io.h"

#include <exception>

#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/util_atomic_file.h"

namespace Ostra {

bool IO::SaveAssetBundle(const std::string& localPath, std::span<const std::uint8_t> data) {
  using namespace Shell;
  try {
    const std::size_t slash = localPath.rfind('/');
    // For "a/b/c" this creates "a/b"; a bare file name has no folder to create.
    if (slash != std::string::npos) platform::files().createDirectories(localPath.substr(0, slash));
    Util::WriteFileAtomic(localPath, data);
    return true;
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    // Only the exception's text tells a full disk from other failures.
    if (Util::IsDiskFull(reason))
      Util::LogError(Util::FormatComposite("保存文件{0}失败，磁盘满了，reason：{1}", {localPath, reason}));
    else
      Util::LogError(Util::FormatComposite("保存文件{0}失败，reason：{1}", {localPath, reason}));
    return false;
  }
}

}  // namespace Ostra
