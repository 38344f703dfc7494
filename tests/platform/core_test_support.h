// Shared fixture of the engine core tests: an engine on a manual clock and a component
// that writes every callback it receives into a log.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"

namespace platform::testing {

using Log = std::vector<std::string>;

// The entries of `log` whose callback (the part after the dot) is one of `callbacks`.
inline Log only(const Log& log, std::initializer_list<std::string> callbacks) {
  Log out;
  for (const auto& entry : log) {
    const std::string callback = entry.substr(entry.find('.') + 1);
    for (const auto& c : callbacks)
      if (callback == c) out.push_back(entry);
  }
  return out;
}

class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(double step = 0.1) {
    auto c = std::make_unique<ManualClock>(step);
    clock = c.get();
    engine = std::make_unique<Engine>(std::move(c), 1.0 / step);
    engine->setTaskErrorHandler(
        [this](const std::string& where, const std::string& what) { errors.push_back(where + ": " + what); });
    engine->setCallbackErrorHandler(
        [this](const std::string& where, const std::string& what) { errors.push_back(where + ": " + what); });
  }

  Scene& scene() { return engine->scene(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->runFrame();
  }

  // Declared before the engine, which calls components (that write here) as it shuts down.
  Log log;
  Log errors;
  ManualClock* clock = nullptr;
  std::unique_ptr<Engine> engine;
};

// Logs "<id>.<callback>" for each callback.
class Recorder : public Component {
 public:
  Recorder(Log* log, std::string id) : log_(log), id_(std::move(id)) {}

  std::shared_ptr<Component> clone() const override { return std::make_shared<Recorder>(*this); }
  bool onMessage(const std::string& method, const std::string& text) override {
    if (method != "Say") return false;
    note("msg " + text);
    return true;
  }

 protected:
  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("lateUpdate"); }
  void fixedUpdate() override { note("fixedUpdate"); }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }
  void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }
  void onApplicationQuit() override { note("quit"); }
  void onGUI(Overlay&) override { note("onGUI"); }

  void note(const std::string& what) { log_->push_back(id_ + "." + what); }

 private:
  Log* log_;
  std::string id_;
};

}  // namespace platform::testing
