// A small game server for the socket tests: accepts connections on loopback, keeps what the
// latest one sent, and sends whatever a test asks. In echo mode it answers every request map
// {"c": c, ...} with the frame {"m": c + 1, "echo": the request map} (gzip-flagged in
// GzipEcho mode). Everything runs on its own asio thread; the accessors are safe anywhere.
#pragma once

#include <array>
#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frames.h"

namespace net_test {

using Request = std::vector<std::pair<std::string, std::string>>;

class TestGameServer {
 public:
  enum class Reply { None, Echo, GzipEcho };

  explicit TestGameServer(Reply reply = Reply::None, const std::string& address = "127.0.0.1")
      : reply_(reply), acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address(address), 0)) {
    port_ = acceptor_.local_endpoint().port();
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TestGameServer() {
    asio::post(io_, [this] {
      asio::error_code ignored;
      acceptor_.close(ignored);
      if (session_) session_->socket.close(ignored);
    });
    thread_.join();
  }
  TestGameServer(const TestGameServer&) = delete;
  TestGameServer& operator=(const TestGameServer&) = delete;

  int port() const { return port_; }
  int accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  // Everything the latest connection sent.
  Bytes received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The request maps of every connection, in order.
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  // Sent to the latest connection, in order of the calls. Before the first connection is
  // accepted the bytes wait for it: a client can count itself connected while the server
  // thread has not yet run its accept.
  void send(Bytes bytes) {
    asio::post(io_, [this, bytes = std::move(bytes)] {
      if (!session_) {
        unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
        return;
      }
      asio::error_code ignored;
      asio::write(session_->socket, asio::buffer(bytes), ignored);
    });
  }
  // Closes the latest connection from the server's side.
  void dropClient() {
    asio::post(io_, [this] {
      if (!session_) return;
      asio::error_code ignored;
      session_->socket.close(ignored);
    });
  }
  // Aborts the latest connection (RST instead of FIN): the client's next read fails.
  void resetClient() {
    asio::post(io_, [this] {
      if (!session_) return;
      asio::error_code ignored;
      session_->socket.set_option(asio::socket_base::linger(true, 0), ignored);
      session_->socket.close(ignored);
    });
  }
  // Stops reading (before or after a connection) until resumeReading: the client's sends
  // then fill the kernel's buffers.
  void pauseReading() {
    asio::post(io_, [this] { paused_ = true; });
  }
  void resumeReading() {
    asio::post(io_, [this] {
      paused_ = false;
      if (auto session = std::exchange(heldRead_, nullptr)) read(session);
    });
  }
  // The server side has seen the client close the latest connection.
  bool clientClosed() const {
    std::lock_guard lock(mutex_);
    return clientClosed_;
  }

 private:
  struct Session {
    explicit Session(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::array<std::uint8_t, 4096> buffer{};
    Bytes inbox;
  };

  void accept() {
    auto session = std::make_shared<Session>(io_);
    acceptor_.async_accept(session->socket, [this, session](const asio::error_code& ec) {
      if (ec) return;
      session_ = session;
      {
        std::lock_guard lock(mutex_);
        ++accepted_;
        received_.clear();
        clientClosed_ = false;
      }
      if (!unsent_.empty()) {
        asio::error_code ignored;
        asio::write(session->socket, asio::buffer(std::exchange(unsent_, {})), ignored);
      }
      read(session);
      accept();
    });
  }

  void read(const std::shared_ptr<Session>& session) {
    if (paused_) {
      heldRead_ = session;
      return;
    }
    session->socket.async_read_some(
        asio::buffer(session->buffer), [this, session](const asio::error_code& ec, std::size_t n) {
          if (ec) {
            std::lock_guard lock(mutex_);
            if (session == session_) clientClosed_ = true;
            return;
          }
          {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), session->buffer.begin(), session->buffer.begin() + n);
          }
          session->inbox.insert(session->inbox.end(), session->buffer.begin(), session->buffer.begin() + n);
          takeRequests(*session);
          read(session);
        });
  }

  // Splits the inbox at each 0D 0D 0A and answers each request map.
  void takeRequests(Session& session) {
    static constexpr std::uint8_t kDelimiter[] = {0x0D, 0x0D, 0x0A};
    for (;;) {
      auto end = std::search(session.inbox.begin(), session.inbox.end(), std::begin(kDelimiter), std::end(kDelimiter));
      if (end == session.inbox.end()) return;
      Request request;
      try {
        msgpack::object_handle h = msgpack::unpack(reinterpret_cast<const char*>(session.inbox.data()),
                                                   static_cast<std::size_t>(end - session.inbox.begin()));
        const msgpack::object& map = h.get();
        for (std::uint32_t i = 0; i < map.via.map.size; ++i)
          request.emplace_back(map.via.map.ptr[i].key.as<std::string>(), map.via.map.ptr[i].val.as<std::string>());
      } catch (const std::exception& e) {
        request.emplace_back("unreadable", e.what());
      }
      session.inbox.erase(session.inbox.begin(), end + 3);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      if (reply_ != Reply::None) answer(session, request);
    }
  }

  void answer(Session& session, const Request& request) {
    std::int64_t code = 0;
    for (const auto& [key, value] : request)
      if (key == "c") code = std::stoll(value);
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pk(buffer);
    pk.pack_map(2);
    pk.pack(std::string("m"));
    pk.pack(code + 1);
    pk.pack(std::string("echo"));
    pk.pack_map(static_cast<std::uint32_t>(request.size()));
    for (const auto& [key, value] : request) {
      pk.pack(key);
      pk.pack(value);
    }
    const Bytes body = toBytes(buffer);
    const Bytes out = reply_ == Reply::GzipEcho ? frame(gzip(body), 1) : frame(body, 0);
    asio::error_code ignored;
    asio::write(session.socket, asio::buffer(out), ignored);
  }

  const Reply reply_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  std::thread thread_;
  std::shared_ptr<Session> session_;   // server thread only
  bool paused_ = false;                // server thread only
  std::shared_ptr<Session> heldRead_;  // server thread only
  Bytes unsent_;                       // server thread only

  mutable std::mutex mutex_;
  int accepted_ = 0;               // guarded by mutex_
  Bytes received_;                 // guarded by mutex_
  std::vector<Request> requests_;  // guarded by mutex_
  bool clientClosed_ = false;      // guarded by mutex_
};

}  // namespace net_test
