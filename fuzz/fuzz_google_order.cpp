// Fuzz target for the pending-purchase list the host's purchase reports fill.
//
// Input: host messages separated by line ends, any bytes (a first line "STORED:<text>" is the
// list an earlier run left, which may be damaged). Properties checked after each message:
//  - "GoogleOrder" is empty, still the stored text, or one JSON array, and never shrinks;
//  - the shell never adds a second element with a non-empty "orderId" already there;
//  - a message that is an object with a non-empty text "orderId" has that id in the list;
//  - "GoogleOrderQuarantine" is empty or a JSON array of texts, and only grows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "json/my_json.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "resources/game_manager.h"

namespace {

using Shell::GameManager;
using Shell::JsonNodePtr;
using Shell::jsontype;

class MemoryPrefs final : public platform::Preferences {
 public:
  int getInt(const std::string&, int d) const override { return d; }
  float getFloat(const std::string&, float d) const override { return d; }
  std::string getString(const std::string& key, const std::string& d) const override {
    auto it = values.find(key);
    return it == values.end() ? d : it->second;
  }
  void setInt(const std::string&, int) override {}
  void setFloat(const std::string&, float) override {}
  void setString(const std::string& key, const std::string& value) override { values[key] = value; }
  bool hasKey(const std::string& key) const override { return values.count(key) != 0; }
  void deleteKey(const std::string& key) override { values.erase(key); }
  void deleteAll() override { values.clear(); }
  void save() override {}
  std::map<std::string, std::string> values;
};

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

JsonNodePtr parsed(const std::string& text) {
  try {
    return Shell::MyJson::Parse(text);
  } catch (...) {
    return JsonNodePtr();
  }
}

std::string idOf(const JsonNodePtr& node) {
  if (!node || node->type() != jsontype::Object || !node->HaveDictItem("orderId")) return "";
  const JsonNodePtr& id = node->GetDictItem("orderId");
  return id && id->type() == jsontype::Value_String ? id->AsString() : "";
}

// The array in prefs under key, or null when the key is empty or holds `untouched`; aborts on
// anything else.
JsonNodePtr arrayAt(const MemoryPrefs& prefs, const std::string& key, const std::string& untouched = "") {
  const std::string text = prefs.getString(key, "");
  if (text.empty() || text == untouched) return JsonNodePtr();
  JsonNodePtr list = parsed(text);
  if (!list || list->type() != jsontype::Array) Fail("not a JSON array", text);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MemoryPrefs prefs;
  platform::install(platform::Services{.prefs = &prefs});
  std::size_t start = 0;
  bool first = true;
  std::string damaged;                   // a stored text that is not an array (kept until an order replaces it)
  std::map<std::string, int> storedIds;  // how often each id was in the stored list
  int orders = 0;
  int kept = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string message(input.substr(start, end - start));
    start = end + 1;
    if (first && message.starts_with("STORED:")) {
      const std::string stored = message.substr(7);
      prefs.setString(GameManager::kGoogleOrderKey, stored);
      if (JsonNodePtr list = parsed(stored); list && list->type() == jsontype::Array) {
        for (int i = 0; i < list->GetListCount(); ++i) ++storedIds[idOf(list->GetArrayItem(i))];
      } else {
        damaged = stored;
      }
      first = false;
      continue;
    }
    first = false;
    GameManager::SaveGoogleOrder(message);

    const std::string text = prefs.getString(GameManager::kGoogleOrderKey, "");
    const bool untouched = !damaged.empty() && text == damaged;
    const JsonNodePtr list = arrayAt(prefs, GameManager::kGoogleOrderKey, damaged);
    const int count = list ? list->GetListCount() : 0;
    if (count < orders) Fail("the list shrank", text);
    orders = count;
    std::map<std::string, int> ids;
    for (int i = 0; i < count; ++i) ++ids[idOf(list->GetArrayItem(i))];
    for (const auto& [id, n] : ids) {
      // A stored list that was kept may repeat ids already; the shell adds none.
      const auto before = storedIds.find(id);
      if (!id.empty() && n > std::max(1, before == storedIds.end() ? 0 : before->second))
        Fail("a repeated orderId", id);
    }
    const std::string id = idOf(parsed(message));
    if (!id.empty() && !untouched && !ids.count(id)) Fail("a reported order is missing", message);
    if (!id.empty() && untouched) Fail("a reported order left a damaged list in place", message);

    const JsonNodePtr quarantine = arrayAt(prefs, GameManager::kGoogleOrderQuarantineKey);
    const int q = quarantine ? quarantine->GetListCount() : 0;
    if (q < kept) Fail("the quarantine shrank");
    for (int i = 0; i < q; ++i) {
      if (quarantine->GetArrayItem(i)->type() != jsontype::Value_String) Fail("a quarantined entry is not a text");
    }
    kept = q;
  }
  platform::install(platform::Services{});
  return 0;
}
