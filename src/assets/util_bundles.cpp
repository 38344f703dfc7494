/*
 * Reads a bundle file whole and unscrambles it in place, turning both a wrong extension and a
 * failed read into a logged nullopt.
 */
#include "assets/util_bundles.h"

#include <string_view>

#include "assets/load_unit.h"
#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace Shell::Util {

std::optional<std::vector<std::uint8_t>> GetEncryptAbBytes(const std::string& file) {
  constexpr std::string_view kBundleExtension = ".abpk";
  // The test is case-sensitive and comes before any disk access, so a path ending in ".ABPK" is
  // refused unread.
  if (!std::string_view(file).ends_with(kBundleExtension)) {
    LogError("file is not assetbundle." + file);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::files().readAll(file);
  } catch (const platform::IoError& e) {
    LogError(std::string("GetEncryptAbBytes: cannot read the bundle (missing or not extracted yet?): ") + e.what());
    return std::nullopt;
  }
  LoadUnit::DoSthCrazy(bytes, true);
  return bytes;
}

}  // namespace Shell::Util
