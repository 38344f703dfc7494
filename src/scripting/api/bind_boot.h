// Script classes of start-up and configuration: Shell.AppConst, Shell.ClientSettings,
// Shell.LangManager, Shell.TranslateManager, the enumeration Shell.PlatformConfig, and the
// log, language and device functions of Shell.Util.
//
// TranslateManager derives from Manager, so the registry's classes must be registered
// first (BindRegistryApi). Constants are read-only to the scripts; every other static field
// can be assigned and the shell sees the new value at its next read.
//
// The helpers below serve the Util functions that take any number of arguments, as the
// scripts call them: Util.LogFormat("{0} of {1}", a, b) or Util.CallAndroid("m", {a, b}).
#pragma once

#include <string>
#include <vector>

#include <luajit-2.1/lua.hpp>

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindBootApi(Lua::LuaBinder& bind);

namespace ScriptApi {

// Replaces the arguments from `first` on by their texts, on the Lua stack: a single array
// table there is spread into its elements; nil becomes "", a boolean "True" or "False" (as
// the shell writes them elsewhere), anything else its tostring text. Raises Lua errors
// (a failing __tostring), so call it before any C++ object with a destructor exists.
void ArgumentsToText(lua_State* L, int first);

// The string at each index from `first` to the top.
std::vector<std::string> TextsFrom(lua_State* L, int first);

// Runs body (which returns its number of results) at the C boundary: a C++ exception
// becomes a Lua error carrying the call position and what(), raised after body's frame is
// gone.
template <class Body>
int Guarded(lua_State* L, Body&& body) {
  bool failed = false;
  int results = 0;
  try {
    results = body();
  } catch (const std::exception& e) {
    luaL_where(L, 1);
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
    failed = true;
  }
  if (failed) return lua_error(L);
  return results;
}

}  // namespace ScriptApi
}  // namespace Shell
