// DataBuffer: a byte array wrapped in a big-endian reader, as the base data tables reach the
// scripts. The array is shared, not copied.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "json/binary_reader2.h"
#include "json/memory_stream.h"

namespace Bases {

class DataBuffer {
 public:
  // std::invalid_argument when `data` is null.
  explicit DataBuffer(std::shared_ptr<const std::vector<std::uint8_t>> data);
  // Takes the bytes over (moved in, not copied).
  explicit DataBuffer(std::vector<std::uint8_t> data);

  // Closes and releases the reader, then the stream; both fields are null afterwards.
  // Closing again does nothing.
  void Close();

  std::shared_ptr<MemoryStream> stream;
  std::shared_ptr<BinaryReader2> reader;
};

}  // namespace Bases
