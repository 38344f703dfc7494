// Request/reply round trips to a game server on loopback: the shell's SocketClient (request
// packed from JSON text and sent from the main thread, reply decoded and rendered as JSON on
// its I/O thread, queued in the network manager's event queue, the main loop woken and the
// event delivered to "Network.OnSocket") beside a bare blocking asio client that writes the
// same request bytes and unpacks the reply itself, which is the floor a hand-written client
// reaches.
//
// Usage: round_trip_bench HOST:PORT [--count N] [--runs R]   (default 2000 round trips, 5 runs)
// The server must answer request 1001 with a frame holding "m" = 1002 (devserver's game half).
#include <unistd.h>

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <msgpack.hpp>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "net/network_manager.h"
#include "net/socket_client.h"
#include "platform/clock.h"
#include "platform/desktop/desktop_platform.h"
#include "scripting/entry_points.h"
#include "scripting/script_calls.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kRequest = R"({"c":1001,"name":"bench"})";
constexpr std::int32_t kReply = 1002;

struct Options {
  std::string host;
  int port = 0;
  int count = 2000;
  int runs = 5;
};

Options parse(int argc, char** argv) {
  Options o;
  if (argc < 2) throw std::invalid_argument("usage: round_trip_bench HOST:PORT [--count N] [--runs R]");
  const std::string address = argv[1];
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) throw std::invalid_argument("the server address reads HOST:PORT, not " + address);
  o.host = address.substr(0, colon);
  o.port = std::stoi(address.substr(colon + 1));
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--count") {
      o.count = std::stoi(argv[i + 1]);
    } else if (name == "--runs") {
      o.runs = std::stoi(argv[i + 1]);
    } else {
      throw std::invalid_argument("unknown option " + name);
    }
  }
  if (o.count < 1 || o.runs < 1) throw std::invalid_argument("--count and --runs must be at least 1");
  return o;
}

// The main loop the client hands its work to, as an idling unpaced frame loop runs it: it waits
// on a frame wake, runs what the I/O thread posted, then the network manager's delivery.
class MainLoop {
 public:
  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(fn));
    }
    wake.notify();
  }
  void runPosted() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(posted_);
    }
    for (auto& fn : batch) fn();
  }

  platform::FrameWake wake;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;  // guarded by mutex_
};

// Stands in for the scripts: records the code of every "Network.OnSocket" call.
class ReplyRecorder final : public Shell::ScriptHost {
 public:
  std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                              const std::vector<Shell::ScriptValue>& args) override {
    if (path == Shell::EntryPoints::NetworkOnSocket) codes.push_back(std::get<std::int64_t>(args.at(0)));
    return std::vector<Shell::ScriptValue>{};
  }
  std::deque<std::int64_t> codes;
};

// The next event's code, delivered through the network manager's queue; throws after 10 s
// without one.
std::int64_t nextEvent(MainLoop& loop, ReplyRecorder& scripts) {
  for (;;) {
    loop.runPosted();
    Shell::NetworkManager::DeliverEvents();
    if (!scripts.codes.empty()) {
      const std::int64_t code = scripts.codes.front();
      scripts.codes.pop_front();
      return code;
    }
    if (!loop.wake.wait(10)) throw std::runtime_error("no event from the server within 10 s (is it answering c=1001?)");
  }
}

// Seconds for `count` round trips through SocketClient and the network manager's queue.
double shellRun(const Options& o) {
  MainLoop loop;
  ReplyRecorder scripts;
  Shell::setScriptHost(&scripts);
  Shell::NetworkManager::ResetStatics();
  Shell::SocketClient::Hooks hooks;
  hooks.toMainThread = [&](std::function<void()> fn) { loop.post(std::move(fn)); };
  hooks.wake = [&] { loop.wake.notify(); };
  Shell::SocketClient client(hooks);
  client.OnRegister();
  client.ConnectServer(o.host, o.port);
  if (const std::int64_t code = nextEvent(loop, scripts); code != Shell::Protocal::Connect)
    throw std::runtime_error("SocketClient: expected the connect event, got " + std::to_string(code));
  const auto began = Clock::now();
  for (int i = 0; i < o.count; ++i) {
    client.SendMsgPack(kRequest);
    if (const std::int64_t code = nextEvent(loop, scripts); code != kReply)
      throw std::runtime_error("SocketClient: expected m=1002, got " + std::to_string(code));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  client.OnRemove();
  Shell::setScriptHost(nullptr);
  return seconds;
}

// Seconds for `count` round trips on a blocking socket: write the request, read one frame.
double bareRun(const Options& o) {
  std::string code;
  const std::vector<std::uint8_t> request = Shell::SocketClient::PackRequest(kRequest, code);
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address(o.host), static_cast<unsigned short>(o.port)});
  socket.set_option(asio::ip::tcp::no_delay(true));
  std::vector<char> body;
  const auto began = Clock::now();
  for (int i = 0; i < o.count; ++i) {
    asio::write(socket, asio::buffer(request));
    std::uint8_t head[5];
    asio::read(socket, asio::buffer(head));
    const std::uint32_t length = (std::uint32_t{head[1]} << 24) | (std::uint32_t{head[2]} << 16) |
                                 (std::uint32_t{head[3]} << 8) | std::uint32_t{head[4]};
    if (head[0] != 0 || length > (1u << 24)) throw std::runtime_error("bare client: unexpected frame header");
    body.resize(length);
    asio::read(socket, asio::buffer(body));
    const msgpack::object_handle reply = msgpack::unpack(body.data(), body.size());
    const auto& map = reply.get().via.map;
    std::int64_t m = 0;
    for (std::uint32_t k = 0; k < map.size; ++k)
      if (map.ptr[k].key.as<std::string>() == "m") m = map.ptr[k].val.as<std::int64_t>();
    if (m != kReply) throw std::runtime_error("bare client: expected m=1002, got " + std::to_string(m));
  }
  return std::chrono::duration<double>(Clock::now() - began).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    // The client logs through the platform; keep it quiet and out of the figures.
    const fs::path data = fs::temp_directory_path() / ("round-trip-bench-" + std::to_string(::getpid()));
    std::ostringstream log;
    platform::DesktopPlatformConfig config;
    config.device.persistentDataPath = data.string();
    config.logStream = &log;
    auto desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    Shell::Util::EnableLog = false;

    // One short untimed round of each first: the first connection pays for starting threads,
    // faulting pages in and waking the cores.
    Options warmUp = o;
    warmUp.count = std::min(o.count, 200);
    shellRun(warmUp);
    bareRun(warmUp);

    std::vector<double> shell, bare;
    for (int r = 0; r < o.runs; ++r) {
      // Interleaved, so both see the same machine load.
      shell.push_back(shellRun(o));
      bare.push_back(bareRun(o));
    }
    const double shellRate = o.count / median(shell);
    const double bareRate = o.count / median(bare);
    const double shellBest = o.count / *std::min_element(shell.begin(), shell.end());
    const double bareBest = o.count / *std::min_element(bare.begin(), bare.end());
    std::printf("%-28s %14s %14s %12s\n", "round trips (1001 -> 1002)", "best per s", "per second", "us each");
    std::printf("%-28s %14.0f %14.0f %12.1f\n", "SocketClient", shellBest, shellRate, 1e6 / shellRate);
    std::printf("%-28s %14.0f %14.0f %12.1f\n", "bare blocking asio client", bareBest, bareRate, 1e6 / bareRate);
    const double ratio = shellRate / bareRate;
    std::printf("%-28s %14.2f %14.2f  goal >= 0.8: %s\n", "SocketClient / bare", shellBest / bareBest, ratio,
                ratio >= 0.8 ? "met" : "missed");
    desktop.reset();
    std::error_code ignored;
    fs::remove_all(data, ignored);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "round_trip_bench: " << e.what() << "\n";
    return 1;
  }
}
