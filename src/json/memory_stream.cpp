#include "json/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Bases {

MemoryStream::MemoryStream(std::shared_ptr<const Bytes> data) : data_(std::move(data)) {
  if (!data_) throw std::invalid_argument("Value cannot be null. (Parameter 'buffer')");
}

MemoryStream::MemoryStream(Bytes data) : data_(std::make_shared<const Bytes>(std::move(data))) {}

const MemoryStream::Bytes& MemoryStream::bytes() const {
  if (!data_) throw ObjectDisposedError();
  return *data_;
}

std::int64_t MemoryStream::Length() const { return static_cast<std::int64_t>(bytes().size()); }

std::int64_t MemoryStream::Position() const {
  bytes();
  return position_;
}

void MemoryStream::SetPosition(std::int64_t position) {
  bytes();
  if (position < 0) throw std::out_of_range("Non-negative number required. (Parameter 'value')");
  position_ = position;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  bytes();
  std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? Position() : Length();
  std::int64_t target = base + offset;
  if (target < 0)
    throw std::out_of_range("An attempt was made to move the position before the beginning of the stream.");
  position_ = target;
  return position_;
}

std::size_t MemoryStream::Read(std::uint8_t* buffer, std::size_t count) {
  const Bytes& data = bytes();
  std::int64_t length = static_cast<std::int64_t>(data.size());
  if (position_ >= length || count == 0) return 0;
  std::size_t n = std::min(count, static_cast<std::size_t>(length - position_));
  std::memcpy(buffer, data.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

int MemoryStream::ReadByte() {
  const Bytes& data = bytes();
  if (position_ >= static_cast<std::int64_t>(data.size())) return -1;
  return data[static_cast<std::size_t>(position_++)];
}

void MemoryStream::Close() { data_.reset(); }

}  // namespace Bases
