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

#include <map>
#include <string>
#include <vector>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_stack.h"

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

}  // namespace ScriptApi
}  // namespace Shell

namespace Shell::ScriptApi {

// A map keyed by name, crossing as a Lua table (a copy each way; keys must be strings).
template <class V>
struct NameTable {
  std::map<std::string, V> entries;
};

}  // namespace Shell::ScriptApi

namespace Shell::Lua {

template <class V>
struct Stack<ScriptApi::NameTable<V>> {
  using E = Stack<V>;
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE ? 1 : 0; }
  static ScriptApi::NameTable<V> get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) throw argError(L, idx, "table");
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    ScriptApi::NameTable<V> out;
    StackGuard guard(L);
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      // lua_tolstring would turn a number key into a string and confuse lua_next.
      if (lua_type(L, -2) != LUA_TSTRING) throw BindError("a table keyed by names holds a key that is not a string");
      size_t len = 0;
      const char* key = lua_tolstring(L, -2, &len);
      if constexpr (E::kValue)
        out.entries.emplace(std::string(key, len), E::get(L, -1));
      else
        out.entries.emplace(std::string(key, len), V(E::get(L, -1)));
      lua_pop(L, 1);
    }
    return out;
  }
  static int push(lua_State* L, const ScriptApi::NameTable<V>& v) {
    lua_createtable(L, 0, static_cast<int>(v.entries.size()));
    for (const auto& [key, value] : v.entries) {
      lua_pushlstring(L, key.data(), key.size());
      E::push(L, value);
      lua_rawset(L, -3);
    }
    return 1;
  }
  static std::string name(lua_State*) { return "table"; }
};

}  // namespace Shell::Lua
