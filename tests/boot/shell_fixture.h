// Fixture of the registry, boot and services tests: a desktop platform on a manual clock over
// a temporary folder, the recording SDK stand-ins, a recording script host, and every static
// record of the shell put back to its defaults before and after each test.
#pragma once

#include "support/script_doubles.h"

#include "support/desktop_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "boot/app_facade.h"
#include "boot/client_settings.h"
#include "boot/main.h"
#include "boot/start_loading.h"
#include "boot/thread_manager.h"
#include "config_fixture.h"
#include "loading_fixture.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/desktop_sdk.h"
#include "platform/object_desc.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_components.h"
#include "scripting/script_calls.h"
#include "services/android_bridge.h"
#include "services/apps_flyer_manager.h"
#include "services/fb_manager.h"
#include "services/heyzap_ads_manager.h"
#include "services/play_games.h"

namespace registry_test {

using testing_support::RecordingFunction;

// Stands in for the Lua host: records every named call and answers with no results.
class RecordingScriptHost : public Shell::ScriptHost {
 public:
  struct Call {
    std::string path;
    std::vector<Shell::ScriptValue> args;
  };
  std::vector<Call> calls;

  std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                              const std::vector<Shell::ScriptValue>& args) override {
    calls.push_back({path, args});
    return std::vector<Shell::ScriptValue>{};
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.path);
    return out;
  }
};

inline void resetAllStatics() {
  shell_test::resetShellStatics();
  Shell::AppFacade::Reset();
  Shell::ThreadManager::ClearEvents();
  Shell::StartLoading::ResetToDefaults();
  Shell::ClientSettings::ResetToDefaults();
  platform::clearOpenedUrls();
  Shell::Main::Instance = nullptr;
  Shell::PlayGames::loginCallBack.reset();
  Shell::PlayGames::playerData.reset();
  Shell::PlayGames::getIdTokenSuccess = false;
  Shell::FBManager::loginBack.reset();
  Shell::HeyzapAdsManager::isInited = false;
  Shell::HeyzapAdsManager::isAdmob = false;
  Shell::HeyzapAdsManager::isDebug = false;
  Shell::HeyzapAdsManager::admobManager.reset();
  Shell::HeyzapAdsManager::luaFun.reset();
  Shell::HostMessageReceiver::QueueSocketEvent = nullptr;
  Shell::AppsFlyerManager::Instance = nullptr;
  Shell::setScriptHost(nullptr);
}

// The first scene the boot expects: the loading tests' canvases, forward camera and
// templates, plus the UI camera.
inline std::vector<platform::ObjectDesc> bootScene() {
  std::vector<platform::ObjectDesc> scene = loading_test::firstScene();
  platform::ObjectDesc gui;
  gui.name = "GuiCamera";
  gui.tag = "GuiCamera";
  gui.layer = "UI";
  gui.components = {{"Camera", {}}};
  scene.push_back(gui);
  return scene;
}

class ShellTest : public ::testing::Test {
 protected:
  explicit ShellTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer) {
    resetAllStatics();
    auto config = testing_support::desktopConfig(folder.path(), console, 0.1, runtime);
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    platform::registerUiComponents(platform::ComponentFactory::global());
    Shell::setScriptHost(&scripts);
  }
  ~ShellTest() override {
    desktop.reset();
    resetAllStatics();
  }

  platform::Engine& engine() { return desktop->engine(); }
  // The recording SDK stand-ins that the desktop platform installs.
  platform::DesktopSdk& sdk() const { return desktop->sdk(); }
  platform::Scene& scene() { return engine().scene(); }
  platform::DeviceInfo& device() { return desktop->device(); }
  platform::BuildMeta& meta() { return desktop->meta(); }
  platform::StandInAndroidHost& host() { return desktop->android(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  // Runs frames until done() holds: for work that waits on the web client's I/O thread, which
  // takes real time however fast the manual clock goes. False after about ten seconds.
  template <class Done>
  bool framesUntil(Done done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      engine().runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  std::vector<std::string> lines(std::optional<platform::LogLevel> level = std::nullopt) const {
    std::vector<std::string> out;
    for (const auto& e : desktop->log().history())
      if (!level || e.level == *level) out.push_back(e.line);
    return out;
  }
  // A line that ends with `text` (ordinary lines start with the frame number).
  bool logged(const std::string& text, std::optional<platform::LogLevel> level = std::nullopt) const {
    for (const auto& line : lines(level))
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    return false;
  }
  std::size_t countLogged(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : lines())
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) ++n;
    return n;
  }

  shell_test::TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  RecordingScriptHost scripts;
};

}  // namespace registry_test
