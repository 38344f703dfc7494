// Array node: an ordered, growable list of nodes that callers may use directly as a list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "json/ijson_node.h"

namespace Shell {

namespace detail {
class Scanner;
}

class JsonNode_Array final : public IJsonNode {
 public:
  using value_type = JsonNodePtr;
  using List = std::vector<JsonNodePtr, detail::NodeAllocator<JsonNodePtr>>;
  using const_iterator = List::const_iterator;

  JsonNode_Array() noexcept : IJsonNode(jsontype::Array) {}
  explicit JsonNode_Array(std::vector<JsonNodePtr> items);

  void ConvertToString(std::string& sb) const override;
  void ConvertToStringPhp(std::string& sb) const override;
  void ConvertToStringWithFormat(std::string& sb, int spacesub) const override;
  void ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const override;
  void Scan(ScanObj& scan) override;
  JsonNodePtr Get(std::string_view path) const override;

  const JsonNodePtr& GetArrayItem(int index) const override;
  using IJsonNode::AddArrayValue;
  void AddArrayValue(JsonNodePtr node) override;
  using IJsonNode::SetArrayValue;
  void SetArrayValue(int index, JsonNodePtr node) override;
  JsonNode_Array& AsList() override { return *this; }
  using IJsonNode::AsList;
  int GetListCount() const override;
  std::string ToString() const override;

  // The list view. Elements are never null: storing a null handle throws std::invalid_argument.
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const JsonNodePtr& operator[](std::size_t i) const noexcept { return items_[i]; }
  const JsonNodePtr& at(std::size_t i) const;  // std::out_of_range outside the list
  void push_back(JsonNodePtr node);
  void set(std::size_t i, JsonNodePtr node);  // std::out_of_range outside the list
  void reserve(std::size_t n) { items_.reserve(n); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }

 protected:
  ~JsonNode_Array() override = default;

 private:
  friend class detail::Scanner;

  List items_;
};

}  // namespace Shell
