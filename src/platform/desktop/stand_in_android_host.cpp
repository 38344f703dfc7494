/*
 * Answers host calls from in-memory tables guarded by one mutex, and logs each query in calls_.
 * call() and callStatic() both go through answer(), while the other queries read their own table
 * directly. Functions supplied from outside are copied under the lock and run after it is
 * released, because the mutex is not recursive and they may use this host again.
 */
#include "platform/desktop/stand_in_android_host.h"

namespace platform {

StandInAndroidHost::StandInAndroidHost(HostMessageHandler deliver) : deliver_(std::move(deliver)) {}

std::string StandInAndroidHost::answer(HostCall call, const std::string& lookup) {
  Reply reply;
  std::string result;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so a call that is set to fail still shows up in calls().
    calls_.push_back(call);
    // A static method may be configured by its full name or by the method alone.
    std::vector<std::string> names{lookup};
    // For class a.B and method get the names are "a.B.get", then "get". A plain call has just the
    // one.
    if (lookup != call.method) names.push_back(call.method);
    // Failures get a pass of their own, so one set on the bare method name beats a result set on
    // the full name.
    for (const auto& name : names) {
      if (auto f = failures_.find(name); f != failures_.end()) throw AndroidHostError(f->second);
    }
    // Here the name comes first: a result under the full name is returned before a reply under the
    // bare name is considered.
    for (const auto& name : names) {
      if (auto r = replies_.find(name); r != replies_.end()) {
        // A copy, so the reply can still run if another thread replaces or removes it after the
        // unlock.
        reply = r->second;
        break;
      }
      if (auto r = results_.find(name); r != results_.end()) return r->second;
    }
  }
  // Outside the lock: the reply may call back into this host.
  return reply ? reply(call) : std::string();
}

std::string StandInAndroidHost::call(const std::string& method, const std::vector<std::string>& args) {
  return answer({HostCall::Kind::Call, {}, method, args}, method);
}

std::string StandInAndroidHost::callStatic(const std::string& className, const std::string& method,
                                           const std::vector<std::string>& args) {
  return answer({HostCall::Kind::CallStatic, className, method, args}, className + "." + method);
}

std::string StandInAndroidHost::getField(const std::string& name) {
  std::lock_guard lock(mutex_);
  calls_.push_back({HostCall::Kind::GetField, {}, name, {}});
  if (auto f = failures_.find(name); f != failures_.end()) throw AndroidHostError(f->second);
  auto it = fields_.find(name);
  // A field that was not set throws, whereas an unconfigured method gives an empty string.
  if (it == fields_.end()) throw AndroidHostError("no field " + name);
  return it->second;
}

bool StandInAndroidHost::hasPermission(const std::string& permission) {
  std::lock_guard lock(mutex_);
  calls_.push_back({HostCall::Kind::HasPermission, {}, permission, {}});
  return granted_.count(permission) != 0;
}

void StandInAndroidHost::requestPermission(const std::string& permission, int requestCode) {
  std::lock_guard lock(mutex_);
  // Only records the request. granted_ stays as it is and no message is sent; grantPermission()
  // and sendMessage() play the user's answer.
  calls_.push_back({HostCall::Kind::RequestPermission, {}, permission, {std::to_string(requestCode)}});
}

int StandInAndroidHost::versionCode() {
  std::lock_guard lock(mutex_);
  calls_.push_back({HostCall::Kind::VersionCode, {}, {}, {}});
  return versionCode_;
}

void StandInAndroidHost::setResult(const std::string& method, std::string result) {
  std::lock_guard lock(mutex_);
  results_[method] = std::move(result);
}

void StandInAndroidHost::onCall(const std::string& method, Reply reply) {
  std::lock_guard lock(mutex_);
  // An empty std::function tests false.
  if (reply)
    replies_[method] = std::move(reply);
  else
    replies_.erase(method);
}

void StandInAndroidHost::failOn(const std::string& method, std::string message) {
  std::lock_guard lock(mutex_);
  failures_[method] = std::move(message);
}

void StandInAndroidHost::setField(const std::string& name, std::string value) {
  std::lock_guard lock(mutex_);
  fields_[name] = std::move(value);
}

void StandInAndroidHost::grantPermission(const std::string& permission, bool granted) {
  std::lock_guard lock(mutex_);
  if (granted)
    granted_.insert(permission);
  else
    granted_.erase(permission);
}

void StandInAndroidHost::setVersionCode(int code) {
  std::lock_guard lock(mutex_);
  versionCode_ = code;
}

void StandInAndroidHost::setDeliver(HostMessageHandler deliver) {
  std::lock_guard lock(mutex_);
  deliver_ = std::move(deliver);
}

void StandInAndroidHost::sendMessage(const std::string& target, const std::string& method, const std::string& text) {
  HostMessageHandler deliver;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the handler runs unlocked. Without a handler the message is dropped.
    deliver = deliver_;
  }
  if (deliver) deliver(target, method, text);
}

std::vector<HostCall> StandInAndroidHost::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, which later calls do not change.
  return calls_;
}

void StandInAndroidHost::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace platform
