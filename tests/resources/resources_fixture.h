// Fixture of the resource tests: a desktop platform over a temporary folder on a manual
// clock, its log kept in memory, and the static records of the resource code reset before
// and after each test.
#pragma once

#include "support/desktop_config.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "platform/clock.h"
#include "platform/desktop/desktop_platform.h"
#include "resources/lua_const.h"
#include "resources/md5_manager.h"
#include "resources/util_paths.h"

namespace resources_test {

inline void resetResourceStatics() {
  Shell::AppConst::ResetToDefaults();
  Shell::Md5Manager::Reset();
  Shell::Util::ResetPaths();
  Shell::LuaConst::ResetToDefaults();
}

// Each suite's folders carry its own prefix, so a leftover names its owner.
struct TempFolder : testing_support::TempFolder {
  TempFolder() : testing_support::TempFolder("resources") {}
};

// Writes a file, creating its folders.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ResourcesTest : public ::testing::Test {
 protected:
  explicit ResourcesTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer) {
    resetResourceStatics();
    auto config = testing_support::desktopConfig(folder.path(), console, 0.1, runtime);
    config.device.temporaryCachePath = folder.path() + "/work";
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
  }
  ~ResourcesTest() override {
    desktop.reset();
    resetResourceStatics();
  }

  platform::DeviceInfo& device() { return desktop->device(); }
  platform::DesktopFileSystem& files() { return desktop->files(); }
  // The data folder of the default (Linux player) platform.
  std::string dataFolder() const { return folder.path() + "/data/norvax/"; }

  std::vector<std::string> lines(platform::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : desktop->log().history())
      if (e.level == level) out.push_back(e.line);
    return out;
  }
  // Whether some line of the level contains text.
  bool loggedWith(platform::LogLevel level, const std::string& text) const {
    for (const auto& line : lines(level))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void clearLog() { desktop->log().clearHistory(); }

  TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
};

}  // namespace resources_test
