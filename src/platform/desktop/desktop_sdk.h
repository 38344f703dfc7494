// Recording stand-ins of the outside SDKs for the desktop: every call is recorded (service,
// method, arguments) and nothing else happens. Tests read the record; failOn() makes a method
// throw, as a broken SDK would.
//
// DesktopPlatform installs the three stand-ins with its other services. The record is
// guarded by a lock, so it may be read from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/sdk_services.h"

namespace platform {

struct SdkCall {
  std::string service;  // "CrashReporter", "TapDB", "Attribution"
  std::string method;
  std::vector<std::string> args;

  bool operator==(const SdkCall&) const = default;
};

// What the stand-in attribution SDK puts on its receiver object: keeps the messages sent to
// it (the real receiver turns them into attribution callbacks).
class AttributionCallbackReceiver : public Component {
 public:
  bool onMessage(const std::string& method, const std::string& text) override;
  std::vector<std::string> received() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> received_;  // "method:text", guarded by lock_
};

class DesktopSdk final : public CrashReporter, public TapDB, public AttributionSdk {
 public:
  DesktopSdk() = default;
  DesktopSdk(const DesktopSdk&) = delete;
  DesktopSdk& operator=(const DesktopSdk&) = delete;

  void start(const std::string& appId) override;
  void enableExceptionCapture() override;

  void onStart(const std::string& appId, const std::string& channel, const std::string& version,
               bool requestPermission) override;
  void onStop() override;
  void onResume() override;
  void trackEvent(const std::string& eventName, const std::string& properties) override;
  void setUser(const std::string& userId, int userType, int userSex, int userAge, const std::string& userName) override;
  void setLevel(int level) override;
  void setServer(const std::string& server) override;
  void onChargeRequest(const std::string& orderId, const std::string& product, std::int64_t amount,
                       const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                       const std::string& payment) override;
  void onChargeSuccess(const std::string& orderId) override;
  void onChargeFail(const std::string& orderId, const std::string& reason) override;
  void onChargeOnlySuccess(const std::string& orderId, const std::string& product, std::int64_t amount,
                           const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                           const std::string& payment) override;

  void attachCallbackReceiver(GameObject& object) override;

  std::vector<SdkCall> calls() const;
  // The calls of one service.
  std::vector<SdkCall> calls(const std::string& service) const;
  void clearCalls();
  // The method ("TapDB.trackEvent", ...) throws std::runtime_error(message) after being
  // recorded.
  void failOn(const std::string& serviceMethod, std::string message);

 private:
  void record(const std::string& service, const std::string& method, std::vector<std::string> args);

  mutable std::mutex lock_;  // guards calls_ and failures_
  std::vector<SdkCall> calls_;
  std::map<std::string, std::string> failures_;
};

}  // namespace platform
