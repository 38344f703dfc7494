// The bridge to the Android host activity: call its methods by name with text arguments, read
// its fields, check and request permissions.
//
// The activity answers asynchronously with text messages addressed to a named scene object
// (target, method, text); those reach the shell through the engine's message delivery, on the
// main thread. Every failure of the host (a missing method, an exception thrown in the
// activity) reaches the caller as AndroidHostError. Main thread only.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class AndroidHostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Delivers one message of the host to the scene object named target.
using HostMessageHandler =
    std::function<void(const std::string& target, const std::string& method, const std::string& text)>;

class AndroidHost {
 public:
  virtual ~AndroidHost() = default;

  // A method of the current activity; the result as text, "" for a void method.
  virtual std::string call(const std::string& method, const std::vector<std::string>& args) = 0;
  // A static method of the named class (e.g. "com.example.game.BuildConfig").
  virtual std::string callStatic(const std::string& className, const std::string& method,
                                 const std::vector<std::string>& args) = 0;
  // A field of the current activity as text ("true"/"false" for a bool).
  virtual std::string getField(const std::string& name) = 0;

  virtual bool hasPermission(const std::string& permission) = 0;
  // Shows the system's request; the answer arrives later through the host's own channel.
  virtual void requestPermission(const std::string& permission, int requestCode) = 0;
  // The package's version code.
  virtual int versionCode() = 0;
};

}  // namespace platform
