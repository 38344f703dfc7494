#include "services/play_games.h"

#include "boot/util_log.h"
#include "platform/android_host.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace Shell {

namespace {
bool onAndroid() { return platform::device().platform == platform::RuntimePlatform::Android; }
}  // namespace

void PlayGames::PlayeGamesInit(std::shared_ptr<ScriptFunction> luaFun) {
  try {
    if (onAndroid()) platform::android().call("loginInit", {});
    if (luaFun) luaFun->call({});
  } catch (const std::exception&) {
    Util::LogOnScreen("newLogin  初始化配置错误!");
  }
  // luaFun is released here, whether or not it ran.
}

void PlayGames::PlayeGamesSignIn(std::shared_ptr<ScriptFunction> luaFun) {
  loginCallBack = std::move(luaFun);
  if (onAndroid()) platform::android().call("signIn", {});
}

void PlayGames::NewSignCallback(const std::string& msg) {
  if (!loginCallBack || msg.empty()) return;
  // Cleared before the call, so a callback that signs in again keeps its new callback.
  std::shared_ptr<ScriptFunction> callback = std::move(loginCallBack);
  loginCallBack.reset();
  callback->call({std::int64_t{1}, msg});
}

}  // namespace Shell
