/*
 * Holds the payload of plain numbers, booleans and null in one double, with two flags telling
 * which kind it is. The setters rewrite value and flags together, so an old kind never lingers.
 * AsDouble, AsInt and AsBool check the flags and throw on the wrong kind, while the conversion
 * operators skip that check. Reading and printing of digits is left to the shared scanner and
 * number helpers.
 */
#include "json/json_node_value_number.h"

#include <algorithm>
#include <cmath>

#include "json/json_errors.h"
#include "json/json_number.h"
#include "json/json_scanner.h"
#include "json/scan_obj.h"

namespace Shell {

JsonPtr<JsonNode_ValueNumber> JsonNode_ValueNumber::MakeNull() {
  auto node = make_node<JsonNode_ValueNumber>();
  node->isNull = true;
  return node;
}

void JsonNode_ValueNumber::ConvertToString(std::string& sb) const {
  if (isBool) {
    // Truncates first, so a stored 0.5 prints as false.
    sb += std::trunc(value) != 0 ? "true" : "false";
  } else if (isNull) {
    sb += "null";
  } else {
    detail::AppendNumber(sb, value);
  }
}

void JsonNode_ValueNumber::ConvertToStringPhp(std::string& sb) const { ConvertToString(sb); }
void JsonNode_ValueNumber::ConvertToStringWithFormat(std::string& sb, int) const { ConvertToString(sb); }
void JsonNode_ValueNumber::ConvertToStringPhpWithFormat(std::string& sb, int) const { ConvertToString(sb); }

std::string JsonNode_ValueNumber::ToString() const {
  std::string s;
  ConvertToString(s);
  return s;
}

void JsonNode_ValueNumber::Scan(ScanObj& scan) {
  detail::Scanner scanner(scan.json);
  const char* p = scanner.begin() + std::min(scan.seed, scan.json.size());
  scanner.ScanNumberToken(p, *this);
  // The scanner stops on the terminator, not past it: "12,5" from seed 0 leaves seed 2. If the
  // token is no number or literal it throws, and seed keeps its old value.
  scan.seed = static_cast<std::size_t>(p - scanner.begin());
}

void JsonNode_ValueNumber::SetValue(double v) {
  value = v;
  isBool = false;
  isNull = false;
}

void JsonNode_ValueNumber::SetValue(bool v) {
  value = v ? 1.0 : 0.0;
  isBool = true;
  isNull = false;
}

double JsonNode_ValueNumber::AsDouble() const {
  if (isBool || isNull) throw JsonValueTypeError();
  return value;
}

int JsonNode_ValueNumber::AsInt() const {
  if (isBool || isNull) throw JsonValueTypeError();
  return detail::TruncToInt32(value);
}

bool JsonNode_ValueNumber::AsBool() const {
  // Strict about kind: a plain 1 throws as well.
  if (!isBool) throw JsonValueTypeError();
  return std::trunc(value) != 0;
}

bool JsonNode_ValueNumber::IsNull() const { return isNull; }

// true converts to 1, and a null made by MakeNull or read by Scan to 0.
JsonNode_ValueNumber::operator std::int32_t() const noexcept { return detail::TruncToInt32(value); }
JsonNode_ValueNumber::operator std::uint32_t() const noexcept { return detail::TruncToUInt32(value); }

}  // namespace Shell
