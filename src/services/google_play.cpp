#include "services/google_play.h"

#include <exception>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/android_host.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace Shell {

platform::AndroidHost* CurrentAndroidActivity() {
  if (!platform::installed()) return nullptr;
  const platform::Services& services = platform::services();
  if (!services.device || services.device->platform != platform::RuntimePlatform::Android) return nullptr;
  return services.android;
}

namespace {

void callActivity(const std::string& method, const std::vector<std::string>& args) {
  if (GooglePlay::m_currentActivity) GooglePlay::m_currentActivity->call(method, args);
}

}  // namespace

void GooglePlay::GoogleIabSetup() {
  if (AppConst::socketType > static_cast<std::int32_t>(PlatformConfig::google_play)) return;
  Util::Log("GoogleIabSetup1");
  m_currentActivity = CurrentAndroidActivity();
  if (!m_currentActivity) {
    Util::Log("无法获得到JAVA对象");
    return;
  }
  try {
    m_currentActivity->call("GoogleIabSetup", {});
  } catch (const std::exception&) {
    // The activity reports its billing state through IabSetupSuccess; the set-up goes on.
  }
  Util::Log("GoogleIabSetup2");
  Util::LogOnScreen("GoogleIAB 启动");
}

bool GooglePlay::IabSetupSuccess() {
  return m_currentActivity && m_currentActivity->getField("IabSetupSuccess") == "true";
}

void GooglePlay::InitUseData(const std::string& userData) {
  try {
    callActivity("InitUseData", {userData});
  } catch (const std::exception& e) {
    Util::Log(e.what());
  }
}

void GooglePlay::InitProductList(const std::string& product_sku_list) {
  try {
    callActivity("InitProductList", {product_sku_list});
  } catch (const std::exception&) {
    // The scripts ask for the list again when they need it.
  }
}

void GooglePlay::InitSubsList(const std::string& subs_sku_list) { callActivity("InitSubsList", {subs_sku_list}); }

void GooglePlay::GoogleIabAlert(const std::string& title, const std::string& content, const std::string& btn1,
                                const std::string& btn2, const std::string& openUrl) {
  callActivity("GoogleIabAlert", {title, content, btn1, btn2, openUrl});
}

void GooglePlay::PayForProduct(const std::string& item_key, const std::string& order_id) {
  callActivity("PayForProduct", {item_key, order_id});
}

void GooglePlay::PayForSubscription(const std::string& item_key, const std::string& order_id) {
  callActivity("PayForSubscription", {item_key, order_id});
}

void GooglePlay::PaySuccessfulForItem(const std::string& item_key) { callActivity("PaySuccessfulForItem", {item_key}); }

}  // namespace Shell
