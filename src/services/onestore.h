// Onestore: the ONE store billing of the activity, for the environment with socketType 1011.
//
// Like GooglePlay, every call needs the activity taken at set-up and does nothing without it.
// Main thread only.
#pragma once

#include <string>

namespace platform {
class AndroidHost;
}

namespace Shell {

class Onestore {
 public:
  Onestore() = delete;

  static inline platform::AndroidHost* m_currentActivity = nullptr;

  // Only for socketType 1011: logs "OneStoreABPSetup1", takes the activity ("无法获得到JAVA对象"
  // without one), calls "InitOneStoreAPI", logs "OneStoreABPSetup2" and on screen
  // "OneStoreABP 启动".
  static void InitOneStore();
  // Only for socketType 1011: "buyProductInApp" when inapp is "inapp", else "buyProductAuto",
  // with (item_sku, developerPayload).
  static void BuyProduct(const std::string& inapp, const std::string& item_sku, const std::string& developerPayload);
  // The purchase was verified: the activity's "paySuccessful"; logs on screen
  // "do paySuccessful" in any case.
  static void PaySuccessfulForOnestore(const std::string& cp_order_id);
};

}  // namespace Shell
