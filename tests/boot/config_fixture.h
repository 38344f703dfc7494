// Fixture of the configuration and logging tests: a desktop platform over a temporary data
// folder with a manual clock, its log kept in memory, and the shell's static records put back
// to their defaults before and after each test.
#pragma once

#include "support/desktop_config.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/environments.h"
#include "boot/error_log.h"
#include "boot/fps_counter.h"
#include "boot/util_log.h"
#include "platform/clock.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"
#include "services/log_viewer.h"

namespace shell_test {

// These records are process-wide, so a value one test leaves behind would reach the next one. A
// static that a new test changes has to be put back here as well, or results begin to depend on
// the order in which the tests run.
inline void resetShellStatics() {
  Shell::Environments::SetCurrent({});
  Shell::AppConst::ResetToDefaults();
  Shell::MainState::serverVersion = "10000";
  Shell::Util::EnableLog = true;
  Shell::Util::EnableLogWarning = true;
  Shell::Util::EnableLogError = true;
  Shell::ErrorLog::Clear();
  Shell::FpsCounter::ProcessMemorySource = nullptr;
  Shell::FpsCounter::ScriptHeapSource = nullptr;
  Shell::LogViewer::SetTemplate(Shell::LogViewer::DefaultTemplate());
}

// Each suite's folders carry its own prefix, so a leftover names its owner.
struct TempFolder : testing_support::TempFolder {
  TempFolder() : testing_support::TempFolder("boot-config") {}
};

class ConfigTest : public ::testing::Test {
 protected:
  // The statics are reset before the platform is built, so its construction already sees the
  // defaults. The clock pointer has to be taken before config is moved, because the move leaves
  // config.clock empty; the clock itself stays at the same address under its new owner. The cast
  // holds only while desktopConfig supplies a ManualClock.
  explicit ConfigTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer, double step = 0.1) {
    resetShellStatics();
    auto config = testing_support::desktopConfig(folder.path(), console, step, runtime);
    manualClock = static_cast<platform::ManualClock*>(config.clock.get());
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
  }
  ~ConfigTest() override {
    // The platform goes first, so anything its teardown writes to the statics is still put back by
    // the reset that follows.
    desktop.reset();
    resetShellStatics();
  }

  platform::Engine& engine() { return desktop->engine(); }
  platform::DeviceInfo& device() { return desktop->device(); }
  platform::BuildMeta& meta() { return desktop->meta(); }
  platform::StandInAndroidHost& host() { return desktop->android(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }

  std::vector<std::string> lines(platform::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : desktop->log().history()) {
      if (e.level == level) out.push_back(e.line);
    }
    return out;
  }
  std::vector<std::string> allLines() const {
    std::vector<std::string> out;
    for (const auto& e : desktop->log().history()) out.push_back(e.line);
    return out;
  }
  // Compares whole lines; a part of a line does not match.
  bool logged(const std::string& line) const {
    auto all = allLines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  bool logged(platform::LogLevel level, const std::string& line) const {
    auto some = lines(level);
    return std::find(some.begin(), some.end(), line) != some.end();
  }
  void clearLog() { desktop->log().clearHistory(); }

  // Declared ahead of desktop, the folder and the console stream are also destroyed after it, so
  // both outlast the platform built over them.
  TempFolder folder;
  std::ostringstream console;
  // Borrowed from the platform, and dangling once desktop is reset.
  platform::ManualClock* manualClock = nullptr;
  std::unique_ptr<platform::DesktopPlatform> desktop;
};

}  // namespace shell_test
