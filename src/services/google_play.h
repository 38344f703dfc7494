// GooglePlay: Google Play billing through the Android host activity (environments with a
// socketType up to 4).
//
// The activity does the store's work; the shell only starts it, hands it the scripts' user
// data, product lists and purchase requests unchanged, and tells it when a verified purchase
// may be consumed. The activity's answers arrive as host messages ("AndroidToLua"). Every
// call needs the activity taken at set-up: before GoogleIabSetup, or off Android, the calls
// do nothing. Main thread only.
#pragma once

#include <string>

namespace platform {
class AndroidHost;
}

namespace Shell {

// The activity of the engine's Android player, or null when the program runs elsewhere.
platform::AndroidHost* CurrentAndroidActivity();

class GooglePlay {
 public:
  GooglePlay() = delete;

  // The activity taken at set-up (null before, or without one).
  static inline platform::AndroidHost* m_currentActivity = nullptr;

  // Takes the activity and calls its "GoogleIabSetup" (a failure of that call is ignored).
  // Logs "GoogleIabSetup1", then "无法获得到JAVA对象" without an activity, else "GoogleIabSetup2"
  // and on screen "GoogleIAB 启动". Nothing at all when socketType is above 4.
  static void GoogleIabSetup();
  // The activity's field "IabSetupSuccess"; false without an activity.
  static bool IabSetupSuccess();
  // A failure is logged with its message.
  static void InitUseData(const std::string& userData);
  // A failure is ignored.
  static void InitProductList(const std::string& product_sku_list);
  // The calls below let a failure of the activity reach the caller.
  static void InitSubsList(const std::string& subs_sku_list);
  static void GoogleIabAlert(const std::string& title, const std::string& content, const std::string& btn1,
                             const std::string& btn2, const std::string& openUrl);
  static void PayForProduct(const std::string& item_key, const std::string& order_id);
  static void PayForSubscription(const std::string& item_key, const std::string& order_id);
  // The purchase of item_key was verified: the activity consumes it.
  static void PaySuccessfulForItem(const std::string& item_key);
};

}  // namespace Shell
