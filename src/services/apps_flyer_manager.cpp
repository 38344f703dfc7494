#include "services/apps_flyer_manager.h"

#include "boot/util_log.h"
#include "platform/android_host.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace Shell {

void AppsFlyerManager::awake() { Instance = this; }

void AppsFlyerManager::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void AppsFlyerManager::TrackEvent(const std::string& event_name, const std::string& jsons) {
  (void)event_name;
  (void)jsons;
}

void AppsFlyerManager::GetAdvertisingId() {
  if (platform::device().platform != platform::RuntimePlatform::Android) return;
  Util::LogOnScreen(platform::android().call("GetAdvertisingId", {}));
}

void AppsFlyerManager::MessageFromAndroid(const std::string& result) {
  Util::LogOnScreen("MessageFromAndroid:" + result);
}

bool AppsFlyerManager::onMessage(const std::string& method, const std::string& message) {
  if (method != "MessageFromAndroid") return false;
  MessageFromAndroid(message);
  return true;
}

}  // namespace Shell
