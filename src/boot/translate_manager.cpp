#include "boot/translate_manager.h"

#include <charconv>
#include <exception>
#include <vector>

#include "boot/util_log.h"
#include "boot/util_url.h"
#include "json/my_json.h"
#include "platform/android_host.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "platform/task.h"
#include "platform/web_request.h"

namespace Shell {

namespace {

const JsonNodePtr* member(const JsonNodePtr& node, const char* key) {
  if (!node || node->type() != jsontype::Object) return nullptr;
  return node->asDict().find(key);
}

// data.translations[0].translatedText of a reply; false when the reply has none.
bool translatedText(const std::string& body, std::string& out) {
  JsonNodePtr root;
  try {
    root = MyJson::Parse(body);
  } catch (const JsonParseError& e) {
    const std::string cause = e.cause_message();
    Util::LogError("TranslateManager.Translate: the reply is not JSON (" + (cause.empty() ? "parse error" : cause) +
                   ")");
    return false;
  }
  const JsonNodePtr* data = member(root, "data");
  const JsonNodePtr* list = data ? member(*data, "translations") : nullptr;
  if (!list || (*list)->type() != jsontype::Array || (*list)->AsList().empty()) return false;
  const JsonNodePtr* text = member((*list)->AsList()[0], "translatedText");
  if (!text) return false;
  out = (*text)->ToString();
  return true;
}

platform::Task runTranslate(std::string url, std::string shownUrl, std::shared_ptr<ScriptFunction> luaFun) {
  platform::WebRequestOptions options;
  options.maxBodyBytes = TranslateManager::kReplyMaxBytes;
  std::shared_ptr<platform::WebRequest> request = platform::web().get(url, options);
  url.clear();  // the only copy of the key outside the request
  co_await platform::awaitRequest(request);
  if (const std::string error = request->error(); !error.empty()) {
    Util::LogOnScreen("ERROR:" + error + "_" + shownUrl);
    co_return;
  }
  std::string text;
  if (!translatedText(request->text(), text)) {
    Util::LogWarning("TranslateManager.Translate: the reply holds no data.translations[0].translatedText");
    co_return;
  }
  if (!luaFun) co_return;
  try {
    luaFun->call({ScriptValue{text}});
  } catch (const std::exception& e) {
    Util::LogError(std::string("TranslateManager.Translate: the script callback failed: ") + e.what());
  }
}

}  // namespace

std::string TranslateManager::BuildTranslateUrl(const std::string& sourceText, const std::string& sourceLan,
                                                const std::string& targetLan, const std::string& apiKey,
                                                const std::string& client_id, bool showKey) {
  return TranslateUrl + "?q=" + Util::PercentEncode(sourceText) + "&target=" + Util::PercentEncode(targetLan) +
         "&source=" + Util::PercentEncode(sourceLan) + "&key=" + (showKey ? Util::PercentEncode(apiKey) : "") +
         "&cid=" + Util::PercentEncode(client_id);
}

void TranslateManager::Translate(const std::string& sourceText, const std::string& sourceLan,
                                 const std::string& targetLan, std::shared_ptr<ScriptFunction> luaFun,
                                 const std::string& apiKey, const std::string& client_id) {
  startTask(runTranslate(BuildTranslateUrl(sourceText, sourceLan, targetLan, apiKey, client_id, true),
                         BuildTranslateUrl(sourceText, sourceLan, targetLan, apiKey, client_id, false),
                         std::move(luaFun)));
}

void TranslateManager::Translate2(const std::string& sourceText, const std::string& sourceLan,
                                  const std::string& targetLan, Callback action) {
  if (platform::device().platform != platform::RuntimePlatform::Android) {
    Util::LogWarning("TranslateManager.Translate2: host translation needs the Android host; ignored here");
    return;
  }
  // A 32-bit counter that wraps instead of overflowing.
  key = static_cast<std::int32_t>(static_cast<std::uint32_t>(key) + 1u);
  const std::int32_t id = key;
  transDict[id] = std::move(action);
  try {
    const std::string answer =
        platform::android().call("googleTranslate", {sourceText, sourceLan, targetLan, std::to_string(id)});
    Util::LogOnScreen(answer);
  } catch (...) {
    transDict.erase(id);  // no answer can come for a request the host refused
    throw;
  }
}

void TranslateManager::TransBack(const std::string& result) {
  // The number comes last, so a translation that holds "||" itself still reads right.
  const std::size_t sep = result.rfind("||");
  if (sep == std::string::npos) {
    Util::LogWarning("TranslateManager.TransBack: answer without \"||\" and request number ignored: " + result);
    return;
  }
  const std::string number = result.substr(sep + 2);
  std::int32_t id = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
  if (ec != std::errc() || end != number.data() + number.size()) {
    Util::LogWarning("TranslateManager.TransBack: request number '" + number + "' is not a number; ignored");
    return;
  }
  auto it = transDict.find(id);
  if (it == transDict.end()) return;  // already answered, or never asked
  Callback callback = std::move(it->second);
  transDict.erase(it);
  if (callback) callback(result.substr(0, sep));
}

void TranslateManager::TransCall(const std::string& message) { Util::LogOnScreen(message); }

bool TranslateManager::onMessage(const std::string& method, const std::string& text) {
  if (method == "TransBack") {
    TransBack(text);
  } else if (method == "TransCall") {
    TransCall(text);
  } else if (method == "MessageFromAndroid") {
    Util::Log("MessageFromAndroid:" + text);
  } else {
    return false;
  }
  return true;
}

void TranslateManager::awake() { Instance = this; }

void TranslateManager::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

}  // namespace Shell
