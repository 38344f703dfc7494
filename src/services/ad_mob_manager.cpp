#include "services/ad_mob_manager.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "boot/util_log.h"
#include "platform/android_host.h"
#include "platform/platform.h"

namespace Shell {

namespace {

// The host answers a bool method with its text form.
bool hostBool(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text == "true" || text == "1";
}

}  // namespace

void AdMobManager::awake() {
  isAndroid = true;
  Util::Log(std::string("admob is ios:") + Util::BoolText(isIos));
}

void AdMobManager::Init() {
  if (!isAndroid) return;
  jo = platform::installed() ? platform::services().android : nullptr;
  if (!jo) return;
  Util::ForceLog("调用初始化admob");
  jo->call("initAdmob", {});
}

bool AdMobManager::IsAvailable() {
  if (!isAndroid || !jo) return false;
  const bool loaded = hostBool(jo->call("isLoaded", {}));
  Util::ForceLog(std::string("admob isAvailable:") + Util::BoolText(loaded));
  return loaded;
}

void AdMobManager::Show() {
  if (!isAndroid || !jo) return;
  Util::ForceLog("调用show admob ads");
  if (!IsAvailable()) {
    Util::ForceLog("admob not available，show failed！");
  } else {
    jo->call("showAds", {});
  }
}

void AdMobManager::Fetch() {
  if (!isAndroid || !jo) return;
  Util::ForceLog("加载admob ads");
  if (!IsAvailable()) jo->call("createAndLoadRewardedAd", {});
}

}  // namespace Shell
