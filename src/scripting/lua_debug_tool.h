// LuaDebugTool and LuaValueInfo: what a script-side inspector shows of a value.
//
// getUserDataInfo describes the value at a stack index as a list of records:
//  - a Lua table used as an array (keys 1..n and nothing else): one record per element,
//    named "[" + index + "]" with the Lua index (from 1);
//  - any other table: one record per key, in key order as text;
//  - an object of a registered class: one record per readable member (its class's getters
//    and those of its bases), by name; a destroyed object has none;
//  - anything else: no records.
// valueType is the Lua type of the value ("number", "string", ...) or, for an object, its
// script class name; valueStr is its text as tostring gives it; isValue = checkIsValue(type).
// Reading a member that raises an error gives the record valueType "error" and the message.
// Main thread only.
#pragma once

#include <string>
#include <vector>

struct lua_State;

class LuaValueInfo {
 public:
  std::string name;
  std::string valueType;
  std::string valueStr;
  bool isValue = false;
};

class LuaDebugTool {
 public:
  static std::vector<LuaValueInfo> getUserDataInfo(lua_State* L, int idx);
  // True for booleans, integer and floating types, decimal, characters, strings and
  // enumerations, by their Lua or C# type names ("boolean", "number", "string", "Int32",
  // "Single", "Decimal", "Char", "String", "Enum", ...).
  static bool checkIsValue(const std::string& type);
};
