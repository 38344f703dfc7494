// LangManager: the key-value text table of the current language, filled by the scripts.
//
// Init takes the lines of a language file, each "key|text". Loading adds to the table (a
// later line, or a later Init, replaces the text of a key it repeats). Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace Shell {

class LangManager {
 public:
  // Constructible for the scripts; an instance holds nothing.
  LangManager() = default;

  static inline std::unordered_map<std::string, std::string> langDict;

  // Each non-empty line is split at its first '|': the key before it, the text after it (a
  // text may hold '|' itself). A line without '|' is skipped with a warning.
  static void Init(const std::vector<std::string>& contents);
  // The text of key, or "" when there is none.
  static std::string getLang(const std::string& key);
};

}  // namespace Shell
