// Running Lua chunks from a test: the first result, a text result, or the error a chunk
// raises (caught inside Lua, so the message is exactly what a script would see).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "scripting/lua/lua_state.h"

namespace testing_support {

inline Shell::ScriptValue evalLua(Shell::Lua::LuaState& lua, const std::string& chunk) {
  auto results = lua.DoString(chunk, "test");
  return results.empty() ? Shell::ScriptValue{} : results.front();
}

inline std::string evalLuaString(Shell::Lua::LuaState& lua, const std::string& chunk) {
  Shell::ScriptValue v = evalLua(lua, chunk);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  ADD_FAILURE() << "not a string result of: " << chunk;
  return {};
}

// "no error" when the chunk runs through.
inline std::string luaErrorOf(Shell::Lua::LuaState& lua, const std::string& chunk) {
  return evalLuaString(
      lua, "local ok, err = pcall(function() " + chunk + " end) if ok then return 'no error' end return tostring(err)");
}

}  // namespace testing_support
