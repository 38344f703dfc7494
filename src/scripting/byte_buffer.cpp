/*
 * Packs numbers, strings and byte blocks into one byte vector for scripts, and unpacks them again.
 * The constructor fixes the direction for good: a writer appends to the end of the vector, a
 * reader moves a position forward through it. Each read and write checks the direction and the
 * closed flag first, so a misused call throws before it changes anything. The data carry no type
 * marks, so a reader must ask for the fields in the order and widths in which they were laid down.
 */
#include "scripting/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Shell {

ByteBuffer::ByteBuffer() = default;

ByteBuffer::ByteBuffer(std::vector<std::uint8_t> data) : data_(std::move(data)), reader_(true) {}

// Only sets the flag; the bytes stay and Length still answers. ToBytes throws from now on, so a
// writer's result has to be fetched before closing.
void ByteBuffer::Close() { closed_ = true; }

// Writes land in data_ at once, so there is nothing to push out; the call only checks the state.
void ByteBuffer::Flush() { checkWriter("Flush"); }

void ByteBuffer::checkWriter(const char* what) const {
  if (closed_) throw std::logic_error(std::string("ByteBuffer.") + what + ": the buffer was closed");
  if (reader_) {
    throw std::logic_error(std::string("ByteBuffer.") + what +
                           ": this buffer was made over bytes for reading; make an empty one to write");
  }
}

void ByteBuffer::checkReader(const char* what) const {
  if (closed_) throw std::logic_error(std::string("ByteBuffer.") + what + ": the buffer was closed");
  if (!reader_) {
    throw std::logic_error(std::string("ByteBuffer.") + what +
                           ": this buffer was made empty for writing; make one over the bytes to read");
  }
}

// Appends n bytes and, if asked, mirrors just those. The start is kept as an index because insert
// may move the storage and invalidate iterators. For 1.0f the input 00 00 80 3F ends up as 3F 80
// 00 00.
void ByteBuffer::put(const void* bytes, std::size_t n, bool reversed) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  const std::size_t at = data_.size();
  data_.insert(data_.end(), p, p + n);
  if (reversed) std::reverse(data_.begin() + static_cast<std::ptrdiff_t>(at), data_.end());
}

const std::uint8_t* ByteBuffer::take(std::size_t n, const char* what) {
  checkReader(what);
  // pos_ never passes the size, so this cannot wrap, and comparing n with the rest avoids an
  // overflow in pos_ + n. With 10 bytes and position 8, a request for 4 finds 2 left and throws,
  // with the position still 8.
  const std::size_t left = data_.size() - pos_;
  if (n > left) {
    throw std::out_of_range(std::string("ByteBuffer.") + what + ": needs " + std::to_string(n) + " bytes at position " +
                            std::to_string(pos_) + " but only " + std::to_string(left) +
                            " are left (read past the end of the buffer)");
  }
  // Points into data_, which stays put because a reader never appends. Asking for 0 bytes at the
  // very end is allowed.
  const std::uint8_t* p = data_.data() + pos_;
  pos_ += n;
  return p;
}

namespace {

// Little-endian bytes of an integer, whatever the host's order.
template <class U>
void littleEndian(U v, std::uint8_t (&out)[sizeof(U)]) {
  // Byte i takes bits 8i to 8i + 7, so the 16-bit value 0x1234 becomes 34 12.
  for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
template <class U>
U fromLittleEndian(const std::uint8_t* p) {
  U v = 0;
  // The cast comes before the shift: a byte would otherwise be promoted to int, too narrow for the
  // upper bytes of a 64-bit value.
  for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(p[i]) << (8 * i);
  return v;
}

}  // namespace

// Keeps the low eight bits: 300 is stored as 44 and -1 as 255, which ReadByte returns as 255.
void ByteBuffer::WriteByte(int v) {
  checkWriter("WriteByte");
  data_.push_back(static_cast<std::uint8_t>(v));
}

void ByteBuffer::WriteShort(int v) {
  checkWriter("WriteShort");
  std::uint8_t b[2];
  littleEndian(static_cast<std::uint16_t>(v), b);
  put(b, 2, false);
}

void ByteBuffer::WriteInt(std::int32_t v) {
  checkWriter("WriteInt");
  std::uint8_t b[4];
  littleEndian(static_cast<std::uint32_t>(v), b);
  put(b, 4, false);
}

void ByteBuffer::WriteLong(std::int64_t v) {
  checkWriter("WriteLong");
  std::uint8_t b[8];
  littleEndian(static_cast<std::uint64_t>(v), b);
  put(b, 8, false);
}

void ByteBuffer::WriteFloat(float v) {
  checkWriter("WriteFloat");
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  std::uint8_t b[4];
  littleEndian(bits, b);
  put(b, 4, true);
}

void ByteBuffer::WriteDouble(double v) {
  checkWriter("WriteDouble");
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  std::uint8_t b[8];
  littleEndian(bits, b);
  put(b, 8, true);
}

// For 300 bytes the prefix is AC 02: the low seven bits are 44, marked with 0x80 because 2
// remains, then 2 alone. The do-while gives an empty string its single zero byte.
void ByteBuffer::WriteString(const std::string& v) {
  checkWriter("WriteString");
  std::uint64_t n = v.size();
  do {
    std::uint8_t byte = n & 0x7F;
    n >>= 7;
    if (n) byte |= 0x80;
    data_.push_back(byte);
  } while (n);
  put(v.data(), v.size(), false);
}

void ByteBuffer::WriteBytes(const std::vector<std::uint8_t>& v) {
  // Checked here although WriteInt checks too, so that the error names the method the script
  // called.
  checkWriter("WriteBytes");
  WriteInt(static_cast<std::int32_t>(v.size()));
  put(v.data(), v.size(), false);
}

void ByteBuffer::WriteBuffer(const std::string& bytes) {
  checkWriter("WriteBuffer");
  WriteInt(static_cast<std::int32_t>(bytes.size()));
  put(bytes.data(), bytes.size(), false);
}

int ByteBuffer::ReadByte() { return *take(1, "ReadByte"); }

// Widened without sign, so FF FF reads as 65535 and not -1.
int ByteBuffer::ReadShort() { return fromLittleEndian<std::uint16_t>(take(2, "ReadShort")); }

std::int32_t ByteBuffer::ReadInt() {
  return static_cast<std::int32_t>(fromLittleEndian<std::uint32_t>(take(4, "ReadInt")));
}

std::int64_t ByteBuffer::ReadLong() {
  return static_cast<std::int64_t>(fromLittleEndian<std::uint64_t>(take(8, "ReadLong")));
}

float ByteBuffer::ReadFloat() {
  const std::uint8_t* p = take(4, "ReadFloat");
  // The stream holds the highest byte first, so the bytes are turned round before they are
  // assembled; memcpy then reinterprets the bits without breaking the aliasing rules.
  std::uint8_t b[4] = {p[3], p[2], p[1], p[0]};
  const std::uint32_t bits = fromLittleEndian<std::uint32_t>(b);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

double ByteBuffer::ReadDouble() {
  const std::uint8_t* p = take(8, "ReadDouble");
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = p[7 - i];
  const std::uint64_t bits = fromLittleEndian<std::uint64_t>(b);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::string ByteBuffer::ReadString() {
  // Count and text are taken in two steps, so the start is kept for going back when the text is
  // cut short.
  const std::size_t start = pos_;
  const std::size_t n = fromLittleEndian<std::uint16_t>(take(2, "ReadString"));
  try {
    const std::uint8_t* p = take(n, "ReadString");
    return std::string(reinterpret_cast<const char*>(p), n);
  } catch (...) {
    pos_ = start;  // a failed read consumes nothing
    throw;
  }
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
  const std::size_t start = pos_;
  const std::int32_t n = static_cast<std::int32_t>(fromLittleEndian<std::uint32_t>(take(4, "ReadBytes")));
  // Tested while still signed: as a size_t, -1 would become a huge count and be reported as
  // missing bytes.
  if (n < 0) {
    pos_ = start;
    throw std::out_of_range("ByteBuffer.ReadBytes: the length prefix is negative (" + std::to_string(n) +
                            "): the data is not a byte block");
  }
  try {
    const std::uint8_t* p = take(static_cast<std::size_t>(n), "ReadBytes");
    return std::vector<std::uint8_t>(p, p + n);
  } catch (...) {
    pos_ = start;
    throw;
  }
}

// ReadBytes does the work and restores the position on failure; here only the method name at the
// front of a range error is replaced.
std::string ByteBuffer::ReadBuffer() {
  try {
    std::vector<std::uint8_t> bytes = ReadBytes();
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::out_of_range& e) {
    std::string what = e.what();
    const std::string from = "ByteBuffer.ReadBytes";
    if (what.compare(0, from.size(), from) == 0) what = "ByteBuffer.ReadBuffer" + what.substr(from.size());
    throw std::out_of_range(what);
  }
}

std::vector<std::uint8_t> ByteBuffer::ToBytes() {
  if (closed_) throw std::logic_error("ByteBuffer.ToBytes: the buffer was closed");
  // Returns a copy of the whole content, whatever the read position.
  return data_;
}

}  // namespace Shell
