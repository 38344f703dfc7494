// SDKManager: the one door through which the scripts reach the store, sign-in and analytics.
//
// Each operation checks its gate, then forwards to the class that does the work (GooglePlay,
// Onestore, PlayGames, FBManager, the TapDB SDK). "Mobile" gates pass only on Android and
// iOS; elsewhere the operation does nothing. Results that come later (purchases, sign-in)
// reach the scripts through the host's messages or the callbacks handed in here, not through
// this class. It keeps no state. Only InitSubsList catches a failure of the service; every
// other failure reaches the calling script. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "boot/base.h"
#include "boot/sdk_entry.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

class SDKManager : public Manager, public ISdkEntry {
 public:
  static void Register(platform::ComponentFactory& factory);

  // Store, Google Play billing.
  void InitSDK() override;  // mobile: GooglePlay::GoogleIabSetup
  static bool IabSetupSuccess();
  static void InitUseData(const std::string& userData);
  static void InitProductList(const std::string& product_sku_list);
  // A failure is logged as an error with its message.
  static void InitSubsList(const std::string& subs_sku_list);
  static void GoogleIabAlert(const std::string& title, const std::string& content, const std::string& btn1,
                             const std::string& btn2, const std::string& openUrl);
  // Logs on screen "开始支付，商品编号:" + sku first.
  static void PayForProduct(const std::string& item_sku, const std::string& order_id);
  // Logs on screen "发起订阅，商品编号:" + sku first.
  static void PayForSubscription(const std::string& item_sku, const std::string& order_id);
  // Logs on screen "支付成功，商品编号:" + sku afterwards.
  static void PaySuccessfulForItem(const std::string& sku);

  // Store, ONE store (mobile).
  static void InitOneStore();
  static void BuyProduct(const std::string& inapp, const std::string& item_sku, const std::string& developerPayload);
  static void PaySuccessfulForOnestore(const std::string& cp_order_id);

  // Sign-in.
  static void PlayGamesInit(std::shared_ptr<ScriptFunction> luaFun);    // mobile
  static void SignInPlayGames(std::shared_ptr<ScriptFunction> luaFun);  // mobile
  static std::optional<std::string> GPPlayerData();
  static void GoogleSignOut();
  // Always false: the scripts learn of a sign-in through their callback.
  static bool GoogleIsLoggedIn() { return false; }
  // socketType 1100, or mobile.
  static void FBInit(std::shared_ptr<ScriptFunction> luaFun);
  static void SignInFB(std::shared_ptr<ScriptFunction> luaFun);
  static std::string GetFBLoginResult();
  static std::string FBLoginData();
  static bool FBIsLoggedIn();
  static std::string FBPlayerData();

  // TapDB analytics (mobile).
  static void TapDB_start(const std::string& appId, const std::string& channel, const std::string& gameVersion,
                          bool requestPermission);
  static void TapDB_setUser(const std::string& userId, int userType, int userSex, int userAge,
                            const std::string& userName);
  static void TapDB_setLevel(int level);
  static void TapDB_setServer(const std::string& server);
  static void TapDB_onChargeRequest(const std::string& orderId, const std::string& product, std::int64_t amount,
                                    const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                    const std::string& payment);
  static void TapDB_onChargeSuccess(const std::string& orderId);
  static void TapDB_onChargeFail(const std::string& orderId, const std::string& reason);
  static void TapDB_onChargeOnlySuccess(const std::string& orderId, const std::string& product, std::int64_t amount,
                                        const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                        const std::string& payment);

  // Channel entry points kept for the scripts; they do nothing.
  static void keshLogin() {}
  static void keshPay(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const std::string&) {}
  static void keshReportRoleData(const std::string&, const std::string&, const std::string&, const std::string&,
                                 const std::string&) {}
  static void keshExit() {}
  static void SdkPay(const std::string&) {}
  static void SdkReportRoleData(const std::string&) {}
  static void SdkEnterServer(const std::string&) {}
  static void SdkCreateRole(const std::string&) {}
  static void SdkLogout() {}
  static void SdkExit() {}
  // Logs "c# sdklogin()" and "c# sdklogin 2 failed.".
  static void SdkLogin();
};

}  // namespace Shell
