/*
 * Fills a script name into each stored pattern and reads the first resulting file that opens.
 * Reading and the error text both go through the same expansion, so the list in a "cannot open"
 * error follows the search order.
 */
#include "scripting/lua/lua_file_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Shell::Lua {
namespace {

// "Main.lua" and "Main" both give "Main"; otherwise the pattern "?.lua" would turn the first into
// "Main.lua.lua".
std::string withoutLuaSuffix(const std::string& name) {
  constexpr std::string_view suffix = ".lua";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    return name.substr(0, name.size() - suffix.size());
  return name;
}

}  // namespace

void LuaFileReader::AddSearchPath(const std::string& path) {
  std::string pattern = path;
  // "scripts/lua" becomes "scripts/lua/?.lua". An empty path gets no slash, giving "?.lua", which
  // is relative to the working directory instead of the root.
  if (pattern.find('?') == std::string::npos) {
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += "?.lua";
  }
  if (std::find(paths_.begin(), paths_.end(), pattern) == paths_.end()) paths_.push_back(pattern);
}

std::vector<std::string> LuaFileReader::Candidates(const std::string& name) const {
  const std::string stem = withoutLuaSuffix(name);
  std::vector<std::string> out;
  for (const std::string& pattern : paths_) {
    std::string file;
    for (char c : pattern) {
      if (c == '?')
        file += stem;
      else
        file += c;
    }
    out.push_back(std::move(file));
  }
  return out;
}

std::optional<std::string> LuaFileReader::ReadFile(const std::string& name) {
  for (const std::string& file : Candidates(name)) {
    // Binary mode keeps line endings untouched. An empty file still opens, so it yields an empty
    // string, not nullopt.
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return std::nullopt;
}

std::string LuaFileReader::Describe(const std::string& name) const {
  std::string out;
  for (const std::string& file : Candidates(name)) out += "\n\tno file '" + file + "'";
  if (out.empty()) out = "\n\tno search path is set";
  return out;
}

}  // namespace Shell::Lua
