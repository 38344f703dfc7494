/*
 * Drives the boot from the first scene to the start of the framework. The scene nodes, logging
 * switches and loading screen are prepared first, and then a gateway is asked for the server
 * status, with a timer beside each request that starts the next attempt. The first usable reply is
 * written into AppConst and ends the attempts; after that the boot asks for a new package, starts
 * the framework or re-enters the resource flow. The steps talk to each other through AppConst,
 * StartLoading::Instance and the attempt counter and success flag of Main, so their order matters.
 * Key presses, pause and quit are passed on to the SDKs and scripts.
 */
#include "boot/main.h"

#include <fmt/format.h>

#include <charconv>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/app_view.h"
#include "boot/client_settings.h"
#include "boot/environments.h"
#include "boot/error_log.h"
#include "boot/fps_counter.h"
#include "boot/server_status.h"
#include "boot/start_loading.h"
#include "boot/thread_manager.h"
#include "boot/util_device.h"
#include "boot/util_lang.h"
#include "boot/util_log.h"
#include "boot/util_url.h"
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
#include "scripting/entry_points.h"
#include "scripting/lua/lua_state.h"
#include "scripting/script_calls.h"
#include "services/agent_manager.h"
#include "services/android_bridge.h"
#include "services/apps_flyer_manager.h"
#include "services/util_services.h"

namespace Shell {

namespace {

platform::RuntimePlatform runtimePlatform() { return platform::device().platform; }
bool onMobile() { return platform::isMobile(runtimePlatform()); }
bool inEditor() { return platform::isEditor(runtimePlatform()); }

// The packaged read-only content, ending in "/" (a "jar:file://" URL on Android).
std::string packagedContent() { return platform::device().streamingAssetsPath + "/"; }

// The web client takes URLs; a plain folder path is a file:// URL.
std::string asUrl(const std::string& path) { return path.find("://") == std::string::npos ? "file://" + path : path; }

// Throws instead of returning null, so SetSceneNodes can use the result without a check of its
// own.
platform::GameObject& requireObject(const std::string& name) {
  platform::GameObject* object = platform::engine().scene().find(name);
  if (!object) throw std::runtime_error("boot: the first scene has no active object named '" + name + "'");
  return *object;
}

// The camera on the object with that tag; its absence is a broken first scene.
platform::Camera& requireTaggedCamera(const std::string& tag) {
  platform::GameObject* object = platform::engine().scene().findWithTag(tag);
  platform::Camera* camera = object ? object->getComponent<platform::Camera>() : nullptr;
  // camera is null both when no object has the tag and when the tagged object has no camera, so
  // one test covers the two cases.
  if (!camera) {
    Util::LogError("tag object '" + tag + "' not found");
    throw std::runtime_error("boot: no camera on an object tagged '" + tag + "' in the first scene");
  }
  return *camera;
}

// Used for nodes the boot cannot do without; the exception names the parent's path, which tells
// which level of the hierarchy is incomplete.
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

// The environments whose gateway the status check walks, one host per attempt.
bool rotatesGateway(PlatformConfig environment) {
  switch (environment) {
    case PlatformConfig::google_play:
    case PlatformConfig::tutu:
    case PlatformConfig::onestore:
    case PlatformConfig::gameroom:
    case PlatformConfig::production_2005:
      return true;
    default:
      return false;
  }
}

// Keeps empty parts and returns at least one: "1.2.3" gives three parts, "1." gives "1" and "",
// and "" gives a single empty part. Callers must therefore check the size before they use the
// second part.
std::vector<std::string> splitAtDots(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // from moves one past each dot found, so the dot itself belongs to no part; what follows the
  // last dot is added after the loop.
  for (std::size_t dot; (dot = text.find('.', from)) != std::string::npos; from = dot + 1)
    parts.push_back(text.substr(from, dot - from));
  parts.push_back(text.substr(from));
  return parts;
}

// Does nothing while there is no loading screen, so the attempts can report progress without
// checking for one.
void setLoadTips(const std::string& tips) {
  if (StartLoading::Instance) StartLoading::Instance->SetLoadTips(tips, 0, 100);
}

// An outside SDK must not stop the boot; its failure is logged.
template <class F>
void guardedSdkCall(const char* what, F&& call) {
  // Only exceptions derived from std::exception are caught here; anything else passes on to the
  // caller.
  try {
    call();
  } catch (const std::exception& e) {
    Util::LogError(std::string(what) + ": " + e.what());
  }
}

}  // namespace

// The strings are the keys by which Facade::AddManagerOfType asks the factory for a component, so
// a name changed here must also change wherever it is asked for.
void Main::RegisterComponents(platform::ComponentFactory& factory) {
  factory.add<Main>("Main");
  factory.add<ThreadManager>("ThreadManager");
  factory.add<AppView>("AppView");
  factory.add<AppsFlyerManager>("AppsFlyerManager");
  factory.add<HostMessageReceiver>("HostMessageReceiver");
}

// The order matters. SetSceneNodes builds the ForwardRoot that InitLoad later searches for, and
// ReadiOSConfig has to come before SetDebugInfo and InitGame because both read meta values.
// Lua::DebugLogging is cleared first, since SetDebugInfo may turn it on again.
void Main::start() {
  platform::ScreenSettings& screen = platform::engine().screenSettings();
  screen.autorotateToLandscapeLeft = true;
  screen.autorotateToLandscapeRight = true;
  screen.autorotateToPortrait = false;
  screen.autorotateToPortraitUpsideDown = false;
  Lua::DebugLogging = false;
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
  // Only the registered object clears the pointer, so destroying an older Main after a newer one
  // has started leaves the newer one reachable.
  if (Instance == this) Instance = nullptr;
}

// All required nodes are looked up before anything is created or moved, so an incomplete scene
// throws while its hierarchy is still as authored.
void Main::SetSceneNodes() {
  platform::GameObject& forwardCanvas = requireObject("ForwardCanvas");
  platform::GameObject& canvas = requireObject("Canvas");
  platform::Camera& forwardCamera = requireTaggedCamera("ForwardCamera");
  platform::Camera& guiCamera = requireTaggedCamera("GuiCamera");
  platform::GameObject& cameraObject = *forwardCamera.gameObject();
  platform::GameObject& tips = requireChild(cameraObject, "SystemTips");
  platform::GameObject& load = requireChild(cameraObject, "Load");

  platform::GameObject* forwardRoot = createRoot("ForwardRoot", forwardCanvas);
  // InitLoad finds this root by its tag, not by its name.
  forwardRoot->setTag("ForwardRoot");
  forwardRoot->setLayer(platform::layerFromName("Forward"));
  // SystemTips and Load leave the camera object for the new root. InitLoad looks for them as
  // children of ForwardRoot, so both moves must be done before it runs.
  tips.setParent(forwardRoot, false);
  load.setParent(forwardRoot, false);

  platform::GameObject* uiRoot = createRoot("UIRoot", canvas);
  uiRoot->setTag("UIRoot");
  uiRoot->setLayer(platform::layerFromName("UI"));

  forwardCamera.transform().setPosition({0, 0, -100});
  guiCamera.clearFlags = platform::CameraClearFlags::SolidColor;
  guiCamera.transform().setPosition({0, 0, -100});
}

// Fills AppConst::gameConfig from the packaged document on iPhone only. A missing or empty file
// leaves gameConfig as it was and is not treated as an error.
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

// Works in two layers: the platform chooses the defaults, then the developer level may override
// them. It reads a meta value on mobile, so the configuration has to be loaded by then.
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
  // None keeps the platform's choice. Debug and Info turn the plain log on even where the platform
  // left it off, Warning and Error turn it off, and Error silences warnings too. EnableLogError
  // stays true at each of these levels.
  switch (Util::DeveloperLog.load()) {
    case Util::DeveloperLogLevel::None:
      break;
    case Util::DeveloperLogLevel::Debug:
      Util::EnableLog = true;
      Lua::DebugLogging = true;
      break;
    case Util::DeveloperLogLevel::Info:
      Util::EnableLog = true;
      break;
    case Util::DeveloperLogLevel::Warning:
      Util::EnableLog = false;
      break;
    case Util::DeveloperLogLevel::Error:
      Util::EnableLog = false;
      Util::EnableLogWarning = false;
      break;
  }
}

// An apptype of 0 selects the google_test environment; any other value becomes the socketType that
// ServerStatusUrl sends as cc. The environment is settled before InitLang and Begin because both
// branch on it.
void Main::InitGame() {
  const std::int32_t apptype = AppConst::GetMetaValueInt("apptype");
  if (apptype == 0) {
    AppConst::SetEnvironment(PlatformConfig::google_test);
  } else {
    AppConst::socketType = apptype;
  }
  AppConst::PLATFORM = AppConst::GetMetaValueString("platform");
  Util::ForceLog("Main.Start");
  AppConst::Init();
  InitLoad();
  InitLang();
  InitBuglySDK();
  isTest = AppConst::GetMetaValueInt("isTest");
  // A nonzero isTest holds the boot here. With the value 1, onGUI draws the address fields and a
  // button that calls Begin once the tester is ready.
  if (isTest == 0) Begin();
}

// Needs the nodes made by SetSceneNodes. It creates the loading screen that Begin requires:
// without StartLoading::Instance, Begin returns at once.
void Main::InitLoad() {
  StartLoading::InitCanvas();
  platform::GameObject* forwardRoot = platform::engine().scene().findWithTag("ForwardRoot");
  if (!forwardRoot) throw std::runtime_error("boot: no object tagged 'ForwardRoot' (SetSceneNodes makes it)");
  platform::GameObject& load = requireChild(*forwardRoot, "Load");
  platform::GameObject& tips = requireChild(*forwardRoot, "SystemTips");
  std::shared_ptr<StartLoading> screen = StartLoading::Create(&load, &tips);

  if (platform::Image* logo = screen->imageLogo.get()) logo->gameObject()->setActive(false);
  if (!inEditor()) {
    // The pictures arrive later, possibly after the screen is gone. The callbacks hold it weakly,
    // so a running load neither keeps the screen alive nor touches a destroyed one.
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

// Both parameters are taken by value because the coroutine outlives the call: its frame needs its
// own copy of the name and callback after the wait. The callback runs only with a decoded picture;
// on a failure the task simply ends and the screen keeps what it shows.
platform::Task Main::ReadImg(std::string imgName, SpriteCallback callback) {
  const std::string path = packagedContent() + "game/" + imgName;
  // On iPhone the packaged content is read as plain files, with no wait in between. The other
  // platforms go through the web client, which can also open the jar URL Android uses.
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
    // Called outside the try block, so an exception from the callback is not logged as a failure
    // to read the picture.
    if (callback) callback(platform::Sprite::fromTexture(texture));
    co_return;
  }

  const std::string url = asUrl(path);
  // The shared pointer lives in the coroutine frame, which keeps the request available for reading
  // its error and data after the wait.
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

// Settles the stored language code that ServerStatusUrl later sends. When isVm() is true or the
// environment is taptap, the value is overwritten with "zh-CN" on each boot. Otherwise an empty
// value takes the device language, "en_US" becomes "en", "zh_CN" becomes "zh-CN", and any other
// stored choice is kept.
void Main::InitLang() {
  platform::Preferences& prefs = platform::prefs();
  if (!AppConst::isVm() && AppConst::Environment() != PlatformConfig::taptap) {
    const std::string stored = prefs.getString("Language");
    if (stored.empty()) {
      prefs.setString("Language", Util::GetLocalLang());
      return;
    }
    if (stored == "en_US") {
      prefs.setString("Language", "en");
      return;
    }
    // Only the old spelling "zh_CN" gets past this line, to be rewritten with a hyphen below.
    if (stored != "zh_CN") return;
  }
  prefs.setString("Language", "zh-CN");
}

void Main::InitBuglySDK() {
  const std::string appId = AppConst::GetMetaValueString("bugly_app_id");
  Util::Log("InitBuglySDK" + appId);
  // Without an app id the reporter is not started and boolBuglyInited keeps its value.
  if (appId.empty()) return;
  AppConst::boolBuglyInited = true;
  guardedSdkCall("InitBuglySDK", [&] {
    platform::crashReporter().start(appId);
    platform::crashReporter().enableExceptionCapture();
  });
}

// Can be called repeatedly: once the boot is under way, or while there is no loading screen, a
// call does nothing.
void Main::Begin() {
  if (isBegin || !StartLoading::Instance) return;
  if (!Util::NetAvailable()) {
    // isBegin is still false at this point, so Begin can be called again once there is a network.
    StartLoading::Instance->ShowNetworkTips();
    return;
  }
  isBegin = true;
  // Stops onGUI from drawing the test fields, so the addresses can no longer be edited during the
  // attempts.
  isTest = 0;
  InitHttpAddress();
  // This compares the order of the PlatformConfig values, so inserting or moving an enumerator
  // changes which environments look for the LAN. Both branches end in StartLoadServerVer.
  if (inEditor() && AppConst::Environment() <= PlatformConfig::google_test) {
    startTask(CheckNetworkIsLAN());
  } else {
    StartLoadServerVer();
  }
}

// A non-empty "address" meta value takes precedence: httpAddrs is then left alone and no gateway
// list is installed for the attempts to walk.
void Main::InitHttpAddress() {
  if (!AppConst::GetMetaValueString("address").empty()) return;
  switch (AppConst::Environment()) {
    case PlatformConfig::google_play:
    case PlatformConfig::onestore:
    case PlatformConfig::gameroom:
    case PlatformConfig::production_2005:
      httpAddrs = Environments::Current().productionGateways;
      break;
    default:
      break;
  }
}

// Only the success of the request counts; the body is not looked at. On success the environment,
// gateway and content address switch to the LAN ones.
platform::Task Main::CheckNetworkIsLAN() {
  Util::ForceLog("CheckNetworkIsLAN");
  const Environments& env = Environments::Current();
  platform::WebRequestOptions options;
  options.maxBodyBytes = ServerStatus::kMaxBytes;
  std::shared_ptr<platform::WebRequest> request = platform::web().get(env.LanStatusUrl(), options);
  co_await platform::awaitRequest(request);
  if (request->error().empty()) {
    AppConst::SetEnvironment(PlatformConfig::pt147);
    AppConst::HttpAddress = env.LanGateway();
    AppConst::WebUrl = env.LanCdn();
    Util::ForceLog("Network Is Lan");
  }
  // Reached with or without a LAN, so a failed probe only delays the first attempt and leaves the
  // environment unchanged.
  StartLoadServerVer();
}

// Starts one attempt and is called again by the timer in CheckLoadServerVer. The counter is 0 on
// the first call and is raised once per attempt, so four attempts are made and the fifth call,
// finding 4, shows the failure text and stops.
void Main::StartLoadServerVer() {
  const PlatformConfig environment = AppConst::Environment();
  if (environment == PlatformConfig::pt147 || environment == PlatformConfig::google_test ||
      AppConst::GetMetaValueInt("showfps") == 1) {
    // One overlay is enough; later attempts keep the one already there.
    platform::GameObject* self = gameObject();
    if (self && !self->getComponent<FpsCounter>()) self->addComponent<FpsCounter>();
    GetTestInfo();
  }
  if (getServerVerCount > 3) {
    setLoadTips(AppConst::isVm() ? "服务器检测失败" : "Detecting Server Fail");
    return;
  }
  // The counter is raised after the host is chosen, so the first attempt uses entry 0. With three
  // hosts the four attempts use entries 0, 1, 2 and 0.
  if (rotatesGateway(environment) && httpAddrs && !httpAddrs->empty()) {
    // The settings may list fewer hosts than attempts; the walk then starts over.
    AppConst::HttpAddress = (*httpAddrs)[static_cast<std::size_t>(getServerVerCount) % httpAddrs->size()];
  }
  ++getServerVerCount;
  std::string tips = AppConst::isVm() ? "服务器检测中..." : "Detecting Server...";
  // From the second attempt on the number is shown, as in "Detecting Server... 2".
  if (getServerVerCount > 1) tips += " " + std::to_string(getServerVerCount);
  setLoadTips(tips);
  // The timer and the request run side by side. The request never starts the next attempt itself;
  // a failed one just ends and leaves that to the timer.
  startTask(CheckLoadServerVer());
  startTask(LoadServerVer());
}

platform::Task Main::CheckLoadServerVer() {
  // The last attempt gets more time. With no usable reply the attempts start at about 0, 7, 14 and
  // 21 seconds, and the failure text appears 30 seconds after the last, at about 51.
  co_await platform::waitSeconds(getServerVerCount == 4 ? 30 : 7);
  if (!getServerStateSuccess) StartLoadServerVer();
}

// A test gateway is always asked with cc=1, any other with the socketType. The path begins with a
// slash, so the gateway is expected without one at its end.
std::string Main::ServerStatusUrl() {
  const std::string& gateway = AppConst::HttpAddress;
  const std::string cc = Environments::Current().IsTestServer(gateway) ? "1" : std::to_string(AppConst::socketType);
  return gateway + "/api/v1/server/status/?cc=" + cc +
         "&lang=" + Util::PercentEncode(platform::prefs().getString("Language"));
}

platform::Task Main::LoadServerVer() {
  // Kept for the whole task because the next attempt may change AppConst::HttpAddress during the
  // wait; the log lines below must name the host that was really asked.
  const std::string url = ServerStatusUrl();
  Util::ForceLog(url);
  platform::WebRequestOptions options;
  options.maxBodyBytes = ServerStatus::kMaxBytes;
  std::shared_ptr<platform::WebRequest> request = platform::web().get(url, options);
  co_await platform::awaitRequest(request);
  // A reply from another attempt was used already.
  if (getServerStateSuccess) co_return;
  // An attempt that fails here or in the switch below leaves getServerStateSuccess false, which
  // lets the timer start the next one.
  if (const std::string error = request->error(); !error.empty()) {
    Util::LogError("LoadServerVersion_url=" + url + "," + error + ",网络：" +
                   std::string(platform::toString(platform::device().reachability)));
    co_return;
  }

  const std::string body = request->text();
  ServerStatus::Decoded reply = ServerStatus::Decode(body);
  switch (reply.fault) {
    case ServerStatus::Fault::None:
      break;
    case ServerStatus::Fault::NilD:
      Util::LogError("loadServer failed. info:" + body);
      co_return;
    case ServerStatus::Fault::BadMember:
    case ServerStatus::Fault::UnreadableKey:
      Util::LogError("LoadServerVer: rejected the reply of " + url + ": " + reply.describe() +
                     "; nothing of it is applied and the next attempt asks again");
      co_return;
    default:
      Util::LogWarning("LoadServerVer: the reply of " + url + " is not usable: " + reply.describe());
      co_return;
  }

  // Set before the reply is applied, so a reply that stops the client, such as a maintenance
  // notice, also ends the attempts, and a late reply to an earlier request is dropped.
  getServerStateSuccess = true;
  Util::ForceLog("LoadServerVer:" + reply.status.text);
  if (!ApplyServerStatus(reply.status)) co_return;
  // Comes after ApplyServerStatus, which may just have written new loading texts.
  if (StartLoading::Instance) StartLoading::Instance->InitLang();
  Util::ForceLog("betaVer:" + AppConst::betaVer.value_or("") + "___appVer:" + AppConst::appVer.value_or("") +
                 "___open_gameload:" + std::to_string(AppConst::open_gameload));
  LoadVerSuccess();
  const bool iosTrial = AppConst::IsBeta() && runtimePlatform() == platform::RuntimePlatform::IPhonePlayer;
  if (!iosTrial && StartLoading::Instance) StartLoading::Instance->ShowSlider();
}

// Each member is optional, and an absent one leaves the earlier value standing. False means the
// client has been told to stop, either by an error text or by cdn_status 1; the caller then does
// not go on to LoadVerSuccess.
bool Main::ApplyServerStatus(const ServerStatus& status) {
  if (status.error) {
    if (StartLoading::Instance) StartLoading::Instance->ClientDisable(*status.error);
    return false;
  }
  if (status.r_ver) serverVersion = *status.r_ver;
  if (status.content) AppConst::notices = AppConst::GetMetaValueInt("game.notice") == 1 ? "" : *status.content;
  if (status.loading) {
    loadingLang = *status.loading;
    if (!loadingLang.empty()) ClientSettings::WriteLangSetttings2(loadingLang);
  }
  // Values other than 1 let the boot go on. The version, notices and loading texts taken above
  // stay applied even when it stops here.
  if (status.cdn_status && *status.cdn_status == 1) {
    if (StartLoading::Instance)
      StartLoading::Instance->ClientDisable(ClientSettings::getMessageByLang("Server_Maintain", ""));
    return false;
  }
  if (status.abkey) bundleKey = *status.abkey;
  // The LAN environment never reuses a cached resource list.
  if (AppConst::Environment() == PlatformConfig::pt147) serverVersion = fmt::format("{}", Util::Random(0.0f, 1.0f));
  // Has to precede the open_gameload test below, which compares betaVer with the installed version
  // and should see the value from this reply.
  if (status.trial_ver) AppConst::betaVer = *status.trial_ver;
  if (status.ver) AppConst::appVer = *status.ver;
  if (status.res_ver) AppConst::resVer = *status.res_ver;
  if (status.cdn_domain) AppConst::cdns = *status.cdn_domain;
  if (status.open_gameload) {
    // Up to google_play in enumerator order the server's flag is always taken. In later
    // environments it is skipped when the installed version equals betaVer: with both at "1.4.0"
    // the old value stays.
    const std::string& appVersion = platform::device().appVersion;
    if (AppConst::Environment() <= PlatformConfig::google_play || AppConst::betaVer != appVersion)
      AppConst::open_gameload = *status.open_gameload;
    if (AppConst::isVm() && runtimePlatform() == platform::RuntimePlatform::IPhonePlayer) AppConst::open_gameload = 1;
  }
  // SetCdn is called only when the reply has a cdn_dir, and the web address changes only if it
  // returns true.
  if (status.cdn_dir && AppConst::SetCdn()) AppConst::SetWebUrl(*status.cdn_dir);
  return true;
}

// The whole text of the file becomes the gateway address, so it must hold nothing else. A
// non-empty TestAddress also makes NeedDownLoadApp answer false.
void Main::GetTestInfo() {
  const std::string path = platform::device().persistentDataPath + "/test.txt";
  platform::FileSystem& files = platform::files();
  if (files.exists(path)) {
    Util::Log(path);
    try {
      // Read into a local first, so a failed read changes neither address.
      const std::string address = files.readText(path);
      AppConst::TestAddress = address;
      AppConst::HttpAddress = address;
    } catch (const std::exception& e) {
      Util::LogError("GetTestInfo: " + path + " exists but cannot be read: " + e.what());
    }
  }
  ErrorLog::Log("测试网关:" + AppConst::HttpAddress);
}

// Runs after ApplyServerStatus because it uses the versions stored there. Exactly one way is taken
// at the end: the download popup, the resource flow of a running framework, or the first StartUp.
void Main::LoadVerSuccess() {
  const std::string& appVersion = platform::device().appVersion;
  const std::string appVer = AppConst::appVer.value_or("");
  const std::string resVer = AppConst::resVer.value_or("");
  AppConst::version = "v" + appVersion + "." + resVer;
  InitTapDB();
  InitAppsflyer();
  Util::SelfTrackEvent("game_main_start");
  AppConst::UpdateMode = !inEditor();
  AppConst::LuaBundleMode = !inEditor();
  Util::LogOnScreen("检测版本设置：" + appVer + "__" + appVersion + "_" + Util::BoolText(AppConst::UpdateMode) + "_" +
                    Util::BoolText(AppConst::LuaBundleMode) + "_" + resVer);
  if (NeedDownLoadApp(appVer)) {
    if (StartLoading::Instance) StartLoading::Instance->ShowDownLoadPopup();
    return;
  }
  // The framework is already up when the boot is run again within one process. It is not started
  // twice; only the loading screen and resource check are repeated.
  if (AppFacade::isStarted) {
    if (StartLoading::Instance) StartLoading::Instance->Init();
    // For a component, GetManager uses dynamic_cast, so Main can reach the manager through this
    // interface alone. The result is null if the name is free or its object lacks the interface.
    if (auto* game = AppFacade::Instance().GetManager<IResourceFlowEntry>(ManagerName::Game)) {
      game->CheckExtractResource();
    } else {
      Util::LogWarning(
          "LoadVerSuccess: the framework is started but no GameManager is registered; the resource "
          "flow does not start");
    }
    return;
  }
  AppFacade::Instance().StartUp();
}

// Compares only the first two parts, as text and for inequality. Against an installed "1.2.0", the
// server's "1.2.9" asks for nothing, while "1.3.0" and also the lower "1.1.0" ask for the package.
// The editor, a test address or an empty server version answer false at once.
bool Main::NeedDownLoadApp(const std::string& appVer) {
  if (inEditor() || !AppConst::TestAddress.value_or("").empty() || appVer.empty()) return false;
  const std::string& installed = platform::device().appVersion;
  const std::vector<std::string> server = splitAtDots(appVer);
  const std::vector<std::string> local = splitAtDots(installed);
  bool need = false;
  if (server.size() < 2 || local.size() < 2) {
    Util::LogWarning("NeedDownLoadApp: cannot compare the server version '" + appVer +
                     "' with the installed version '" + installed +
                     "' (a version needs at least two dot-separated parts); no package update is asked for");
  } else {
    // Installed versions from 900 on never ask for an update; a first part that is not a
    // number is simply not one of them.
    unsigned long long major = 0;
    const std::string& first = local[0];
    const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), major);
    // from_chars stops at the first character that is not a digit, so "900a" is not whole and gets
    // no exemption.
    const bool whole = end == first.data() + first.size() && !first.empty();
    // A number too large for the type leaves major at 0, so the overflow code is tested separately
    // and counts as 900 or more. "900.1" is exempt, "899.9" is not.
    const bool exempt = whole && (ec == std::errc::result_out_of_range || (ec == std::errc() && major > 899));
    need = !exempt && server[0] + "." + server[1] != local[0] + "." + local[1];
  }
  Util::LogOnScreen("检测app版本：" + appVer + "__" + installed + "_" + Util::BoolText(need));
  return need;
}

// Both objects are created under Main's own object. The registry holds the component only weakly,
// so the manager reads as absent once that component is destroyed.
void Main::InitAppsflyer() {
  platform::Scene& scene = platform::engine().scene();
  platform::GameObject* managerObject = scene.createObject(ManagerName::AppsFlyer, gameObject());
  AppFacade::Instance().AddManager(ManagerName::AppsFlyer, managerObject->addComponent<AppsFlyerManager>());
  platform::GameObject* callbacks = scene.createObject("AppsFlyerTrackerCallbacks", gameObject());
  guardedSdkCall("InitAppsflyer", [&] { platform::attribution().attachCallbackReceiver(*callbacks); });
}

// Reports the same version text as AppConst::version and therefore needs resVer from the server's
// reply.
void Main::InitTapDB() {
  if (!onMobile()) return;
  const std::string version = "v" + platform::device().appVersion + "." + AppConst::resVer.value_or("");
  const std::string appId = AppConst::GetMetaValueString("tapdb");
  if (appId.empty()) return;
  guardedSdkCall("InitTapDB", [&] { platform::tapdb().onStart(appId, AppConst::PLATFORM, version, false); });
}

// Once the scripts are running they decide what the key does. Before that only a beta build quits;
// otherwise the press is ignored.
void Main::update() {
  platform::Engine& engine = platform::engine();
  if (!engine.getKeyDown(platform::KeyCode::Escape) && !engine.getKeyDown(platform::KeyCode::Home)) return;
  if (AppConst::LuaOK) {
    Util::CallMethod(EntryPoints::GameModule, EntryPoints::GameQuitGame);
  } else if (AppConst::IsBeta()) {
    engine.requestQuit(0);
  }
}

void Main::onApplicationPause(bool paused) {
  if (!onMobile()) return;
  AgentManager::Pause(paused);
  // Guarded so that an SDK failure cannot keep the pause state from reaching the scripts below.
  guardedSdkCall("OnApplicationPause", [&] {
    if (paused) {
      platform::tapdb().onStop();
    } else {
      platform::tapdb().onResume();
    }
  });
  Util::Log("OnApplicationPause");
  // Pausing can happen before the scripts are loaded, when there is no game module to call yet.
  if (AppConst::LuaOK) {
    Util::CallMethod(EntryPoints::GameModule, EntryPoints::GameOnApplicationPause,
                     {std::string(paused ? EntryPoints::PauseTrue : EntryPoints::PauseFalse)});
  }
}

void Main::onApplicationQuit() {
  if (!onMobile()) return;
  guardedSdkCall("OnApplicationQuit", [] { platform::tapdb().onStop(); });
  Util::Log("OnApplicationQuit");
}

// Drawn only while isTest is 1. On a 1280x720 screen the fields start at (440, 330) and (440,
// 460), and the button at (540, 580).
void Main::onGUI(platform::Overlay& overlay) {
  if (isTest != 1) return;
  const int cx = platform::engine().screenWidth() / 2;
  const int cy = platform::engine().screenHeight() / 2;
  const auto rect = [](int x, int y, int w, int h) {
    return platform::Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
  };
  // The field returns its current text on every pass, so an edit is in AppConst at once and Begin
  // uses it without a separate confirmation.
  AppConst::HttpAddress = overlay.textField(rect(cx - 200, cy - 30, 400, 120), AppConst::HttpAddress);
  AppConst::WebUrl = overlay.textField(rect(cx - 200, cy + 100, 400, 120), AppConst::WebUrl);
  // If Begin finds no network it leaves isTest at 1, so the fields and the button stay for another
  // try.
  if (overlay.button(rect(cx - 100, cy + 220, 200, 120), kBeginLabel)) Begin();
}

}  // namespace Shell
