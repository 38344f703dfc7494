// The boot component: its steps in order and what they leave behind, the language code, the
// test panel, the back key, pause and quit, and the analytics it starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/environments.h"
#include "boot/main.h"
#include "boot/start_loading.h"
#include "boot/util_log.h"
#include "platform/camera.h"
#include "platform/desktop/desktop_sdk.h"
#include "platform/object_desc.h"
#include "platform/overlay.h"
#include "platform/service_test_support.h"
#include "services/android_bridge.h"
#include "services/apps_flyer_manager.h"
#include "shell_fixture.h"

namespace registry_test {
namespace {

using platform::LogLevel;
using platform::RuntimePlatform;
using Shell::AppConst;
using Shell::Main;
using Shell::StartLoading;

// A PNG header of that size: all the engine model reads of a picture.
std::string png(int w, int h) {
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end. The 16 bytes are the 8-byte signature, the 4-byte chunk length of 13 and the chunk
  // name.
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores both sizes as four bytes with the highest first, so 1334 becomes 00 00 05 36.
  for (int v : {w, h})
    for (int shift : {24, 16, 8, 0}) s += static_cast<char>((v >> shift) & 0xFF);
  // Completes the 13 header bytes with five more and fills the four bytes of the checksum with
  // zeros; no real checksum is worked out.
  s += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
  return s;
}

class MainTest : public ShellTest {
 protected:
  // Runs before the test body and before any Main exists, so a test can still change the metadata,
  // the device or the pictures and have boot() pick them up.
  explicit MainTest(RuntimePlatform runtime = RuntimePlatform::Android) : ShellTest(runtime) {
    if (runtime == RuntimePlatform::Android)
      device().streamingAssetsPath = "jar:file:///data/app/com.example.game/base.apk!/assets";
    // Ordinary log lines are off on phones unless the build asks for them.
    meta().setInt("enableLog", 1);
    // Every gateway is a closed loopback port: the status requests fail at once and never
    // leave the machine.
    Shell::Environments env;
    // The LAN, test and production addresses are all replaced, so no choice of gateway can lead to
    // a real server.
    env.lanServer = env.testGateway = "http://127.0.0.1:1";
    env.productionGateways = {"http://127.0.0.1:1"};
    Shell::Environments::SetCurrent(env);
    // Comes after the environment is in place, so that any address the defaults take from it is a
    // loopback one.
    AppConst::ResetToDefaults();
  }

  // The status check force-logs the URL of each request it sends.
  static bool isStatusRequest(const std::string& line) {
    // Both marks are required, since other lines are force-logged too, such as
    // "ForceLog:Main.Start".
    return line.find("ForceLog:") != std::string::npos && line.find("/api/v1/server/status/?cc=") != std::string::npos;
  }
  std::size_t statusRequests() const {
    const auto all = lines();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), isStatusRequest));
  }

  // Has to be called before boot(), which starts reading the pictures. The files go to the same
  // folder whatever platform the test plays, even though the Android runs see a jar address.
  void putPicture(const std::string& name, const std::string& bytes) {
    platform_test::writeFile(folder.path() + "/content/game/" + name, bytes);
  }

  // Places the first scene and the boot component, then runs its creation step.
  Main& boot(std::vector<platform::ObjectDesc> sceneDescs = bootScene()) {
    for (const auto& desc : sceneDescs) scene().instantiate(desc);
    // The boot object is created after the scene, because Main looks up the canvases, cameras and
    // templates during its creation step. A test that wants a damaged scene passes its own
    // descriptions.
    bootObject = scene().createObject("Boot");
    Main* main = bootObject->addComponent<Main>();
    frames(1);
    return *main;
  }

  std::vector<std::string> scriptCalls() const { return scripts.paths(); }
  // Keeps the method names in call order and drops the arguments; a test that cares about
  // arguments reads sdk().calls directly.
  std::vector<std::string> tapdbCalls() const {
    std::vector<std::string> out;
    for (const auto& c : sdk().calls("TapDB")) out.push_back(c.method);
    return out;
  }

  platform::GameObject* bootObject = nullptr;
};

TEST_F(MainTest, BootBuildsTheRootsShowsTheLoadingScreenAndBegins) {
  Main& main = boot();
  EXPECT_EQ(Main::Instance, &main);
  EXPECT_EQ(AppConst::socketType, 2);  // "apptype" absent

  platform::GameObject* forwardRoot = scene().find("ForwardRoot");
  ASSERT_NE(forwardRoot, nullptr);
  EXPECT_EQ(forwardRoot->tag(), "ForwardRoot");
  EXPECT_EQ(forwardRoot->layer(), platform::layerFromName("Forward"));
  EXPECT_EQ(forwardRoot->parent(), scene().find("ForwardCanvas"));
  EXPECT_EQ(forwardRoot->rectTransform()->anchorMin(), (platform::Vector2{0, 0}));
  EXPECT_EQ(forwardRoot->rectTransform()->anchorMax(), (platform::Vector2{1, 1}));
  EXPECT_EQ(forwardRoot->rectTransform()->sizeDelta(), (platform::Vector2{0, 0}));
  EXPECT_NE(forwardRoot->findChild("Load"), nullptr);
  EXPECT_NE(forwardRoot->findChild("SystemTips"), nullptr);
  // The templates were moved to the new root, not copied, so the camera has no children left.
  EXPECT_EQ(scene().findWithTag("ForwardCamera")->childCount(), 0u);

  platform::GameObject* uiRoot = scene().findWithTag("UIRoot");
  ASSERT_NE(uiRoot, nullptr);
  EXPECT_EQ(uiRoot->name(), "UIRoot");
  EXPECT_EQ(uiRoot->layer(), platform::layerFromName("UI"));
  EXPECT_EQ(uiRoot->parent(), scene().find("Canvas"));
  EXPECT_EQ(uiRoot->rectTransform()->anchorMax(), (platform::Vector2{1, 1}));

  EXPECT_EQ(scene().findWithTag("ForwardCamera")->transform().position(), (platform::Vector3{0, 0, -100}));
  platform::GameObject* gui = scene().findWithTag("GuiCamera");
  EXPECT_EQ(gui->transform().position(), (platform::Vector3{0, 0, -100}));
  EXPECT_EQ(gui->getComponent<platform::Camera>()->clearFlags, platform::CameraClearFlags::SolidColor);

  const platform::ScreenSettings& screen = engine().screenSettings();
  EXPECT_TRUE(screen.autorotateToLandscapeLeft && screen.autorotateToLandscapeRight);
  EXPECT_FALSE(screen.autorotateToPortrait || screen.autorotateToPortraitUpsideDown);
  EXPECT_EQ(screen.sleepTimeout, platform::ScreenSettings::kNeverSleep);

  ASSERT_NE(StartLoading::Instance, nullptr);
  EXPECT_EQ(engine().unloadUnusedAssetsCount(), 1);
  EXPECT_NE(scene().find("GameManager")->getComponent<Shell::HostMessageReceiver>(), nullptr);

  EXPECT_TRUE(main.isBegin);
  EXPECT_EQ(main.isTest, 0);
  const auto all = lines();
  // Gives the position of the first line ending in the text, or the number of lines if there is
  // none. Matching the end lets a line carry a prefix.
  auto at = [&](const std::string& text) {
    return std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.ends_with(text); }) - all.begin();
  };
  const long request = std::find_if(all.begin(), all.end(), isStatusRequest) - all.begin();
  // Also fails if the start line was not logged, since its position would then be the line count,
  // which is never below request. The next check does the same for the request itself.
  EXPECT_LT(at("ForceLog:Main.Start"), request);
  EXPECT_LT(request, static_cast<long>(all.size()));
}

TEST_F(MainTest, BuildTypeAndPlatformComeFromTheMetaData) {
  // With the metadata present its value replaces the 2 that the previous test sees when "apptype"
  // is absent.
  meta().setInt("apptype", 1011);
  meta().setString("platform", "onestore");
  boot();
  EXPECT_EQ(AppConst::socketType, 1011);
  EXPECT_EQ(AppConst::PLATFORM, "onestore");
}

TEST_F(MainTest, PicturesBecomeTheBackgroundAndTheLogo) {
  putPicture("login.jpg", png(1334, 750));
  putPicture("logo.png", png(200, 80));
  boot();
  StartLoading& screen = *StartLoading::Instance;
  EXPECT_EQ(screen.imageBg->color(), platform::Color::black());  // until the picture arrives
  // The logo object stays hidden until its picture has loaded, so an empty image is never shown.
  EXPECT_FALSE(screen.imageLogo->gameObject()->activeSelf());
  // The pictures load over several frames, so the test waits for both success lines before it
  // looks at the sprites.
  ASSERT_TRUE(framesUntil([&] { return countLogged("ReadImg success") == 2; }));
  ASSERT_NE(screen.imageBg->sprite(), nullptr);
  EXPECT_EQ(screen.imageBg->sprite()->texture()->width(), 1334);
  EXPECT_EQ(screen.imageBg->sprite()->pivot(), (platform::Vector2{0.5f, 0.5f}));
  EXPECT_EQ(screen.imageBg->color(), platform::Color::white());
  EXPECT_TRUE(screen.imageLogo->gameObject()->activeSelf());
  EXPECT_EQ(screen.imageLogo->sprite()->rect().width, 200);
  EXPECT_EQ(countLogged("ReadImg success"), 2u);
}

TEST_F(MainTest, MissingPicturesLeaveTheScreenBlackAndTheBootGoesOn) {
  // Two different failures at once: login.jpg does not exist at all, while logo.png exists but
  // holds no picture.
  putPicture("logo.png", "not a picture");
  Main& main = boot();
  // Waiting for success would never end here, so the test waits until no task is running any more.
  ASSERT_TRUE(framesUntil([&] { return engine().taskCount() == 0; }));
  StartLoading& screen = *StartLoading::Instance;
  EXPECT_EQ(screen.imageBg->sprite(), nullptr);
  EXPECT_EQ(screen.imageBg->color(), platform::Color::black());
  EXPECT_FALSE(screen.imageLogo->gameObject()->activeSelf());
  const std::string base = "ReadImg fail:jar:file:///data/app/com.example.game/base.apk!/assets/game/";
  bool missing = false, unreadable = false;
  for (const auto& line : lines()) {
    // For the absent file only the address and the word before the reason are checked, which
    // leaves the wording of the reason open. The unreadable one has to give its exact reason.
    missing = missing || line.find(base + "login.jpg reason:") != std::string::npos;
    unreadable = unreadable || line.find(base + "logo.png reason:not a PNG or JPEG picture") != std::string::npos;
  }
  EXPECT_TRUE(missing);
  EXPECT_TRUE(unreadable);
  // The failures change only what is shown; the boot itself still reaches its begin step.
  EXPECT_TRUE(main.isBegin);
}

// An empty stored value means that no language was saved, and an apptype of 0 means the usual
// build type. The test translates both before each run.
struct LangCase {
  std::string stored;
  bool publisher;
  int apptype;
  std::string expected;
};

TEST_F(MainTest, LanguageCodeIsSettled) {
  const LangCase cases[] = {
      {"", false, 0, "fr"},                                  // the device language
      {"en_US", false, 0, "en"},                             // old codes migrate
      {"zh_CN", false, 0, "zh-CN"}, {"ja", false, 0, "ja"},  // anything else stays
      {"ja", true, 0, "zh-CN"},                              // publisher builds always run in Chinese
      {"en", false, 3, "zh-CN"},                             // and so does environment 3
  };
  device().language = platform::SystemLanguage::French;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored + (c.publisher ? " publisher" : "") + " apptype " + std::to_string(c.apptype));
    // The key is deleted instead of being set to an empty string, which puts the preferences in
    // the state of a first start.
    if (c.stored.empty()) {
      desktop->prefs().deleteKey("Language");
    } else {
      desktop->prefs().setString("Language", c.stored);
    }
    meta().setInt("isVellmora", c.publisher ? 1 : 0);
    // Zero becomes 2, the value socketType has when the metadata names no "apptype"; only the last
    // case uses environment 3.
    AppConst::socketType = c.apptype == 0 ? 2 : c.apptype;
    Main main;
    main.InitLang();
    // InitLang writes its decision back to the preferences, so the result is read from there. With
    // nothing stored, French on the device gives "fr"; a stored "en_US" is rewritten to "en".
    EXPECT_EQ(desktop->prefs().getString("Language"), c.expected);
  }
}

TEST_F(MainTest, LoggingSwitchesFollowThePlatform) {
  struct Case {
    RuntimePlatform platform;
    int enableLog;
    bool expected;
  };
  // The editor logs even without the metadata flag, Android follows the flag, and the desktop
  // player stays silent even with the flag set.
  for (const Case& c : {Case{RuntimePlatform::LinuxEditor, 0, true}, Case{RuntimePlatform::Android, 1, true},
                        Case{RuntimePlatform::Android, 0, false}, Case{RuntimePlatform::LinuxPlayer, 1, false}}) {
    SCOPED_TRACE(std::string(platform::toString(c.platform)) + " enableLog " + std::to_string(c.enableLog));
    device().platform = c.platform;
    meta().setInt("enableLog", c.enableLog);
    // Starts from the opposite of the expected value, so a SetDebugInfo that left the switch alone
    // would fail. The warning switch and DebugMode are preset to the wrong value for the same
    // reason.
    Shell::Util::EnableLog = !c.expected;
    Shell::Util::EnableLogWarning = false;
    AppConst::DebugMode = true;
    Main().SetDebugInfo();
    EXPECT_EQ(Shell::Util::EnableLog.load(), c.expected);
    EXPECT_TRUE(Shell::Util::EnableLogWarning.load());
    EXPECT_FALSE(AppConst::DebugMode);
  }
}

TEST_F(MainTest, TestPanelWaitsThenBeginsWithTheEditedAddresses) {
  meta().setInt("isTest", 1);
  Main& main = boot();
  // Extra frames show that the boot really waits for the button and does not merely start late.
  frames(5);
  EXPECT_FALSE(main.isBegin);
  EXPECT_EQ(statusRequests(), 0u);

  const auto& items = engine().overlay().items();
  ASSERT_EQ(items.size(), 3u);
  // Screen 1334 x 750: centre (667, 375).
  EXPECT_EQ(items[0].rect, (platform::Rect{467, 345, 400, 120}));
  EXPECT_EQ(items[0].text, AppConst::HttpAddress);
  // The x is 667 - 200 = 467 for both fields. The first starts at 375 - 30 = 345 and the second at
  // 375 + 100 = 475, ten below the first one's end at 465.
  EXPECT_EQ(items[1].rect, (platform::Rect{467, 475, 400, 120}));
  EXPECT_EQ(items[1].text, AppConst::WebUrl);
  EXPECT_EQ(items[2].kind, platform::OverlayItem::Kind::Button);
  // Centred at 667 - 100 = 567, and starting at 475 + 120 = 595, right where the second field
  // ends.
  EXPECT_EQ(items[2].rect, (platform::Rect{567, 595, 200, 120}));
  EXPECT_EQ(items[2].text, "开 始");

  // The index selects the text field in drawing order: 0 is the gateway address, 1 the web
  // address.
  engine().overlay().typeInto(0, "http://gateway.test:8080");
  engine().overlay().typeInto(1, "http://cdn.test/assets/dev/");
  engine().overlay().clickButton("开 始");
  // The typed text and the click take effect when the panel is next drawn, so a frame has to run
  // before the results are checked.
  frames(1);
  EXPECT_TRUE(main.isBegin);
  EXPECT_EQ(main.isTest, 0);
  EXPECT_EQ(AppConst::HttpAddress, "http://gateway.test:8080");
  EXPECT_EQ(AppConst::WebUrl, "http://cdn.test/assets/dev/");
  EXPECT_EQ(statusRequests(), 1u);
  frames(1);
  // The panel is gone (the test environment's frame-rate labels may stay).
  for (const auto& item : engine().overlay().items()) EXPECT_EQ(item.kind, platform::OverlayItem::Kind::Label);
}

TEST_F(MainTest, OtherTestValuesWaitWithoutAPanel) {
  // Only the value 1 brings up the panel. With 2 the boot still holds back, but nothing on the
  // screen lets it go on.
  meta().setInt("isTest", 2);
  Main& main = boot();
  frames(3);
  EXPECT_FALSE(main.isBegin);
  EXPECT_TRUE(engine().overlay().items().empty());
}

TEST_F(MainTest, NoNetworkShowsThePopupAndBeginWaitsForTheNextCall) {
  device().reachability = platform::NetworkReachability::NotReachable;
  Main& main = boot();
  // The popup took the place of the begin step, so isBegin stays false and a later Begin() can
  // still succeed.
  EXPECT_FALSE(main.isBegin);
  EXPECT_TRUE(StartLoading::Instance->systemTips->activeSelf());
  EXPECT_EQ(StartLoading::Instance->popupText->text(), StartLoading::NET_STATE1);

  device().reachability = platform::NetworkReachability::ViaCarrierDataNetwork;
  main.Begin();
  // The second call must have no effect: one request is expected in total, so isBegin also guards
  // against starting twice.
  main.Begin();
  EXPECT_TRUE(main.isBegin);
  EXPECT_EQ(statusRequests(), 1u);
}

TEST_F(MainTest, BeginNeedsTheLoadingScreen) {
  // No scene was booted, so there is no StartLoading instance. Begin has to return without setting
  // isBegin and without using the null pointer.
  Main main;
  main.Begin();
  EXPECT_FALSE(main.isBegin);
}

struct BackKeyCase {
  bool luaOk;
  bool beta;
  platform::KeyCode key;
  bool expectQuitGame;
  bool expectQuit;
};

TEST_F(MainTest, BackKey) {
  boot();
  const BackKeyCase cases[] = {
      {false, false, platform::KeyCode::Escape, false, false},
      {false, true, platform::KeyCode::Escape, false, true},
      {true, true, platform::KeyCode::Home, true, false},
      {true, false, platform::KeyCode::Escape, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.luaOk ? "scripts ready" : "no scripts") + (c.beta ? ", trial build" : ""));
    scripts.calls.clear();
    AppConst::LuaOK = c.luaOk;
    // A betaVer that holds a value is what marks a trial build here; nullopt stands for an
    // ordinary one.
    AppConst::betaVer = c.beta ? std::optional<std::string>("1.2.5") : std::nullopt;
    engine().pressKey(c.key);
    frames(1);
    EXPECT_EQ(scriptCalls() == std::vector<std::string>{"Game.QuitGame"}, c.expectQuitGame);
    EXPECT_EQ(engine().quitRequested(), c.expectQuit);
    if (c.expectQuit) break;  // the application has ended
  }
  // Other keys do nothing.
  scripts.calls.clear();
  // Escape and Home are the keys the table treats as back; any other key must not reach the
  // scripts.
  engine().pressKey(platform::KeyCode::Space);
  frames(1);
  EXPECT_TRUE(scriptCalls().empty());
}

TEST_F(MainTest, PauseAndResumeOnAndroidReachAnalyticsAndTheScripts) {
  boot();
  // LuaOK is still false at this point, so the scripts must not be called although the analytics
  // already are.
  engine().setPaused(true);  // before the scripts run: analytics only
  engine().setPaused(false);
  EXPECT_TRUE(scriptCalls().empty());
  EXPECT_THAT(tapdbCalls(), ::testing::ElementsAre("onStop", "onResume"));

  AppConst::LuaOK = true;
  engine().setPaused(true);
  engine().setPaused(false);
  ASSERT_EQ(scripts.calls.size(), 2u);
  EXPECT_EQ(scripts.calls[0].path, "Game.OnApplicationPause");
  // The scripts receive the state as the text "True" or "False", not as a boolean.
  EXPECT_EQ(std::get<std::string>(scripts.calls[0].args.at(0)), "True");
  EXPECT_EQ(std::get<std::string>(scripts.calls[1].args.at(0)), "False");
  // Both rounds log a line for the pause and one for the resume, whether or not the scripts are
  // ready: 2 x 2 = 4.
  EXPECT_EQ(countLogged("OnApplicationPause"), 4u);

  // Clears the pause calls recorded so far, so the single "onStop" below can only come from
  // quitting.
  sdk().clearCalls();
  engine().requestQuit();
  frames(1);
  EXPECT_THAT(tapdbCalls(), ::testing::ElementsAre("onStop"));
  EXPECT_TRUE(logged("OnApplicationQuit"));
}

// Repeats the setup on the desktop player, where streamingAssetsPath is left as the base fixture
// set it. Tests built on this class expect phone-only services to stay silent.
class DesktopMainTest : public MainTest {
 protected:
  DesktopMainTest() : MainTest(RuntimePlatform::LinuxPlayer) {}
};

TEST_F(DesktopMainTest, PauseAndQuitOnTheDesktopCallNothing) {
  boot();
  // The scripts are marked ready so that an absent call is due to the platform and not to LuaOK.
  AppConst::LuaOK = true;
  engine().setPaused(true);
  engine().setPaused(false);
  engine().requestQuit();
  frames(1);
  EXPECT_TRUE(scriptCalls().empty());
  EXPECT_TRUE(sdk().calls().empty());
  EXPECT_FALSE(logged("OnApplicationPause"));
  EXPECT_FALSE(logged("OnApplicationQuit"));
}

TEST_F(DesktopMainTest, BootReadsPicturesFromThePackagedFolder) {
  putPicture("login.jpg", png(64, 32));
  boot();
  // Waits on the sprite itself, since only one of the two pictures exists and a count of two
  // successes would never be reached.
  ASSERT_TRUE(framesUntil([&] { return StartLoading::Instance->imageBg->sprite() != nullptr; }));
  EXPECT_EQ(StartLoading::Instance->imageBg->sprite()->texture()->width(), 64);
}

TEST_F(DesktopMainTest, ABrokenSceneStopsTheBoot) {
  std::vector<platform::ObjectDesc> descs = bootScene();
  // Relies on bootScene() listing the UI camera last; a description added after it would be
  // removed instead.
  descs.pop_back();  // no UI camera
  Main& main = boot(descs);
  EXPECT_TRUE(logged("tag object 'GuiCamera' not found", LogLevel::Error));
  // The boot stops at the failed lookup, before the loading screen is created, so the begin step
  // is not reached either.
  EXPECT_EQ(StartLoading::Instance, nullptr);
  EXPECT_FALSE(main.isBegin);
}

TEST_F(DesktopMainTest, MainCanBePlacedByASceneDescription) {
  // The factory creates components by name, so "Main" has to be registered before the description
  // is instantiated. The factory is global, and the registration is not undone at the end of the
  // test.
  Main::RegisterComponents(platform::ComponentFactory::global());
  ASSERT_TRUE(platform::ComponentFactory::global().contains("Main"));
  for (const auto& desc : bootScene()) scene().instantiate(desc);
  platform::ObjectDesc bootDesc;
  bootDesc.name = "Boot";
  bootDesc.components = {{"Main", {}}};
  scene().instantiate(bootDesc);
  // Start runs with the frame, as it does in boot(); isBegin is not set before that.
  frames(1);
  ASSERT_NE(Main::Instance, nullptr);
  EXPECT_TRUE(Main::Instance->isBegin);
}

class EditorMainTest : public MainTest {
 protected:
  EditorMainTest() : MainTest(RuntimePlatform::LinuxEditor) {}
};

TEST_F(EditorMainTest, EditorSkipsThePicturesAndProbesTheLanFirst) {
  putPicture("login.jpg", png(64, 32));
  // The picture exists, so an empty background afterwards shows that the editor did not try to
  // load it.
  boot();
  // The probe is a real request (to a closed port) and ends in real time.
  ASSERT_TRUE(framesUntil([&] { return statusRequests() == 1; }));
  EXPECT_EQ(StartLoading::Instance->imageBg->sprite(), nullptr);
  EXPECT_FALSE(logged("ReadImg success"));
  const auto all = lines();
  auto lan = std::find_if(all.begin(), all.end(),
                          [](const std::string& l) { return l.ends_with("ForceLog:CheckNetworkIsLAN"); });
  ASSERT_NE(lan, all.end());
  // The search starts at the probe's line, so a status request logged before the probe would not
  // count.
  EXPECT_TRUE(std::any_of(lan, all.end(), isStatusRequest));
}

// Plays the iPhone, where the build settings come from a config document among the packaged files
// and pictures are read as plain files.
class IosMainTest : public MainTest {
 protected:
  IosMainTest() : MainTest(RuntimePlatform::IPhonePlayer) {}
};

TEST_F(IosMainTest, ConfigDocumentAndPicturesAreReadFromFiles) {
  // An isTest of 2 also keeps the boot waiting, so no status request mixes into what this test
  // looks at.
  platform_test::writeFile(folder.path() + "/content/game/config.txt", R"({"apptype": 1011, "isTest": 2})");
  putPicture("logo.png", png(120, 60));
  boot();
  EXPECT_EQ(AppConst::socketType, 1011);
  EXPECT_TRUE(logged(R"(config:{"apptype": 1011, "isTest": 2})"));
  // The logo arrived without waiting a frame; the missing background calls nothing.
  EXPECT_EQ(StartLoading::Instance->imageLogo->sprite()->texture()->width(), 120);
  EXPECT_EQ(StartLoading::Instance->imageBg->sprite(), nullptr);
  EXPECT_FALSE(logged("ReadImg fail:", LogLevel::Log));

  std::shared_ptr<platform::Sprite> got;
  engine().startTask(Main::ReadImg("logo.png", [&](std::shared_ptr<platform::Sprite> s) { got = std::move(s); }));
  // No frame runs between starting the task and this check, so the callback must have been called
  // before startTask returned. That also keeps the reference to the local got valid.
  EXPECT_NE(got, nullptr);
}

TEST_F(MainTest, CrashReporterStartsWithTheBuildsId) {
  meta().setString("bugly_app_id", "bugly-42");
  boot();
  EXPECT_TRUE(AppConst::boolBuglyInited);
  EXPECT_TRUE(logged("InitBuglySDKbugly-42"));
  // The order matters: the reporter is started with the build's id first, and exception capture is
  // switched on afterwards.
  EXPECT_THAT(sdk().calls("CrashReporter"),
              ::testing::ElementsAre(platform::SdkCall{"CrashReporter", "start", {"bugly-42"}},
                                     platform::SdkCall{"CrashReporter", "enableExceptionCapture", {}}));
}

TEST_F(DesktopMainTest, NoCrashReporterWithoutAnId) {
  // The metadata has no "bugly_app_id" here, and without one neither SDK call is made and the flag
  // stays false.
  boot();
  EXPECT_FALSE(AppConst::boolBuglyInited);
  EXPECT_TRUE(sdk().calls("CrashReporter").empty());
}

TEST_F(MainTest, AnalyticsAndAttributionStartWhenAsked) {
  meta().setString("tapdb", "tap-app");
  meta().setString("platform", "google");
  Main& main = boot();
  AppConst::resVer = "7";
  main.InitTapDB();
  EXPECT_THAT(sdk().calls("TapDB"), ::testing::ElementsAre(platform::SdkCall{
                                        "TapDB", "onStart", {"tap-app", "google", "v1.2.5.7", "false"}}));

  main.InitAppsflyer();
  platform::GameObject* manager = bootObject->findChild("AppsFlyerManager");
  ASSERT_NE(manager, nullptr);
  auto* flyer = Shell::AppFacade::Instance().GetManager<Shell::AppsFlyerManager>("AppsFlyerManager");
  // The facade must hand out the very component that sits on the child object, so that the scene,
  // the facade and the static Instance agree on one manager.
  EXPECT_EQ(flyer, manager->getComponent<Shell::AppsFlyerManager>());
  EXPECT_EQ(Shell::AppsFlyerManager::Instance, flyer);
  platform::GameObject* callbacks = bootObject->findChild("AppsFlyerTrackerCallbacks");
  ASSERT_NE(callbacks, nullptr);
  EXPECT_NE(callbacks->getComponent<platform::AttributionCallbackReceiver>(), nullptr);

  // The message is addressed by object name and method name, so renaming the child object would
  // cut off the host's replies. The frame that follows gives it time to be delivered.
  host().sendMessage("AppsFlyerManager", "MessageFromAndroid", "install ok");
  frames(1);
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:MessageFromAndroid:install ok"));
}

TEST_F(DesktopMainTest, TapDbIsForPhonesOnly) {
  // The id is set on purpose, so the absence of calls is due to the platform and not to missing
  // metadata.
  meta().setString("tapdb", "tap-app");
  Main& main = boot();
  main.InitTapDB();
  EXPECT_TRUE(sdk().calls("TapDB").empty());
}

}  // namespace
}  // namespace registry_test
