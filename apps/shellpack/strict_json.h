// The tools' own input files (bundles.json, templates, devserver configs) are read as strict
// JSON first, so a missing comma or a file cut off in the middle is refused with its place
// instead of being half read by the lenient model the game's documents use.
#pragma once

#include <string>

namespace shellpack {

// Throws PackError "<file>:<line>:<column>: <what is wrong>" unless `text` is one strict
// JSON value (no trailing commas, comments or text after it) with no member named twice in
// one object.
void requireStrictJson(const std::string& text, const std::string& file);

}  // namespace shellpack
