/*
 * Reads one byte through Read: 0 to 255, or -1.
 */
#include "json/stream.h"

namespace Bases {

int Stream::ReadByte() {
  std::uint8_t byte = 0;
  return Read(&byte, 1) == 1 ? byte : -1;
}

}  // namespace Bases
