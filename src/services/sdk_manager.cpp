/*
 * Gates script calls and forwards them to the billing, sign-in and analytics services. Google Play
 * set-up, ONE store, Play Games and TapDB calls pass a mobile check; Facebook init and login have
 * a wider one. The other Google Play calls have no check here and rely on the activity that
 * GooglePlay takes at set-up, so InitSDK has to run before them.
 */
#include "services/sdk_manager.h"

#include <exception>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/sdk_services.h"
#include "services/fb_manager.h"
#include "services/google_play.h"
#include "services/onestore.h"
#include "services/play_games.h"

namespace Shell {

namespace {

bool mobile() { return platform::isMobile(platform::device().platform); }

// A gameroom build passes on every platform, so it reaches FBManager on a desktop too; other
// builds need Android or iOS.
bool facebookGate() { return AppConst::socketType == static_cast<std::int32_t>(PlatformConfig::gameroom) || mobile(); }

}  // namespace

void SDKManager::Register(platform::ComponentFactory& factory) { factory.add<SDKManager>("SDKManager"); }

void SDKManager::InitSDK() {
  // iOS passes this gate as well, but there is no Android activity to take there, so the later
  // Google Play calls do nothing.
  if (mobile()) GooglePlay::GoogleIabSetup();
}

bool SDKManager::IabSetupSuccess() { return GooglePlay::IabSetupSuccess(); }

void SDKManager::InitUseData(const std::string& userData) { GooglePlay::InitUseData(userData); }

void SDKManager::InitProductList(const std::string& product_sku_list) { GooglePlay::InitProductList(product_sku_list); }

void SDKManager::InitSubsList(const std::string& subs_sku_list) {
  // GooglePlay::InitSubsList lets the activity's failure through, unlike InitProductList, so it is
  // caught here to keep it from the calling script.
  try {
    GooglePlay::InitSubsList(subs_sku_list);
  } catch (const std::exception& e) {
    Util::LogError(std::string("InitSubsList:") + e.what());
  }
}

void SDKManager::GoogleIabAlert(const std::string& title, const std::string& content, const std::string& btn1,
                                const std::string& btn2, const std::string& openUrl) {
  GooglePlay::GoogleIabAlert(title, content, btn1, btn2, openUrl);
}

void SDKManager::PayForProduct(const std::string& item_sku, const std::string& order_id) {
  // Logged before the call, so the line shows that a payment was asked for, not that it started:
  // it appears even when there is no activity or the call throws.
  Util::LogOnScreen("开始支付，商品编号:" + item_sku);
  GooglePlay::PayForProduct(item_sku, order_id);
}

void SDKManager::PayForSubscription(const std::string& item_sku, const std::string& order_id) {
  Util::LogOnScreen("发起订阅，商品编号:" + item_sku);
  GooglePlay::PayForSubscription(item_sku, order_id);
}

void SDKManager::PaySuccessfulForItem(const std::string& sku) {
  // The call comes first, so an exception from the activity skips the log line. Without an
  // activity the call does nothing and the line still appears.
  GooglePlay::PaySuccessfulForItem(sku);
  Util::LogOnScreen("支付成功，商品编号:" + sku);
}

void SDKManager::InitOneStore() {
  // Two gates apply: this one checks the platform, and Onestore then checks the socketType. An
  // Android build with socketType 4 passes here and stops there.
  if (mobile()) Onestore::InitOneStore();
}

void SDKManager::BuyProduct(const std::string& inapp, const std::string& item_sku,
                            const std::string& developerPayload) {
  if (mobile()) Onestore::BuyProduct(inapp, item_sku, developerPayload);
}

void SDKManager::PaySuccessfulForOnestore(const std::string& cp_order_id) {
  // Onestore makes no socketType check for this call, so in any mobile build it at least writes
  // its on-screen line.
  if (mobile()) Onestore::PaySuccessfulForOnestore(cp_order_id);
}

void SDKManager::PlayGamesInit(std::shared_ptr<ScriptFunction> luaFun) {
  // Off mobile, luaFun is dropped without being called, so a script must not wait for it there. On
  // iOS the host call is skipped but luaFun still runs.
  if (mobile()) PlayGames::PlayeGamesInit(std::move(luaFun));
}

void SDKManager::SignInPlayGames(std::shared_ptr<ScriptFunction> luaFun) {
  // The callback is kept on iOS too, although the host is asked to sign in only on Android.
  if (mobile()) PlayGames::PlayeGamesSignIn(std::move(luaFun));
}

std::optional<std::string> SDKManager::GPPlayerData() { return PlayGames::playerData; }

void SDKManager::GoogleSignOut() { PlayGames::PlayeGamesSignOut(); }

void SDKManager::FBInit(std::shared_ptr<ScriptFunction> luaFun) {
  // When the gate is closed, luaFun is released without being called; SignInFB behaves the same
  // way.
  if (facebookGate()) FBManager::Init(std::move(luaFun));
}

void SDKManager::SignInFB(std::shared_ptr<ScriptFunction> luaFun) {
  if (facebookGate()) FBManager::Login(std::move(luaFun));
}

// Reads the stored value without a gate, so it can be called on every platform. FBLoginData
// returns the same string.
std::string SDKManager::GetFBLoginResult() { return FBManager::loginResult; }

std::string SDKManager::FBLoginData() { return FBManager::loginResult; }

bool SDKManager::FBIsLoggedIn() { return FBManager::IsLoggedIn(); }

std::string SDKManager::FBPlayerData() { return FBManager::PlayerData; }

void SDKManager::TapDB_start(const std::string& appId, const std::string& channel, const std::string& gameVersion,
                             bool requestPermission) {
  // platform::tapdb() is reached only past the gate, here and in the other TapDB calls, so the
  // service is not even asked for elsewhere.
  if (mobile()) platform::tapdb().onStart(appId, channel, gameVersion, requestPermission);
}

void SDKManager::TapDB_setUser(const std::string& userId, int userType, int userSex, int userAge,
                               const std::string& userName) {
  if (mobile()) platform::tapdb().setUser(userId, userType, userSex, userAge, userName);
}

void SDKManager::TapDB_setLevel(int level) {
  if (mobile()) platform::tapdb().setLevel(level);
}

void SDKManager::TapDB_setServer(const std::string& server) {
  if (mobile()) platform::tapdb().setServer(server);
}

void SDKManager::TapDB_onChargeRequest(const std::string& orderId, const std::string& product, std::int64_t amount,
                                       const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                       const std::string& payment) {
  // The two amounts have the same type, as do the strings, so swapped arguments would still
  // compile; keep the order of the parameters.
  if (mobile())
    platform::tapdb().onChargeRequest(orderId, product, amount, currencyType, virtualCurrencyAmount, payment);
}

void SDKManager::TapDB_onChargeSuccess(const std::string& orderId) {
  if (mobile()) platform::tapdb().onChargeSuccess(orderId);
}

void SDKManager::TapDB_onChargeFail(const std::string& orderId, const std::string& reason) {
  if (mobile()) platform::tapdb().onChargeFail(orderId, reason);
}

// Takes the same six values as TapDB_onChargeRequest, in the same order, where
// TapDB_onChargeSuccess passes just the order id.
void SDKManager::TapDB_onChargeOnlySuccess(const std::string& orderId, const std::string& product, std::int64_t amount,
                                           const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                           const std::string& payment) {
  if (mobile())
    platform::tapdb().onChargeOnlySuccess(orderId, product, amount, currencyType, virtualCurrencyAmount, payment);
}

void SDKManager::SdkLogin() {
  Util::Log("c# sdklogin()");
  Util::Log("c# sdklogin 2 failed.");
}

}  // namespace Shell
