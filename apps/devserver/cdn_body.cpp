/*
 * Sends one file answer piece by piece as httplib calls Provide repeatedly: a call waits if the
 * shape asks for it, fills a reused buffer from the file, pads with zeros and writes one piece.
 * Whenever Provide gives up it goes through Finish, which leaves the reason in end_ for the log.
 * Waits run in Hold, on the StopSignal shared with the server. WatchConnection has to come before
 * the first Provide, or a hang-up during a wait goes unnoticed.
 */
#include "cdn_body.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include <httplib.h>

namespace devserver {
namespace {

using Clock = std::chrono::steady_clock;

// How often a long hold looks whether the client is still there.
constexpr auto kHangUpCheck = std::chrono::milliseconds(100);

// A slow body goes out in pieces of about this share of a second, so the pace is even.
constexpr double kPiecesPerSecond = 20;

Clock::time_point After(Clock::time_point from, double seconds) {
  return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

void StopSignal::Raise() {
  {
    // Set under the mutex so that a waiter cannot miss it between testing the flag and falling
    // asleep.
    std::lock_guard lock(mutex_);
    raised_ = true;
  }
  wake_.notify_all();
}

bool StopSignal::raised() const {
  std::lock_guard lock(mutex_);
  return raised_;
}

bool StopSignal::WaitUntil(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return wake_.wait_until(lock, deadline, [this] { return raised_; });
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    // The source gives up its number, or two owners would close the same descriptor.
    other.fd_ = -1;
  }
  return *this;
}

CdnBody::CdnBody(UniqueFd file, std::uint64_t fileSize, BodyShape shape, StopSignal& stop)
    : file_(std::move(file)), fileSize_(fileSize), shape_(shape), stop_(stop) {}

bool CdnBody::Finish(End end) {
  end_ = end;
  return false;
}

bool CdnBody::ClientHungUp() const {
  if (connection_ < 0) return false;
  // The zero timeout makes this a glance, not a wait. POLLRDHUP also counts a client that closed
  // only its sending side.
  pollfd p{connection_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool CdnBody::Hold(Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    // A stop wins even when the deadline has already passed.
    if (now >= deadline) return !stop_.raised();
    if (stop_.WaitUntil(std::min(deadline, now + kHangUpCheck))) return false;
    if (ClientHungUp()) return false;
  }
}

bool CdnBody::Provide(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
  if (shape_.stallSeconds) {
    // The headers are out; hold every body byte back, then close.
    const bool held = Hold(After(Clock::now(), *shape_.stallSeconds));
    return Finish(held ? End::Cut : stop_.raised() ? End::Stopped : End::ClientGone);
  }
  if (stop_.raised()) return Finish(End::Stopped);
  if (offset >= shape_.cutAfter) return Finish(End::Cut);

  // The check above keeps the subtraction from wrapping. With cutAfter 300000 the pieces are
  // 262144 and 37856 bytes, and the next call ends as Cut.
  std::size_t n = std::min<std::uint64_t>({length, kChunk, shape_.cutAfter - offset});
  if (shape_.bytesPerSecond > 0) {
    // At 1000000 bytes/s a piece is 50000 bytes; at 10 bytes/s the share of 0.5 is raised to 1.
    const double piece = std::max(1.0, shape_.bytesPerSecond / kPiecesPerSecond);
    n = std::min<std::size_t>(n, static_cast<std::size_t>(std::min(piece, static_cast<double>(kChunk))));
    if (!start_) start_ = Clock::now();
    // Each piece leaves when the pace says its last byte is due.
    const double due = static_cast<double>(sent_ + n) / shape_.bytesPerSecond;
    // Due times count from the first piece, so a late piece does not delay the later ones.
    if (!Hold(After(*start_, due))) return Finish(stop_.raised() ? End::Stopped : End::ClientGone);
  }
  if (n == 0) return Finish(End::Cut);

  if (buffer_.size() < n) buffer_.resize(std::min<std::uint64_t>(kChunk, std::max<std::uint64_t>(n, shape_.length)));
  // A 100-byte file announced as 300 gives 100 bytes here and 200 zeros below.
  const std::size_t fromFile =
      offset < fileSize_ ? static_cast<std::size_t>(std::min<std::uint64_t>(n, fileSize_ - offset)) : 0;
  std::size_t got = 0;
  while (got < fromFile) {
    const ssize_t r = ::pread(file_.get(), buffer_.data() + got, fromFile - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return Finish(End::ReadError);  // shorter than when it was opened
    got += static_cast<std::size_t>(r);
  }
  std::memset(buffer_.data() + fromFile, 0, n - fromFile);  // a wrong_size longer than the file

  if (!sink.write(buffer_.data(), n)) return Finish(End::ClientGone);
  sent_ += n;
  if (offset + n >= shape_.length) end_ = End::Complete;
  return true;
}

std::string_view EndName(CdnBody::End end) {
  switch (end) {
    case CdnBody::End::Pending:
      return "not sent";
    case CdnBody::End::Complete:
      return "complete";
    case CdnBody::End::Cut:
      return "cut";
    case CdnBody::End::ClientGone:
      return "client gone";
    case CdnBody::End::Stopped:
      return "server stopping";
    case CdnBody::End::ReadError:
      return "file read error";
  }
  return "?";
}

}  // namespace devserver
