// Fixture of the networking tests: a desktop platform on a manual clock with its log in
// memory, a script host that records "Network.OnSocket" and the other named calls, and the
// network manager's static queue and tables emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boot/app_facade.h"
#include "boot/config_fixture.h"
#include "net/network_manager.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "scripting/entry_points.h"
#include "scripting/script_calls.h"
#include "services/android_bridge.h"

namespace net_test {

// Records every named call (main thread only); onCall, when set, runs inside the call.
class ScriptRecorder : public Shell::ScriptHost {
 public:
  struct Call {
    std::string path;
    std::vector<Shell::ScriptValue> args;
  };
  std::vector<Call> calls;
  std::function<void(const std::string& path, const std::vector<Shell::ScriptValue>& args)> onCall;
  // When false, "Network.OnSocket" does not exist.
  bool defineOnSocket = true;

  std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                              const std::vector<Shell::ScriptValue>& args) override {
    if (!defineOnSocket && path == Shell::EntryPoints::NetworkOnSocket) return std::nullopt;
    calls.push_back({path, args});
    if (onCall) onCall(path, args);
    return std::vector<Shell::ScriptValue>{};
  }

  // (code, text) of every "Network.OnSocket" call, in order.
  std::vector<std::pair<std::int64_t, std::string>> events() const {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const Call& c : calls)
      if (c.path == Shell::EntryPoints::NetworkOnSocket)
        out.emplace_back(std::get<std::int64_t>(c.args.at(0)), std::get<std::string>(c.args.at(1)));
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.path);
    return out;
  }
};

inline void resetNetStatics() {
  Shell::NetworkManager::ResetStatics();
  Shell::NetworkManager::Instance = nullptr;
  Shell::HostMessageReceiver::QueueSocketEvent = nullptr;
  Shell::AppFacade::Reset();
  Shell::setScriptHost(nullptr);
}

class NetTest : public shell_test::ConfigTest {
 protected:
  NetTest() {
    resetNetStatics();
    Shell::setScriptHost(&scripts);
  }
  ~NetTest() override {
    // The engine goes first: it destroys the manager, which closes the socket and joins its
    // thread while the recorder still exists.
    desktop.reset();
    resetNetStatics();
  }

  platform::Scene& scene() { return engine().scene(); }

  // The manager on the registry's "GameManager" object, started.
  Shell::NetworkManager& manager() {
    auto* nm = Shell::AppFacade::Instance().AddManager<Shell::NetworkManager>(Shell::ManagerName::Network);
    frames(1);
    return *nm;
  }

  // Runs frames until done() holds, for work that waits on an I/O thread (real time, however
  // fast the manual clock goes). False after about ten seconds.
  bool framesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      engine().runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Runs frames for a short real time, for checking that something does NOT happen.
  void framesFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      engine().runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool loggedEnding(const std::string& text) const {
    for (const std::string& line : allLines())
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    return false;
  }
  bool loggedContaining(const std::string& text, std::optional<platform::LogLevel> level = std::nullopt) const {
    for (const auto& e : desktop->log().history())
      if ((!level || e.level == *level) && e.line.find(text) != std::string::npos) return true;
    return false;
  }

  ScriptRecorder scripts;
};

}  // namespace net_test
