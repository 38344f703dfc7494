// A stand-in for the Android activity on the desktop: records every call, answers from tables
// that tests and the runner configure, and sends messages back as the activity would.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/android_host.h"

namespace platform {

struct HostCall {
  enum class Kind { Call, CallStatic, GetField, HasPermission, RequestPermission, VersionCode };
  Kind kind = Kind::Call;
  std::string className;          // CallStatic only
  std::string method;             // method, field or permission name
  std::vector<std::string> args;  // RequestPermission: the request code as text

  bool operator==(const HostCall&) const = default;
};

class StandInAndroidHost final : public AndroidHost {
 public:
  // A scripted reply: receives the call and returns the result text. It may send messages
  // (now, or keep the host and send them later).
  using Reply = std::function<std::string(const HostCall& call)>;

  // deliver receives the messages of sendMessage(); it must be safe to call from any thread
  // that sends (the engine's posting of a message to the main thread is).
  explicit StandInAndroidHost(HostMessageHandler deliver = {});

  std::string call(const std::string& method, const std::vector<std::string>& args) override;
  std::string callStatic(const std::string& className, const std::string& method,
                         const std::vector<std::string>& args) override;
  std::string getField(const std::string& name) override;
  bool hasPermission(const std::string& permission) override;
  void requestPermission(const std::string& permission, int requestCode) override;
  int versionCode() override;

  // Configuration. For a call the first match wins: a failure, then a scripted reply, then the
  // result table, then "". Static methods are looked up as "<class>.<method>" first, then by
  // the method name alone.
  void setResult(const std::string& method, std::string result);
  // An empty reply removes the one set before.
  void onCall(const std::string& method, Reply reply);
  // The call throws AndroidHostError(message) (after being recorded).
  void failOn(const std::string& method, std::string message);
  void setField(const std::string& name, std::string value);
  void grantPermission(const std::string& permission, bool granted = true);
  void setVersionCode(int code);
  void setDeliver(HostMessageHandler deliver);

  // A message from the activity to the scene object target.
  void sendMessage(const std::string& target, const std::string& method, const std::string& text);

  std::vector<HostCall> calls() const;
  void clearCalls();

 private:
  std::string answer(HostCall call, const std::string& lookup);

  mutable std::mutex mutex_;  // guards every field below; never held while user code runs
  HostMessageHandler deliver_;
  std::vector<HostCall> calls_;
  std::map<std::string, std::string> results_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, std::string> failures_;
  std::map<std::string, std::string> fields_;
  std::set<std::string> granted_;
  int versionCode_ = 0;
};

}  // namespace platform
