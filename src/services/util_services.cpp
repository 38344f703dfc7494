/*
 * Sends named events to TapDB, except in the editor and the pt147 environment; the other functions
 * are placeholders that do nothing or return an empty string.
 */
#include "services/util_services.h"

#include <exception>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "platform/sdk_services.h"

namespace Shell::Util {

void SelfTrackEvent(const std::string& event_id) {
  if (platform::isEditor(platform::device().platform) || AppConst::Environment() == PlatformConfig::pt147) return;
  Log("SelfTrackEvent:" + event_id);
  // A failing analytics service must not stop the caller, so the exception ends here as a logged
  // error.
  try {
    platform::tapdb().trackEvent(event_id, "");
  } catch (const std::exception& e) {
    LogError(std::string("SelfTrackEvent:") + e.what());
  }
}

void SetBuglyUseId(const std::string& useId) { (void)useId; }
void ShowHeyzap() {}
void ClearMemory() {}
void StartRecording() {}
void StopRecording() {}
void Preview() {}
void Discard() {}
void ExportByteNote() {}
std::string GetiOSDeviceToken() { return ""; }

}  // namespace Shell::Util
