// Fixture of the language tests: the desktop platform on a manual clock over a temporary
// folder, with the log captured so tests can read every line the shell wrote.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop/desktop_platform.h"

namespace lang_test {

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lang-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    platform::DesktopPlatformConfig config;
    config.device.persistentDataPath = dir_ + "/data";
    config.device.streamingAssetsPath = dir_ + "/content";
    config.packagedContentFolder = dir_ + "/content";
    config.clock = std::make_unique<platform::ManualClock>(1.0 / 30);
    config.logStream = &logStream_;
    platform_ = std::make_unique<platform::DesktopPlatform>(std::move(config));
  }
  ~PlatformTest() override {
    platform_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  platform::DesktopPlatform& plat() { return *platform_; }
  platform::Engine& engine() { return platform_->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  // Runs frames until done() holds; a web reply arrives on the I/O thread in real time, so
  // this waits a real-time deadline, yielding between frames.
  template <class Done>
  bool framesUntil(Done done, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine().runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& e : platform_->log().history()) out.push_back(e.line);
    return out;
  }
  // Everything written to the console stream, platform lines included.
  std::string consoleText() const { return logStream_.str(); }
  bool logged(const std::string& line) const {
    for (const auto& l : logLines())
      if (l == line) return true;
    return false;
  }

 private:
  std::string dir_;
  std::ostringstream logStream_;
  std::unique_ptr<platform::DesktopPlatform> platform_;
};

}  // namespace lang_test
