/*
 * Registers the classes for ads, tracking, login, purchases and other outside services with the
 * Lua binder, and adds the calls into the Android host. Most entries hand the binder a member
 * pointer or the address of a static variable, so a script call goes straight to the service
 * class. The four host calls instead share the template HostCall, which works on the Lua stack
 * directly: it checks the leading names, has the remaining arguments turned into text, collects
 * them and passes them to Util. BindServicesApi performs all the registration in one pass.
 */
#include "scripting/api/bind_services.h"

#include <memory>
#include <string>
#include <vector>

#include "scripting/api/bind_boot.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "services/agent_manager.h"
#include "services/android_bridge.h"
#include "services/apps_flyer_manager.h"
#include "services/fb_manager.h"
#include "services/game_center_manager.h"
#include "services/heyzap_ads_manager.h"
#include "services/purchaser.h"
#include "services/sdk_manager.h"
#include "services/util_services.h"

namespace Shell {

namespace {

// Copies a Lua string by its length, so zero bytes inside it survive. The slot must hold a string
// or a number, because lua_tolstring gives a null pointer for other types; HostCall checks this
// before it gets here. A number is turned into a string in its stack slot.
std::string Text(lua_State* L, int idx) {
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  return std::string(s, len);
}

// The host calls: `names` leading texts (method, or class and method), then the arguments.
template <int Names, bool Back>
int HostCall(lua_State* L) {
  // Lua slots count from 1, so Names = 1 checks slot 1 and Names = 2 checks slots 1 and 2.
  // lua_isstring also accepts numbers, so a numeric name passes.
  for (int i = 1; i <= Names; ++i) {
    // luaL_argerror does not return. It is raised here, before this function has created a C++
    // string or vector, so no destructor is skipped when Lua unwinds.
    if (!lua_isstring(L, i)) return luaL_argerror(L, i, "string expected");
  }
  // The arguments begin just after the names: at slot 2 for CallAndroid and at slot 3 for
  // CallAndroidStatic. They are made text in place first, because TextsFrom reads from the same
  // slot onwards.
  ScriptApi::ArgumentsToText(L, Names + 1);
  // The C++ work runs inside guardedCall, and the number the lambda returns is the count of Lua
  // results, as for a plain Lua C function.
  return Lua::guardedCall(L, nullptr, [L] {
    // With one name, CallAndroid("SetAlias", "a") gives args = {"a"}; the name itself is not part
    // of the list.
    std::vector<std::string> args = ScriptApi::TextsFrom(L, Names + 1);
    // Stays empty and unused in the forms without an answer.
    std::string answer;
    // Names and Back are template parameters, so each of the four instantiations keeps just one of
    // these Util calls.
    if constexpr (Names == 1) {
      if constexpr (Back)
        answer = Util::CallAndroidBack(Text(L, 1), args);
      else
        Util::CallAndroid(Text(L, 1), args);
    } else {
      if constexpr (Back)
        answer = Util::CallAndroidStaticBack(Text(L, 1), Text(L, 2), args);
      else
        Util::CallAndroidStatic(Text(L, 1), Text(L, 2), args);
    }
    // The forms without an answer leave no result on the stack, so the script gets no value back,
    // not an empty string.
    if constexpr (!Back) return 0;
    // Pushed with its length, so an answer containing zero bytes reaches the script whole.
    lua_pushlstring(L, answer.data(), answer.size());
    return 1;
  });
}

}  // namespace

// The quoted names are what scripts look up, so renaming a C++ member must leave its string alone.
// Classes given with Manager as their base depend on that base being registered beforehand.
void BindServicesApi(Lua::LuaBinder& bind) {
  // Apart from the constructor everything here is static, so scripts need no object. isInited is
  // bound by the address of the C++ variable, not by its value at registration.
  bind.class_<AgentManager>("Shell", "AgentManager")
      .constructor<>()
      .staticField("isInited", &AgentManager::isInited)
      .staticMethod("Init", &AgentManager::Init)
      .staticMethod("Show", &AgentManager::Show)
      .staticMethod("Pause", &AgentManager::Pause)
      .staticMethod("isRewardedVideoAvailable", &AgentManager::isRewardedVideoAvailable);

  // Instance is the shell's to set: a script-assigned object could outlive its component.
  bind.class_<AppsFlyerManager, Manager>("Shell", "AppsFlyerManager")
      .staticProperty("Instance", [] { return AppsFlyerManager::Instance; })
      .staticField("isTest", &AppsFlyerManager::isTest)
      .field("isReady", &AppsFlyerManager::isReady)
      .field("tokenSent", &AppsFlyerManager::tokenSent)
      .field("isEnable", &AppsFlyerManager::isEnable)
      .field("text", &AppsFlyerManager::text)
      .method("TrackEvent", &AppsFlyerManager::TrackEvent)
      .method("GetAdvertisingId", &AppsFlyerManager::GetAdvertisingId)
      .method("MessageFromAndroid", &AppsFlyerManager::MessageFromAndroid);

  // The whole interface is static, the four fields included, so there is one set of values for the
  // process and not one per constructed object.
  bind.class_<FBManager>("Shell", "FBManager")
      .constructor<>()
      .staticField("initBack", &FBManager::initBack)
      .staticField("loginBack", &FBManager::loginBack)
      .staticField("loginResult", &FBManager::loginResult)
      .staticField("PlayerData", &FBManager::PlayerData)
      .staticMethod("Init", &FBManager::Init)
      .staticMethod("Login", &FBManager::Login)
      .staticMethod("IsLoggedIn", &FBManager::IsLoggedIn)
      .staticMethod("IsInitialized", &FBManager::IsInitialized)
      .staticMethod("GetLoginResult", &FBManager::GetLoginResult)
      .staticMethod("CallFBLogin", &FBManager::CallFBLogin)
      .staticMethod("CallFBPlayerData", &FBManager::CallFBPlayerData)
      .staticMethod("ShareLink", &FBManager::ShareLink)
      .staticMethod("FeedShare", &FBManager::FeedShare)
      .staticMethod("GetAppLink", &FBManager::GetAppLink)
      .staticMethod("BuyProduct", &FBManager::BuyProduct)
      .staticMethod("GetProducts", &FBManager::GetProducts);

  // admobManager has a getter and no setter, unlike the static fields around it, which are bound
  // by address. The getter reads the variable at each access, so a manager set after registration
  // is still found.
  bind.class_<HeyzapAdsManager>("Shell", "HeyzapAdsManager")
      .constructor<>()
      .staticField("kEngineVideoNetwork", &HeyzapAdsManager::kEngineVideoNetwork)
      .staticField("kFacebookNetwork", &HeyzapAdsManager::kFacebookNetwork)
      .staticField("isInited", &HeyzapAdsManager::isInited)
      .staticField("isAdmob", &HeyzapAdsManager::isAdmob)
      .staticField("isDebug", &HeyzapAdsManager::isDebug)
      .staticProperty("admobManager", [] { return HeyzapAdsManager::admobManager; })
      .staticField("luaFun", &HeyzapAdsManager::luaFun)
      .staticMethod("Init", &HeyzapAdsManager::Init)
      .staticMethod("Show", &HeyzapAdsManager::Show)
      .staticMethod("Fetch", &HeyzapAdsManager::Fetch)
      .staticMethod("IsAvailable", &HeyzapAdsManager::IsAvailable)
      .staticMethod("SetDebug", &HeyzapAdsManager::SetDebug)
      .staticMethod("Callback", &HeyzapAdsManager::Callback)
      .staticMethod("ThrowAnError", &HeyzapAdsManager::ThrowAnError);

  // The empty namespace makes this a global: scripts write GameCenterManager without the Shell
  // prefix.
  bind.class_<GameCenterManager>("", "GameCenterManager")
      .constructor<>()
      .staticMethod("IsSignInWithAppleAvailable", &GameCenterManager::IsSignInWithAppleAvailable)
      .staticMethod("SignInWithApple", &GameCenterManager::SignInWithApple)
      .staticMethod("Login", &GameCenterManager::Login)
      .staticMethod("ReportProgress", &GameCenterManager::ReportProgress)
      .staticMethod("ShowAchievements", &GameCenterManager::ShowAchievements)
      .staticMethod("ReportScore", &GameCenterManager::ReportScore)
      .staticMethod("ShowLeaderboard", &GameCenterManager::ShowLeaderboard)
      .staticMethod("getUserInfo", &GameCenterManager::getUserInfo)
      .staticMethod("HandleProgressReported", &GameCenterManager::HandleProgressReported)
      .staticMethod("HandleScoreReported", &GameCenterManager::HandleScoreReported);

  // InitSDK is the one entry that needs a manager object; the others are static and are called on
  // the class. No constructor is registered here, so scripts have to obtain the object elsewhere,
  // for example from LuaHelper.GetSDKManager.
  bind.class_<SDKManager, Manager>("Shell", "SDKManager")
      .method("InitSDK", &SDKManager::InitSDK)
      .staticMethod("IabSetupSuccess", &SDKManager::IabSetupSuccess)
      .staticMethod("InitUseData", &SDKManager::InitUseData)
      .staticMethod("InitProductList", &SDKManager::InitProductList)
      .staticMethod("InitSubsList", &SDKManager::InitSubsList)
      .staticMethod("GoogleIabAlert", &SDKManager::GoogleIabAlert)
      .staticMethod("PayForProduct", &SDKManager::PayForProduct)
      .staticMethod("PayForSubscription", &SDKManager::PayForSubscription)
      .staticMethod("PaySuccessfulForItem", &SDKManager::PaySuccessfulForItem)
      .staticMethod("InitOneStore", &SDKManager::InitOneStore)
      .staticMethod("BuyProduct", &SDKManager::BuyProduct)
      .staticMethod("PaySuccessfulForOnestore", &SDKManager::PaySuccessfulForOnestore)
      .staticMethod("PlayGamesInit", &SDKManager::PlayGamesInit)
      .staticMethod("SignInPlayGames", &SDKManager::SignInPlayGames)
      .staticMethod("GPPlayerData", &SDKManager::GPPlayerData)
      .staticMethod("GoogleSignOut", &SDKManager::GoogleSignOut)
      .staticMethod("GoogleIsLoggedIn", &SDKManager::GoogleIsLoggedIn)
      .staticMethod("FBInit", &SDKManager::FBInit)
      .staticMethod("SignInFB", &SDKManager::SignInFB)
      .staticMethod("GetFBLoginResult", &SDKManager::GetFBLoginResult)
      .staticMethod("FBLoginData", &SDKManager::FBLoginData)
      .staticMethod("FBIsLoggedIn", &SDKManager::FBIsLoggedIn)
      .staticMethod("FBPlayerData", &SDKManager::FBPlayerData)
      .staticMethod("TapDB_start", &SDKManager::TapDB_start)
      .staticMethod("TapDB_setUser", &SDKManager::TapDB_setUser)
      .staticMethod("TapDB_setLevel", &SDKManager::TapDB_setLevel)
      .staticMethod("TapDB_setServer", &SDKManager::TapDB_setServer)
      .staticMethod("TapDB_onChargeRequest", &SDKManager::TapDB_onChargeRequest)
      .staticMethod("TapDB_onChargeSuccess", &SDKManager::TapDB_onChargeSuccess)
      .staticMethod("TapDB_onChargeFail", &SDKManager::TapDB_onChargeFail)
      .staticMethod("TapDB_onChargeOnlySuccess", &SDKManager::TapDB_onChargeOnlySuccess)
      .staticMethod("keshLogin", &SDKManager::keshLogin)
      .staticMethod("keshPay", &SDKManager::keshPay)
      .staticMethod("keshReportRoleData", &SDKManager::keshReportRoleData)
      .staticMethod("keshExit", &SDKManager::keshExit)
      .staticMethod("SdkLogin", &SDKManager::SdkLogin)
      .staticMethod("SdkPay", &SDKManager::SdkPay)
      .staticMethod("SdkReportRoleData", &SDKManager::SdkReportRoleData)
      .staticMethod("SdkEnterServer", &SDKManager::SdkEnterServer)
      .staticMethod("SdkCreateRole", &SDKManager::SdkCreateRole)
      .staticMethod("SdkLogout", &SDKManager::SdkLogout)
      .staticMethod("SdkExit", &SDKManager::SdkExit);

  // A global like GameCenterManager, with the empty namespace. Its state is static too, so isNew
  // is shared by all users.
  bind.class_<PurchaserManager>("", "PurchaserManager")
      .constructor<>()
      .staticField("isNew", &PurchaserManager::isNew)
      .staticMethod("Init", &PurchaserManager::Init)
      .staticMethod("AddProduct", &PurchaserManager::AddProduct)
      .staticMethod("InitializePurchasing", &PurchaserManager::InitializePurchasing)
      .staticMethod("BuyProductID", &PurchaserManager::BuyProductID)
      .staticMethod("ConfirmProduct", &PurchaserManager::ConfirmProduct)
      .staticMethod("ReSendProductToServer", &PurchaserManager::ReSendProductToServer)
      .staticMethod("RestorePurchases", &PurchaserManager::RestorePurchases)
      .staticMethod("IsInitialized", &PurchaserManager::IsInitialized);

  // UtilClass is the type under which the binder knows Shell.Util; the functions themselves come
  // from Util. The user interface bindings register more functions under the same type and name,
  // so the two sets must keep their names apart unless an overload is meant.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("SelfTrackEvent", &Util::SelfTrackEvent)
      .staticMethod("SetBuglyUseId", &Util::SetBuglyUseId)
      .staticMethod("ShowHeyzap", &Util::ShowHeyzap)
      .staticMethod("ClearMemory", &Util::ClearMemory)
      .staticMethod("StartRecording", &Util::StartRecording)
      .staticMethod("StopRecording", &Util::StopRecording)
      .staticMethod("Preview", &Util::Preview)
      .staticMethod("Discard", &Util::Discard)
      .staticMethod("ExportByteNote", &Util::ExportByteNote)
      .staticMethod("GetiOSDeviceToken", &Util::GetiOSDeviceToken)
      .staticMethod("GetVersionCode", &Util::GetVersionCode)
      .staticMethod("CallPermission", &Util::CallPermission)
      .staticMethod("Exit", &Util::Exit)
      .staticMethod("SetAlias", &Util::SetAlias);

  // These take a varying number of arguments, or one array, which no fixed C++ signature
  // expresses, so they are registered as raw Lua functions. The first template value is the number
  // of leading names and the second tells whether an answer is returned: CallAndroidStaticBack is
  // HostCall<2, true>, with class and method first and one text as its result.
  bind.cfunction("Shell.Util", "CallAndroid", &HostCall<1, false>)
      .cfunction("Shell.Util", "CallAndroidBack", &HostCall<1, true>)
      .cfunction("Shell.Util", "CallAndroidStatic", &HostCall<2, false>)
      .cfunction("Shell.Util", "CallAndroidStaticBack", &HostCall<2, true>);
}

}  // namespace Shell
