// The base data reader on arbitrary bytes as the archive. No script host is installed, so
// the tables go nowhere; the reader must neither crash nor allocate past its entry limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "boot/util_log.h"
#include "resources/zip_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Shell::Util::EnableLogError = false;
    return true;
  }();
  (void)quiet;
  // Both name rules, since they take different paths through libzip.
  Shell::ZipHelper::utf8Names = size > 0 && (data[0] & 1);
  Shell::ZipHelper::UnZipBytes(std::vector<std::uint8_t>(data, data + size), "");
  return 0;
}
