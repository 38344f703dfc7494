// AppsFlyerManager: the attribution adapter, a manager on its own "AppsFlyerManager" object
// (created by the boot when the status check succeeds, Main::InitAppsflyer).
//
// It receives the host's "MessageFromAndroid" messages (logged on screen) and asks the host
// for the advertising id. Event tracking is not wired to the attribution SDK in this build.
// Main thread only.
#pragma once

#include <string>

#include "boot/base.h"

namespace Shell {

class AppsFlyerManager : public Manager {
 public:
  // The live component: set at creation, cleared when it is destroyed.
  static inline AppsFlyerManager* Instance = nullptr;
  static inline bool isTest = false;

  bool isReady = true;
  bool tokenSent = false;
  bool isEnable = false;
  std::string text;

  // Does nothing.
  void TrackEvent(const std::string& event_name, const std::string& jsons);
  // On Android: the host's "GetAdvertisingId", logged on screen.
  void GetAdvertisingId();
  // Logs "MessageFromAndroid:" + result on screen.
  void MessageFromAndroid(const std::string& result);

  bool onMessage(const std::string& method, const std::string& message) override;

 protected:
  void awake() override;
  void onDestroy() override;
};

}  // namespace Shell
