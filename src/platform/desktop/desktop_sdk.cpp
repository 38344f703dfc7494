/*
 * Turns calls on the crash reporter, analytics and attribution interfaces into SdkCall entries in
 * one list, with numbers and flags written as strings. The service methods all go through
 * record(), which stores the call first and then throws if failOn() has named that method. The
 * list and the failure table share one mutex, while the receiver component keeps its messages
 * under its own. failOn() has to run before the call it is meant to break, and its entry stays in
 * force for later calls.
 */
#include "platform/desktop/desktop_sdk.h"

#include <stdexcept>

#include "platform/scene.h"

namespace platform {

bool AttributionCallbackReceiver::onMessage(const std::string& method, const std::string& text) {
  std::lock_guard lock(lock_);
  received_.push_back(method + ":" + text);
  return true;
}

std::vector<std::string> AttributionCallbackReceiver::received() const {
  // The copy is made under the lock, so the caller can walk its vector while further messages
  // arrive.
  std::lock_guard lock(lock_);
  return received_;
}

void DesktopSdk::start(const std::string& appId) { record("CrashReporter", "start", {appId}); }

void DesktopSdk::enableExceptionCapture() { record("CrashReporter", "enableExceptionCapture", {}); }

void DesktopSdk::onStart(const std::string& appId, const std::string& channel, const std::string& version,
                         bool requestPermission) {
  record("TapDB", "onStart", {appId, channel, version, requestPermission ? "true" : "false"});
}

void DesktopSdk::onStop() { record("TapDB", "onStop", {}); }

void DesktopSdk::onResume() { record("TapDB", "onResume", {}); }

void DesktopSdk::trackEvent(const std::string& eventName, const std::string& properties) {
  record("TapDB", "trackEvent", {eventName, properties});
}

void DesktopSdk::setUser(const std::string& userId, int userType, int userSex, int userAge,
                         const std::string& userName) {
  record("TapDB", "setUser",
         {userId, std::to_string(userType), std::to_string(userSex), std::to_string(userAge), userName});
}

void DesktopSdk::setLevel(int level) { record("TapDB", "setLevel", {std::to_string(level)}); }

void DesktopSdk::setServer(const std::string& server) { record("TapDB", "setServer", {server}); }

void DesktopSdk::onChargeRequest(const std::string& orderId, const std::string& product, std::int64_t amount,
                                 const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                 const std::string& payment) {
  record("TapDB", "onChargeRequest",
         {orderId, product, std::to_string(amount), currencyType, std::to_string(virtualCurrencyAmount), payment});
}

void DesktopSdk::onChargeSuccess(const std::string& orderId) { record("TapDB", "onChargeSuccess", {orderId}); }

void DesktopSdk::onChargeFail(const std::string& orderId, const std::string& reason) {
  record("TapDB", "onChargeFail", {orderId, reason});
}

void DesktopSdk::onChargeOnlySuccess(const std::string& orderId, const std::string& product, std::int64_t amount,
                                     const std::string& currencyType, std::int64_t virtualCurrencyAmount,
                                     const std::string& payment) {
  record("TapDB", "onChargeOnlySuccess",
         {orderId, product, std::to_string(amount), currencyType, std::to_string(virtualCurrencyAmount), payment});
}

void DesktopSdk::attachCallbackReceiver(GameObject& object) {
  // Recorded before the component is added: if this call is set to fail, the throw leaves the
  // object without a receiver.
  record("Attribution", "attachCallbackReceiver", {object.name()});
  object.addComponent<AttributionCallbackReceiver>();
}

void DesktopSdk::record(const std::string& service, const std::string& method, std::vector<std::string> args) {
  std::string failure;
  {
    std::lock_guard lock(lock_);
    // Stored before the failure lookup, so a call that throws still shows up in calls().
    calls_.push_back(SdkCall{service, method, std::move(args)});
    // The key must match failOn()'s text exactly, case included: service "TapDB" and method
    // "setLevel" look up "TapDB.setLevel".
    auto it = failures_.find(service + "." + method);
    if (it == failures_.end()) return;
    // Copied while the lock is held, because another thread's failOn() could replace the stored
    // text once it is released.
    failure = it->second;
  }
  throw std::runtime_error(failure);
}

std::vector<SdkCall> DesktopSdk::calls() const {
  std::lock_guard lock(lock_);
  return calls_;
}

std::vector<SdkCall> DesktopSdk::calls(const std::string& service) const {
  std::lock_guard lock(lock_);
  std::vector<SdkCall> out;
  for (const auto& c : calls_)
    if (c.service == service) out.push_back(c);
  return out;
}

void DesktopSdk::clearCalls() {
  std::lock_guard lock(lock_);
  // Failures set through failOn() survive this; only the record is emptied.
  calls_.clear();
}

void DesktopSdk::failOn(const std::string& serviceMethod, std::string message) {
  std::lock_guard lock(lock_);
  // A second failOn() for the same method replaces the message. Even an empty message makes the
  // method throw, since record() tests for the entry and not its text.
  failures_[serviceMethod] = std::move(message);
}

}  // namespace platform
