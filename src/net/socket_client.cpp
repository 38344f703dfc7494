#include "net/socket_client.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <deque>
#include <fmt/format.h>
#include <msgpack.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "json/my_json.h"
#include "net/frame_decoder.h"
#include "net/network_manager.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/platform.h"

namespace Shell {

namespace {

using asio::ip::tcp;

constexpr std::uint8_t kDelimiter[] = {0x0D, 0x0D, 0x0A};
constexpr int kSocketTimeoutMs = 1000;

// The device's network reachability as the log reports it: 0 none, 1 mobile data, 2 local network.
int reachabilityNumber() {
  if (!platform::installed() || !platform::services().device) return 0;
  return static_cast<int>(platform::device().reachability);
}

void setTimeout(tcp::socket& socket, int option) {
  timeval tv{};
  tv.tv_sec = kSocketTimeoutMs / 1000;
  tv.tv_usec = (kSocketTimeoutMs % 1000) * 1000;
  ::setsockopt(socket.native_handle(), SOL_SOCKET, option, &tv, sizeof tv);
}

// What msgpack's packer writes to.
struct ByteWriter {
  std::vector<std::uint8_t> bytes;
  void write(const char* data, std::size_t size) {
    bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + size);
  }
};

std::string excerpt(const std::string& text) { return text.size() <= 200 ? text : text.substr(0, 200) + "..."; }

}  // namespace

struct SocketClient::Io {
  // Run by the one I/O thread: asio can skip waking other runners.
  asio::io_context context{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
};

struct SocketClient::Connection {
  Connection(asio::io_context& io, std::string host, int port, int reachability)
      : socket(io), resolver(io), host(std::move(host)), port(port), reachability(reachability) {}

  ~Connection() {
    // The I/O thread's close has normally joined the reader and closed the descriptor; a
    // connection whose close never ran must still leave neither behind. The reader itself
    // may drop the last reference as it ends.
    if (reader.joinable()) {
      if (reader.get_id() == std::this_thread::get_id()) {
        reader.detach();
      } else {
        ::shutdown(fd, SHUT_RDWR);
        reader.join();
      }
    }
    if (ownedFd >= 0) ::close(ownedFd);
  }

  // I/O thread only: connects, then lets go of its descriptor (ownedFd).
  tcp::socket socket;
  tcp::resolver resolver;                                // I/O thread only
  asio::steady_timer writeRetry{socket.get_executor()};  // I/O thread only
  std::array<std::uint8_t, MAX_READ> byteBuffer{};       // reader thread only
  FrameDecoder decoder;                                  // reader thread only
  bool connected = false;                                // I/O thread only
  // The connected descriptor once the asio socket let it go (blocking, for the reader); closed
  // by the I/O thread when the connection closes. I/O thread only.
  int ownedFd = -1;
  // Reads and decodes the connection's frames: started on the main thread when it takes the
  // connection over, joined on the I/O thread when the connection closes.
  std::thread reader;
  // The socket's descriptor, for the main thread's direct sends; set before the main thread
  // takes the connection over.
  int fd = -1;
  // Main thread only: true once taken over, false once let go.
  bool takenOver = false;
  // The writer: while nothing is queued the main thread sends itself (non-blocking, never
  // waiting); what the kernel does not take at once is queued for the I/O thread, which
  // writes the queue out in order and then hands the writer back.
  std::mutex writeLock;
  std::deque<std::shared_ptr<const std::vector<std::uint8_t>>>
      outgoing;               // guarded by writeLock; front is being written
  std::size_t frontSent = 0;  // guarded by writeLock; bytes of the front already sent directly
  bool writing = false;       // guarded by writeLock: the I/O thread owns the writer
  // Set by the main thread when it lets go of the connection; handlers that see it stop.
  std::atomic<bool> closed{false};
  // For the log; fixed at creation.
  const std::string host;
  const int port;
  const int reachability;
};

SocketClient::SocketClient() : SocketClient(Hooks{}) {}

SocketClient::SocketClient(Hooks h) : hooks(std::move(h)) {
  if (!hooks.getIPv6) hooks.getIPv6 = &NetworkManager::GetIPv6;
  if (!hooks.addEvent) {
    hooks.addEvent = [](std::int32_t code, std::string data) { NetworkManager::AddEvent(code, std::move(data)); };
  }
}

SocketClient::~SocketClient() { OnRemove(); }

void SocketClient::OnRegister() { StartIo(); }

void SocketClient::StartIo() {
  if (io) return;
  io = std::make_unique<Io>();
  io->work.emplace(asio::make_work_guard(io->context));
  io->thread = std::thread([context = &io->context] {
    for (;;) {
      try {
        context->run();
        return;
      } catch (const std::exception& e) {
        // Handlers catch their own failures; this only keeps the thread alive if one slips.
        Util::LogError(std::string("socket I/O thread: ") + e.what());
      }
    }
  });
}

void SocketClient::StopIo() {
  if (!io) return;
  // Every connection was closed, so its handlers finish (aborted) and run() returns.
  io->work.reset();
  if (io->thread.joinable()) io->thread.join();
  io.reset();
}

void SocketClient::PostToMain(std::function<void()> fn) {
  if (hooks.toMainThread) {
    hooks.toMainThread(std::move(fn));
  } else if (engine) {
    engine->post(std::move(fn));
  }
}

void SocketClient::SendConnect() { ConnectServer(AppConst::SocketAddress, AppConst::SocketPort); }

void SocketClient::GetIPType(const std::string& serverIp, std::string& newServerIp, AddressFamily& family) const {
  newServerIp = serverIp;
  family = AddressFamily::InterNetwork;
  try {
    const std::string text = hooks.getIPv6(serverIp);
    const std::size_t split = text.find("&&");
    if (split == std::string::npos) return;
    const std::size_t next = text.find("&&", split + 2);
    const std::string second = text.substr(split + 2, next == std::string::npos ? std::string::npos : next - split - 2);
    if (second == "ipv6") {
      newServerIp = text.substr(0, split);
      family = AddressFamily::InterNetworkV6;
    }
  } catch (const std::exception& e) {
    Util::LogErrorFormat("GetIPv6 error: {0}", {e.what()});
  }
}

void SocketClient::ConnectServer(const std::string& host, int port) {
  DropClient();
  AppConst::loggedIn = false;

  std::string address;
  AddressFamily family = AddressFamily::InterNetwork;
  GetIPType(host, address, family);
  Util::Log(fmt::format("convertedFamily:{}__{}", address, port));

  const int reachability = reachabilityNumber();
  try {
    if (port < 0 || port > 65535) throw std::out_of_range(fmt::format("port {} is outside 0..65535", port));
    if (!hooks.toMainThread && !engine) engine = &platform::engine();
    if (!hooks.wake && !frameWake && platform::installed() && platform::services().engine)
      frameWake = platform::engine().frameWake();
    StartIo();
    client = std::make_shared<Connection>(io->context, host, port, reachability);
    BeginConnect(client, address, port, family);
  } catch (const std::exception& e) {
    Close();
    Util::LogError(fmt::format("Socket Error:{}_{} ip={},port={}", e.what(), reachability, host, port));
  }
}

void SocketClient::BeginConnect(const std::shared_ptr<Connection>& connection, const std::string& address, int port,
                                AddressFamily family) {
  const tcp protocol = family == AddressFamily::InterNetworkV6 ? tcp::v6() : tcp::v4();
  asio::post(io->context, [this, connection, address, port, protocol] {
    if (connection->closed) return;
    connection->resolver.async_resolve(
        protocol, address, std::to_string(port),
        [this, connection](const asio::error_code& ec, const tcp::resolver::results_type& endpoints) {
          if (connection->closed) return;
          if (ec) {
            ReportConnectFailure(*connection, ec.message());
            return;
          }
          asio::async_connect(connection->socket, endpoints,
                              [this, connection](const asio::error_code& error, const tcp::endpoint&) {
                                if (connection->closed) return;
                                if (error) {
                                  ReportConnectFailure(*connection, error.message());
                                  return;
                                }
                                OnConnected(connection);
                              });
        });
  });
}

void SocketClient::ReportConnectFailure(const Connection& connection, const std::string& message) {
  Util::LogError(fmt::format("Socket Error:{}_{} ip={},port={}", message, connection.reachability, connection.host,
                             connection.port));
}

void SocketClient::OnConnected(const std::shared_ptr<Connection>& connection) {
  asio::error_code ignored;
  connection->socket.set_option(tcp::no_delay(true), ignored);
  setTimeout(connection->socket, SO_SNDTIMEO);
  setTimeout(connection->socket, SO_RCVTIMEO);
  // The reader waits in a blocking receive, as a bare client does: the reply wakes it
  // straight from the socket, with no readiness report and second call between. asio keeps
  // the descriptor non-blocking while it owns it, so it lets it go here.
  asio::error_code error;
  const int fd = connection->socket.release(error);
  if (error) {
    ReportConnectFailure(*connection, error.message());
    return;
  }
  connection->ownedFd = fd;
  connection->fd = fd;
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  connection->connected = true;
  // Held weakly: a function the engine never runs must not keep the socket past its
  // I/O context.
  std::weak_ptr<int> token = alive;
  std::weak_ptr<Connection> weak = connection;
  PostToMain([this, token, weak] {
    if (token.expired()) return;
    if (std::shared_ptr<Connection> c = weak.lock()) TakeOverConnection(c);
  });
}

void SocketClient::TakeOverConnection(const std::shared_ptr<Connection>& connection) {
  if (client != connection) return;  // closed or replaced while the news travelled
  connection->takenOver = true;
  AppConst::loggedIn = true;
  hooks.addEvent(Protocal::Connect, "");
  try {
    connection->reader = std::thread([this, connection] { ReadLoop(connection); });
  } catch (const std::system_error& e) {
    // No thread to be had: the connection can send but never hears back.
    Util::LogError(std::string("Socket reader could not start: ") + e.what());
    hooks.addEvent(Protocal::Exception, "");
  }
  if (connectCall) {
    try {
      connectCall();
    } catch (const std::exception& e) {
      Util::LogError(std::string("connect callback failed: ") + e.what());
    }
  }
}

void SocketClient::ReadLoop(const std::shared_ptr<Connection>& connection) {
  for (;;) {
    if (connection->closed) return;  // the client is gone
    // Blocks until bytes arrive, the stream ends, the connection is shut down, or the receive
    // time-out passes (then it only looks at `closed` again).
    const ssize_t n = ::recv(connection->fd, connection->byteBuffer.data(), connection->byteBuffer.size(), 0);
    if (connection->closed) return;
    if (n == 0) return;  // the server closed the stream
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      Util::LogError("Socket read failed: " + std::system_category().message(errno));
      hooks.addEvent(Protocal::Exception, "");
      WakeMain();
      return;
    }
    bool queued = false;
    if (!OnRead(connection, static_cast<std::size_t>(n), queued)) return;
    if (queued) WakeMain();
  }
}

bool SocketClient::OnRead(const std::shared_ptr<Connection>& connection, std::size_t count, bool& queued) {
  std::vector<SocketMessage> messages;
  try {
    connection->decoder.Feed(std::span<const std::uint8_t>(connection->byteBuffer.data(), count), messages);
  } catch (const std::exception& e) {
    // The frames before the bad one are whole and go out; nothing after it can be trusted.
    QueueMessages(messages);
    Util::LogError(std::string("Socket message dropped, reading stops: ") + e.what());
    hooks.addEvent(Protocal::Exception, "");
    WakeMain();
    return false;
  }
  queued = !messages.empty();
  QueueMessages(messages);
  return true;
}

void SocketClient::WakeMain() {
  if (hooks.wake) {
    hooks.wake();
  } else if (frameWake) {
    frameWake->notify();
  }
}

void SocketClient::QueueMessages(std::vector<SocketMessage>& messages) {
  if (messages.empty()) return;
  {
    // One lock round for the whole read.
    std::lock_guard lock(unBackMsgLock);
    if (!unBackMsg.empty()) {
      for (const SocketMessage& message : messages) {
        const std::string request = std::to_string(std::int64_t{message.code} - 1);
        std::erase_if(unBackMsg, [&](const auto& entry) { return entry.first == request; });
      }
    }
  }
  // Outside unBackMsgLock: the main thread takes the queue's lock first, then this one.
  for (SocketMessage& message : messages) hooks.addEvent(message.code, std::move(message.json));
}

std::vector<std::uint8_t> SocketClient::PackRequest(const std::string& jsonStr, std::string& code) {
  JsonNodePtr root;
  try {
    root = MyJson::Parse(jsonStr);
  } catch (const JsonParseError& e) {
    throw std::invalid_argument("SendMsgPack: the request does not parse as JSON (" + e.cause_message() +
                                "): " + excerpt(jsonStr));
  }
  if (!root || root->type() != jsontype::Object) {
    throw std::invalid_argument("SendMsgPack: the request must be a JSON object holding \"c\": " + excerpt(jsonStr));
  }
  const JsonNode_Object& request = root->asDict();
  const JsonNodePtr* c = request.find("c");
  if (!c) throw std::invalid_argument("SendMsgPack: the request has no code \"c\": " + excerpt(jsonStr));
  code = (*c)->ToString();

  // Packed straight into the bytes that are sent: a request is small, and msgpack's own
  // buffer would take (and free) 8 KiB for each one.
  ByteWriter out;
  out.bytes.reserve(jsonStr.size() + 16);
  msgpack::packer<ByteWriter> packer(out);
  packer.pack_map(static_cast<std::uint32_t>(request.size()));
  for (const auto& [key, value] : request) {
    packer.pack(key);
    if (value->type() == jsontype::Value_String) {
      packer.pack(value->AsString());  // its text form, without the copy
    } else {
      packer.pack(value->ToString());
    }
  }
  out.write(reinterpret_cast<const char*>(kDelimiter), sizeof kDelimiter);
  return std::move(out.bytes);
}

void SocketClient::SendMsgPack(const std::string& jsonStr) {
  if (!AppConst::loggedIn) return;
  std::string code;
  std::vector<std::uint8_t> bytes = PackRequest(jsonStr, code);
  if (code != kUntrackedRequest) {
    if (Util::EnableLog.load(std::memory_order_relaxed)) Util::Log("发送消息 ----->> " + code);
    std::lock_guard lock(unBackMsgLock);
    auto it = std::find_if(unBackMsg.begin(), unBackMsg.end(), [&](const auto& entry) { return entry.first == code; });
    if (it != unBackMsg.end()) {
      it->second = jsonStr;
    } else {
      unBackMsg.emplace_back(code, jsonStr);
    }
  }
  if (!client || !io) return;
  if (client->takenOver) {
    SendNow(client, std::move(bytes));
    return;
  }
  auto buffer = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  asio::post(io->context, [this, connection = client, buffer] {
    if (connection->closed || !connection->connected) return;
    std::unique_lock lock(connection->writeLock);
    connection->outgoing.push_back(buffer);
    if (connection->writing) return;
    connection->writing = true;
    lock.unlock();
    StartWrite(connection);
  });
}

void SocketClient::SendNow(const std::shared_ptr<Connection>& connection, std::vector<std::uint8_t> bytes) {
  std::unique_lock lock(connection->writeLock);
  if (connection->writing) {
    // Behind what is queued, in order.
    connection->outgoing.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
    return;
  }
  // The main thread is the only one sending while the writer is idle, and it lets go of a
  // connection before the I/O thread closes it, so the descriptor is open here.
  const ssize_t sent = ::send(connection->fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent == static_cast<ssize_t>(bytes.size())) return;
  // A full send buffer, or an error the I/O thread's write reports.
  connection->frontSent = sent > 0 ? static_cast<std::size_t>(sent) : 0;
  connection->outgoing.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
  connection->writing = true;
  lock.unlock();
  asio::post(io->context, [this, connection] {
    if (connection->closed) return;
    StartWrite(connection);
  });
}

void SocketClient::StartWrite(const std::shared_ptr<Connection>& connection) {
  for (;;) {
    // The buffer is held here: Close() may empty the queue while a send runs.
    std::shared_ptr<const std::vector<std::uint8_t>> buffer;
    std::size_t offset = 0;
    {
      std::lock_guard lock(connection->writeLock);
      if (connection->outgoing.empty() || connection->closed) {
        connection->writing = false;
        return;
      }
      buffer = connection->outgoing.front();
      offset = connection->frontSent;
    }
    const ssize_t sent =
        ::send(connection->fd, buffer->data() + offset, buffer->size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) {
      std::lock_guard lock(connection->writeLock);
      if (connection->outgoing.empty() || connection->outgoing.front() != buffer) continue;  // emptied meanwhile
      connection->frontSent = offset + static_cast<std::size_t>(sent);
      if (connection->frontSent == buffer->size()) {
        connection->outgoing.pop_front();
        connection->frontSent = 0;
      }
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The kernel's buffer is full (the server reads slowly): try again shortly.
      connection->writeRetry.expires_after(std::chrono::milliseconds(1));
      connection->writeRetry.async_wait([this, connection](const asio::error_code& ec) {
        if (ec || connection->closed) {
          std::lock_guard lock(connection->writeLock);
          connection->writing = false;
          return;
        }
        StartWrite(connection);
      });
      return;
    }
    const std::string reason = std::system_category().message(errno);
    {
      std::lock_guard lock(connection->writeLock);
      connection->outgoing.clear();
      connection->frontSent = 0;
      connection->writing = false;
    }
    if (!connection->closed) Util::LogError("OnWrite.............................." + reason);
    return;
  }
}

void SocketClient::SendMessage(const std::vector<std::uint8_t>& buffer) { (void)buffer; }

void SocketClient::DropClient() {
  if (!client) return;
  client->closed = true;
  if (io) {
    asio::post(io->context, [connection = client] {
      asio::error_code ignored;
      connection->resolver.cancel();
      connection->writeRetry.cancel();
      connection->socket.close(ignored);
      if (connection->reader.joinable()) {
        // Ends the reader's receive; the descriptor stays open until the reader has gone.
        ::shutdown(connection->fd, SHUT_RDWR);
        connection->reader.join();
      }
      if (connection->ownedFd >= 0) ::close(std::exchange(connection->ownedFd, -1));
      std::lock_guard lock(connection->writeLock);
      connection->outgoing.clear();
    });
  }
  client->takenOver = false;
  client.reset();
}

void SocketClient::Close() {
  DropClient();
  AppConst::loggedIn = false;
  Util::Log(".............................close");
}

void SocketClient::OnRemove() {
  Close();
  StopIo();
}

void SocketClient::SetConnectCall(std::function<void()> callback) { connectCall = std::move(callback); }

std::vector<std::string> SocketClient::UnBackMsgs() const {
  std::lock_guard lock(unBackMsgLock);
  std::vector<std::string> texts;
  texts.reserve(unBackMsg.size());
  for (const auto& entry : unBackMsg) texts.push_back(entry.second);
  return texts;
}

}  // namespace Shell
