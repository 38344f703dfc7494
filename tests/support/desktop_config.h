// A desktop platform over a test folder, as most suites want it: data in <root>/data, the
// packaged content in <root>/content, the installation in <root>/install, an Android-like
// application identity, a manual clock of `step` seconds a frame and the log into `log`.
// Suites change the fields they care about before building the platform.
#pragma once

#include "platform/desktop/desktop_platform.h"

#include <memory>
#include <ostream>
#include <string>

namespace testing_support {

inline platform::DesktopPlatformConfig desktopConfig(
    const std::string& root, std::ostream& log, double step = 0.1,
    platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer) {
  platform::DesktopPlatformConfig config;
  config.device.platform = runtime;
  config.device.appVersion = "1.2.5";
  config.device.appIdentifier = "com.example.game";
  config.device.persistentDataPath = root + "/data";
  config.device.streamingAssetsPath = root + "/content";
  config.device.dataPath = root + "/install";
  config.packagedContentFolder = root + "/content";
  config.clock = std::make_unique<platform::ManualClock>(step);
  config.frameRate = 1.0 / step;
  config.logStream = &log;
  return config;
}

}  // namespace testing_support
