// The game-server half: one TCP listener speaking the shell's socket protocol.
//   client -> server: one MessagePack map (string keys), then the bytes 0D 0D 0A; "c" is the code
//   server -> client: frames of a flag byte (1 = gzip), a 4-byte big-endian length, the body
// Each request "c" is answered with the configured body plus "m" = c + 1; configured pushes go
// out a while after a connection opens or right after a given request. Faults (split,
// coalesce, slow, drop, garbage) are decided per outgoing frame from the seed (GameFaults).
// Each connection has a reader and a writer thread; Stop cuts every wait and connection short.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config.h"
#include "faults.h"
#include "request_log.h"

namespace devserver {

// The bytes that end every request.
inline constexpr std::string_view kRequestDelimiter = "\r\r\n";

// A request the server cannot read; the connection is closed.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GameRequest {
  std::int64_t code = 0;
  std::size_t size = 0;  // bytes on the wire, delimiter included
};

// Splits the incoming byte stream into requests. A request is one MessagePack value followed
// by the delimiter; it is read as a value first, because the delimiter's bytes may well occur
// inside a string. Only "c" is read: a string holding a decimal number or an integer.
class GameRequestReader {
 public:
  // A request larger than this is refused rather than buffered without end.
  static constexpr std::size_t kMaxRequest = 1 << 20;

  void Feed(std::string_view bytes);

  // The next complete request, or nullopt when more bytes are needed. Throws BadRequest,
  // naming the problem, when the bytes cannot be a request; the reader is then unusable.
  std::optional<GameRequest> Next();

  std::size_t buffered() const { return buffer_.size() - offset_; }

 private:
  std::string buffer_;
  std::size_t offset_ = 0;  // start of the first unread request
};

// A code as the server compares it: the decimal text of its number ("01001" is "1001"), or
// the text unchanged when it holds no number.
std::string CanonicalCode(std::string_view code);

// The MessagePack map {"m": m, <members of body>}; `body` is a JSON object or null.
std::string PackGameMessage(std::int64_t m, const Shell::IJsonNode* body);

// The frame of a packed body: gzip-compressed with flag 1 when the body is longer than
// `gzipAbove`, else plain with flag 0.
std::string BuildGameFrame(std::string_view body, std::optional<std::uint64_t> gzipAbove);

// The replacement for a frame under a garbage fault.
std::string GarbageFrame(GarbageForm form);

// One frame ready to go out, with the fault decided for it.
struct GameFrame {
  std::string bytes;
  const GameFault* fault = nullptr;
  std::string label;  // for the log ("m=1002")
};

class Game {
 public:
  // Frames wait at most this long for a coalesce fault's company.
  static constexpr double kCoalesceWaitSeconds = 1.0;

  Game(const GameConfig& config, std::uint64_t seed, RequestLog& log);
  ~Game();  // stops serving
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // What goes out in answer to `request`: the reply (when configured and not null), then the
  // pushes that follow this code; faults are rolled for each, in that order. `who` prefixes
  // the log line. Empty when nothing is answered (logged).
  std::vector<GameFrame> Answer(const GameRequest& request, const std::string& who);

  // A push frame, with its fault rolled.
  GameFrame Push(const GamePush& push);

  // Binds host:port (0: any free port) and accepts connections on a thread of its own.
  // Returns the bound port. Throws std::runtime_error when it cannot bind.
  int Listen(const std::string& host, int port);

  // Closes the listener and every connection, cutting pauses and waits short. Safe to call
  // more than once.
  void Stop();

 private:
  struct Connection;

  void AcceptLoop();
  void ReadLoop(Connection& c);
  class FrameWriter;  // a connection's writer thread
  // Joins and forgets connections that have ended.
  void Reap();

  GameConfig config_;  // with every code made canonical
  RequestLog& log_;
  GameFaults faults_;

  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};  // ends the accept loop's poll
  std::thread acceptThread_;
  std::atomic<bool> stopping_ = false;
  std::mutex connectionsMutex_;  // guards connections_ and nextId_
  std::vector<std::unique_ptr<Connection>> connections_;
  int nextId_ = 1;
};

}  // namespace devserver
