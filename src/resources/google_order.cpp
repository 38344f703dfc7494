// The pending-purchase list of the game manager.
#include <exception>
#include <string>

#include "boot/util_log.h"
#include "json/my_json.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "resources/game_manager.h"

namespace Shell {

namespace {

// The message's "orderId" when it is a JSON object with a non-empty string there, else "".
std::string orderIdOf(const JsonNodePtr& node) {
  if (!node || node->type() != jsontype::Object || !node->HaveDictItem("orderId")) return "";
  const JsonNodePtr& id = node->GetDictItem("orderId");
  return id && id->type() == jsontype::Value_String ? id->AsString() : "";
}

JsonNodePtr parseOrNull(const std::string& text) {
  try {
    return MyJson::Parse(text);
  } catch (const std::exception&) {
    return JsonNodePtr();
  }
}

void persist(platform::Preferences& prefs) {
  try {
    prefs.save();
  } catch (const std::exception& e) {
    // The list stays in memory and is written with the next save; the host re-delivers a
    // purchase it has not consumed when the game starts again.
    Util::LogError(std::string("GoogleOrder: the preferences could not be written: ") + e.what());
  }
}

// Keeps a text that cannot join the list, so a paid purchase is never silently dropped.
void quarantine(platform::Preferences& prefs, const std::string& text, const std::string& why) {
  Util::LogError("GoogleOrder: " + why + ", kept in " + GameManager::kGoogleOrderQuarantineKey + ": " + text);
  JsonNodePtr kept = parseOrNull(prefs.getString(GameManager::kGoogleOrderQuarantineKey));
  if (!kept || kept->type() != jsontype::Array) {
    // A damaged quarantine list is kept too, as the first entry of the new one.
    const std::string old = prefs.getString(GameManager::kGoogleOrderQuarantineKey);
    kept = make_node<JsonNode_Array>();
    if (!old.empty()) kept->AddArrayValue(std::string_view(old));
  }
  kept->AddArrayValue(std::string_view(text));
  std::string out;
  kept->ConvertToString(out);
  prefs.setString(GameManager::kGoogleOrderQuarantineKey, out);
}

}  // namespace

void GameManager::SaveGoogleOrder(const std::string& msg) {
  platform::Preferences& prefs = platform::prefs();
  JsonNodePtr order = parseOrNull(msg);
  const std::string orderId = orderIdOf(order);
  if (orderId.empty()) {
    quarantine(prefs, msg, "the purchase message has no \"orderId\"");
    persist(prefs);
    return;
  }

  const std::string stored = prefs.getString(kGoogleOrderKey);
  JsonNodePtr list;
  if (!stored.empty()) {
    list = parseOrNull(stored);
    if (!list || list->type() != jsontype::Array) {
      quarantine(prefs, stored, "the stored list is not a JSON array");
      list = JsonNodePtr();
    }
  }
  if (list) {
    for (int i = 0; i < list->GetListCount(); ++i) {
      if (orderIdOf(list->GetArrayItem(i)) == orderId) return;
    }
  } else {
    list = make_node<JsonNode_Array>();
  }
  list->AddArrayValue(order);
  std::string text;
  list->ConvertToString(text);
  prefs.setString(kGoogleOrderKey, text);
  persist(prefs);
  Util::Log("c# GoogleOrder Save:" + text);
}

}  // namespace Shell
