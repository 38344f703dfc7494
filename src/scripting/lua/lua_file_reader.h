// Where script text comes from: both LuaState::DoFile and require() ask the state's reader.
//
// The default reader looks in its search paths on disk. A host that keeps its scripts in a
// bundle derives from it and overrides ReadFile (and Describe, for the "cannot open"
// error). Names are as the scripts give them: "Logic/Game", "Main.lua"; require("a.b")
// asks for "a/b".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Shell::Lua {

class LuaFileReader {
 public:
  virtual ~LuaFileReader() = default;

  // The bytes of the script, or nullopt when there is none of that name. The default tries
  // each search path in order, with a trailing ".lua" of the name removed and the name put
  // in place of the pattern's '?'.
  virtual std::optional<std::string> ReadFile(const std::string& name);
  // What the reader tried for `name`, appended to the "cannot open" error.
  virtual std::string Describe(const std::string& name) const;

  // A folder ("scripts/lua": its "?.lua" is meant) or a pattern with '?' ("lua/?.txt").
  // Added once; later additions are searched later.
  void AddSearchPath(const std::string& path);
  const std::vector<std::string>& SearchPaths() const { return paths_; }

 protected:
  // The file names the search paths give for `name`.
  std::vector<std::string> Candidates(const std::string& name) const;

 private:
  std::vector<std::string> paths_;
};

}  // namespace Shell::Lua
