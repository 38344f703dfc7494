#include "services/android_bridge.h"

#include <exception>
#include <stdexcept>

#include "boot/app_facade.h"
#include "boot/util_log.h"
#include "json/my_json.h"
#include "platform/android_host.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "resources/game_manager.h"
#include "scripting/entry_points.h"
#include "scripting/script_calls.h"
#include "services/play_games.h"

namespace Shell {

namespace Util {

namespace {

bool onAndroid() {
  return platform::installed() && platform::services().device &&
         platform::device().platform == platform::RuntimePlatform::Android;
}

std::string callHost(const std::string& methodName, const std::vector<std::string>& args) {
  Log(methodName + (args.empty() ? "________0" : "________1"));
  return platform::android().call(methodName, args);
}

std::string callHostStatic(const std::string& className, const std::string& methodName,
                           const std::vector<std::string>& args) {
  Log((args.empty() ? "CallAndroidStatic1:" : "CallAndroidStatic2:") + className + "_" + methodName);
  return platform::android().callStatic(className, methodName, args);
}

}  // namespace

void CallAndroid(const std::string& methodName, const std::vector<std::string>& args) {
  if (onAndroid()) callHost(methodName, args);
}

std::string CallAndroidBack(const std::string& methodName, const std::vector<std::string>& args) {
  return onAndroid() ? callHost(methodName, args) : "";
}

void CallAndroidStatic(const std::string& className, const std::string& methodName,
                       const std::vector<std::string>& args) {
  if (onAndroid()) callHostStatic(className, methodName, args);
}

std::string CallAndroidStaticBack(const std::string& className, const std::string& methodName,
                                  const std::vector<std::string>& args) {
  return onAndroid() ? callHostStatic(className, methodName, args) : "";
}

int GetVersionCode() {
  const int versionCode = onAndroid() ? platform::android().versionCode() : 0;
  Log("versionCode:" + std::to_string(versionCode));
  return versionCode;
}

void CallPermission(const std::string& permission) {
  if (!onAndroid()) return;
  platform::AndroidHost& host = platform::android();
  if (!host.hasPermission(permission)) host.requestPermission(permission, 1);
}

void Exit() { platform::engine().requestQuit(0); }

void SetAlias(const std::string& alias) {
  if (onAndroid()) platform::android().call("SetAlias", {alias});
}

}  // namespace Util

namespace {

// The text's root as a JSON object; throws naming the message when it is not one.
JsonNodePtr parseObject(const std::string& method, const std::string& text) {
  JsonNodePtr root = MyJson::Parse(text);
  if (!root || root->type() != jsontype::Object) throw std::invalid_argument(method + ": the host sent no JSON object");
  return root;
}

}  // namespace

HostMessageReceiver* HostMessageReceiver::Attach() {
  platform::GameObject* gameManager = AppFacade::Instance().AppGameManager();
  if (auto* existing = gameManager->getComponent<HostMessageReceiver>()) return existing;
  return gameManager->addComponent<HostMessageReceiver>();
}

bool HostMessageReceiver::onMessage(const std::string& method, const std::string& text) {
  void (*handler)(const std::string&) = nullptr;
  if (method == "AndroidMessage")
    handler = &AndroidMessage;
  else if (method == "AndroidJsonData")
    handler = &AndroidJsonData;
  else if (method == "AndroidToLua")
    handler = &AndroidToLua;
  else if (method == "GoogleLoginBack")
    handler = &GoogleLoginBack;
  if (!handler) return false;
  try {
    handler(text);
  } catch (const std::exception& e) {
    Util::LogError("host message " + method + " dropped: " + e.what());
  }
  return true;
}

void HostMessageReceiver::AndroidMessage(const std::string& text) { Util::Log("AndroidMessage:" + text); }

void HostMessageReceiver::AndroidJsonData(const std::string& text) {
  JsonNodePtr root = parseObject("AndroidJsonData", text);
  const JsonNodePtr event = root->HaveDictItem("event") ? root->GetDictItem("event") : JsonNodePtr();
  if (!event || event->type() != jsontype::Value_Number)
    throw std::invalid_argument("AndroidJsonData: no integer \"event\" in the message");
  const int code = event->AsInt();
  Util::Log("AndroidJsonData event:" + std::to_string(code));
  if (!QueueSocketEvent) {
    Util::LogWarning("AndroidJsonData: no network manager yet, event " + std::to_string(code) + " dropped");
    return;
  }
  QueueSocketEvent(code, text);
}

void HostMessageReceiver::AndroidToLua(const std::string& text) {
  JsonNodePtr root = parseObject("AndroidToLua", text);
  const JsonNodePtr cmd = root->HaveDictItem("cmd") ? root->GetDictItem("cmd") : JsonNodePtr();
  if (cmd && cmd->type() == jsontype::Value_String && cmd->AsString() == "ANDROID_MESSAGE_VERIFY") {
    GameManager::SaveGoogleOrder(text);
  }
  Util::CallMethod(EntryPoints::AndroidManagerModule, EntryPoints::AndroidReceiveMsg, {text});
}

void HostMessageReceiver::GoogleLoginBack(const std::string& text) { PlayGames::NewSignCallback(text); }

}  // namespace Shell
