// A scripted store behind the stand-in Android host: what the host activity's billing would
// do, driven by a scenario so tests and the runner can play a purchase from request to
// consumption. It also signs the player in: "signIn" answers with the "GoogleLoginBack"
// message "stand-in-player".
//
// It answers the activity methods the store classes call: "GoogleIabSetup" (billing becomes
// ready, field "IabSetupSuccess" reads "true", and every purchase not consumed yet is
// delivered again, as the real store re-delivers on restart), "InitUseData",
// "InitProductList", "InitSubsList" (kept), "PayForProduct" / "PayForSubscription" (sku,
// order id) and "PaySuccessfulForItem" (sku). Results go to the "GameManager" object as
// "AndroidToLua" messages, a JSON object whose "cmd" is one of
//   ANDROID_MESSAGE_VERIFY    a paid purchase to verify: orderId, productId, developerPayload
//                             (the scripts' order id), purchaseToken, signature
//   ANDROID_MESSAGE_CANCEL    the player cancelled: productId, developerPayload
//   ANDROID_MESSAGE_PENDING   payment is pending (nothing is bought yet): productId,
//                             developerPayload
//   ANDROID_MESSAGE_OWNED     the product has a purchase that was not consumed: productId,
//                             orderId
//   ANDROID_MESSAGE_UNAVAILABLE  the store does not sell the product (the scenario lists
//                             its products): productId, developerPayload
//   ANDROID_MESSAGE_CONSUMED  PaySuccessfulForItem consumed the oldest purchase: productId,
//                             orderId (ANDROID_MESSAGE_CONSUME_FAILED when there was none)
// The signature is the HMAC-SHA256 (lower-case hex) of orderId + "|" + productId +
// "|" + purchaseToken under the scenario's key, which a verification server checks.
//
// Purchases are kept in a state file (written atomically after each change), so a second
// run on the same file sees the first run's unconsumed purchases. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

class StandInAndroidHost;

struct StoreScenario {
  // The skus the store sells; empty: every sku.
  std::vector<std::string> products;
  // sku -> "verify" (the default for any sku), "cancel" or "pending".
  std::map<std::string, std::string> outcomes;
  std::string signingKey = "stand-in-store-key";
  // Prefix of the store's order ids ("GPA.0001", ...).
  std::string orderPrefix = "GPA.";

  // {"products": ["gems_100"], "outcomes": {"gems_100": "verify"}, "signingKey": "...",
  // "orderPrefix": "GPA."};
  // throws std::invalid_argument naming the member at fault.
  static StoreScenario parse(const std::string& json);
};

struct StorePurchase {
  std::string orderId;
  std::string productId;
  std::string developerPayload;
  std::string purchaseToken;
  bool consumed = false;

  bool operator==(const StorePurchase&) const = default;
};

class StandInStore {
 public:
  // Installs the replies on host and reads the state file when it exists (a damaged one
  // throws std::runtime_error).
  StandInStore(StandInAndroidHost& host, std::string stateFile, StoreScenario scenario);
  // Takes its replies off the host again.
  ~StandInStore();
  StandInStore(const StandInStore&) = delete;
  StandInStore& operator=(const StandInStore&) = delete;

  static std::string sign(const std::string& key, const std::string& orderId, const std::string& productId,
                          const std::string& purchaseToken);

  const std::vector<StorePurchase>& purchases() const { return purchases_; }
  // Texts handed over by InitUseData, InitProductList, InitSubsList.
  const std::map<std::string, std::string>& initData() const { return init_; }

 private:
  static constexpr const char* kMethods[] = {"GoogleIabSetup",       "InitUseData",   "InitProductList",
                                             "InitSubsList",         "PayForProduct", "PayForSubscription",
                                             "PaySuccessfulForItem", "loginInit",     "signIn"};

  void pay(const std::string& sku, const std::string& payload);
  void consume(const std::string& sku);
  void send(const std::string& json);
  std::string verifyMessage(const StorePurchase& p) const;
  void load();
  void save() const;

  StandInAndroidHost& host_;
  std::string stateFile_;
  StoreScenario scenario_;
  std::vector<StorePurchase> purchases_;
  std::map<std::string, std::string> init_;
  int nextOrder_ = 1;
};

}  // namespace platform
