#include "boot/client_settings.h"

#include <stdexcept>

#include "boot/util_log.h"
#include "json/my_json.h"
#include "platform/platform.h"
#include "platform/preferences.h"

namespace Shell {

namespace {

// The parsed document, or an empty object for a text with nothing in it.
JsonNodePtr parseOrEmpty(const std::string& text) {
  JsonNodePtr node = MyJson::Parse(text);
  return node ? node : JsonNodePtr(make_node<JsonNode_Object>());
}

// The member `key` of an object node; null when the node is missing, not an object, or has
// no such member.
const JsonNodePtr* member(const JsonNodePtr& node, const std::string& key) {
  if (!node || node->type() != jsontype::Object) return nullptr;
  return node->asDict().find(key);
}

void writeLangTable(JsonNodePtr& table, const std::string& text) {
  try {
    table = parseOrEmpty(text);
  } catch (const JsonParseError& e) {
    const std::string cause = e.cause_message();
    Util::LogError(text + "\n" + (cause.empty() ? std::string(e.what()) : cause));
  }
}

}  // namespace

void ClientSettings::WriteSettings(const std::string& text) {
  Util::Log("ReadVersionSetttings:" + text);
  settings = parseOrEmpty(text);
}

std::string ClientSettings::GetKey(const std::string& key) {
  if (!settings)
    throw std::logic_error("ClientSettings.GetKey(\"" + key +
                           "\"): no settings document yet; WriteSettings must run first");
  const JsonNodePtr* node = member(settings, key);
  return node ? (*node)->ToString() : std::string();
}

void ClientSettings::WriteLocalSettings(const std::string& text) {
  Util::Log("WriteLocalSettings:" + text);
  local_settings = parseOrEmpty(text);
}

std::string ClientSettings::GetSocketType() {
  const JsonNodePtr* node = member(local_settings, "type");
  return node ? (*node)->ToString() : std::string("1");
}

std::string ClientSettings::GetValue(const std::string& key) {
  const JsonNodePtr* node = member(local_settings, key);
  return node ? (*node)->ToString() : std::string();
}

void ClientSettings::WriteLangSetttings(const std::string& text) {
  Util::Log("WriteLangSetttings:" + text);
  writeLangTable(langObj, text);
}

void ClientSettings::WriteLangSetttings2(const std::string& text) { writeLangTable(langObj2, text); }

std::string ClientSettings::getMessageByLang(const std::string& message, const std::string& defaultMess) {
  if (langObj2) {
    const JsonNodePtr* node = member(langObj2, message);
    if (!node || (*node)->type() != jsontype::Value_String) return defaultMess;
    return (*node)->AsString();
  }
  const JsonNodePtr* entry = member(langObj, message);
  if (!entry) return defaultMess;
  const std::string lang = platform::prefs().getString("Language");
  const JsonNodePtr* text = member(*entry, lang);
  if (!text) text = member(*entry, "en");
  return text ? (*text)->ToString() : defaultMess;
}

void ClientSettings::ResetToDefaults() {
  BundleVersion = "BundleVersion";
  UpdateMode = "UpdateMode";
  ResVersion = "ResVersion";
  LuaBundleMode = "LuaBundleMode";
  AUTH_TOKEN = "AUTH_TOKEN";
  NeedUpdate = false;
  settings = nullptr;
  local_settings = nullptr;
  langObj = nullptr;
  langObj2 = nullptr;
}

}  // namespace Shell
