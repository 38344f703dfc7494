// Number node: plain numbers, the literals true/false (isBool) and null (isNull).
#pragma once

#include <cstdint>
#include <string>

#include "json/ijson_node.h"

namespace Shell {

// The kind lives in the two flags, and the constructors and setters here never set both. Printing
// checks isBool before isNull, so code writing the public fields directly must keep the flags
// consistent itself.
class JsonNode_ValueNumber final : public IJsonNode {
 public:
  JsonNode_ValueNumber() noexcept : IJsonNode(jsontype::Value_Number) {}
  explicit JsonNode_ValueNumber(double v) noexcept : IJsonNode(jsontype::Value_Number), value(v) {}
  explicit JsonNode_ValueNumber(bool v) noexcept
      : IJsonNode(jsontype::Value_Number), value(v ? 1.0 : 0.0), isBool(true) {}
  // Passes through double, so an integer beyond 2^53 may be rounded: 9007199254740993 would be
  // stored as 9007199254740992.
  template <JsonNumberArg T>
  explicit JsonNode_ValueNumber(T v) noexcept : JsonNode_ValueNumber(static_cast<double>(v)) {}

  // A new node holding JSON null.
  static JsonPtr<JsonNode_ValueNumber> MakeNull();

  void ConvertToString(std::string& sb) const override;
  void ConvertToStringPhp(std::string& sb) const override;
  void ConvertToStringWithFormat(std::string& sb, int spacesub) const override;
  void ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const override;
  void Scan(ScanObj& scan) override;

  using IJsonNode::SetValue;
  void SetValue(double v) override;
  void SetValue(bool v) override;

  double AsDouble() const override;
  int AsInt() const override;
  bool AsBool() const override;
  bool IsNull() const override;
  std::string ToString() const override;

  // Conversions without a kind check. Out-of-range values saturate (NaN gives 0).
  explicit operator double() const noexcept { return value; }
  explicit operator float() const noexcept { return static_cast<float>(value); }
  explicit operator std::int32_t() const noexcept;
  explicit operator std::uint32_t() const noexcept;  // negative values give 0
  // Goes through the unsigned conversion, so 0.5, negative numbers and NaN give false, and 1.5
  // gives true. Unlike AsBool, it accepts plain numbers and null.
  explicit operator bool() const noexcept { return static_cast<std::uint32_t>(*this) != 0; }

  // Booleans are kept here as 1 or 0.
  double value = 0;
  bool isBool = false;
  bool isNull = false;

 protected:
  // Protected, so a node cannot be a local variable or be deleted directly from outside.
  ~JsonNode_ValueNumber() override = default;
};

}  // namespace Shell
