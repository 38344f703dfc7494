// The ad facade and its AdMob component, the advertising agent, and the self-tracked
// analytics events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/error_log.h"
#include "boot/shell_fixture.h"
#include "platform/desktop/desktop_sdk.h"
#include "platform/platform.h"
#include "services/ad_mob_manager.h"
#include "services/agent_manager.h"
#include "services/heyzap_ads_manager.h"
#include "services/util_services.h"

namespace registry_test {
namespace {

using platform::HostCall;
using platform::LogLevel;
using platform::RuntimePlatform;
using Shell::HeyzapAdsManager;

class AdsTest : public ShellTest {
 protected:
  explicit AdsTest(RuntimePlatform runtime = RuntimePlatform::Android) : ShellTest(runtime) {
    meta().setInt("enableLog", 1);
  }

  // The ad methods asked of the host (the build meta look-up is not one of them).
  std::vector<std::string> hostMethods() const {
    std::vector<std::string> out;
    for (const auto& c : desktop->android().calls())
      if (c.kind == HostCall::Kind::Call && c.method != "getApplicationInfo") out.push_back(c.method);
    return out;
  }
  Shell::AdMobManager* admob() {
    platform::GameObject* gm = scene().find("GameManager");
    return gm ? gm->getComponent<Shell::AdMobManager>() : nullptr;
  }
};

TEST_F(AdsTest, InitAddsAdMobOnceOnAPhone) {
  HeyzapAdsManager::Init();
  HeyzapAdsManager::Init();
  ASSERT_NE(admob(), nullptr);
  EXPECT_EQ(scene().find("GameManager")->getComponents<Shell::AdMobManager>().size(), 1u);
  EXPECT_TRUE(HeyzapAdsManager::isInited);
  EXPECT_TRUE(HeyzapAdsManager::isAdmob);
  EXPECT_TRUE(logged("isAdmob:True", LogLevel::Warning));
  EXPECT_TRUE(logged("admob is ios:False"));
  EXPECT_TRUE(logged("ForceLog:调用初始化admob"));
  EXPECT_THAT(hostMethods(), ::testing::ElementsAre("initAdmob"));
}

TEST_F(AdsTest, InitDoesNothingInAPublisherBuildOrOffPhones) {
  meta().setInt("isVellmora", 1);
  HeyzapAdsManager::Init();
  EXPECT_FALSE(HeyzapAdsManager::isInited);
  meta().setInt("isVellmora", 0);
  device().platform = RuntimePlatform::LinuxPlayer;
  HeyzapAdsManager::Init();
  EXPECT_FALSE(HeyzapAdsManager::isInited);
  EXPECT_EQ(admob(), nullptr);
  EXPECT_TRUE(hostMethods().empty());
  // Before Init nothing is forwarded and no ad is available.
  HeyzapAdsManager::Show();
  HeyzapAdsManager::Fetch();
  EXPECT_FALSE(HeyzapAdsManager::IsAvailable());
  EXPECT_TRUE(hostMethods().empty());
}

TEST_F(AdsTest, ShowAndFetchFollowTheLoadedState) {
  HeyzapAdsManager::Init();
  host().clearCalls();

  host().setResult("isLoaded", "false");
  HeyzapAdsManager::Show();
  HeyzapAdsManager::Fetch();
  EXPECT_THAT(hostMethods(), ::testing::ElementsAre("isLoaded", "isLoaded", "createAndLoadRewardedAd"));
  EXPECT_TRUE(logged("ForceLog:admob not available，show failed！"));
  EXPECT_TRUE(logged("ForceLog:admob isAvailable:False"));

  host().clearCalls();
  host().setResult("isLoaded", "true");
  EXPECT_TRUE(HeyzapAdsManager::IsAvailable());
  HeyzapAdsManager::Show();
  HeyzapAdsManager::Fetch();
  EXPECT_THAT(hostMethods(), ::testing::ElementsAre("isLoaded", "isLoaded", "showAds", "isLoaded"));
  EXPECT_TRUE(logged("ForceLog:调用show admob ads"));
  EXPECT_TRUE(logged("ForceLog:加载admob ads"));
}

TEST_F(AdsTest, WithoutAHostActivityEveryAdCallIsANoOp) {
  platform::Services without = platform::services();
  without.android = nullptr;
  platform::install(without);
  HeyzapAdsManager::Init();
  ASSERT_NE(admob(), nullptr);
  EXPECT_EQ(admob()->jo, nullptr);
  EXPECT_FALSE(HeyzapAdsManager::IsAvailable());
  HeyzapAdsManager::Show();
  HeyzapAdsManager::Fetch();
  EXPECT_FALSE(logged("ForceLog:调用show admob ads"));
  without.android = &desktop->android();
  platform::install(without);
  EXPECT_TRUE(hostMethods().empty());
}

TEST_F(AdsTest, HostFailuresReachTheCaller) {
  HeyzapAdsManager::Init();
  host().failOn("isLoaded", "activity gone");
  EXPECT_THROW(HeyzapAdsManager::IsAvailable(), platform::AndroidHostError);
}

struct CallbackCase {
  std::string network;
  std::string event;
  bool rewards;
};

TEST_F(AdsTest, OnlyTheTwoRewardEventsCallTheScripts) {
  const CallbackCase cases[] = {
      {"facebook", "logging_impression", true},
      {HeyzapAdsManager::kEngineVideoNetwork, "incentivized_result_complete", true},
      {HeyzapAdsManager::kEngineVideoNetwork, "logging_impression", false},
      {"facebook", "incentivized_result_complete", false},
      {"admob", "incentivized_result_complete", false},
  };
  auto reward = std::make_shared<RecordingFunction>();
  HeyzapAdsManager::luaFun = reward;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.network + " " + c.event);
    reward->calls.clear();
    HeyzapAdsManager::Callback(c.network, c.event);
    EXPECT_EQ(reward->calls.size(), c.rewards ? 1u : 0u);
    if (c.rewards) {
      EXPECT_TRUE(reward->calls[0].empty());
    }
  }
  // Without a callback, an event is harmless.
  HeyzapAdsManager::luaFun.reset();
  HeyzapAdsManager::Callback("facebook", "logging_impression");
}

TEST_F(AdsTest, DebugModeListsTheEventsOnScreen) {
  HeyzapAdsManager::Callback("facebook", "show");
  EXPECT_TRUE(Shell::ErrorLog::mLines.empty());
  HeyzapAdsManager::SetDebug(true);
  EXPECT_TRUE(logged("SetDebug:True"));
  HeyzapAdsManager::Callback("facebook", "show");
  EXPECT_THAT(Shell::ErrorLog::mLines, ::testing::ElementsAre("facebook....show"));
  EXPECT_FALSE(logged("ForceLog:LogOnScreen:facebook....show"));  // only with a callback
  HeyzapAdsManager::luaFun = std::make_shared<RecordingFunction>();
  HeyzapAdsManager::Callback("facebook", "click");
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:facebook....click"));
}

TEST_F(AdsTest, ThrowAnErrorLogsTheTestError) {
  HeyzapAdsManager::ThrowAnError();
  EXPECT_TRUE(logged("This error is generated from gm,ignore it.", LogLevel::Error));
}

TEST_F(AdsTest, AgentHasNoRewardedVideo) {
  Shell::AgentManager::Init();
  Shell::AgentManager::Pause(true);
  EXPECT_FALSE(Shell::AgentManager::isRewardedVideoAvailable());
  EXPECT_TRUE(hostMethods().empty());
  EXPECT_TRUE(sdk().calls().empty());
}

// ---- self-tracked events ----

class TrackTest : public AdsTest {
 protected:
  TrackTest() : AdsTest(RuntimePlatform::LinuxPlayer) {}
};

TEST_F(TrackTest, EventsGoToTapDbOutsideTheLanEnvironmentAndTheEditor) {
  Shell::AppConst::socketType = 2;
  Shell::Util::SelfTrackEvent("game_main_start");
  EXPECT_THAT(sdk().calls("TapDB"),
              ::testing::ElementsAre(platform::SdkCall{"TapDB", "trackEvent", {"game_main_start", ""}}));
  EXPECT_TRUE(logged("SelfTrackEvent:game_main_start"));

  sdk().clearCalls();
  Shell::AppConst::socketType = 1;
  Shell::Util::SelfTrackEvent("game_lua_ok");
  device().platform = RuntimePlatform::OSXEditor;
  Shell::AppConst::socketType = 2;
  Shell::Util::SelfTrackEvent("game_lua_ok");
  EXPECT_TRUE(sdk().calls().empty());
  EXPECT_FALSE(logged("SelfTrackEvent:game_lua_ok"));
}

TEST_F(TrackTest, AFailingEventIsLoggedAndIgnored) {
  Shell::AppConst::socketType = 2;
  sdk().failOn("TapDB.trackEvent", "not started");
  EXPECT_NO_THROW(Shell::Util::SelfTrackEvent("game_update_res"));
  EXPECT_TRUE(logged("SelfTrackEvent:not started", LogLevel::Error));
}

}  // namespace
}  // namespace registry_test
