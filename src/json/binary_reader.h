// A general binary reader: little-endian numbers, bytes, UTF-8 characters and
// length-prefixed strings from a stream. BinaryReader2 changes some reads to big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "json/stream.h"

namespace Bases {

class BinaryReader {
 public:
  // Reads from the stream's current position; std::invalid_argument when `stream` is null.
  explicit BinaryReader(std::shared_ptr<Stream> stream);
  virtual ~BinaryReader() = default;
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  // The stream read from (null once disposed).
  const std::shared_ptr<Stream>& BaseStream() const noexcept { return stream_; }

  // Dispose(true): closes the stream and lets it go; later reads throw ObjectDisposedError.
  void Close() { Dispose(true); }
  void Dispose() { Dispose(true); }
  // With `disposing` the stream is closed as well as released.
  virtual void Dispose(bool disposing);

  // Every read throws EndOfStreamError when the stream ends first (the bytes it did find
  // are consumed).
  virtual bool ReadBoolean();
  virtual std::uint8_t ReadByte();
  virtual std::int8_t ReadSByte();
  // One UTF-8 encoded character; a malformed sequence reads as U+FFFD.
  virtual char32_t ReadChar();
  // Up to `count` bytes: fewer at the end of the stream. std::out_of_range when negative.
  virtual std::vector<std::uint8_t> ReadBytes(int count);
  virtual std::int16_t ReadInt16();
  virtual std::uint16_t ReadUInt16();
  virtual std::int32_t ReadInt32();
  virtual std::uint32_t ReadUInt32();
  virtual std::int64_t ReadInt64();
  virtual std::uint64_t ReadUInt64();
  virtual float ReadSingle();
  virtual double ReadDouble();
  // A 7-bit encoded byte count, then that many bytes of UTF-8.
  virtual std::string ReadString();

 protected:
  Stream& stream() const;
  // Exactly `n` bytes, or EndOfStreamError.
  void ReadExact(std::uint8_t* buffer, std::size_t n);
  // Decodes UTF-8, replacing each malformed sequence (its longest valid prefix) with U+FFFD.
  static std::string DecodeUtf8(std::span<const std::uint8_t> bytes);

 private:
  template <class T>
  T ReadLittleEndian();

  std::shared_ptr<Stream> stream_;
};

}  // namespace Bases
