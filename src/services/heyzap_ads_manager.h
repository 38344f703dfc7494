// HeyzapAdsManager: the scripts' ad facade (named after the ad SDK it once wrapped); rewarded
// videos come from AdMob through the Android host (AdMobManager).
//
// Init starts the ads once, on Android and iOS only and never in a publisher build. The ad
// SDK reports events per network through Callback; a completed rewarded view calls the
// scripts' luaFun, which stays set for the next view. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/component.h"
#include "scripting/script_value.h"

namespace Shell {

class AdMobManager;

class HeyzapAdsManager {
 public:
  // The network id under which the ad SDK reports the engine maker's own video ad network.
  static inline const std::string kEngineVideoNetwork = "unityads";
  static inline const std::string kFacebookNetwork = "facebook";

  static inline bool isInited = false;
  static inline bool isAdmob = false;
  static inline bool isDebug = false;
  // The AdMob component on the game manager's object, once Init added it.
  static inline std::weak_ptr<platform::Component> admobManager;
  // Called (no arguments) for a completed rewarded view.
  static inline std::shared_ptr<ScriptFunction> luaFun;

  static void Init();
  static void Show();
  static void Fetch();
  static bool IsAvailable();
  static void SetDebug(bool b);
  // An ad event of a network: "logging_impression" from facebook or
  // "incentivized_result_complete" from the engine maker's network calls luaFun.
  static void Callback(const std::string& network, const std::string& callback);
  static void ThrowAnError();

 private:
  // The AdMob component when Init set it up and it still exists.
  static AdMobManager* Admob();
};

}  // namespace Shell
