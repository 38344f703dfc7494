#include "net/socket_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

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

  tcp::socket socket;                               // I/O thread only
  tcp::resolver resolver;                           // I/O thread only
  std::array<std::uint8_t, MAX_READ> byteBuffer{};  // I/O thread only
  FrameDecoder decoder;                             // I/O thread only
  bool connected = false;                           // I/O thread only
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
  connection->connected = true;
  connection->fd = connection->socket.native_handle();
  asio::error_code ignored;
  connection->socket.set_option(tcp::no_delay(true), ignored);
  setTimeout(connection->socket, SO_SNDTIMEO);
  setTimeout(connection->socket, SO_RCVTIMEO);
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
  asio::post(io->context, [this, connection] { StartRead(connection); });
  if (connectCall) {
    try {
      connectCall();
    } catch (const std::exception& e) {
      Util::LogError(std::string("connect callback failed: ") + e.what());
    }
  }
}

void SocketClient::StartRead(const std::shared_ptr<Connection>& connection) {
  if (connection->closed) return;
  connection->socket.async_read_some(asio::buffer(connection->byteBuffer),
                                     [this, connection](const asio::error_code& ec, std::size_t count) {
                                       if (connection->closed) return;                             // the client is gone
                                       if (ec == asio::error::eof || (!ec && count == 0)) return;  // server closed
                                       if (ec) {
                                         Util::LogError("Socket read failed: " + ec.message());
                                         hooks.addEvent(Protocal::Exception, "");
                                         WakeMain();
                                         return;
                                       }
                                       bool queued = false;
                                       if (OnRead(connection, count, queued)) StartRead(connection);
                                       // Rung once the next read is under way, so that little is
                                       // left for this thread to do when the main thread wakes.
                                       if (queued) WakeMain();
                                     });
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
  // A full send buffer, or an error the I/O thread's write reports as before.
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
  // The handler keeps the buffer alive: Close() may empty the queue while the write runs.
  std::shared_ptr<const std::vector<std::uint8_t>> buffer;
  std::size_t offset = 0;
  {
    std::lock_guard lock(connection->writeLock);
    if (connection->outgoing.empty()) {
      connection->writing = false;
      return;
    }
    buffer = connection->outgoing.front();
    offset = std::exchange(connection->frontSent, 0);
  }
  asio::async_write(connection->socket, asio::buffer(buffer->data() + offset, buffer->size() - offset),
                    [this, connection, buffer](const asio::error_code& ec, std::size_t) {
                      std::unique_lock lock(connection->writeLock);
                      if (ec) {
                        connection->outgoing.clear();
                        connection->frontSent = 0;
                        connection->writing = false;
                        lock.unlock();
                        if (!connection->closed) Util::LogError("OnWrite.............................." + ec.message());
                        return;
                      }
                      connection->outgoing.pop_front();
                      if (connection->outgoing.empty()) {
                        connection->writing = false;
                        return;
                      }
                      lock.unlock();
                      StartWrite(connection);
                    });
}

void SocketClient::SendMessage(const std::vector<std::uint8_t>& buffer) { (void)buffer; }

void SocketClient::DropClient() {
  if (!client) return;
  client->closed = true;
  if (io) {
    asio::post(io->context, [connection = client] {
      asio::error_code ignored;
      connection->resolver.cancel();
      connection->socket.close(ignored);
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
