// Sign-in adapters: Play Games through the host activity, and the Facebook and Game Center
// entry points that this build keeps callable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot/shell_fixture.h"
#include "services/android_bridge.h"
#include "services/fb_manager.h"
#include "services/game_center_manager.h"
#include "services/play_games.h"

namespace registry_test {
namespace {

using platform::HostCall;
using platform::RuntimePlatform;
using Shell::PlayGames;

class SignInTest : public ShellTest {
 protected:
  explicit SignInTest(RuntimePlatform runtime = RuntimePlatform::Android) : ShellTest(runtime) {}

  std::vector<std::string> hostMethods() const {
    std::vector<std::string> out;
    for (const auto& c : desktop->android().calls()) out.push_back(c.method);
    return out;
  }
  void hostSays(const std::string& method, const std::string& text) {
    host().sendMessage("GameManager", method, text);
    frames(1);
  }
};

TEST_F(SignInTest, InitAsksTheHostThenCallsAndReleasesTheCallback) {
  auto callback = std::make_shared<RecordingFunction>();
  std::weak_ptr<RecordingFunction> held = callback;
  PlayGames::PlayeGamesInit(std::move(callback));
  EXPECT_THAT(hostMethods(), ::testing::ElementsAre("loginInit"));
  EXPECT_TRUE(held.expired());  // called, then let go

  auto second = std::make_shared<RecordingFunction>();
  PlayGames::PlayeGamesInit(second);
  ASSERT_EQ(second->calls.size(), 1u);
  EXPECT_TRUE(second->calls[0].empty());
}

TEST_F(SignInTest, InitFailuresAreCaughtAndLoggedOnScreen) {
  host().failOn("loginInit", "no play services");
  auto callback = std::make_shared<RecordingFunction>();
  std::weak_ptr<RecordingFunction> held = callback;
  EXPECT_NO_THROW(PlayGames::PlayeGamesInit(std::move(callback)));
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:newLogin  初始化配置错误!"));
  EXPECT_TRUE(held.expired());
}

TEST_F(SignInTest, SignInResultCallsTheCallbackOnceWithOneAndTheText) {
  Shell::HostMessageReceiver::Attach();
  auto callback = std::make_shared<RecordingFunction>();
  std::weak_ptr<RecordingFunction> held = callback;
  PlayGames::PlayeGamesSignIn(callback);
  EXPECT_THAT(hostMethods(), ::testing::ElementsAre("signIn"));

  hostSays("GoogleLoginBack", "");  // an empty result leaves it waiting
  EXPECT_TRUE(callback->calls.empty());
  EXPECT_NE(PlayGames::loginCallBack, nullptr);

  hostSays("GoogleLoginBack", "token-1");
  ASSERT_EQ(callback->calls.size(), 1u);
  ASSERT_EQ(callback->calls[0].size(), 2u);
  EXPECT_EQ(std::get<std::int64_t>(callback->calls[0][0]), 1);
  EXPECT_EQ(std::get<std::string>(callback->calls[0][1]), "token-1");
  EXPECT_EQ(PlayGames::loginCallBack, nullptr);

  hostSays("GoogleLoginBack", "token-2");  // no new sign-in: dropped
  EXPECT_EQ(callback->calls.size(), 1u);
  callback.reset();
  EXPECT_TRUE(held.expired());
}

TEST_F(SignInTest, SignInFailuresReachTheCaller) {
  host().failOn("signIn", "cancelled");
  EXPECT_THROW(PlayGames::PlayeGamesSignIn(std::make_shared<RecordingFunction>()), platform::AndroidHostError);
}

class DesktopSignInTest : public SignInTest {
 protected:
  DesktopSignInTest() : SignInTest(RuntimePlatform::LinuxPlayer) {}
};

TEST_F(DesktopSignInTest, OffAndroidTheHostIsNotAsked) {
  auto callback = std::make_shared<RecordingFunction>();
  PlayGames::PlayeGamesInit(callback);
  PlayGames::PlayeGamesSignIn(std::make_shared<RecordingFunction>());
  EXPECT_EQ(callback->calls.size(), 1u);
  EXPECT_TRUE(hostMethods().empty());
  EXPECT_NE(PlayGames::loginCallBack, nullptr);
  EXPECT_FALSE(PlayGames::playerData.has_value());
}

TEST_F(DesktopSignInTest, FacebookIsNotAvailable) {
  auto callback = std::make_shared<RecordingFunction>();
  Shell::FBManager::Init(callback);
  Shell::FBManager::Login(callback);
  EXPECT_EQ(Shell::FBManager::loginBack, callback);
  EXPECT_FALSE(Shell::FBManager::IsLoggedIn());
  EXPECT_FALSE(Shell::FBManager::IsInitialized());
  EXPECT_EQ(Shell::FBManager::GetLoginResult(), "");
  Shell::FBManager::ShareLink("u", "t", "d", "p", callback);
  EXPECT_TRUE(callback->calls.empty());
}

TEST_F(DesktopSignInTest, GameCenterReportsAreLogged) {
  Shell::GameCenterManager::HandleProgressReported(true);
  Shell::GameCenterManager::HandleScoreReported(false);
  EXPECT_TRUE(logged("*** HandleProgressReported: success = True"));
  EXPECT_TRUE(logged("*** HandleScoreReported: success = False"));
  EXPECT_FALSE(Shell::GameCenterManager::IsSignInWithAppleAvailable());
}

}  // namespace
}  // namespace registry_test
