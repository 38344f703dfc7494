// MyJson: the shell's lenient JSON reader. Every JSON document of the shell goes through it.
//
// The parser forgives missing commas, colons and closing brackets, and resolves a backslash
// only by taking the next character as it is. docs/json.md records ownership, memory use and
// the choices made on edge cases.
#pragma once

#include <string_view>

#include "json/ijson_node.h"
#include "json/json_errors.h"
#include "json/json_node_array.h"
#include "json/json_node_object.h"
#include "json/json_node_value_number.h"
#include "json/json_node_value_string.h"
#include "json/scan_obj.h"

namespace Shell {

class MyJson {
 public:
  MyJson() = delete;

  // Containers nested deeper than this fail the parse rather than exhaust the stack.
  static constexpr int kMaxDepth = 1000;

  // The root node of the text, or null when the text is empty or only white space. Anything
  // after the first value is ignored. Throws JsonParseError ("parse err:" + text).
  static JsonNodePtr Parse(std::string_view json);
  // An absent (null) text fails like an unreadable one.
  static JsonNodePtr Parse(const char* json);

  // The scanning step behind Parse: the first value of scan.json, or null.
  static JsonNodePtr Scan(ScanObj& scan);

  // A new empty node of the kind that `c` starts, or null for white space.
  static JsonNodePtr ScanFirst(char c);
};

}  // namespace Shell
