// The parser's cursor: the whole input text and the position being examined.
#pragma once

#include <cstddef>
#include <string_view>

namespace Shell {

// `json` is a view: the text must outlive the cursor. Positions are byte offsets into the
// UTF-8 text (see docs/json.md for why that gives the same trees as counting UTF-16 units).
struct ScanObj {
  ScanObj() = default;
  explicit ScanObj(std::string_view text, std::size_t position = 0) : json(text), seed(position) {}

  std::string_view json;
  std::size_t seed = 0;
};

}  // namespace Shell
