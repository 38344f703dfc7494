// TranslateManager: machine translation of player text, directly against Google Cloud
// Translation (REST v2) or through the Android host.
//
// Lives on its own scene object "TranslateManager", which also receives the host's
// messages "TransBack" (a translation), "TransCall" and "MessageFromAndroid" (logged).
// Translate sends one GET and hands the translated text to the script function in a later
// frame. Translate2 numbers each host request; the host answers with "text||number" and the
// callback waiting under that number gets the text once. The API key comes from the scripts
// for each call; it is sent to the service but never written to the log. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "boot/base.h"
#include "scripting/script_value.h"

namespace Shell {

class TranslateManager : public Manager {
 public:
  using Callback = std::function<void(const std::string& text)>;

  // The live manager, set when it is created and cleared when it is destroyed.
  static inline TranslateManager* Instance = nullptr;
  // Number of the last host request.
  static inline std::int32_t key = 0;
  // Host requests waiting for their answer, by number.
  static inline std::map<std::int32_t, Callback> transDict;
  // The translate method of the service; a setting so tests and proxies can point it
  // elsewhere.
  static inline std::string TranslateUrl = "https://translation.googleapis.com/language/translate/v2";
  // The most bytes of the service's answer (one translated text in a small JSON document).
  static constexpr std::uint64_t kReplyMaxBytes = 1ull << 20;

  // GET TranslateUrl?q=&target=&source=&key=&cid= (values percent-encoded); on success
  // luaFun (when set) gets data.translations[0].translatedText of the reply. A failed
  // request logs "ERROR:" + error + "_" + the URL with the key's value left out.
  void Translate(const std::string& sourceText, const std::string& sourceLan, const std::string& targetLan,
                 std::shared_ptr<ScriptFunction> luaFun, const std::string& key, const std::string& client_id);

  // Asks the host's "googleTranslate" (text, source, target, request number) and keeps
  // action for its answer. Does nothing off Android. A host failure reaches the caller and
  // nothing is kept.
  void Translate2(const std::string& sourceText, const std::string& sourceLan, const std::string& targetLan,
                  Callback action);

  // "translation||number" from the host: the callback waiting under number gets the
  // translation and is dropped. Unknown or malformed answers are ignored.
  void TransBack(const std::string& result);
  // A message of the host, logged.
  void TransCall(const std::string& message);

  bool onMessage(const std::string& method, const std::string& text) override;

  // The request URL of Translate; with showKey false the key's value is left out, for logs.
  static std::string BuildTranslateUrl(const std::string& sourceText, const std::string& sourceLan,
                                       const std::string& targetLan, const std::string& key,
                                       const std::string& client_id, bool showKey);

 protected:
  void awake() override;
  void onDestroy() override;
};

}  // namespace Shell
