// Shell.ByteBuffer: a byte stream for the scripts, made empty for writing or over a byte
// array for reading.
//
// Encodings: Byte one byte; Short 16-bit unsigned, Int 32-bit signed and Long 64-bit signed,
// all little-endian; Float and Double IEEE 754 with the byte order reversed (big-endian).
// WriteString puts the UTF-8 byte count as a 7-bit-per-byte variable-length number (low
// bits first, high bit set on all but the last byte) before the bytes, whereas ReadString
// expects a 16-bit little-endian count: the two do not round-trip, as the scripts expect.
// Bytes and Buffer carry a 32-bit little-endian count, then the bytes (a Lua string).
//
// A read past the end throws std::out_of_range naming the read and leaves the position
// where it was; reading a writer, writing a reader or using a closed buffer throws
// std::logic_error. Main thread only (one script owns a buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Shell {

class ByteBuffer {
 public:
  // For writing.
  ByteBuffer();
  // For reading `data` from its start.
  explicit ByteBuffer(std::vector<std::uint8_t> data);

  void Close();
  void Flush();

  void WriteByte(int v);
  void WriteShort(int v);
  void WriteInt(std::int32_t v);
  void WriteLong(std::int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteString(const std::string& v);
  void WriteBytes(const std::vector<std::uint8_t>& v);
  void WriteBuffer(const std::string& bytes);

  int ReadByte();
  int ReadShort();
  std::int32_t ReadInt();
  std::int64_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  std::string ReadString();
  std::vector<std::uint8_t> ReadBytes();
  std::string ReadBuffer();

  // Everything written (for a reader, the bytes it reads).
  std::vector<std::uint8_t> ToBytes();

  bool CanRead() const { return reader_ && !closed_; }
  std::size_t Position() const { return pos_; }
  std::size_t Length() const { return data_.size(); }

 private:
  void put(const void* bytes, std::size_t n, bool reversed);
  // The next n bytes (position moves on), or out_of_range naming `what`.
  const std::uint8_t* take(std::size_t n, const char* what);
  void checkWriter(const char* what) const;
  void checkReader(const char* what) const;

  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool reader_ = false;
  bool closed_ = false;
};

}  // namespace Shell
