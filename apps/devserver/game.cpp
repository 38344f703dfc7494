#include "game.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <msgpack.hpp>

#include "json/json_node_object.h"
#include "json/json_node_value_number.h"
#include "msgpack_json.h"
#include "resources/util_compress.h"

namespace devserver {
namespace {

using Clock = std::chrono::steady_clock;

// Generous for any real request, small enough that a hostile header cannot make the decoder
// reserve gigabytes before the bytes arrive.
const msgpack::unpack_limit kRequestLimits(/*array*/ 4096, /*map*/ 4096, /*str*/ GameRequestReader::kMaxRequest,
                                           /*bin*/ GameRequestReader::kMaxRequest,
                                           /*ext*/ GameRequestReader::kMaxRequest,
                                           /*depth*/ 32);

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char ch : text.substr(0, 40)) out += (ch >= 0x20 && ch < 0x7f) ? static_cast<char>(ch) : '?';
  return text.size() > 40 ? out + "..." : out;
}

std::int64_t RequestCode(const msgpack::object& request) {
  if (request.type != msgpack::type::MAP) throw BadRequest("the request is not a MessagePack map");
  const msgpack::object* c = nullptr;
  for (std::uint32_t i = 0; i < request.via.map.size; ++i) {
    const auto& kv = request.via.map.ptr[i];
    if (kv.key.type != msgpack::type::STR) throw BadRequest("the request map has a key that is not a string");
    if (std::string_view(kv.key.via.str.ptr, kv.key.via.str.size) == "c") c = &kv.val;
  }
  if (!c) throw BadRequest("the request has no \"c\" (request code)");
  std::optional<std::int64_t> code;
  switch (c->type) {
    case msgpack::type::STR: {
      const std::string_view text(c->via.str.ptr, c->via.str.size);
      code = ParseDecimal(text);
      if (!code) throw BadRequest("\"c\" is \"" + Printable(text) + "\", not a request code (a decimal number)");
      break;
    }
    case msgpack::type::POSITIVE_INTEGER:
      if (c->via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        code = static_cast<std::int64_t>(c->via.u64);
      }
      break;
    case msgpack::type::NEGATIVE_INTEGER:
      code = c->via.i64;
      break;
    default:
      throw BadRequest("\"c\" must be a string or an integer holding the request code");
  }
  // The answer carries c + 1, so the largest code has no answer.
  if (!code || *code == std::numeric_limits<std::int64_t>::max()) throw BadRequest("\"c\" is out of range");
  return *code;
}

void PackKey(msgpack::packer<msgpack::sbuffer>& packer, std::string_view key) {
  packer.pack_str(static_cast<std::uint32_t>(key.size()));
  packer.pack_str_body(key.data(), static_cast<std::uint32_t>(key.size()));
}

bool IsJsonNull(const Shell::IJsonNode& node) {
  return node.type() == Shell::jsontype::Value_Number && static_cast<const Shell::JsonNode_ValueNumber&>(node).isNull;
}

std::string PeerText(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (a.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(a);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  return std::string(text) + ":" + std::to_string(port);
}

std::string FaultNote(const GameFault* fault) {
  return fault ? " (fault " + std::string(KindName(fault->kind)) + ")" : std::string();
}

std::vector<GameFault> CanonicalFaults(std::vector<GameFault> faults) {
  for (auto& f : faults) {
    if (f.code) f.code = CanonicalCode(*f.code);
  }
  return faults;
}

}  // namespace

// ---- wire format ----

void GameRequestReader::Feed(std::string_view bytes) {
  if (offset_ > 0 && offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<GameRequest> GameRequestReader::Next() {
  const char* data = buffer_.data() + offset_;
  const std::size_t size = buffered();
  if (size == 0) return std::nullopt;
  const auto tooLarge = [&] {
    if (size > kMaxRequest + kRequestDelimiter.size()) {
      throw BadRequest("a request of more than " + std::to_string(kMaxRequest) + " bytes without its end (0D 0D 0A)");
    }
  };
  std::size_t end = 0;
  msgpack::object_handle value;
  try {
    value = msgpack::unpack(data, size, end, nullptr, nullptr, kRequestLimits);
  } catch (const msgpack::insufficient_bytes&) {
    tooLarge();
    return std::nullopt;
  } catch (const msgpack::unpack_error& e) {
    throw BadRequest(std::string("not a MessagePack value (") + e.what() + ")");
  }
  const std::string_view after(data + end, std::min(size - end, kRequestDelimiter.size()));
  if (after != kRequestDelimiter.substr(0, after.size())) {
    throw BadRequest("the MessagePack value is not followed by 0D 0D 0A (a request is one map, then the delimiter)");
  }
  if (after.size() < kRequestDelimiter.size()) {
    tooLarge();
    return std::nullopt;
  }
  GameRequest request;
  request.code = RequestCode(value.get());
  request.size = end + kRequestDelimiter.size();
  offset_ += request.size;
  // Keep the buffer from growing with a long-lived connection.
  if (offset_ > 64 * 1024) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  return request;
}

std::string CanonicalCode(std::string_view code) {
  const auto value = ParseDecimal(code);
  return value ? std::to_string(*value) : std::string(code);
}

std::string PackGameMessage(std::int64_t m, const Shell::IJsonNode* body) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  const bool hasMembers = body && !IsJsonNull(*body);
  const std::size_t members = hasMembers ? body->asDict().size() : 0;
  packer.pack_map(static_cast<std::uint32_t>(members + 1));
  PackKey(packer, "m");
  packer.pack_int64(m);
  if (hasMembers) {
    for (const auto& [key, value] : body->asDict()) {
      PackKey(packer, key);
      PackJson(packer, *value);
    }
  }
  return std::string(buffer.data(), buffer.size());
}

std::string BuildGameFrame(std::string_view body, std::optional<std::uint64_t> gzipAbove) {
  const bool compress = gzipAbove && body.size() > *gzipAbove;
  std::string packed(body);
  if (compress) {
    const auto gz = Shell::Util::Compress({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    packed.assign(gz.begin(), gz.end());
  }
  if (packed.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::runtime_error("game: a frame body of " + std::to_string(packed.size()) +
                             " bytes does not fit the length field");
  }
  const auto n = static_cast<std::uint32_t>(packed.size());
  std::string frame;
  frame.reserve(5 + packed.size());
  frame += static_cast<char>(compress ? 1 : 0);
  for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xff);
  frame += packed;
  return frame;
}

std::string GarbageFrame(GarbageForm form) {
  if (form == GarbageForm::Length) return std::string("\x00\xFF\xFF\xFF\xFF", 5) + std::string(8, '\xC1');
  // 0xC1 is the one byte MessagePack never uses, so no decoder accepts this body.
  return BuildGameFrame(std::string("\xC1") + "devserver: injected fault garbage", std::nullopt);
}

// ---- server ----

struct Game::Connection {
  int id = 0;
  std::string who;  // "game #3", for the log
  int fd = -1;
  Clock::time_point accepted = Clock::now();
  std::thread reader;
  std::thread writer;
  std::atomic<int> running = 2;  // threads still running

  std::mutex mutex;  // guards queue, inputEnded, closing
  std::condition_variable wake;
  std::deque<GameFrame> queue;
  bool inputEnded = false;  // the client closed its side; the writer flushes, then ends
  bool closing = false;     // end now, sending nothing more

  ~Connection() {
    if (reader.joinable()) reader.join();
    if (writer.joinable()) writer.join();
    if (fd >= 0) ::close(fd);
  }

  // Shuts the socket down (the fd stays open until both threads are joined, so its number is
  // never reused under them) and wakes every wait.
  void Close() {
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    wake.notify_all();
    ::shutdown(fd, SHUT_RDWR);
  }

  // Waits until `deadline`; true when the connection is closing first.
  bool WaitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex);
    return wake.wait_until(lock, deadline, [this] { return closing; });
  }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
};

// Sends one connection's frames on its writer thread: the queued answers, its after_connect
// pushes when they fall due, and each frame as its fault says. A coalesce fault holds frames
// back in a batch that goes out in one write.
class Game::FrameWriter {
 public:
  FrameWriter(Game& game, Connection& c) : game_(game), c_(c) { ScheduleTimedPushes(); }

  // Runs until the connection ends, then closes it.
  void Run() {
    for (;;) {
      Work work = WaitForWork();
      if (work.kind == Work::Closing) break;
      if (work.kind == Work::InputEnded) {
        // Nothing more will be asked: send what waits and end.
        Flush();
        break;
      }
      if (!(work.kind == Work::Frame ? Send(*work.frame) : SendWhatFellDue())) break;
    }
    c_.Close();
  }

 private:
  struct Work {
    enum Kind { Frame, Deadline, InputEnded, Closing } kind;
    std::optional<GameFrame> frame;  // for Frame
  };

  static Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  // The after_connect pushes of this connection, by due time.
  void ScheduleTimedPushes() {
    for (const GamePush& push : game_.config_.pushes) {
      if (push.afterConnect) timed_.emplace_back(c_.accepted + Seconds(*push.afterConnect), &push);
    }
    std::stable_sort(timed_.begin(), timed_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  // Waits for a queued frame, the end of the client's input, closing, or the deadline of the
  // held batch or the next timed push, whichever comes first.
  Work WaitForWork() {
    std::unique_lock lock(c_.mutex);
    for (;;) {
      if (c_.closing) return {Work::Closing, std::nullopt};
      if (!c_.queue.empty()) {
        Work work{Work::Frame, std::move(c_.queue.front())};
        c_.queue.pop_front();
        return work;
      }
      if (c_.inputEnded) return {Work::InputEnded, std::nullopt};
      const Clock::time_point deadline = NextDeadline();
      if (deadline <= Clock::now()) return {Work::Deadline, std::nullopt};
      if (deadline == Clock::time_point::max()) {
        c_.wake.wait(lock);
      } else {
        c_.wake.wait_until(lock, deadline);
      }
    }
  }

  Clock::time_point NextDeadline() const {
    Clock::time_point deadline = Clock::time_point::max();
    if (nextTimed_ < timed_.size()) deadline = timed_[nextTimed_].first;
    if (batch_.frames > 0) deadline = std::min(deadline, batch_.deadline);
    return deadline;
  }

  // The held batch when its wait is over, else the next timed push when it is due.
  bool SendWhatFellDue() {
    const Clock::time_point now = Clock::now();
    if (batch_.frames > 0 && batch_.deadline <= now) return Flush();
    if (nextTimed_ < timed_.size() && timed_[nextTimed_].first <= now) {
      const GameFrame frame = game_.Push(*timed_[nextTimed_++].second);
      game_.log_.Line(c_.who + " push " + frame.label + " after connecting, " + std::to_string(frame.bytes.size()) +
                      " bytes" + FaultNote(frame.fault));
      return Send(frame);
    }
    return true;
  }

  // Sends one frame as its fault says; false ends the connection.
  bool Send(const GameFrame& frame) {
    const GameFault* fault = frame.fault;
    if (fault && fault->kind == GameFaultKind::Drop) {
      Flush();
      game_.log_.Line(c_.who + ": closing the connection instead of sending " + frame.label + " (fault drop)");
      return false;
    }
    const std::string& bytes = fault && fault->kind == GameFaultKind::Garbage ? GarbageFrame(fault->form) : frame.bytes;
    if (batch_.frames > 0) {
      // A frame that joins a held write goes out with it, whatever else its own fault says.
      batch_.bytes += bytes;
      return ++batch_.frames < batch_.wanted || Flush();
    }
    if (!fault || fault->kind == GameFaultKind::Garbage) return c_.Send(bytes);
    switch (fault->kind) {
      case GameFaultKind::Coalesce:
        Hold(bytes, *fault);
        return true;
      case GameFaultKind::Split:
        return SendSplit(bytes, *fault);
      case GameFaultKind::Slow:
        return SendSlow(bytes, *fault);
      default:
        return c_.Send(bytes);
    }
  }

  // Starts a batch with this frame, to wait for the fault's other frames.
  void Hold(const std::string& bytes, const GameFault& fault) {
    batch_.bytes = bytes;
    batch_.frames = 1;
    batch_.wanted = fault.frames;
    batch_.deadline = Clock::now() + Seconds(kCoalesceWaitSeconds);
  }

  // Sends the held batch, if any, in one write.
  bool Flush() {
    if (batch_.frames == 0) return true;
    game_.log_.Line(c_.who + ": " + std::to_string(batch_.frames) + " frames in one write of " +
                    std::to_string(batch_.bytes.size()) + " bytes (fault coalesce)");
    const bool sent = c_.Send(batch_.bytes);
    batch_.bytes.clear();
    batch_.frames = 0;
    return sent;
  }

  // Pieces of the fault's size, with its pause between them.
  bool SendSplit(std::string_view bytes, const GameFault& fault) {
    const Clock::duration pause = Seconds(fault.pauseSeconds);
    for (std::size_t at = 0; at < bytes.size(); at += fault.bytes) {
      if (at > 0 && c_.WaitUntil(Clock::now() + pause)) return false;
      if (!c_.Send(bytes.substr(at, fault.bytes))) return false;
    }
    return true;
  }

  // Pieces of a twentieth of a second's worth, each sent when its last byte is due.
  bool SendSlow(std::string_view bytes, const GameFault& fault) {
    const std::size_t piece = std::max<std::size_t>(1, static_cast<std::size_t>(fault.bytesPerSecond / 20));
    const Clock::time_point start = Clock::now();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t end = std::min(bytes.size(), at + piece);
      if (c_.WaitUntil(start + Seconds(static_cast<double>(end) / fault.bytesPerSecond))) return false;
      if (!c_.Send(bytes.substr(at, end - at))) return false;
    }
    return true;
  }

  Game& game_;
  Connection& c_;
  std::vector<std::pair<Clock::time_point, const GamePush*>> timed_;
  std::size_t nextTimed_ = 0;
  struct {
    std::string bytes;
    int frames = 0;  // 0: nothing held
    int wanted = 0;
    Clock::time_point deadline;
  } batch_;
};

Game::Game(const GameConfig& config, std::uint64_t seed, RequestLog& log)
    : config_(config), log_(log), faults_(CanonicalFaults(config.faults), seed) {
  config_.replies.clear();
  for (const auto& [code, body] : config.replies) config_.replies[code == "*" ? code : CanonicalCode(code)] = body;
  for (auto& push : config_.pushes) {
    if (push.afterRequest) push.afterRequest = CanonicalCode(*push.afterRequest);
  }
}

Game::~Game() { Stop(); }

std::vector<GameFrame> Game::Answer(const GameRequest& request, const std::string& who) {
  std::vector<GameFrame> out;
  const std::string code = std::to_string(request.code);
  auto reply = config_.replies.find(code);
  if (reply == config_.replies.end()) reply = config_.replies.find("*");
  const std::string line = who + " request c=" + code + " -> ";
  if (reply == config_.replies.end()) {
    log_.Line(line + "no answer (no game.replies entry for \"" + code + "\" and no \"*\"; add one to the config)");
  } else if (IsJsonNull(*reply->second)) {
    log_.Line(line + "no answer (its reply is null)");
  } else {
    const std::string body = PackGameMessage(request.code + 1, reply->second.get());
    GameFrame frame;
    frame.bytes = BuildGameFrame(body, config_.gzipAbove);
    frame.fault = faults_.Decide(code);
    frame.label = "m=" + std::to_string(request.code + 1);
    const bool gzip = frame.bytes[0] == 1;
    log_.Line(line + frame.label + ", " + std::to_string(frame.bytes.size()) + " bytes" +
              (gzip ? ", gzip of " + std::to_string(body.size()) : std::string()) + FaultNote(frame.fault));
    out.push_back(std::move(frame));
  }
  for (const GamePush& push : config_.pushes) {
    if (push.afterRequest != code) continue;
    out.push_back(Push(push));
    log_.Line(who + " push " + out.back().label + " after c=" + code + ", " + std::to_string(out.back().bytes.size()) +
              " bytes" + FaultNote(out.back().fault));
  }
  return out;
}

GameFrame Game::Push(const GamePush& push) {
  GameFrame frame;
  frame.bytes = BuildGameFrame(PackGameMessage(push.m, push.body.get()), config_.gzipAbove);
  frame.fault = faults_.Decide(std::nullopt);
  frame.label = "m=" + std::to_string(push.m);
  return frame;
}

int Game::Listen(const std::string& host, int port) {
  if (listenFd_ >= 0) throw std::logic_error("the game server is already listening");
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* info = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &info) != 0) {
    throw std::runtime_error("game: cannot listen on " + where + " (not an address of this machine?)");
  }
  int bound = -1;
  for (addrinfo* ai = info; ai && bound < 0; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR only (no SO_REUSEPORT), so a port that is in use is an error.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
      ::close(fd);
      continue;
    }
    bound = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(local).sin_port);
    listenFd_ = fd;
  }
  ::freeaddrinfo(info);
  if (bound < 0)
    throw std::runtime_error("game: cannot listen on " + where + " (port in use, or not an address of this machine?)");
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0)
    throw std::runtime_error("game: cannot create the wake pipe (too many open files?)");
  log_.Line("game: serving on " + host + ":" + std::to_string(bound));
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return bound;
}

void Game::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      log_.Line(std::string("game: poll failed (") + std::strerror(errno) + "); no longer accepting");
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        log_.Line("game: cannot accept a connection (too many open files)");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      continue;
    }
    // Frames (and each piece of a split one) leave at once rather than waiting for an ACK.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Reap();
    std::lock_guard lock(connectionsMutex_);
    auto c = std::make_unique<Connection>();
    c->id = nextId_++;
    c->who = "game #" + std::to_string(c->id);
    c->fd = fd;
    log_.Line(c->who + ": connected from " + PeerText(peer));
    Connection& ref = *c;
    ref.reader = std::thread([this, &ref] {
      ReadLoop(ref);
      --ref.running;
    });
    ref.writer = std::thread([this, &ref] {
      FrameWriter(*this, ref).Run();
      --ref.running;
    });
    connections_.push_back(std::move(c));
  }
}

void Game::Reap() {
  std::lock_guard lock(connectionsMutex_);
  std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) { return c->running == 0; });
}

void Game::ReadLoop(Connection& c) {
  GameRequestReader reader;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      bool closing = false;
      {
        std::lock_guard lock(c.mutex);
        c.inputEnded = true;
        closing = c.closing;
      }
      c.wake.notify_all();
      if (!closing) log_.Line(c.who + ": closed by the client");
      return;
    }
    reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    try {
      while (auto request = reader.Next()) {
        std::vector<GameFrame> frames = Answer(*request, c.who);
        if (frames.empty()) continue;
        {
          std::lock_guard lock(c.mutex);
          for (auto& f : frames) c.queue.push_back(std::move(f));
        }
        c.wake.notify_all();
      }
    } catch (const BadRequest& e) {
      log_.Line(c.who + ": bad request, closing the connection: " + e.what());
      c.Close();
      return;
    } catch (const std::exception& e) {
      log_.Line(c.who + ": cannot answer, closing the connection: " + e.what());
      c.Close();
      return;
    }
  }
}

void Game::Stop() {
  stopping_ = true;
  if (wakeFds_[1] >= 0) {
    const char byte = 0;
    while (::write(wakeFds_[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  std::lock_guard lock(connectionsMutex_);
  for (auto& c : connections_) c->Close();
  connections_.clear();  // joins their threads
  for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace devserver
