// The tools' own input files (bundles.json, templates, devserver configs, a game's
// devserver.json and meta file) are read as strict JSON first, so a missing comma or a file
// cut off in the middle is refused with its place instead of being half read by the lenient
// model the game's documents use.
#pragma once

#include <optional>
#include <string>

namespace tools {

// "<file>:<line>:<column>: not strict JSON: <what is wrong>" (or the member named twice in
// one object) unless `text` is one strict JSON value with no member named twice; nullopt
// when it is.
std::optional<std::string> strictJsonError(const std::string& text, const std::string& file);

}  // namespace tools
