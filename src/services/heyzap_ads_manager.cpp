/*
 * Forwards ad calls to one AdMob component and turns certain network events into a script
 * callback. Init has to run first: until then Show and Fetch do nothing and IsAvailable answers
 * false, since all three go through Admob(). Callback does not depend on Init, only on luaFun and
 * the two event pairs it recognises.
 */
#include "services/heyzap_ads_manager.h"

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/error_log.h"
#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "services/ad_mob_manager.h"

namespace Shell {

AdMobManager* HeyzapAdsManager::Admob() {
  if (!isInited || !isAdmob) return nullptr;
  // A component marked destroyed counts as gone even while something still holds it. The raw
  // pointer returned below carries no ownership, so callers use it at once and don't store it.
  auto component = admobManager.lock();
  if (!component || component->destroyed()) return nullptr;
  return static_cast<AdMobManager*>(component.get());
}

void HeyzapAdsManager::Init() {
  if (!platform::isMobile(platform::device().platform) || AppConst::isVm() || isInited) return;
  isAdmob = true;
  Util::LogWarning(std::string("isAdmob:") + Util::BoolText(isAdmob));
  AdMobManager* admob = AppFacade::Instance().AppGameManager()->addComponent<AdMobManager>();
  admobManager = admob->weak();
  admob->Init();
  // Set last: an exception above leaves it false, and Admob() keeps answering null.
  isInited = true;
}

void HeyzapAdsManager::Show() {
  if (AdMobManager* admob = Admob()) admob->Show();
}

void HeyzapAdsManager::Fetch() {
  if (AdMobManager* admob = Admob()) admob->Fetch();
}

bool HeyzapAdsManager::IsAvailable() {
  AdMobManager* admob = Admob();
  return admob && admob->IsAvailable();
}

void HeyzapAdsManager::SetDebug(bool b) {
  Util::Log(std::string("SetDebug:") + Util::BoolText(b));
  isDebug = b;
}

void HeyzapAdsManager::Callback(const std::string& network, const std::string& callback) {
  const std::string line = network + "...." + callback;
  if (isDebug) ErrorLog::Log(line);
  if (!luaFun) return;
  if (isDebug) Util::LogOnScreen(line);
  // Network and event must match as a pair: "facebook" with "incentivized_result_complete" calls
  // nothing.
  const bool facebookImpression = network == kFacebookNetwork && callback == "logging_impression";
  const bool videoCompleted = network == kEngineVideoNetwork && callback == "incentivized_result_complete";
  if (facebookImpression || videoCompleted) luaFun->call({});
}

void HeyzapAdsManager::ThrowAnError() { Util::LogError("This error is generated from gm,ignore it."); }

}  // namespace Shell
