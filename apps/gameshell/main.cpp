// gameshell: the desktop runner. Boots the shell headless on a packaged content folder and a
// data folder, runs frames and shows the loading screen on the terminal.
#include "meta_file.h"
#include "options.h"
#include "scene_file.h"
#include "terminal_view.h"

#include "boot/app_const.h"
#include "boot/environments.h"
#include "shell_components.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/object_desc.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <limits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_interrupted{false};

void onSignal(int) { g_interrupted = true; }

// The scene description and the environment settings ship beside the program.
std::string besideProgram(const char* file) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path(file) : exe.parent_path() / file).string();
}

platform::RuntimePlatform runtimePlatform(const std::string& name) {
  if (name == "android") return platform::RuntimePlatform::Android;
  if (name == "ios") return platform::RuntimePlatform::IPhonePlayer;
  if (name == "editor") return platform::RuntimePlatform::LinuxEditor;
  return platform::RuntimePlatform::LinuxPlayer;
}

platform::NetworkReachability reachability(const std::string& name) {
  if (name == "none") return platform::NetworkReachability::NotReachable;
  if (name == "mobile") return platform::NetworkReachability::ViaCarrierDataNetwork;
  return platform::NetworkReachability::ViaLocalAreaNetwork;
}

int fail(const std::string& message) {
  std::cerr << "gameshell: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  gameshell::Options opt;
  if (auto code = gameshell::parseOptions(argc, argv, opt)) return *code;

  const fs::path content = fs::absolute(opt.content).lexically_normal();
  const fs::path data = fs::absolute(opt.data).lexically_normal();
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data)) return fail("cannot create the data folder " + data.string() + ": " + ec.message());

  platform::DeviceInfo device;
  device.platform = runtimePlatform(opt.platform);
  if (!platform::fromString(opt.lang, device.language))
    return fail("unknown device language '" + opt.lang + "' (use an engine name such as English, ChineseSimplified, Arabic)");
  device.reachability = reachability(opt.network);
  device.screenWidth = opt.screenWidth;
  device.screenHeight = opt.screenHeight;
  device.appVersion = opt.appVersion;
  device.appIdentifier = opt.appId;
  device.productName = "gameshell";
  device.persistentDataPath = data.string();
  device.temporaryCachePath = fs::current_path().string();
  device.deviceModel = "desktop";
  device.deviceUniqueIdentifier = "desktop-" + opt.appId;
  device.operatingSystem = "Linux";
  if (device.platform == platform::RuntimePlatform::Android) {
    // On a phone the packaged content sits inside the package file and is read by URL.
    device.dataPath = "/data/app/" + opt.appId + "/base.apk";
    device.streamingAssetsPath = "jar:file://" + device.dataPath + "!/assets";
  } else {
    device.dataPath = content.parent_path().string();
    device.streamingAssetsPath = content.string();
  }

  const std::string envPath = opt.environments.empty() ? besideProgram("environments.json") : opt.environments;
  try {
    Shell::Environments::SetCurrent(Shell::Environments::Load(envPath));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  Shell::AppConst::ResetToDefaults();

  const std::string scenePath = opt.scene.empty() ? besideProgram("first_scene.json") : opt.scene;
  std::vector<platform::ObjectDesc> scene;
  try {
    scene = gameshell::loadSceneDescription(scenePath);
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  platform::DesktopPlatformConfig config;
  config.device = device;
  config.packagedContentFolder = content.string();
  config.frameRate = opt.frameRate;
  config.logFile = opt.log;
  if (opt.simulated)
    config.clock = std::make_unique<platform::ManualClock>(1.0 / opt.frameRate);
  else
    config.clock = std::make_unique<platform::RealClock>(opt.speed);

  std::unique_ptr<platform::DesktopPlatform> desktop;
  try {
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    if (!opt.meta.empty()) gameshell::loadMetaFile(opt.meta, desktop->meta());
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  platform::Engine& engine = desktop->engine();
  try {
    Shell::RegisterShellComponents(platform::ComponentFactory::global());
    for (const auto& desc : scene) engine.scene().instantiate(desc);
  } catch (const std::exception& e) {
    return fail(scenePath + ": " + e.what());
  }

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  const double limit = opt.seconds.value_or(std::numeric_limits<double>::infinity());
  // The loading screen goes to stdout, the log to stderr (and --log).
  gameshell::TerminalView view(std::cout, gameshell::TerminalView::isTerminal(stdout));
  engine.run([&] {
    view.onFrame(engine.scene());
    view.onOverlay(engine.overlay());
    return g_interrupted.load() || engine.time().time >= limit;
  });
  view.finish();

  int code = engine.quitRequested() ? engine.exitCode() : 0;
  if (g_interrupted) code = 130;
  desktop.reset();
  return code;
}
