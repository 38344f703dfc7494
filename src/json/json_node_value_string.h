// String node: the text as scanned (without quotes, escapes resolved), possibly absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/ijson_node.h"

namespace Shell {

// Keeps an optional so that a node never given text differs from one holding "". The difference
// shows only in the value field, since AsString, ToString and printing treat both alike.
class JsonNode_ValueString final : public IJsonNode {
 public:
  JsonNode_ValueString() noexcept : IJsonNode(jsontype::Value_String) {}
  explicit JsonNode_ValueString(std::string v) noexcept : IJsonNode(jsontype::Value_String), value(std::move(v)) {}
  explicit JsonNode_ValueString(std::string_view v) : IJsonNode(jsontype::Value_String), value(std::in_place, v) {}
  // Without this overload a literal would be ambiguous between the string and string_view
  // constructors. The pointer must be non-null and zero-terminated.
  explicit JsonNode_ValueString(const char* v) : JsonNode_ValueString(std::string_view(v)) {}

  void ConvertToString(std::string& sb) const override;
  void ConvertToStringPhp(std::string& sb) const override;
  void ConvertToStringWithFormat(std::string& sb, int spacesub) const override;
  void ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const override;
  void Scan(ScanObj& scan) override;

  using IJsonNode::SetValue;
  void SetValue(std::string_view v) override;

  // The reference points into the node, so setting or scanning it again can invalidate what the
  // caller holds.
  const std::string& AsString() const override;
  // The raw text, without quotes or escaping ("" when absent).
  std::string ToString() const override;

  explicit operator std::string() const { return AsString(); }

  std::optional<std::string> value;

 protected:
  ~JsonNode_ValueString() override = default;
};

}  // namespace Shell
