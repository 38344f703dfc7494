// The engine's classes as the scripts know them, registered as globals under the engine's
// usual names: GameObject, Component, Transform, RectTransform, Object, Time, Application,
// Screen, SystemInfo, PlayerPrefs, Input, Debug, the value types (Vector2, Vector3, Color,
// Rect), the UI controls (Text, Image, Slider, Button, their events), Sprite, Texture2D,
// Camera, Canvas, the asset-bundle types (read-only) and the engine's enumerations.
//
// Scene objects and components cross as weak handles: once destroyed, any member use raises
// "the object has been destroyed" and LuaBinding.IsNull(obj) is true. A transform, a layout
// rectangle and a control's event are tied to their object the same way. Component look-ups
// by name (GetComponent("Text"), also a class table such as Text) match the registered
// script class of each component or any of its registered bases, by full or short name.
// AddComponent(name) makes the component through the global component factory.
//
// Must run before the shell's classes are registered: they derive from Component.
#pragma once

#include <functional>
#include <string>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_stack.h"

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindEngineApi(Lua::LuaBinder& bind);

namespace ScriptApi {

// A result whose Lua value is decided at the call (a component, a transform or nil): the
// function pushes exactly one value.
struct Pushed {
  std::function<void(lua_State*)> push;
};

// A type argument: a class name ("Text", "Shell.LuaBehaviour") or a registered class table.
struct TypeArg {
  std::string name;
};

// The script name of a registered class table ("Shell.Foo"), or "" for any other value.
std::string ClassTableName(lua_State* L, int idx);
// Whether a registered class or one of its registered bases is called `name` (full script
// name, or the part after the last dot).
bool ClassIsNamed(const Lua::ClassInfo* cls, std::string_view name);

}  // namespace ScriptApi
}  // namespace Shell

namespace Shell::Lua {

template <>
struct Stack<ScriptApi::Pushed> {
  static constexpr bool kValue = true;
  static int push(lua_State* L, const ScriptApi::Pushed& v) {
    if (v.push)
      v.push(L);
    else
      lua_pushnil(L);
    return 1;
  }
};

template <>
struct Stack<ScriptApi::TypeArg> {
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TTABLE ? 2 : 0;
  }
  static ScriptApi::TypeArg get(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return {lua_tostring(L, idx)};
    std::string name = lua_type(L, idx) == LUA_TTABLE ? ScriptApi::ClassTableName(L, idx) : std::string();
    if (name.empty()) throw argError(L, idx, "class name or registered class");
    return {std::move(name)};
  }
  static std::string name(lua_State*) { return "type"; }
};

}  // namespace Shell::Lua
