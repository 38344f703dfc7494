// The bridge to the Android host activity: the scripts' Util calls into the host, and the
// receiver of the host's messages to the "GameManager" object.
//
// The Util calls do nothing off Android (and yield "" or 0); on Android a host failure
// reaches the caller as platform::AndroidHostError. Messages arrive on the main thread
// through the engine's message delivery. A message that does not parse, or lacks what its
// handling needs, is logged and dropped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"

namespace Shell {

namespace Util {

// A method of the activity; logs methodName + "________1" (with arguments) or "________0".
void CallAndroid(const std::string& methodName, const std::vector<std::string>& args = {});
// The same, returning the method's result text.
std::string CallAndroidBack(const std::string& methodName, const std::vector<std::string>& args = {});
// A static method of a class; logs "CallAndroidStatic2:" (with arguments) or
// "CallAndroidStatic1:" + className + "_" + methodName.
void CallAndroidStatic(const std::string& className, const std::string& methodName,
                       const std::vector<std::string>& args = {});
std::string CallAndroidStaticBack(const std::string& className, const std::string& methodName,
                                  const std::vector<std::string>& args = {});
// The package's version code (0 off Android); logs "versionCode:" + the code.
int GetVersionCode();
// Requests the permission with request code 1 unless it is granted already.
void CallPermission(const std::string& permission);
// Ends the application with exit status 0 (after the current frame).
void Exit();
// The host's "SetAlias" (the push-notification alias).
void SetAlias(const std::string& alias);

}  // namespace Util

// Handles the host's messages to the "GameManager" object until the game manager takes them
// over: "AndroidMessage" (logged), "AndroidJsonData" (a JSON object whose integer "event"
// goes with the whole text to the scripts' socket-event queue), "AndroidToLua" (a JSON
// object; "cmd" "ANDROID_MESSAGE_VERIFY" first saves the pending purchase
// (GameManager::SaveGoogleOrder), then the text goes
// to "AndroidManager.ReceiveMsg") and "GoogleLoginBack" (PlayGames::NewSignCallback).
class HostMessageReceiver : public platform::Component {
 public:
  // Set by NetworkManager while it lives: queues (event, text) for "Network.OnSocket".
  static inline std::function<void(int event, const std::string& text)> QueueSocketEvent;

  // Puts a receiver on the registry's "GameManager" object unless it has one already.
  static HostMessageReceiver* Attach();

  bool onMessage(const std::string& method, const std::string& text) override;

  static void AndroidMessage(const std::string& text);
  static void AndroidJsonData(const std::string& text);
  static void AndroidToLua(const std::string& text);
  static void GoogleLoginBack(const std::string& text);
};

}  // namespace Shell
