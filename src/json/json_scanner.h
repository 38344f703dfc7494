// The single-pass lenient scanner behind MyJson.Parse and the nodes' Scan operations.
//
// Containers collect their children on scratch lists shared by the whole scan and take them
// over in one exact-size allocation when they close, so no list grows element by element.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/ijson_node.h"
#include "json/json_node_object.h"

namespace Shell::detail {

// White space between values: tab, line feed, carriage return and space.
constexpr bool IsScanSpace(char c) noexcept { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// First position in [p, end) holding `a` or `b`, or `end`. Runs of plain text are long in
// message tables, so this looks at sixteen bytes at a time where the target allows.
const char* FindEither(const char* p, const char* end, char a, char b) noexcept;

struct ScanScratch;

// A member read but not yet stored: its key still points into the text.
struct PendingMember {
  std::string_view first;
  JsonNodePtr second;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  const char* begin() const noexcept { return begin_; }
  const char* end() const noexcept { return end_; }

  // Each Scan* starts with `p` on the value's first character (p < end) and leaves it on the
  // first character after the value.
  JsonNodePtr ScanValue(const char*& p);
  JsonPtr<JsonNode_ValueString> ScanString(const char*& p);
  JsonPtr<JsonNode_Array> ScanArray(const char*& p);
  JsonPtr<JsonNode_Object> ScanObject(const char*& p);

  // The pieces the nodes' own Scan operations reuse.
  std::string ScanStringText(const char*& p);
  void ScanNumberToken(const char*& p, JsonNode_ValueNumber& into);
  // Reads the elements onto the scratch list; they are items()[returned base ...].
  std::size_t ScanArrayItems(const char*& p);
  // Reads the members onto the scratch list; they are members()[returned base ...], and
  // `index` is set when there are more than KeyIndex::kLinearLimit of them.
  std::size_t ScanObjectMembers(const char*& p, std::unique_ptr<KeyIndex>& index);
  std::vector<JsonNodePtr>& items() noexcept { return *items_; }
  std::vector<PendingMember>& members() noexcept { return *members_; }

 private:
  class Nest;

  JsonNodePtr ScanChild(const char*& p);
  void ScanAnyToken(const char*& p, JsonNode_ValueNumber& into);

  const char* begin_;
  const char* end_;
  ScanScratch* scratch_;
  bool owns_scratch_;
  std::vector<JsonNodePtr>* items_;
  std::vector<PendingMember>* members_;
  int depth_ = 0;
};

}  // namespace Shell::detail
