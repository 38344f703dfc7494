// FrameDecoder: turns the game server's byte stream, cut into reads of any size, into
// messages.
//
// A frame is a flag byte (0: plain body, anything else: gzip body), the body length as a
// signed 32-bit big-endian number, then the body: one MessagePack map holding the integer
// message code "m". Feed() takes the next bytes of the stream and appends every frame they
// complete, in stream order, as (code, compact JSON text); bytes of an unfinished frame are
// carried to the next call.
//
// A frame that cannot be decoded throws FrameDecodeError, after the messages that came before
// it in the same call were appended: a length below 0 or above kMaxBodyLength (refused before
// any allocation), a gzip body that is damaged or unpacks to more than kMaxBodyLength, a body
// that is not MessagePack, not a map, or has no integer "m" in the 32-bit range. Once it has
// thrown, the decoder refuses further input until Reset().
//
// Not thread-safe: one reader thread feeds it (the socket client resets it only by starting a
// fresh connection).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Shell {

// One decoded message: its code "m" and the body as compact JSON text.
struct SocketMessage {
  std::int32_t code = 0;
  std::string json;
  bool operator==(const SocketMessage&) const = default;
};

class FrameDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FrameDecoder {
 public:
  // Largest body accepted, before and after gunzip (16 MiB). The biggest message of the game
  // is well under 1 MiB; anything near this is a corrupt stream or not a game server.
  static constexpr std::int32_t kMaxBodyLength = 16 * 1024 * 1024;
  static constexpr std::size_t kHeaderLength = 5;

  void Feed(std::span<const std::uint8_t> bytes, std::vector<SocketMessage>& out);
  // Forgets any carried bytes and pending header, and clears a failure.
  void Reset();

  // The receive state, for diagnostics and tests.
  bool HeaderPending() const { return isReadHead; }
  bool PendingCompressed() const { return isCompress; }
  std::int32_t PendingLength() const { return packageLen; }
  std::size_t CarriedBytes() const { return pack.size(); }
  bool Failed() const { return failed; }

  // One body on its own: gunzipped when `compressed`, then decoded. Throws FrameDecodeError.
  static SocketMessage DecodeBody(std::span<const std::uint8_t> body, bool compressed);
  // A gzip stream (members may follow each other), unpacked in 2048-byte steps. Throws
  // FrameDecodeError when it is damaged, cut short, or unpacks to more than `limit` bytes.
  static std::vector<std::uint8_t> Gunzip(std::span<const std::uint8_t> data, std::size_t limit);

 private:
  // Decodes the frames of data[0..n); returns how many bytes were used.
  std::size_t Decode(const std::uint8_t* data, std::size_t n, std::vector<SocketMessage>& out);

  bool isReadHead = false;         // a header was read, its body is not complete yet
  bool isCompress = false;         // flag of the pending frame
  std::int32_t packageLen = 0;     // body length of the pending frame
  std::vector<std::uint8_t> pack;  // bytes received but not used yet
  bool failed = false;
};

}  // namespace Shell
