/*
 * Both constructors place the reader on the same stream object the buffer exposes, so reading
 * through either moves one shared position.
 */
#include "json/data_buffer.h"

namespace Bases {

// stream is declared before reader, so it is ready when reader's initializer uses it.
DataBuffer::DataBuffer(std::shared_ptr<const std::vector<std::uint8_t>> data)
    : stream(std::make_shared<MemoryStream>(std::move(data))), reader(std::make_shared<BinaryReader2>(stream)) {}

DataBuffer::DataBuffer(std::vector<std::uint8_t> data)
    : stream(std::make_shared<MemoryStream>(std::move(data))), reader(std::make_shared<BinaryReader2>(stream)) {}

void DataBuffer::Close() {
  if (reader) reader->Close();
  reader.reset();
  if (stream) stream->Close();
  stream.reset();
}

}  // namespace Bases
