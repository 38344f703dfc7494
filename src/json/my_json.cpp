/*
 * Reads the first value of a text into a node tree. Both Parse overloads lead to Scan, which does
 * the walking, and whatever Scan throws leaves Parse as a JsonParseError.
 */
#include "json/my_json.h"

#include <stdexcept>
#include <string>

#include "json/json_scanner.h"

namespace Shell {

JsonNodePtr MyJson::Parse(std::string_view json) {
  try {
    ScanObj scan(json);
    return Scan(scan);
  } catch (...) {
    throw JsonParseError("parse err:" + std::string(json));
  }
}

JsonNodePtr MyJson::Parse(const char* json) {
  if (json == nullptr) {
    try {
      // Thrown and caught at once, so that JsonParseError is raised while a cause is being
      // handled, just as in the other overload.
      throw std::invalid_argument("the text is null");
    } catch (...) {
      throw JsonParseError("parse err:");
    }
  }
  return Parse(std::string_view(json));
}

JsonNodePtr MyJson::Scan(ScanObj& scan) {
  // The scan starts at the first byte of the text; a seed set beforehand is not read, only
  // overwritten.
  detail::Scanner scanner(scan.json);
  const char* p = scanner.begin();
  while (p != scanner.end() && detail::IsScanSpace(*p)) ++p;
  if (p == scanner.end()) {
    scan.seed = scan.json.size();
    return nullptr;
  }
  JsonNodePtr root = scanner.ScanValue(p);
  scan.seed = static_cast<std::size_t>(p - scanner.begin());
  return root;
}

JsonNodePtr MyJson::ScanFirst(char c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
      return nullptr;
    case '"':
      return make_node<JsonNode_ValueString>();
    case '[':
      return make_node<JsonNode_Array>();
    case '{':
      return make_node<JsonNode_Object>();
    default:
      return make_node<JsonNode_ValueNumber>();
  }
}

}  // namespace Shell
