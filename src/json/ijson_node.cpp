/*
 * Supplies the default behaviour that node kinds inherit: an operation throws until a kind
 * overrides it. The overloads taking plain values are not virtual; they wrap the value in a scalar
 * node, or check a C string, and forward to a virtual overload. A container kind therefore
 * overrides only the JsonNodePtr form to accept numbers, booleans and text as well.
 */
#include "json/ijson_node.h"

#include <stdexcept>

#include "json/json_errors.h"
#include "json/json_node_value_number.h"
#include "json/json_node_value_string.h"

namespace Shell {
namespace {

std::string_view CheckedText(const char* value) {
  // Must come before the conversion, because building a string_view from a null pointer is
  // undefined behaviour.
  if (value == nullptr) throw std::invalid_argument("text is null");
  return value;
}

}  // namespace

// A scalar answers a lookup only with itself, for the empty path.
JsonNodePtr IJsonNode::Get(std::string_view path) const { return path.empty() ? self() : nullptr; }

// Returns a reference to a handle, so an override must refer to a handle that outlives the call.
const JsonNodePtr& IJsonNode::GetArrayItem(int) const { throw NotImplementedError(); }
const JsonNodePtr& IJsonNode::GetDictItem(std::string_view) const { throw NotImplementedError(); }

void IJsonNode::AddArrayValue(JsonNodePtr) { throw NotImplementedError(); }
// The node is built before the virtual call; if that throws, the handle releases it.
void IJsonNode::AddArrayValue(double value) { AddArrayValue(make_node<JsonNode_ValueNumber>(value)); }
// Booleans are held in number nodes, as jsontype has no boolean kind.
void IJsonNode::AddArrayValue(bool value) { AddArrayValue(make_node<JsonNode_ValueNumber>(value)); }
void IJsonNode::AddArrayValue(std::string_view value) { AddArrayValue(make_node<JsonNode_ValueString>(value)); }
// Without this overload a string literal would pick the bool one, since pointer to bool is a
// standard conversion and ranks above the conversion to string_view.
void IJsonNode::AddArrayValue(const char* value) { AddArrayValue(CheckedText(value)); }

void IJsonNode::SetArrayValue(int, JsonNodePtr) { throw NotImplementedError(); }
void IJsonNode::SetArrayValue(int index, double value) { SetArrayValue(index, make_node<JsonNode_ValueNumber>(value)); }
void IJsonNode::SetArrayValue(int index, bool value) { SetArrayValue(index, make_node<JsonNode_ValueNumber>(value)); }
void IJsonNode::SetArrayValue(int index, std::string_view value) {
  SetArrayValue(index, make_node<JsonNode_ValueString>(value));
}
void IJsonNode::SetArrayValue(int index, const char* value) { SetArrayValue(index, CheckedText(value)); }

void IJsonNode::SetDictValue(std::string_view, JsonNodePtr) { throw NotImplementedError(); }
void IJsonNode::SetDictValue(std::string_view key, double value) {
  SetDictValue(key, make_node<JsonNode_ValueNumber>(value));
}
void IJsonNode::SetDictValue(std::string_view key, bool value) {
  SetDictValue(key, make_node<JsonNode_ValueNumber>(value));
}
void IJsonNode::SetDictValue(std::string_view key, std::string_view value) {
  SetDictValue(key, make_node<JsonNode_ValueString>(value));
}
void IJsonNode::SetDictValue(std::string_view key, const char* value) { SetDictValue(key, CheckedText(value)); }

void IJsonNode::SetValue(double) { throw NotImplementedError(); }
void IJsonNode::SetValue(std::string_view) { throw NotImplementedError(); }
void IJsonNode::SetValue(bool) { throw NotImplementedError(); }
// Forwards to the string_view overload, so a null pointer is rejected even on kinds that do not
// support SetValue.
void IJsonNode::SetValue(const char* value) { SetValue(CheckedText(value)); }

double IJsonNode::AsDouble() const { throw NotImplementedError(); }
int IJsonNode::AsInt() const { throw NotImplementedError(); }
bool IJsonNode::AsBool() const { throw NotImplementedError(); }
bool IJsonNode::IsNull() const { throw NotImplementedError(); }
const std::string& IJsonNode::AsString() const { throw NotImplementedError(); }

// The const overloads of AsList and asDict in the header call these, so one override serves both.
JsonNode_Array& IJsonNode::AsList() { throw NotImplementedError(); }
JsonNode_Object& IJsonNode::asDict() { throw NotImplementedError(); }

bool IJsonNode::HaveDictItem(std::string_view) const { throw NotImplementedError(); }
int IJsonNode::GetListCount() const { throw NotImplementedError(); }

}  // namespace Shell
