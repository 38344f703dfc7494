// PlayGames: sign-in with Google Play Games through the Android host activity.
//
// The scripts reach it through the SDK facade. Sign-in is asynchronous: PlayeGamesSignIn
// keeps the scripts' callback and asks the host; the host's "GoogleLoginBack" message brings
// the result to NewSignCallback, which calls the callback once and lets go of it. The host is
// only called on Android. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "scripting/script_value.h"

namespace Shell {

class PlayGames {
 public:
  PlayGames() = delete;

  // The scripts' sign-in callback, waiting for the host's answer (or null).
  static inline std::shared_ptr<ScriptFunction> loginCallBack;
  // Never filled by the shell; the scripts read it through the SDK facade.
  static inline std::optional<std::string> playerData;
  static inline bool getIdTokenSuccess = false;

  // Asks the host's "loginInit", then calls luaFun (when set) with no arguments and lets go of
  // it. Any failure is caught and logged on screen as "newLogin  初始化配置错误!".
  static void PlayeGamesInit(std::shared_ptr<ScriptFunction> luaFun);
  // Keeps luaFun as loginCallBack and asks the host's "signIn". A host failure reaches the
  // caller (the callback stays kept).
  static void PlayeGamesSignIn(std::shared_ptr<ScriptFunction> luaFun);
  // The host's sign-in result: with a waiting callback and a non-empty msg, calls it with
  // (1, msg) and lets go of it. Otherwise nothing: an empty result leaves the callback waiting,
  // a second result without a new sign-in is dropped.
  static void NewSignCallback(const std::string& msg);
  static void PlayeGamesSignOut() {}
};

}  // namespace Shell
