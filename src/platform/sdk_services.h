// Outside SDKs the shell starts and reports to: the crash reporter (Bugly), the TapDB
// analytics SDK and the attribution SDK (AppsFlyer).
//
// They are interfaces, installed in the one Services registry (platform.h) and reached
// through platform::crashReporter(), tapdb() and attribution(): a device port installs the
// real SDKs, the desktop installs recording stand-ins (platform/desktop/desktop_sdk.h).
// A failure inside an SDK reaches the caller as an exception. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class GameObject;

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  // Starts reporting under the application id of the reporter's console.
  virtual void start(const std::string& appId) = 0;
  // Also reports exceptions nothing else caught.
  virtual void enableExceptionCapture() = 0;
};

class TapDB {
 public:
  virtual ~TapDB() = default;
  // Starts the analytics session: TapDB application id, channel, game version, and whether
  // the SDK may ask the player for its permissions.
  virtual void onStart(const std::string& appId, const std::string& channel, const std::string& version,
                       bool requestPermission) = 0;
  // The application went to the background (stop) or came back (resume).
  virtual void onStop() = 0;
  virtual void onResume() = 0;
  // A custom event; properties is a JSON object text ("" for none).
  virtual void trackEvent(const std::string& eventName, const std::string& properties) = 0;

  // The player: id, account type, sex and age as the SDK numbers them, display name.
  virtual void setUser(const std::string& userId, int userType, int userSex, int userAge,
                       const std::string& userName) = 0;
  virtual void setLevel(int level) = 0;
  virtual void setServer(const std::string& server) = 0;
  // Purchases: requested (amount in the currency's smallest unit), then succeeded or failed;
  // onChargeOnlySuccess reports one that succeeded without a request reported first.
  virtual void onChargeRequest(const std::string& orderId, const std::string& product, std::int64_t amount,
                               const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                               const std::string& payment) = 0;
  virtual void onChargeSuccess(const std::string& orderId) = 0;
  virtual void onChargeFail(const std::string& orderId, const std::string& reason) = 0;
  virtual void onChargeOnlySuccess(const std::string& orderId, const std::string& product, std::int64_t amount,
                                   const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                   const std::string& payment) = 0;
};

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  // Puts the SDK's callback receiver (the component its attribution callbacks arrive at) on
  // the object.
  virtual void attachCallbackReceiver(GameObject& object) = 0;
};

}  // namespace platform
