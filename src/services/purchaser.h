// The iOS purchase path. Only PurchasingCall, the receiver of the platform's purchase result,
// is active; the other entry points stay for the scripts and do nothing.
//
// PurchasingCall raises the script events 20000004 ("{}", the purchase did not succeed) and
// 20000005 (the purchase JSON with the "orderId" the scripts stored under the product id).
// Main thread only.
#pragma once

#include <string>

#include "platform/component.h"

namespace Shell {

class PurchaserNew : public platform::Component {
 public:
  static constexpr int kEventFailed = 20000004;
  static constexpr int kEventSucceeded = 20000005;

  // The live component (set at creation, cleared when it is destroyed).
  static inline PurchaserNew* Instance = nullptr;

  PurchaserNew() { Instance = this; }
  ~PurchaserNew() override;

  // The platform's purchase result: a JSON object with "result" and "productId". A text that
  // is not a JSON object counts as a failed purchase.
  void PurchasingCall(const std::string& jsonStr);
  bool onMessage(const std::string& method, const std::string& text) override;

  void PurchasingAddTransactionObserver() {}
  void PurchasingRequestAppleProduct(const std::string&) {}
  void PurchasingAddProductID(const std::string&) {}
  void PurchasingBuyProductID(const std::string&) {}
  void ConfirmProduct(const std::string&) {}
  void RestorePurchases() {}
  bool PurchasingIsInited() const { return false; }
};

class PurchaserManager {
 public:
  static inline bool isNew = true;

  static void Init() {}
  static void AddProduct(const std::string&, const std::string&) {}
  static void InitializePurchasing() {}
  static void BuyProductID(const std::string&, const std::string&) {}
  static void ConfirmProduct(const std::string&) {}
  static void ReSendProductToServer() {}
  static void RestorePurchases() {}
  static bool IsInitialized() { return false; }
};

}  // namespace Shell
