#include "json/json_node_array.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "json/json_number.h"
#include "json/json_scanner.h"
#include "json/scan_obj.h"

namespace Shell {
namespace {

[[noreturn]] void ThrowIndex() {
  throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
}

void CheckArrayNode(const JsonNodePtr& node) {
  if (!node) throw std::invalid_argument("a JSON array cannot hold a null node");
}

// Shared shape of the two indented printers.
template <class PrintChild>
void PrintIndented(std::string& sb, const JsonNode_Array::List& items, int spacesub, const char* open, char close,
                   PrintChild print) {
  const std::size_t indent = static_cast<std::size_t>(std::max(spacesub, 0));
  sb += open;
  sb += '\n';
  for (std::size_t i = 0; i < items.size(); ++i) {
    sb.append(indent, ' ');
    print(*items[i], spacesub + 4);
    if (i + 1 < items.size()) sb += ',';
    sb += '\n';
  }
  sb.append(indent, ' ');
  sb += close;
}

}  // namespace

JsonNode_Array::JsonNode_Array(std::vector<JsonNodePtr> items) : IJsonNode(jsontype::Array) {
  for (const auto& node : items) CheckArrayNode(node);
  items_.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

void JsonNode_Array::ConvertToString(std::string& sb) const {
  sb += '[';
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i != 0) sb += ',';
    items_[i]->ConvertToString(sb);
  }
  sb += ']';
}

void JsonNode_Array::ConvertToStringPhp(std::string& sb) const {
  sb += "Array(";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i != 0) sb += ',';
    items_[i]->ConvertToStringPhp(sb);
  }
  sb += ')';
}

void JsonNode_Array::ConvertToStringWithFormat(std::string& sb, int spacesub) const {
  PrintIndented(sb, items_, spacesub, "[", ']',
                [&sb](const IJsonNode& n, int indent) { n.ConvertToStringWithFormat(sb, indent); });
}

void JsonNode_Array::ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const {
  PrintIndented(sb, items_, spacesub, "Array(", ')',
                [&sb](const IJsonNode& n, int indent) { n.ConvertToStringPhpWithFormat(sb, indent); });
}

std::string JsonNode_Array::ToString() const {
  std::string s;
  ConvertToString(s);
  return s;
}

void JsonNode_Array::Scan(ScanObj& scan) {
  if (scan.seed >= scan.json.size()) {
    scan.seed = scan.json.size();
    return;
  }
  detail::Scanner scanner(scan.json);
  const char* p = scanner.begin() + scan.seed;
  std::size_t base = scanner.ScanArrayItems(p);
  auto& read = scanner.items();
  items_.insert(items_.end(), std::make_move_iterator(read.begin() + static_cast<std::ptrdiff_t>(base)),
                std::make_move_iterator(read.end()));
  scan.seed = static_cast<std::size_t>(p - scanner.begin());
}

// Characters before the first '[' are skipped; the index runs to the next ']'.
JsonNodePtr JsonNode_Array::Get(std::string_view path) const {
  if (path.empty()) return self();
  std::size_t open = path.find('[');
  if (open == std::string_view::npos) return nullptr;
  std::size_t close = path.find(']', open + 1);
  if (close == std::string_view::npos) return nullptr;
  std::int32_t index = detail::ParseInt32(path.substr(open + 1, close - open - 1));
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<std::size_t>(index)]->Get(path.substr(close + 1));
}

const JsonNodePtr& JsonNode_Array::GetArrayItem(int index) const {
  if (index < 0) ThrowIndex();
  return at(static_cast<std::size_t>(index));
}

void JsonNode_Array::AddArrayValue(JsonNodePtr node) { push_back(std::move(node)); }

void JsonNode_Array::SetArrayValue(int index, JsonNodePtr node) {
  if (index < 0) ThrowIndex();
  set(static_cast<std::size_t>(index), std::move(node));
}

int JsonNode_Array::GetListCount() const { return static_cast<int>(items_.size()); }

const JsonNodePtr& JsonNode_Array::at(std::size_t i) const {
  if (i >= items_.size()) ThrowIndex();
  return items_[i];
}

void JsonNode_Array::push_back(JsonNodePtr node) {
  CheckArrayNode(node);
  items_.push_back(std::move(node));
}

void JsonNode_Array::set(std::size_t i, JsonNodePtr node) {
  CheckArrayNode(node);
  if (i >= items_.size()) ThrowIndex();
  items_[i] = std::move(node);
}

}  // namespace Shell
