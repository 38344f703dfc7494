/*
 * Passes ONE store set-up and purchases to the Android activity and logs the steps. InitOneStore
 * has to run first, because it stores the activity pointer that the other two methods test.
 */
#include "services/onestore.h"

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/android_host.h"
#include "services/google_play.h"

namespace Shell {

namespace {
bool isOnestoreBuild() { return AppConst::socketType == static_cast<std::int32_t>(PlatformConfig::onestore); }
}  // namespace

void Onestore::InitOneStore() {
  if (!isOnestoreBuild()) return;
  Util::Log("OneStoreABPSetup1");
  m_currentActivity = CurrentAndroidActivity();
  if (!m_currentActivity) {
    Util::Log("无法获得到JAVA对象");
    return;
  }
  m_currentActivity->call("InitOneStoreAPI", {});
  Util::Log("OneStoreABPSetup2");
  Util::LogOnScreen("OneStoreABP 启动");
}

void Onestore::BuyProduct(const std::string& inapp, const std::string& item_sku, const std::string& developerPayload) {
  if (!isOnestoreBuild()) return;
  Util::Log("BuyProductInApp: item_sku = " + item_sku + " developerPayload = " + developerPayload);
  if (!m_currentActivity) {
    Util::Log("无法获得到JAVA对象");
    return;
  }
  // Only the exact text "inapp" picks the first method; "INAPP" or an empty string goes to
  // buyProductAuto.
  m_currentActivity->call(inapp == "inapp" ? "buyProductInApp" : "buyProductAuto", {item_sku, developerPayload});
  Util::LogOnScreen("buyProductInApp 启动");
}

void Onestore::PaySuccessfulForOnestore(const std::string& cp_order_id) {
  // No build check is needed for the call: InitOneStore sets the pointer only after passing that
  // check.
  if (m_currentActivity) m_currentActivity->call("paySuccessful", {cp_order_id});
  Util::LogOnScreen("do paySuccessful");
}

}  // namespace Shell
