// The body of one CDN file answer, sent through cpp-httplib's content provider: the file is
// read in chunks of kChunk bytes as the client takes them (never whole into memory), and the
// fault that fired shapes what goes out: a wrong announced length (padded with zero bytes or
// cut short), a cut after some bytes, a stall before the first byte, or a slow pace. Every
// wait ends early when the server stops or the client hangs up, so stopping never waits for a
// stalled or slow transfer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace httplib {
class DataSink;
}

namespace devserver {

// Raised once when the server stops; waits in progress wake up at once.
class StopSignal {
 public:
  void Raise();
  bool raised() const;
  // Waits until `deadline` unless raised first; true when raised.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  mutable std::mutex mutex_;  // guards raised_
  std::condition_variable wake_;
  bool raised_ = false;
};

// An open file descriptor, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What goes out for a file: by default exactly the file, as fast as the client reads.
struct BodyShape {
  std::uint64_t length = 0;                                            // the announced Content-Length
  std::uint64_t cutAfter = std::numeric_limits<std::uint64_t>::max();  // close after this many bytes
  std::optional<double> stallSeconds;                                  // no byte for this long, then close
  double bytesPerSecond = 0;                                           // pace; 0 is full speed
};

class CdnBody {
 public:
  static constexpr std::size_t kChunk = 256 * 1024;

  enum class End {
    Pending,     // still sending (or never started, as for HEAD)
    Complete,    // every announced byte went out
    Cut,         // the fault ended it on purpose (truncate, stall)
    ClientGone,  // the client hung up or stopped taking bytes
    Stopped,     // the server stopped
    ReadError,   // the file could not be read (changed while being served?)
  };

  // `file` is read from offset 0 and is `fileSize` bytes long; bytes past its end are zeros.
  CdnBody(UniqueFd file, std::uint64_t fileSize, BodyShape shape, StopSignal& stop);

  // A connected socket whose hang-up ends a stall or a slow pace early (-1: none).
  void WatchConnection(int socket) { connection_ = socket; }

  std::uint64_t length() const { return shape_.length; }
  const BodyShape& shape() const { return shape_; }

  // The content provider: sends the next piece of [offset, offset + length) to `sink`. False
  // ends the answer and closes the connection (a cut, a stop, a failed write).
  bool Provide(std::size_t offset, std::size_t length, httplib::DataSink& sink);

  std::uint64_t sent() const { return sent_; }
  End end() const { return end_; }

 private:
  // Waits until `deadline`; false when the server stopped or the client hung up first.
  bool Hold(std::chrono::steady_clock::time_point deadline);
  bool ClientHungUp() const;
  bool Finish(End end);

  UniqueFd file_;
  std::uint64_t fileSize_;
  BodyShape shape_;
  StopSignal& stop_;
  int connection_ = -1;
  std::vector<char> buffer_;
  std::optional<std::chrono::steady_clock::time_point> start_;  // of the slow pace
  // Read by the log once the answer is done, possibly on another thread than the sender.
  std::atomic<std::uint64_t> sent_ = 0;
  std::atomic<End> end_ = End::Pending;
};

std::string_view EndName(CdnBody::End end);

}  // namespace devserver
