// An httplib server for tests: bound to 127.0.0.1 on a free port and listening on a thread
// of its own. Register the handlers, then Start(); Stop() (or the destructor) ends it.
//
// Start() returns only once the accept loop runs: httplib's stop() does nothing before that,
// so a test that ended at once used to leave the listening thread in accept() for ever and
// the test program hanging in its tear-down. Fixtures whose handlers use their own members
// call Stop() in their destructor, before those members go.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class HttpTestServer : public httplib::Server {
 public:
  HttpTestServer() = default;
  ~HttpTestServer() override { Stop(); }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Binds, starts listening and returns the port. Throws std::runtime_error when the port
  // cannot be bound or the accept loop does not start within ten seconds.
  int Start() {
    port_ = bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test HTTP server: cannot bind a port on 127.0.0.1");
    thread_ = std::thread([this] {
      listen_after_bind();
      listenEnded_ = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!is_running()) {
      if (listenEnded_ || std::chrono::steady_clock::now() > deadline) {
        Stop();
        throw std::runtime_error("test HTTP server: the accept loop did not start");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port_;
  }

  void Stop() {
    if (!thread_.joinable()) return;
    stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  int port_ = 0;
};

}  // namespace testing_support
