// ClientSettings: the JSON documents handed in at run time (settings, local settings and two
// message tables) and the names of a few persisted preference keys.
//
// getMessageByLang gives the texts shown before the scripts run in the user's language:
// from the flat table langObj2 once the status reply filled it, else from the per-language
// table langObj under the persisted "Language" code (falling back to "en"), else the
// caller's default. Main thread only; the scripts may call every operation.
#pragma once

#include <string>

#include "json/ijson_node.h"

namespace Shell {

class ClientSettings {
 public:
  // Constructible for the scripts; an instance holds nothing.
  ClientSettings() = default;

  // Names of persisted preference keys; each holds its own name. "AUTH_TOKEN" keys the
  // authentication token in the protected credential storage.
  static inline std::string BundleVersion = "BundleVersion";
  static inline std::string UpdateMode = "UpdateMode";
  static inline std::string ResVersion = "ResVersion";
  static inline std::string LuaBundleMode = "LuaBundleMode";
  static inline std::string AUTH_TOKEN = "AUTH_TOKEN";

  static inline bool NeedUpdate = false;

  static inline JsonNodePtr settings;
  static inline JsonNodePtr local_settings;
  // message key -> { language code -> text }
  static inline JsonNodePtr langObj;
  // message key -> text in the user's language (the status reply's "loading" member)
  static inline JsonNodePtr langObj2;

  // settings becomes the parsed text ({} for an empty text). A parse failure reaches the
  // caller (JsonParseError) and keeps the old document.
  static void WriteSettings(const std::string& text);
  // Text of settings[key], "" when absent. Throws std::logic_error before WriteSettings.
  static std::string GetKey(const std::string& key);

  // local_settings becomes the parsed text ({} for an empty text); parse failures as above.
  static void WriteLocalSettings(const std::string& text);
  // Text of local_settings["type"], or "1".
  static std::string GetSocketType();
  // Text of local_settings[key], "" when the document or the key is absent.
  static std::string GetValue(const std::string& key);

  // langObj becomes the parsed text ({} for an empty text); on a parse failure the text and
  // the failure are logged and the old table stays.
  static void WriteLangSetttings(const std::string& text);
  // The same for langObj2.
  static void WriteLangSetttings2(const std::string& text);

  static std::string getMessageByLang(const std::string& message, const std::string& defaultMess);

  // Back to the state before anything was handed in (tests, and a fresh boot in one process).
  static void ResetToDefaults();
};

}  // namespace Shell
