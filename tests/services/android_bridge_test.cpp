// The Android host bridge: the scripts' calls into the activity and the activity's messages
// to the "GameManager" object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "boot/shell_fixture.h"
#include "platform/desktop/file_preferences.h"
#include "platform/desktop/stand_in_android_host.h"
#include "services/android_bridge.h"
#include "services/play_games.h"

namespace registry_test {
namespace {

using platform::HostCall;
using platform::LogLevel;
using platform::RuntimePlatform;
namespace Util = Shell::Util;

class BridgeTest : public ShellTest {
 protected:
  explicit BridgeTest(RuntimePlatform runtime = RuntimePlatform::Android) : ShellTest(runtime) {
    Util::EnableLog = true;
  }
  std::vector<HostCall> hostCalls() const { return desktop->android().calls(); }
};

TEST_F(BridgeTest, ScriptCallsReachTheActivityWithTheirLogLines) {
  host().setResult("getToken", "abc");
  host().setResult("com.example.Sdk.version", "3.1");
  Util::CallAndroid("openShop", {"gems", "10"});
  Util::CallAndroid("vibrate");
  EXPECT_EQ(Util::CallAndroidBack("getToken"), "abc");
  Util::CallAndroidStatic("com.example.Sdk", "ping", {"1"});
  EXPECT_EQ(Util::CallAndroidStaticBack("com.example.Sdk", "version"), "3.1");
  Util::SetAlias("player-7");

  const std::vector<HostCall> expected{
      {HostCall::Kind::Call, "", "openShop", {"gems", "10"}},
      {HostCall::Kind::Call, "", "vibrate", {}},
      {HostCall::Kind::Call, "", "getToken", {}},
      {HostCall::Kind::CallStatic, "com.example.Sdk", "ping", {"1"}},
      {HostCall::Kind::CallStatic, "com.example.Sdk", "version", {}},
      {HostCall::Kind::Call, "", "SetAlias", {"player-7"}},
  };
  EXPECT_EQ(hostCalls(), expected);
  EXPECT_TRUE(logged("openShop________1"));
  EXPECT_TRUE(logged("vibrate________0"));
  EXPECT_TRUE(logged("getToken________0"));
  EXPECT_TRUE(logged("CallAndroidStatic2:com.example.Sdk_ping"));
  EXPECT_TRUE(logged("CallAndroidStatic1:com.example.Sdk_version"));
}

TEST_F(BridgeTest, HostFailuresReachTheScripts) {
  host().failOn("openShop", "no such method");
  EXPECT_THROW(Util::CallAndroid("openShop", {"x"}), platform::AndroidHostError);
  EXPECT_THROW(Util::CallAndroidStaticBack("com.example.Sdk", "openShop"), platform::AndroidHostError);
}

TEST_F(BridgeTest, VersionCodePermissionsAndExit) {
  host().setVersionCode(1042);
  EXPECT_EQ(Util::GetVersionCode(), 1042);
  EXPECT_TRUE(logged("versionCode:1042"));

  host().grantPermission("android.permission.CAMERA");
  Util::CallPermission("android.permission.CAMERA");
  Util::CallPermission("android.permission.RECORD_AUDIO");
  std::vector<HostCall> requests;
  for (const auto& c : hostCalls())
    if (c.kind == HostCall::Kind::RequestPermission) requests.push_back(c);
  EXPECT_THAT(requests, ::testing::ElementsAre(
                            HostCall{HostCall::Kind::RequestPermission, "", "android.permission.RECORD_AUDIO", {"1"}}));

  Util::Exit();
  EXPECT_TRUE(engine().quitRequested());
  EXPECT_EQ(engine().exitCode(), 0);
}

class DesktopBridgeTest : public BridgeTest {
 protected:
  DesktopBridgeTest() : BridgeTest(RuntimePlatform::LinuxPlayer) {}
};

TEST_F(DesktopBridgeTest, OffAndroidNothingIsCalled) {
  host().setResult("getToken", "abc");
  Util::CallAndroid("openShop", {"gems"});
  EXPECT_EQ(Util::CallAndroidBack("getToken"), "");
  Util::CallAndroidStatic("com.example.Sdk", "ping");
  EXPECT_EQ(Util::CallAndroidStaticBack("com.example.Sdk", "version"), "");
  Util::CallPermission("android.permission.CAMERA");
  Util::SetAlias("a");
  EXPECT_EQ(Util::GetVersionCode(), 0);
  EXPECT_TRUE(hostCalls().empty());
  EXPECT_FALSE(logged("openShop________1"));
  EXPECT_TRUE(logged("versionCode:0"));
}

// ---- messages from the activity ----

class HostMessageTest : public BridgeTest {
 protected:
  HostMessageTest() {
    Shell::HostMessageReceiver::Attach();
    Shell::HostMessageReceiver::QueueSocketEvent = [this](int event, const std::string& text) {
      socketEvents.emplace_back(event, text);
    };
  }
  void hostSays(const std::string& method, const std::string& text) {
    host().sendMessage("GameManager", method, text);
    frames(1);
  }
  std::vector<std::string> receiveMsgTexts() {
    std::vector<std::string> out;
    for (const auto& c : scripts.calls)
      if (c.path == "AndroidManager.ReceiveMsg") out.push_back(std::get<std::string>(c.args.at(0)));
    return out;
  }

  std::vector<std::pair<int, std::string>> socketEvents;
};

TEST_F(HostMessageTest, MessagesAreRouted) {
  hostSays("AndroidMessage", "hello");
  EXPECT_TRUE(logged("AndroidMessage:hello"));

  const std::string json = R"({"event": 301, "data": "ok"})";
  hostSays("AndroidJsonData", json);
  EXPECT_THAT(socketEvents, ::testing::ElementsAre(std::make_pair(301, json)));

  const std::string plain = R"({"cmd": "PAY_RESULT", "code": 0})";
  hostSays("AndroidToLua", plain);
  EXPECT_THAT(receiveMsgTexts(), ::testing::ElementsAre(plain));
  EXPECT_FALSE(desktop->prefs().hasKey("GoogleOrder"));

  auto signIn = std::make_shared<RecordingFunction>();
  Shell::PlayGames::PlayeGamesSignIn(signIn);
  hostSays("GoogleLoginBack", "id-token");
  EXPECT_EQ(signIn->calls.size(), 1u);
}

TEST_F(HostMessageTest, AVerifiedPurchaseIsSavedBeforeTheScriptsHearOfIt) {
  // What the saved preferences hold at the moment the scripts receive the message.
  struct OrderHost : RecordingScriptHost {
    platform::DesktopPlatform* desktop = nullptr;
    std::string storedWhenReceived;
    std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                                const std::vector<Shell::ScriptValue>& args) override {
      if (path == "AndroidManager.ReceiveMsg")
        storedWhenReceived = platform::FilePreferences(desktop->prefs().filePath()).getString("GoogleOrder");
      return RecordingScriptHost::callFunction(path, args);
    }
  } orderHost;
  orderHost.desktop = desktop.get();
  Shell::setScriptHost(&orderHost);
  const std::string verify = R"({"cmd": "ANDROID_MESSAGE_VERIFY", "orderId": "GPA.1"})";
  hostSays("AndroidToLua", verify);
  Shell::setScriptHost(&scripts);
  EXPECT_EQ(orderHost.storedWhenReceived, R"([{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.1"}])");
  ASSERT_EQ(orderHost.calls.size(), 1u);
}

TEST_F(HostMessageTest, MalformedMessagesAreLoggedAndDropped) {
  const std::pair<std::string, std::string> bad[] = {
      {"AndroidJsonData", ""},
      {"AndroidJsonData", "[1, 2]"},
      {"AndroidJsonData", R"({"data": "no event"})"},
      {"AndroidJsonData", R"({"event": "301"})"},
      {"AndroidToLua", ""},
      {"AndroidToLua", "\"just text\""},
  };
  for (const auto& [method, text] : bad) {
    SCOPED_TRACE(method + " " + text);
    const std::size_t errors = lines(LogLevel::Error).size();
    hostSays(method, text);
    EXPECT_EQ(lines(LogLevel::Error).size(), errors + 1);
    EXPECT_TRUE(lines(LogLevel::Error).back().starts_with("host message " + method + " dropped: "));
  }
  EXPECT_TRUE(socketEvents.empty());
  EXPECT_TRUE(receiveMsgTexts().empty());
  EXPECT_TRUE(lines(LogLevel::Exception).empty());  // nothing escaped to the engine
  // The receiver still works afterwards.
  hostSays("AndroidJsonData", R"({"event": 7})");
  EXPECT_EQ(socketEvents.size(), 1u);
}

TEST_F(HostMessageTest, WithoutTheNetworkManagerJsonDataIsDroppedWithAWarning) {
  Shell::HostMessageReceiver::QueueSocketEvent = nullptr;
  hostSays("AndroidJsonData", R"({"event": 5})");
  EXPECT_TRUE(logged("AndroidJsonData: no network manager yet, event 5 dropped", LogLevel::Warning));
}

TEST_F(HostMessageTest, OtherMethodsAreNotHandledHere) {
  scene().find("GameManager")->sendMessage("AndroidMessage", "direct");
  EXPECT_TRUE(logged("AndroidMessage:direct"));
  EXPECT_FALSE(scene().find("GameManager")->sendMessage("TransBack", "x||1"));
  EXPECT_EQ(Shell::HostMessageReceiver::Attach(),
            scene().find("GameManager")->getComponent<Shell::HostMessageReceiver>());
}

}  // namespace
}  // namespace registry_test
