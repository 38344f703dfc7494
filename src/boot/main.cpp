#include "boot/main.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/app_view.h"
#include "boot/start_loading.h"
#include "boot/thread_manager.h"
#include "boot/util_device.h"
#include "boot/util_lang.h"
#include "boot/util_log.h"
#include "json/my_json.h"
#include "platform/camera.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/object_desc.h"
#include "platform/overlay.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/sdk_services.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/texture2d.h"
#include "platform/web_request.h"
#include "scripting/script_calls.h"
#include "services/agent_manager.h"
#include "services/android_bridge.h"
#include "services/apps_flyer_manager.h"

namespace Shell {

namespace {

platform::RuntimePlatform runtimePlatform() { return platform::device().platform; }
bool onMobile() { return platform::isMobile(runtimePlatform()); }
bool inEditor() { return platform::isEditor(runtimePlatform()); }

// The packaged read-only content, ending in "/" (a "jar:file://" URL on Android).
std::string packagedContent() { return platform::device().streamingAssetsPath + "/"; }

// The web client takes URLs; a plain folder path is a file:// URL.
std::string asUrl(const std::string& path) {
  return path.find("://") == std::string::npos ? "file://" + path : path;
}

platform::GameObject& requireObject(const std::string& name) {
  platform::GameObject* object = platform::engine().scene().find(name);
  if (!object) throw std::runtime_error("boot: the first scene has no active object named '" + name + "'");
  return *object;
}

// The camera on the object with that tag; its absence is a broken first scene.
platform::Camera& requireTaggedCamera(const std::string& tag) {
  platform::GameObject* object = platform::engine().scene().findWithTag(tag);
  platform::Camera* camera = object ? object->getComponent<platform::Camera>() : nullptr;
  if (!camera) {
    Util::LogError("tag object '" + tag + "' not found");
    throw std::runtime_error("boot: no camera on an object tagged '" + tag + "' in the first scene");
  }
  return *camera;
}

platform::GameObject& requireChild(platform::GameObject& parent, const std::string& name) {
  platform::GameObject* child = parent.findChild(name);
  if (!child) throw std::runtime_error("boot: '" + parent.path() + "' has no child '" + name + "'");
  return *child;
}

// A full-size layout rectangle under parent.
platform::GameObject* createRoot(const std::string& name, platform::GameObject& parent) {
  platform::GameObject* root = platform::engine().scene().createObject(name);
  root->addRectTransform();
  root->setParent(&parent, false);
  root->rectTransform()->stretchToParent();
  return root;
}

const char* boolText(bool b) { return b ? "True" : "False"; }

// An outside SDK must not stop the boot; its failure is logged.
template <class F>
void guardedSdkCall(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Util::LogError(std::string(what) + ": " + e.what());
  }
}

}  // namespace

void Main::RegisterComponents(platform::ComponentFactory& factory) {
  factory.add<Main>("Main");
  factory.add<ThreadManager>("ThreadManager");
  factory.add<AppView>("AppView");
  factory.add<AppsFlyerManager>("AppsFlyerManager");
  factory.add<HostMessageReceiver>("HostMessageReceiver");
}

void Main::start() {
  platform::ScreenSettings& screen = platform::engine().screenSettings();
  screen.autorotateToLandscapeLeft = true;
  screen.autorotateToLandscapeRight = true;
  screen.autorotateToPortrait = false;
  screen.autorotateToPortraitUpsideDown = false;
  // The Lua binding layer's own debug logging would be switched off here; the Lua host has
  // no such switch yet.
  SetSceneNodes();
  Instance = this;
  screen.sleepTimeout = platform::ScreenSettings::kNeverSleep;
  ReadiOSConfig();
  SetDebugInfo();
  Util::CheckShowReport();
  // The host's messages to "GameManager" need a receiver from now on.
  HostMessageReceiver::Attach();
  InitGame();
}

void Main::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Main::SetSceneNodes() {
  platform::GameObject& forwardCanvas = requireObject("ForwardCanvas");
  platform::GameObject& canvas = requireObject("Canvas");
  platform::Camera& forwardCamera = requireTaggedCamera("ForwardCamera");
  platform::Camera& guiCamera = requireTaggedCamera("GuiCamera");
  platform::GameObject& cameraObject = *forwardCamera.gameObject();
  platform::GameObject& tips = requireChild(cameraObject, "SystemTips");
  platform::GameObject& load = requireChild(cameraObject, "Load");

  platform::GameObject* forwardRoot = createRoot("ForwardRoot", forwardCanvas);
  forwardRoot->setTag("ForwardRoot");
  forwardRoot->setLayer(platform::layerFromName("Forward"));
  tips.setParent(forwardRoot, false);
  load.setParent(forwardRoot, false);

  platform::GameObject* uiRoot = createRoot("UIRoot", canvas);
  uiRoot->setTag("UIRoot");
  uiRoot->setLayer(platform::layerFromName("UI"));

  forwardCamera.transform().setPosition({0, 0, -100});
  guiCamera.clearFlags = platform::CameraClearFlags::SolidColor;
  guiCamera.transform().setPosition({0, 0, -100});
}

void Main::ReadiOSConfig() {
  if (runtimePlatform() != platform::RuntimePlatform::IPhonePlayer) return;
  const std::string path = packagedContent() + "game/config.txt";
  platform::FileSystem& files = platform::files();
  if (!files.exists(path)) return;
  try {
    const std::string text = files.readText(path);
    Util::Log("config:" + text);
    if (!text.empty()) AppConst::gameConfig = MyJson::Parse(text);
  } catch (const std::exception& e) {
    // Without the document every meta value reads as absent; the boot goes on with defaults.
    Util::LogError("ReadiOSConfig: " + path + " is unreadable: " + e.what());
  }
}

void Main::SetDebugInfo() {
  if (inEditor()) {
    Util::EnableLog = true;
  } else if (onMobile()) {
    Util::EnableLog = AppConst::GetMetaValueInt("enableLog") == 1;
  } else {
    Util::EnableLog = false;
  }
  Util::EnableLogWarning = true;
  Util::EnableLogError = true;
  AppConst::DebugMode = false;
}

void Main::InitGame() {
  const std::int32_t apptype = AppConst::GetMetaValueInt("apptype");
  AppConst::socketType = apptype == 0 ? 2 : apptype;
  AppConst::PLATFORM = AppConst::GetMetaValueString("platform");
  Util::ForceLog("Main.Start");
  AppConst::Init();
  InitLoad();
  InitLang();
  InitBuglySDK();
  isTest = AppConst::GetMetaValueInt("isTest");
  if (isTest == 0) Begin();
}

void Main::InitLoad() {
  StartLoading::InitCanvas();
  platform::GameObject* forwardRoot = platform::engine().scene().findWithTag("ForwardRoot");
  if (!forwardRoot) throw std::runtime_error("boot: no object tagged 'ForwardRoot' (SetSceneNodes makes it)");
  platform::GameObject& load = requireChild(*forwardRoot, "Load");
  platform::GameObject& tips = requireChild(*forwardRoot, "SystemTips");
  std::shared_ptr<StartLoading> screen = StartLoading::Create(&load, &tips);

  if (platform::Image* logo = screen->imageLogo.get()) logo->gameObject()->setActive(false);
  if (!inEditor()) {
    std::weak_ptr<StartLoading> weakScreen = screen;
    if (platform::Image* background = screen->imageBg.get()) {
      background->setColor(platform::Color::black());
      startTask(ReadImg("login.jpg", [weakScreen](std::shared_ptr<platform::Sprite> sprite) {
        if (auto s = weakScreen.lock()) s->SetImageBgSprite(std::move(sprite));
      }));
    }
    if (screen->imageLogo.get()) {
      startTask(ReadImg("logo.png", [weakScreen](std::shared_ptr<platform::Sprite> sprite) {
        if (auto s = weakScreen.lock()) s->SetLogoSprite(std::move(sprite));
      }));
    }
  }
  platform::engine().unloadUnusedAssets();
}

platform::Task Main::ReadImg(std::string imgName, SpriteCallback callback) {
  const std::string path = packagedContent() + "game/" + imgName;
  if (runtimePlatform() == platform::RuntimePlatform::IPhonePlayer) {
    std::shared_ptr<platform::Texture2D> texture;
    try {
      platform::FileSystem& files = platform::files();
      if (!files.exists(path)) co_return;
      texture = std::make_shared<platform::Texture2D>(AppConst::GAME_WIDTH, AppConst::GAME_HEIGHT);
      if (!texture->loadImage(files.readAll(path))) {
        Util::ForceLog("ReadImg fail:" + path + " reason:not a PNG or JPEG picture");
        co_return;
      }
    } catch (const std::exception& e) {
      Util::ForceLog("ReadImg fail:" + path + " reason:" + e.what());
      co_return;
    }
    if (callback) callback(platform::Sprite::fromTexture(texture));
    co_return;
  }

  const std::string url = asUrl(path);
  std::shared_ptr<platform::WebRequest> request = platform::web().get(url);
  co_await platform::awaitRequest(request);
  if (!request->error().empty()) {
    Util::ForceLog("ReadImg fail:" + url + " reason:" + request->error());
    co_return;
  }
  std::shared_ptr<platform::Texture2D> texture = platform::Texture2D::fromEncoded(request->data());
  if (!texture) {
    Util::ForceLog("ReadImg fail:" + url + " reason:not a PNG or JPEG picture");
    co_return;
  }
  Util::Log("ReadImg success");
  if (callback) callback(platform::Sprite::fromTexture(texture));
}

void Main::InitLang() {
  platform::Preferences& prefs = platform::prefs();
  if (!AppConst::isVm() && AppConst::socketType != 3) {
    const std::string stored = prefs.getString("Language");
    if (stored.empty()) {
      prefs.setString("Language", Util::GetLocalLang());
      return;
    }
    if (stored == "en_US") {
      prefs.setString("Language", "en");
      return;
    }
    if (stored != "zh_CN") return;
  }
  prefs.setString("Language", "zh-CN");
}

void Main::InitBuglySDK() {
  const std::string appId = AppConst::GetMetaValueString("bugly_app_id");
  Util::Log("InitBuglySDK" + appId);
  if (appId.empty()) return;
  AppConst::boolBuglyInited = true;
  guardedSdkCall("InitBuglySDK", [&] {
    platform::crashReporter().start(appId);
    platform::crashReporter().enableExceptionCapture();
  });
}

void Main::Begin() {
  if (isBegin || !StartLoading::Instance) return;
  if (!Util::NetAvailable()) {
    StartLoading::Instance->ShowNetworkTips();
    return;
  }
  isBegin = true;
  isTest = 0;
  InitHttpAddress();
  if (inEditor() && AppConst::socketType <= 2) {
    startTask(CheckNetworkIsLAN());
  } else {
    StartLoadServerVer();
  }
}

void Main::InitHttpAddress() {
  // The gateway rotation list comes with the status check.
}

platform::Task Main::CheckNetworkIsLAN() {
  Util::ForceLog("CheckNetworkIsLAN");
  StartLoadServerVer();
  co_return;
}

void Main::StartLoadServerVer() { Util::Log("StartLoadServerVer"); }

void Main::InitAppsflyer() {
  platform::Scene& scene = platform::engine().scene();
  platform::GameObject* managerObject = scene.createObject(ManagerName::AppsFlyer, gameObject());
  AppFacade::Instance().AddManager(ManagerName::AppsFlyer, managerObject->addComponent<AppsFlyerManager>());
  platform::GameObject* callbacks = scene.createObject("AppsFlyerTrackerCallbacks", gameObject());
  guardedSdkCall("InitAppsflyer", [&] { platform::attribution().attachCallbackReceiver(*callbacks); });
}

void Main::InitTapDB() {
  if (!onMobile()) return;
  const std::string version = "v" + platform::device().appVersion + "." + AppConst::resVer.value_or("");
  const std::string appId = AppConst::GetMetaValueString("tapdb");
  if (appId.empty()) return;
  guardedSdkCall("InitTapDB", [&] { platform::tapdb().onStart(appId, AppConst::PLATFORM, version, false); });
}

void Main::update() {
  platform::Engine& engine = platform::engine();
  if (!engine.getKeyDown(platform::KeyCode::Escape) && !engine.getKeyDown(platform::KeyCode::Home)) return;
  if (AppConst::LuaOK) {
    Util::CallMethod("Game", "QuitGame");
  } else if (AppConst::IsBeta()) {
    engine.requestQuit(0);
  }
}

void Main::onApplicationPause(bool paused) {
  if (!onMobile()) return;
  AgentManager::Pause(paused);
  guardedSdkCall("OnApplicationPause", [&] {
    if (paused) {
      platform::tapdb().onStop();
    } else {
      platform::tapdb().onResume();
    }
  });
  Util::Log("OnApplicationPause");
  if (AppConst::LuaOK) Util::CallMethod("Game", "OnApplicationPause", {std::string(boolText(paused))});
}

void Main::onApplicationQuit() {
  if (!onMobile()) return;
  guardedSdkCall("OnApplicationQuit", [] { platform::tapdb().onStop(); });
  Util::Log("OnApplicationQuit");
}

void Main::onGUI(platform::Overlay& overlay) {
  if (isTest != 1) return;
  const int cx = platform::engine().screenWidth() / 2;
  const int cy = platform::engine().screenHeight() / 2;
  const auto rect = [](int x, int y, int w, int h) {
    return platform::Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
  };
  AppConst::HttpAddress = overlay.textField(rect(cx - 200, cy - 30, 400, 120), AppConst::HttpAddress);
  AppConst::WebUrl = overlay.textField(rect(cx - 200, cy + 100, 400, 120), AppConst::WebUrl);
  if (overlay.button(rect(cx - 100, cy + 220, 200, 120), kBeginLabel)) Begin();
}

}  // namespace Shell
