// The byte stream abstraction under the binary readers, and the errors that streams and
// readers raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace Bases {

// A read needed more bytes than the stream had left.
class EndOfStreamError : public std::runtime_error {
 public:
  EndOfStreamError() : std::runtime_error("Unable to read beyond the end of the stream.") {}
};

// The stream or reader was used after it was closed.
class ObjectDisposedError : public std::logic_error {
 public:
  ObjectDisposedError() : std::logic_error("Cannot access a closed stream.") {}
};

enum class SeekOrigin { Begin, Current, End };

// A readable, seekable sequence of bytes with a current position.
class Stream {
 public:
  virtual ~Stream() = default;

  virtual std::int64_t Length() const = 0;
  virtual std::int64_t Position() const = 0;
  // std::out_of_range for a negative position; a position past the end reads nothing.
  virtual void SetPosition(std::int64_t position) = 0;
  // Moves relative to `origin` and returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  // Copies up to `count` bytes to `buffer` and returns how many it copied (0 at the end).
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  // The next byte, or -1 at the end.
  virtual int ReadByte();
  // Releases the stream; every later use throws ObjectDisposedError. Closing twice is harmless.
  virtual void Close() = 0;
  virtual bool IsClosed() const noexcept = 0;
};

}  // namespace Bases
