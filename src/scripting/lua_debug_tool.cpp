/*
 * Turns a Lua value into a flat list of name, type and text records for display. getUserDataInfo
 * tells array tables, keyed tables and live boxed objects apart, pushes one member at a time and
 * hands it to record, which reads it and pops it. The helpers share the Lua stack, so they depend
 * on what the previous step left on top.
 */
#include "scripting/lua_debug_tool.h"

#include <algorithm>
#include <set>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_object.h"

namespace {

// tostring(value at idx), never raising.
std::string textOf(lua_State* L, int idx) {
  // Made absolute before the pushes below shift relative positions: with five values on the stack,
  // -1 becomes 5.
  if (idx < 0) idx = lua_gettop(L) + idx + 1;
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, idx);
  std::string out;
  // A __tostring metamethod may raise; the error value then takes the result's slot, the text
  // stays empty and the pop below still balances.
  if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    out.assign(s, n);
  }
  lua_pop(L, 1);
  return out;
}

std::string typeOf(lua_State* L, int idx) {
  if (Shell::Lua::ObjectBox* box = Shell::Lua::ObjectBox::from(L, idx)) return box->cls->name;
  return lua_typename(L, lua_type(L, idx));
}

// A record for the value on top of the stack (popped).
LuaValueInfo record(lua_State* L, std::string name) {
  LuaValueInfo info;
  info.name = std::move(name);
  info.valueType = typeOf(L, -1);
  info.valueStr = textOf(L, -1);
  info.isValue = LuaDebugTool::checkIsValue(info.valueType);
  lua_pop(L, 1);
  return info;
}

// Compares the length with the number of keys: {10, 20, x=1} has length 2 but 3 keys, so it is no
// array. An empty table gives false too.
bool isArray(lua_State* L, int idx, int& count) {
  count = static_cast<int>(lua_objlen(L, idx));
  int keys = 0;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    lua_pop(L, 1);
    ++keys;
  }
  return count > 0 && keys == count;
}

}  // namespace

std::vector<LuaValueInfo> LuaDebugTool::getUserDataInfo(lua_State* L, int idx) {
  std::vector<LuaValueInfo> out;
  // Pseudo-indices such as the registry are left alone, since they are not relative to the top.
  if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
  const int top = lua_gettop(L);
  if (lua_type(L, idx) == LUA_TTABLE) {
    int n = 0;
    if (isArray(L, idx, n)) {
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        out.push_back(record(L, "[" + std::to_string(i) + "]"));
      }
    } else {
      lua_pushnil(L);
      while (lua_next(L, idx)) {
        // textOf converts a copy, so a numeric key keeps its type and lua_next can continue from
        // it.
        std::string key = textOf(L, -2);
        out.push_back(record(L, std::move(key)));
      }
      // Text order, so key 10 sorts before key 2.
      std::sort(out.begin(), out.end(), [](const LuaValueInfo& a, const LuaValueInfo& b) { return a.name < b.name; });
    }
  } else if (Shell::Lua::ObjectBox* box = Shell::Lua::ObjectBox::from(L, idx); box && box->alive()) {
    // The set merges a getter declared in both a class and its base into one name, and keeps the
    // names sorted.
    std::set<std::string> names;
    for (const Shell::Lua::ClassInfo* cls = box->cls; cls; cls = cls->base) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, cls->getters);
      lua_pushnil(L);
      while (lua_next(L, -2)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) names.insert(lua_tostring(L, -1));
      }
      lua_pop(L, 1);
    }
    for (const std::string& name : names) {
      // obj[name] through the class's own __index, protected: a getter may throw.
      lua_pushcfunction(
          L, +[](lua_State* S) -> int {
            // The object is at 1 and the key on top; the value replaces the key.
            lua_gettable(S, 1);
            return 1;
          });
      lua_pushvalue(L, idx);
      lua_pushlstring(L, name.data(), name.size());
      if (lua_pcall(L, 2, 1, 0) == 0) {
        out.push_back(record(L, name));
      } else {
        LuaValueInfo info;
        info.name = name;
        info.valueType = "error";
        info.valueStr = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        out.push_back(std::move(info));
      }
    }
  }
  lua_settop(L, top);
  return out;
}

bool LuaDebugTool::checkIsValue(const std::string& type) {
  static const std::set<std::string> values = {"boolean", "number", "string",  "Boolean", "Byte",    "SByte",
                                               "Int16",   "UInt16", "Int32",   "UInt32",  "Int64",   "UInt64",
                                               "Single",  "Double", "Decimal", "Char",    "String",  "Enum",
                                               "bool",    "int",    "float",   "double",  "decimal", "char"};
  return values.count(type) > 0;
}
