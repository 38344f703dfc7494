// Small helpers shared by the JSON tests.
#pragma once

#include <string>
#include <string_view>

#include "json/my_json.h"

namespace json_test {

inline std::string Compact(const Shell::JsonNodePtr& node) {
  if (!node) return "<null>";
  std::string out;
  node->ConvertToString(out);
  return out;
}

inline std::string ParseCompact(std::string_view text) { return Compact(Shell::MyJson::Parse(text)); }

}  // namespace json_test
