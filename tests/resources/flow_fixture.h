// Fixture of the resource-flow tests: a desktop platform on a manual clock (0.1 s a frame unless
// given) over
// a temporary folder, the loading screen of the first scene, a "GameManager" object with the
// game manager on it, every log line kept, and the shell's static records reset around each
// test. useFakeWeb() swaps the libcurl client for a FakeWebClient the test drives.
//
// Folders: packaged content <tmp>/install/StreamingAssets/ (also behind the Android package
// URL), data folder <tmp>/data/norvax/.
#pragma once

#include "support/desktop_config.h"

#include <functional>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/client_settings.h"
#include "boot/loading_fixture.h"
#include "boot/start_loading.h"
#include "boot/util_log.h"
#include "fake_web_client.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "resources/android_extract_helper.h"
#include "resources/down_load_helper.h"
#include "resources/extract_helper.h"
#include "resources/game_manager.h"
#include "resources/md5_manager.h"
#include "resources/util_paths.h"
#include "resources_fixture.h"

namespace flow_test {

using resources_test::readFile;
using resources_test::writeFile;

inline void resetFlowStatics() {
  Shell::AppConst::ResetToDefaults();
  Shell::MainState::serverVersion = "10000";
  Shell::Md5Manager::Reset();
  Shell::Util::ResetPaths();
  Shell::StartLoading::ResetToDefaults();
  Shell::ClientSettings::ResetToDefaults();
  Shell::AppFacade::Reset();
  Shell::GameManager::Instance = nullptr;
  Shell::ExtractHelper::files.clear();
  Shell::AndroidExtractHelper::files.clear();
  Shell::Util::EnableLog = true;
  Shell::Util::EnableLogWarning = true;
  Shell::Util::EnableLogError = true;
}

class FlowTest : public ::testing::Test {
 protected:
  // With a wall source the run is a simulated one: frames step by `step` while the wall is
  // whatever the source says (and clock() is not there).
  explicit FlowTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer, double step = 0.1,
                    std::function<double()> wall = {}) {
    resetFlowStatics();
    auto config = testing_support::desktopConfig(folder.path(), console, step, runtime);
    if (wall) config.clock = std::make_unique<platform::SimulatedClock>(step, std::move(wall));
    config.device.appVersion = "1.0.0";
    // The packaged content sits in the installation, as on a desktop player.
    config.device.streamingAssetsPath = folder.path() + "/install/StreamingAssets";
    config.device.temporaryCachePath = folder.path() + "/work";
    config.packagedContentFolder = folder.path() + "/install/StreamingAssets";
    clock_ = dynamic_cast<platform::ManualClock*>(config.clock.get());
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    desktop->log().addListener([this](platform::LogLevel level, std::string_view line) {
      std::lock_guard lock(logMutex_);
      log_.push_back({level, std::string(line)});
    });

    platform::registerUiComponents(platform::ComponentFactory::global());
    for (const auto& desc : loading_test::firstScene()) scene().instantiate(desc);
    loading_test::setSceneNodes(scene());
    Shell::StartLoading::InitCanvas();
    platform::GameObject* root = scene().findWithTag("ForwardRoot");
    Shell::StartLoading::Create(root->findChild("Load"), root->findChild("SystemTips"));

    Shell::AppConst::WebUrl = "http://a.test/assets/Norvax/";
    Shell::AppConst::cdns = std::vector<std::string>{"http://a.test", "http://b.test", "http://c.test"};
    Shell::AppConst::cdnHost = "http://a.test";
    Shell::AppConst::UpdateMode = true;

    manager = scene().createObject("GameManager")->addComponent<Shell::GameManager>();
    Shell::GameManager::Instance = manager;
  }
  ~FlowTest() override {
    Shell::StartLoading::Instance.reset();
    desktop.reset();
    resetFlowStatics();
  }

  // Routes every request of the shell to `web` from now on.
  void useFakeWeb() {
    platform::Services services = platform::services();
    services.web = &web;
    platform::install(services);
  }

  platform::Engine& engine() { return desktop->engine(); }
  platform::Scene& scene() { return engine().scene(); }
  platform::ManualClock& clock() { return *clock_; }
  double now() const { return desktop->engine().time().realtimeSinceStartup; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  // Frames until `seconds` more of clock time have passed.
  void runFor(double seconds) {
    const double until = clock_->now() + seconds - 1e-9;
    while (clock_->now() < until) engine().runFrame();
  }
  // For work on the real client's I/O thread, which takes real time however fast the manual
  // clock goes. False after about 20 seconds.
  template <class Done>
  bool framesUntil(Done done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      engine().runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  // ---- the loading screen ----
  std::string status() const {
    auto* text = Shell::StartLoading::Instance ? Shell::StartLoading::Instance->LoadTips.get() : nullptr;
    return text ? text->text() : "";
  }
  std::string percentText() const {
    auto* text = Shell::StartLoading::Instance ? Shell::StartLoading::Instance->PercentTxt.get() : nullptr;
    return text ? text->text() : "";
  }
  float sliderValue() const { return Shell::StartLoading::Instance->slider.get()->value(); }
  float sliderMax() const { return Shell::StartLoading::Instance->slider.get()->maxValue(); }
  // The blocking popup's text, or "" when it is not shown.
  std::string popup() const {
    platform::GameObject* tips = Shell::StartLoading::Instance->systemTips.get();
    if (!tips || !tips->activeSelf()) return "";
    return Shell::StartLoading::Instance->popupText.get()->text();
  }

  // ---- log ----
  bool logged(const std::string& part, std::optional<platform::LogLevel> level = std::nullopt) const {
    return count(part, level) > 0;
  }
  std::size_t count(const std::string& part, std::optional<platform::LogLevel> level = std::nullopt) const {
    std::lock_guard lock(logMutex_);
    std::size_t n = 0;
    for (const auto& [lineLevel, line] : log_)
      if ((!level || *level == lineLevel) && line.find(part) != std::string::npos) ++n;
    return n;
  }
  std::string logText() const {
    std::lock_guard lock(logMutex_);
    std::string out;
    for (const auto& entry : log_) out += entry.second + "\n";
    return out;
  }

  // ---- folders ----
  std::string content() const { return folder.path() + "/install/StreamingAssets/"; }
  std::string data() const { return folder.path() + "/data/norvax/"; }
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
  // The data folder's list as written on disk ("" when missing).
  std::string localList() const { return exists(data() + "files.txt") ? readFile(data() + "files.txt") : ""; }

  resources_test::TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  FakeWebClient web;
  Shell::GameManager* manager = nullptr;

 private:
  platform::ManualClock* clock_ = nullptr;
  mutable std::mutex logMutex_;  // guards log_
  std::vector<std::pair<platform::LogLevel, std::string>> log_;
};

// A list line "name|md5|size" for the bytes.
inline std::string listLine(const std::string& name, const std::string& bytes, const std::string& md5 = "") {
  return name + "|" + (md5.empty() ? "m-" + name : md5) + "|" + std::to_string(bytes.size()) + "\n";
}

}  // namespace flow_test
