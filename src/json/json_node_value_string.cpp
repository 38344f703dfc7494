/*
 * Prints a string node as quoted text and reads it back. Printing escapes just the two characters
 * that would end or distort a quoted string, and the scanner undoes this by taking the character
 * after a backslash as it is. An absent value prints like an empty one, because printing goes
 * through AsString.
 */
#include "json/json_node_value_string.h"

#include "json/json_scanner.h"
#include "json/scan_obj.h"

namespace Shell {
namespace {

// Lets AsString return a reference even when there is no value.
const std::string kEmpty;

// Backslashes and double quotes get a backslash in front; nothing else is escaped.
void AppendQuoted(std::string& sb, std::string_view s) {
  sb += '"';
  const char* p = s.data();
  const char* end = p + s.size();
  for (;;) {
    const char* at = detail::FindEither(p, end, '\\', '"');
    sb.append(p, at);
    if (at == end) break;
    sb += '\\';
    sb += *at;
    // Steps past the escaped character; otherwise the search would find it again forever.
    p = at + 1;
  }
  sb += '"';
}

}  // namespace

void JsonNode_ValueString::ConvertToString(std::string& sb) const { AppendQuoted(sb, AsString()); }
void JsonNode_ValueString::ConvertToStringPhp(std::string& sb) const { ConvertToString(sb); }
void JsonNode_ValueString::ConvertToStringWithFormat(std::string& sb, int) const { ConvertToString(sb); }
void JsonNode_ValueString::ConvertToStringPhpWithFormat(std::string& sb, int) const { ConvertToString(sb); }

std::string JsonNode_ValueString::ToString() const { return AsString(); }

void JsonNode_ValueString::Scan(ScanObj& scan) {
  if (scan.seed >= scan.json.size()) {
    // Nothing left to read gives a present, empty string.
    value.emplace();
    scan.seed = scan.json.size();
    return;
  }
  detail::Scanner scanner(scan.json);
  const char* p = scanner.begin() + scan.seed;
  // Reading starts one past p, so the character at seed is taken as the opening quote unchecked.
  value = scanner.ScanStringText(p);
  scan.seed = static_cast<std::size_t>(p - scanner.begin());
}

void JsonNode_ValueString::SetValue(std::string_view v) { value.emplace(v); }

const std::string& JsonNode_ValueString::AsString() const { return value ? *value : kEmpty; }

}  // namespace Shell
