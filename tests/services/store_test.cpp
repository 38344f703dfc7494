// The SDK facade, the two stores, the pending-purchase list and the iOS purchase receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/shell_fixture.h"
#include "json/my_json.h"
#include "net/network_manager.h"
#include "platform/desktop/file_preferences.h"
#include "platform/desktop/stand_in_android_host.h"
#include "platform/desktop/stand_in_store.h"
#include "resources/game_manager.h"
#include "services/fb_manager.h"
#include "services/google_play.h"
#include "services/onestore.h"
#include "services/purchaser.h"
#include "services/sdk_manager.h"

namespace registry_test {
namespace {

using platform::HostCall;
using platform::LogLevel;
using platform::RuntimePlatform;
using Shell::AppConst;
using Shell::GameManager;
using Shell::PlatformConfig;
using Shell::SDKManager;

void resetStores() {
  Shell::GooglePlay::m_currentActivity = nullptr;
  Shell::Onestore::m_currentActivity = nullptr;
  Shell::FBManager::loginResult.clear();
  Shell::FBManager::PlayerData.clear();
  Shell::NetworkManager::ResetStatics();
}

class StoreTest : public ShellTest {
 protected:
  explicit StoreTest(RuntimePlatform runtime = RuntimePlatform::Android) : ShellTest(runtime) {
    resetStores();
    Shell::Util::EnableLog = true;
    AppConst::socketType = static_cast<std::int32_t>(PlatformConfig::google_play);
    sdkManager = Shell::AppFacade::Instance().AddManager<SDKManager>(Shell::ManagerName::SDK);
  }
  ~StoreTest() override { resetStores(); }

  std::vector<std::string> hostMethods() const {
    std::vector<std::string> out;
    for (const auto& c : desktop->android().calls()) out.push_back(c.method);
    return out;
  }
  std::vector<std::string> tapdbMethods() const {
    std::vector<std::string> out;
    for (const auto& c : sdk().calls("TapDB")) out.push_back(c.method);
    return out;
  }
  // Every TapDB operation of the facade, with fixed arguments.
  static void callEveryTapDbOperation() {
    SDKManager::TapDB_start("app-1", "google", "v1.0.3", false);
    SDKManager::TapDB_setUser("u-9", 1, 2, 30, "Ada");
    SDKManager::TapDB_setLevel(12);
    SDKManager::TapDB_setServer("s3");
    SDKManager::TapDB_onChargeRequest("o-1", "gems_100", 499, "USD", 100, "google");
    SDKManager::TapDB_onChargeSuccess("o-1");
    SDKManager::TapDB_onChargeFail("o-2", "cancelled");
    SDKManager::TapDB_onChargeOnlySuccess("o-3", "gems_5", 99, "USD", 5, "google");
  }
  std::string storedOrders() const { return desktop->prefs().getString(GameManager::kGoogleOrderKey); }
  std::string onDisk(const std::string& key) const {
    return platform::FilePreferences(desktop->prefs().filePath()).getString(key);
  }

  SDKManager* sdkManager = nullptr;
};

TEST_F(StoreTest, InitSdkSetsUpGooglePlayAndTheStoreCallsReachTheActivity) {
  host().setField("IabSetupSuccess", "true");
  sdkManager->InitSDK();
  EXPECT_TRUE(SDKManager::IabSetupSuccess());
  SDKManager::InitUseData(R"({"uid": 7})");
  SDKManager::InitProductList("gems_100,gems_500");
  SDKManager::InitSubsList("vip_month");
  SDKManager::GoogleIabAlert("t", "c", "ok", "cancel", "https://example.com");
  SDKManager::PayForProduct("gems_100", "o-1");
  SDKManager::PayForSubscription("vip_month", "o-2");
  SDKManager::PaySuccessfulForItem("gems_100");

  const std::vector<HostCall> expected{
      {HostCall::Kind::Call, "", "GoogleIabSetup", {}},
      {HostCall::Kind::GetField, "", "IabSetupSuccess", {}},
      {HostCall::Kind::Call, "", "InitUseData", {R"({"uid": 7})"}},
      {HostCall::Kind::Call, "", "InitProductList", {"gems_100,gems_500"}},
      {HostCall::Kind::Call, "", "InitSubsList", {"vip_month"}},
      {HostCall::Kind::Call, "", "GoogleIabAlert", {"t", "c", "ok", "cancel", "https://example.com"}},
      {HostCall::Kind::Call, "", "PayForProduct", {"gems_100", "o-1"}},
      {HostCall::Kind::Call, "", "PayForSubscription", {"vip_month", "o-2"}},
      {HostCall::Kind::Call, "", "PaySuccessfulForItem", {"gems_100"}},
  };
  EXPECT_EQ(host().calls(), expected);
  for (const char* line :
       {"GoogleIabSetup1", "GoogleIabSetup2", "LogOnScreen:GoogleIAB 启动", "LogOnScreen:开始支付，商品编号:gems_100",
        "LogOnScreen:发起订阅，商品编号:vip_month", "LogOnScreen:支付成功，商品编号:gems_100"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
}

TEST_F(StoreTest, StoreCallsBeforeSetUpDoNothingAndRaiseNothing) {
  EXPECT_FALSE(SDKManager::IabSetupSuccess());
  EXPECT_NO_THROW({
    SDKManager::InitUseData("u");
    SDKManager::InitSubsList("s");
    SDKManager::PayForProduct("gems_100", "o-1");
    SDKManager::PaySuccessfulForItem("gems_100");
    SDKManager::PaySuccessfulForOnestore("o-1");
    SDKManager::BuyProduct("inapp", "gems_100", "p");
  });
  EXPECT_TRUE(host().calls().empty());
}

TEST_F(StoreTest, FailuresOfTheActivity) {
  host().failOn("GoogleIabSetup", "billing unavailable");
  host().failOn("InitUseData", "bad user data");
  host().failOn("InitProductList", "bad list");
  host().failOn("InitSubsList", "no subscriptions");
  host().failOn("PayForProduct", "store closed");
  sdkManager->InitSDK();  // the set-up failure is ignored
  EXPECT_TRUE(logged("GoogleIabSetup2"));
  EXPECT_NO_THROW(SDKManager::InitUseData("u"));
  EXPECT_TRUE(logged("bad user data"));
  EXPECT_NO_THROW(SDKManager::InitProductList("l"));
  EXPECT_NO_THROW(SDKManager::InitSubsList("s"));
  EXPECT_TRUE(logged("InitSubsList:no subscriptions", LogLevel::Error));
  EXPECT_THROW(SDKManager::PayForProduct("gems_100", "o-1"), platform::AndroidHostError);
}

TEST_F(StoreTest, EachEnvironmentSetsUpOnlyItsOwnStore) {
  struct Case {
    PlatformConfig environment;
    std::vector<std::string> methods;
  };
  const Case cases[] = {
      {PlatformConfig::google_play, {"GoogleIabSetup"}},
      {PlatformConfig::pt147, {"GoogleIabSetup"}},
      {PlatformConfig::onestore,
       {"InitOneStoreAPI", "buyProductInApp", "buyProductAuto", "buyProductAuto", "paySuccessful"}},
      {PlatformConfig::gameroom, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.environment));
    resetStores();
    host().clearCalls();
    AppConst::socketType = static_cast<std::int32_t>(c.environment);
    sdkManager->InitSDK();
    SDKManager::InitOneStore();
    SDKManager::BuyProduct("inapp", "gems_100", "p1");
    SDKManager::BuyProduct("auto", "vip", "p2");
    SDKManager::BuyProduct("", "vip", "p3");
    SDKManager::PaySuccessfulForOnestore("cp-1");
    EXPECT_EQ(hostMethods(), c.methods);
    if (c.environment == PlatformConfig::onestore) {
      const std::vector<std::string> args{"vip", "p2"};
      EXPECT_EQ(host().calls().at(2).args, args);
    }
  }
  EXPECT_TRUE(logged("BuyProductInApp: item_sku = vip developerPayload = p2"));
  EXPECT_TRUE(logged("LogOnScreen:OneStoreABP 启动"));
  EXPECT_TRUE(logged("LogOnScreen:do paySuccessful"));
}

TEST_F(StoreTest, TapDbOperationsReachTheSdkWithTheirArguments) {
  callEveryTapDbOperation();
  const std::vector<platform::SdkCall> expected{
      {"TapDB", "onStart", {"app-1", "google", "v1.0.3", "false"}},
      {"TapDB", "setUser", {"u-9", "1", "2", "30", "Ada"}},
      {"TapDB", "setLevel", {"12"}},
      {"TapDB", "setServer", {"s3"}},
      {"TapDB", "onChargeRequest", {"o-1", "gems_100", "499", "USD", "100", "google"}},
      {"TapDB", "onChargeSuccess", {"o-1"}},
      {"TapDB", "onChargeFail", {"o-2", "cancelled"}},
      {"TapDB", "onChargeOnlySuccess", {"o-3", "gems_5", "99", "USD", "5", "google"}},
  };
  EXPECT_EQ(sdk().calls("TapDB"), expected);
}

TEST_F(StoreTest, SignInForwardsAndTheLoginFlagsStayFalse) {
  auto init = std::make_shared<RecordingFunction>();
  auto signIn = std::make_shared<RecordingFunction>();
  SDKManager::PlayGamesInit(init);
  SDKManager::SignInPlayGames(signIn);
  EXPECT_THAT(hostMethods(), ::testing::ElementsAre("loginInit", "signIn"));
  EXPECT_EQ(init->calls.size(), 1u);
  Shell::HostMessageReceiver::GoogleLoginBack("token-1");
  EXPECT_EQ(signIn->calls.size(), 1u);
  EXPECT_FALSE(SDKManager::GoogleIsLoggedIn());
  EXPECT_FALSE(SDKManager::GPPlayerData().has_value());

  auto fbLogin = std::make_shared<RecordingFunction>();
  SDKManager::SignInFB(fbLogin);
  EXPECT_EQ(Shell::FBManager::loginBack, fbLogin);
  Shell::FBManager::loginResult = "fb-ok";
  Shell::FBManager::PlayerData = "fb-player";
  EXPECT_EQ(SDKManager::GetFBLoginResult(), "fb-ok");
  EXPECT_EQ(SDKManager::FBLoginData(), "fb-ok");
  EXPECT_EQ(SDKManager::FBPlayerData(), "fb-player");
  EXPECT_FALSE(SDKManager::FBIsLoggedIn());

  SDKManager::SdkLogin();
  EXPECT_TRUE(logged("c# sdklogin()"));
  EXPECT_TRUE(logged("c# sdklogin 2 failed."));
}

class DesktopStoreTest : public StoreTest {
 protected:
  DesktopStoreTest() : StoreTest(RuntimePlatform::LinuxPlayer) {}
};

TEST_F(DesktopStoreTest, OffMobileOnlyTheFacebookEntryPointsOfTheGameroomBuildForward) {
  AppConst::socketType = static_cast<std::int32_t>(PlatformConfig::gameroom);
  auto fbLogin = std::make_shared<RecordingFunction>();
  SDKManager::SignInFB(fbLogin);
  EXPECT_EQ(Shell::FBManager::loginBack, fbLogin);

  AppConst::socketType = static_cast<std::int32_t>(PlatformConfig::google_play);
  auto other = std::make_shared<RecordingFunction>();
  SDKManager::SignInFB(other);
  EXPECT_EQ(Shell::FBManager::loginBack, fbLogin);

  sdkManager->InitSDK();
  SDKManager::InitOneStore();
  SDKManager::PlayGamesInit(std::make_shared<RecordingFunction>());
  SDKManager::SignInPlayGames(std::make_shared<RecordingFunction>());
  callEveryTapDbOperation();
  EXPECT_TRUE(host().calls().empty());
  EXPECT_TRUE(tapdbMethods().empty());
  EXPECT_FALSE(logged("GoogleIabSetup1"));
}

TEST_F(DesktopStoreTest, TheStartUpCommandFindsTheFacadeInTheComponentFactory) {
  SDKManager::Register(platform::ComponentFactory::global());
  Shell::AppFacade::Reset();
  ASSERT_TRUE(Shell::AppFacade::Instance().AddManagerOfType("SDKManager", Shell::ManagerName::SDK,
                                                            platform::ComponentFactory::global()));
  EXPECT_NE(Shell::AppFacade::Instance().GetManager<Shell::ISdkEntry>(Shell::ManagerName::SDK), nullptr);
}

// ---- the pending-purchase list ----

std::string verify(const std::string& orderId, const std::string& extra = "") {
  return R"({"cmd": "ANDROID_MESSAGE_VERIFY", "orderId": ")" + orderId + "\"" + extra + "}";
}

TEST_F(StoreTest, GoogleOrderKeepsEachOrderOnceInCompactJsonAndOnDisk) {
  GameManager::SaveGoogleOrder(verify("GPA.1", R"(, "sku": "gems_100", "purchaseToken": "t\"1")"));
  GameManager::SaveGoogleOrder(verify("GPA.2"));
  GameManager::SaveGoogleOrder(verify("GPA.1", R"(, "sku": "other")"));
  const std::string expected =
      R"([{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.1","sku":"gems_100","purchaseToken":"t\"1"},)"
      R"({"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.2"}])";
  EXPECT_EQ(storedOrders(), expected);
  EXPECT_EQ(onDisk(GameManager::kGoogleOrderKey), expected);
  EXPECT_EQ(countLogged("c# GoogleOrder Save:" + expected), 1u);
  std::size_t saves = 0;
  for (const std::string& line : lines())
    if (line.find("c# GoogleOrder Save:") != std::string::npos) ++saves;
  EXPECT_EQ(saves, 2u);
}

TEST_F(StoreTest, StoredElementsWithoutAnOrderIdNeverMatchAndStay) {
  desktop->prefs().setString(GameManager::kGoogleOrderKey, R"([{"cmd":"X"},{"orderId":""},{"orderId":"GPA.1"}])");
  GameManager::SaveGoogleOrder(verify(""));  // no id: quarantined, not matched against {"orderId":""}
  GameManager::SaveGoogleOrder(verify("GPA.1"));
  GameManager::SaveGoogleOrder(verify("GPA.7"));
  EXPECT_EQ(storedOrders(),
            R"([{"cmd":"X"},{"orderId":""},{"orderId":"GPA.1"},{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.7"}])");
}

TEST_F(StoreTest, UnusableTextsAreQuarantinedNotDropped) {
  const std::string bad[] = {"", "not json {", R"(["GPA.1"])", R"({"cmd": "ANDROID_MESSAGE_VERIFY"})",
                             R"({"orderId": 17})"};
  for (const std::string& text : bad) GameManager::SaveGoogleOrder(text);
  EXPECT_FALSE(desktop->prefs().hasKey(GameManager::kGoogleOrderKey));
  const std::string quarantined = onDisk(GameManager::kGoogleOrderQuarantineKey);
  Shell::JsonNodePtr list = Shell::MyJson::Parse(quarantined);
  ASSERT_TRUE(list && list->type() == Shell::jsontype::Array) << quarantined;
  ASSERT_EQ(list->GetListCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->GetArrayItem(i)->AsString(), bad[i]);
  EXPECT_EQ(lines(LogLevel::Error).size(), 5u);

  // A stored list that is not an array is kept aside too, and a new list starts.
  desktop->prefs().setString(GameManager::kGoogleOrderKey, R"({"orderId":"GPA.0"})");
  GameManager::SaveGoogleOrder(verify("GPA.1"));
  EXPECT_EQ(storedOrders(), R"([{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.1"}])");
  list = Shell::MyJson::Parse(onDisk(GameManager::kGoogleOrderQuarantineKey));
  ASSERT_EQ(list->GetListCount(), 6);
  EXPECT_EQ(list->GetArrayItem(5)->AsString(), R"({"orderId":"GPA.0"})");
}

TEST_F(StoreTest, TheListSurvivesARestartAndARedeliveredPurchaseIsNotAddedAgain) {
  GameManager::SaveGoogleOrder(verify("GPA.1"));
  const std::string path = desktop->prefs().filePath();
  {
    // A second process on the same data folder, as after a kill: the host delivers again.
    platform::FilePreferences restarted(path);
    ASSERT_EQ(restarted.getString(GameManager::kGoogleOrderKey),
              R"([{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.1"}])");
  }
  desktop.reset();
  auto config = testing_support::desktopConfig(folder.path(), console, 0.1, RuntimePlatform::Android);
  desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
  GameManager::SaveGoogleOrder(verify("GPA.1"));
  GameManager::SaveGoogleOrder(verify("GPA.2"));
  EXPECT_EQ(
      onDisk(GameManager::kGoogleOrderKey),
      R"([{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.1"},{"cmd":"ANDROID_MESSAGE_VERIFY","orderId":"GPA.2"}])");
}

// A process killed at any moment while it appends: the list on disk always reads, and holds
// every order whose append had returned exactly once, in order.
TEST(GoogleOrderKillTest, AKillDuringTheAppendsNeverLosesOrDoublesAReturnedOrder) {
  shell_test::TempFolder folder;
  for (int round = 0; round < 6; ++round) {
    const std::string path = folder.path() + "/prefs-" + std::to_string(round) + ".dat";
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // No threads here: only the preferences, as the game manager sees them.
      ::close(acks[0]);
      platform::FilePreferences prefs(path);
      platform::install(platform::Services{.prefs = &prefs});
      for (int i = 1;; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "GPA.%04d", i);
        GameManager::SaveGoogleOrder(verify(id));
        if (::write(acks[1], "x", 1) != 1) ::_exit(1);
      }
    }
    ::close(acks[1]);
    // Let it get a few appends further each round, then kill it mid-flight.
    int returned = 0;
    char byte;
    while (returned < 3 + round * 7 && ::read(acks[0], &byte, 1) == 1) ++returned;
    ::kill(child, SIGKILL);
    while (::read(acks[0], &byte, 1) == 1) ++returned;  // appends that returned before the kill
    ::close(acks[0]);
    ::waitpid(child, nullptr, 0);

    const std::string text = platform::FilePreferences(path).getString(GameManager::kGoogleOrderKey);
    Shell::JsonNodePtr list = Shell::MyJson::Parse(text);
    ASSERT_TRUE(list && list->type() == Shell::jsontype::Array) << text;
    ASSERT_GE(list->GetListCount(), returned) << "round " << round;
    for (int i = 0; i < list->GetListCount(); ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "GPA.%04d", i + 1);
      EXPECT_EQ(list->GetArrayItem(i)->GetDictItem("orderId")->AsString(), id) << "round " << round;
    }
  }
}

// ---- the iOS purchase receiver ----

class PurchaserTest : public StoreTest {
 protected:
  PurchaserTest() {
    Shell::AppFacade::Instance().AddManager<Shell::NetworkManager>(Shell::ManagerName::Network);
    purchaser = scene().createObject("Purchaser")->addComponent<Shell::PurchaserNew>();
  }
  std::vector<std::pair<std::int64_t, std::string>> events() {
    frames(1);
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const auto& c : scripts.calls)
      if (c.path == "Network.OnSocket")
        out.emplace_back(std::get<std::int64_t>(c.args.at(0)), std::get<std::string>(c.args.at(1)));
    return out;
  }
  Shell::PurchaserNew* purchaser = nullptr;
};

TEST_F(PurchaserTest, PurchaseResultsBecomeScriptEvents) {
  EXPECT_EQ(Shell::PurchaserNew::Instance, purchaser);
  desktop->prefs().setString("com.game.gems_100", "order-55");
  purchaser->PurchasingCall(R"({"result": "success", "productId": "com.game.gems_100"})");
  purchaser->PurchasingCall(R"({"result": "cancel", "productId": "com.game.gems_100"})");
  purchaser->PurchasingCall("broken");
  purchaser->PurchasingCall(R"({"result": "success", "productId": "com.game.unknown"})");
  using Event = std::pair<std::int64_t, std::string>;
  EXPECT_THAT(events(),
              ::testing::ElementsAre(
                  Event{20000005, R"({"result":"success","productId":"com.game.gems_100","orderId":"order-55"})"},
                  Event{20000004, "{}"}, Event{20000004, "{}"}));
  EXPECT_TRUE(logged("PurchasingCall:com.game.gems_100_order-55"));
  EXPECT_TRUE(logged("PurchasingCall:com.game.unknown_"));
  EXPECT_FALSE(purchaser->PurchasingIsInited());
  EXPECT_FALSE(Shell::PurchaserManager::IsInitialized());
  EXPECT_TRUE(Shell::PurchaserManager::isNew);
}

// ---- a purchase through the scripted store of the stand-in host ----

// The scripted store is the desktop's; its tests live with the flow it serves.
namespace store_flow {

using platform::StandInStore;
using platform::StoreScenario;

class StoreFlowTest : public StoreTest {
 protected:
  StoreFlowTest() { start(); }
  // One run of the game on the same folder: the platform, the store over its state file,
  // the receiver of the host's messages and the SDK facade.
  void start() {
    store.reset();
    if (!desktop) {
      auto config = testing_support::desktopConfig(folder.path(), console, 0.1, RuntimePlatform::Android);
      desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
      Shell::AppFacade::Reset();
      sdkManager = Shell::AppFacade::Instance().AddManager<SDKManager>(Shell::ManagerName::SDK);
    }
    resetStores();
    StoreScenario scenario;
    scenario.products = {"gems_100", "gems_500", "vip_month"};
    scenario.outcomes = {{"vip_month", "cancel"}, {"gems_500", "pending"}};
    scenario.signingKey = "k-test";
    store = std::make_unique<StandInStore>(desktop->android(), folder.path() + "/store.json", scenario);
    Shell::HostMessageReceiver::Attach();
    scripts.calls.clear();
  }
  // The process ends without any orderly shutdown of the shell.
  void kill() {
    store.reset();
    desktop.reset();
  }
  std::vector<std::string> received() {
    frames(1);
    std::vector<std::string> out;
    for (const auto& c : scripts.calls)
      if (c.path == "AndroidManager.ReceiveMsg") out.push_back(std::get<std::string>(c.args.at(0)));
    scripts.calls.clear();
    return out;
  }
  static std::string cmdOf(const std::string& text) {
    return Shell::MyJson::Parse(text)->GetDictItem("cmd")->AsString();
  }

  std::unique_ptr<StandInStore> store;
};

TEST_F(StoreFlowTest, APurchaseKilledBeforeConsumptionIsDeliveredAgainAndConsumedOnce) {
  sdkManager->InitSDK();
  EXPECT_TRUE(SDKManager::IabSetupSuccess());
  EXPECT_TRUE(received().empty());
  SDKManager::PayForProduct("gems_100", "S-1");
  const std::vector<std::string> first = received();
  ASSERT_EQ(first.size(), 1u);
  Shell::JsonNodePtr verifyMsg = Shell::MyJson::Parse(first[0]);
  EXPECT_EQ(verifyMsg->GetDictItem("cmd")->AsString(), "ANDROID_MESSAGE_VERIFY");
  EXPECT_EQ(verifyMsg->GetDictItem("developerPayload")->AsString(), "S-1");
  EXPECT_EQ(verifyMsg->GetDictItem("signature")->AsString(),
            StandInStore::sign("k-test", "GPA.0001", "gems_100", verifyMsg->GetDictItem("purchaseToken")->AsString()));
  std::string kept = onDisk(GameManager::kGoogleOrderKey);
  EXPECT_NE(kept.find(R"("orderId":"GPA.0001")"), std::string::npos) << kept;

  kill();  // between the report and the consumption
  start();
  sdkManager->InitSDK();
  const std::vector<std::string> again = received();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], first[0]);
  EXPECT_EQ(onDisk(GameManager::kGoogleOrderKey), kept);  // still there exactly once

  // The game server verified it: the scripts let the store consume it.
  SDKManager::PaySuccessfulForItem("gems_100");
  const std::vector<std::string> consumed = received();
  ASSERT_EQ(consumed.size(), 1u);
  EXPECT_EQ(consumed[0], R"({"cmd":"ANDROID_MESSAGE_CONSUMED","orderId":"GPA.0001","productId":"gems_100"})");
  SDKManager::PaySuccessfulForItem("gems_100");
  EXPECT_EQ(cmdOf(received().at(0)), "ANDROID_MESSAGE_CONSUME_FAILED");

  kill();
  start();
  sdkManager->InitSDK();
  EXPECT_TRUE(received().empty());
  EXPECT_EQ(store->purchases().size(), 1u);
  EXPECT_TRUE(store->purchases().front().consumed);
}

TEST_F(StoreFlowTest, CancelledPendingAndOwnedAnswersKeepNoNewOrder) {
  sdkManager->InitSDK();
  SDKManager::PayForSubscription("vip_month", "S-1");
  SDKManager::PayForProduct("gems_500", "S-2");
  SDKManager::PayForProduct("gems_100", "S-3");
  SDKManager::PayForProduct("gems_100", "S-4");  // the first one is not consumed yet
  SDKManager::PayForProduct("gems_999", "S-5");  // not sold here
  std::vector<std::string> cmds;
  for (const std::string& text : received()) cmds.push_back(cmdOf(text));
  EXPECT_THAT(cmds,
              ::testing::ElementsAre("ANDROID_MESSAGE_CANCEL", "ANDROID_MESSAGE_PENDING", "ANDROID_MESSAGE_VERIFY",
                                     "ANDROID_MESSAGE_OWNED", "ANDROID_MESSAGE_UNAVAILABLE"));
  EXPECT_EQ(storedOrders(), R"([{"cmd":"ANDROID_MESSAGE_VERIFY","developerPayload":"S-3","orderId":"GPA.0001",)"
                            R"("productId":"gems_100","purchaseToken":"token-0001","signature":")" +
                                StandInStore::sign("k-test", "GPA.0001", "gems_100", "token-0001") + R"("}])");
}

TEST_F(StoreFlowTest, AGoneStoreLeavesTheHostAsItWas) {
  store.reset();
  host().setResult("PayForProduct", "plain");
  EXPECT_EQ(host().call("PayForProduct", {"gems_100", "S-1"}), "plain");
  EXPECT_TRUE(received().empty());
}

TEST(StoreScenarioTest, ScenariosParseAndMistakesAreNamed) {
  const StoreScenario s =
      StoreScenario::parse(R"({"products": ["a", "b"], "outcomes": {"a": "cancel"}, "signingKey": "k"})");
  EXPECT_EQ(s.products, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.outcomes.at("a"), "cancel");
  EXPECT_EQ(s.signingKey, "k");
  EXPECT_EQ(s.orderPrefix, "GPA.");
  for (const char* bad : {"[]", R"({"outcome": {}})", R"({"outcomes": {"a": "refund"}})", R"({"signingKey": 3})",
                          R"({"products": "a"})", R"({"products": [1]})"}) {
    EXPECT_THROW(StoreScenario::parse(bad), std::invalid_argument) << bad;
  }
}

}  // namespace store_flow
}  // namespace
}  // namespace registry_test
