// Ostra.IO: the save operation of bundles fetched from the CDN.
//
// SaveAssetBundle creates the file's folders and replaces the file with the bytes as a
// whole (written beside it and renamed over it), so a full storage or a crash never leaves
// a torn bundle that a later local read would take for the real one. A failure is logged
// ("保存文件{0}失败，磁盘满了，reason：{1}" when the storage is full, else
// "保存文件{0}失败，reason：{1}") and answered with false. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Ostra {

class IO {
 public:
  static bool SaveAssetBundle(const std::string& localPath, std::span<const std::uint8_t> data);
};

}  // namespace Ostra
