/*
 * Splits language lines into the shared static table and reads texts back by key.
 */
#include "boot/lang_manager.h"

#include "boot/util_log.h"

namespace Shell {

void LangManager::Init(const std::vector<std::string>& contents) {
  for (const std::string& line : contents) {
    if (line.empty()) continue;
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) {
      Util::LogWarning("LangManager.Init: line without '|' skipped (expected key|text): " + line);
      continue;
    }
    // For "a|b|c" the bar is at index 1, giving key "a" and text "b|c"; "a|" stores an empty text.
    langDict.insert_or_assign(line.substr(0, bar), line.substr(bar + 1));
  }
}

std::string LangManager::getLang(const std::string& key) {
  auto it = langDict.find(key);
  return it == langDict.end() ? std::string() : it->second;
}

}  // namespace Shell
