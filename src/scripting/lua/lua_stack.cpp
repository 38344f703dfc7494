/*
 * Turns ScriptValues into Lua stack values and back, and hands C++ functions to scripts as
 * callable user data. pushScriptValue deals with the plain kinds itself and passes references to
 * pushScriptRef, which picks the push by the reference's dynamic type. toScriptValue goes the
 * other way and wraps functions, tables and user data in Lua references. When a script calls a
 * wrapped C++ function, both directions are used, one for the arguments and one for the results.
 */
#include "scripting/lua/lua_stack.h"

#include <cmath>

#include "platform/scene.h"
#include "scripting/lua/lua_function.h"

namespace Shell::Lua {
namespace {

using FunctionHolder = std::shared_ptr<ScriptFunction>;

// __call of a C++ ScriptFunction handed to Lua: arguments and results as ScriptValues.
int callCallable(lua_State* L) {
  return guardedCall(L, nullptr, [L] {
    auto* fn = static_cast<FunctionHolder*>(lua_touserdata(L, 1));
    std::vector<ScriptValue> args;
    // Index 1 is the called user data itself, so the script's arguments start at 2.
    for (int i = 2, n = lua_gettop(L); i <= n; ++i) args.push_back(toScriptValue(L, i));
    std::vector<ScriptValue> out = (*fn)->call(args);
    // Lua's push functions do not grow the stack, so room for the whole result list is claimed
    // first.
    if (!lua_checkstack(L, static_cast<int>(out.size()) + 1)) throw std::runtime_error("too many results");
    for (const ScriptValue& v : out) pushScriptValue(L, v);
    return static_cast<int>(out.size());
  });
}

// Lua frees the block without knowing of the shared_ptr inside it; this destructor call is what
// releases the function.
int collectCallable(lua_State* L) {
  static_cast<FunctionHolder*>(lua_touserdata(L, 1))->~FunctionHolder();
  return 0;
}

void pushCallable(lua_State* L, std::shared_ptr<ScriptFunction> fn) {
  LuaContext& ctx = LuaContext::of(L);
  void* mem = lua_newuserdata(L, sizeof(FunctionHolder));
  new (mem) FunctionHolder(std::move(fn));
  // The metatable is made on the first push and kept in the registry; -2 marks it as not made yet.
  if (ctx.callableMetatable == -2) {
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, callCallable);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, collectCallable);
    lua_setfield(L, -2, "__gc");
    ctx.callableMetatable = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, ctx.callableMetatable);
  lua_setmetatable(L, -2);
}

}  // namespace

void pushScriptRef(lua_State* L, const std::shared_ptr<ScriptRef>& ref) {
  if (!ref) {
    lua_pushnil(L);
    return;
  }
  // Tried before ScriptFunction, so that a value that came from Lua goes back as itself and not
  // inside a wrapper.
  if (const auto* lua = dynamic_cast<const LuaValueRef*>(ref.get())) {
    if (!lua->alive()) throw BindError("a reference into a Lua state that was closed");
    if (lua->life() != LuaContext::of(L).life()) throw BindError("a reference into another Lua state");
    lua->push(L);
    return;
  }
  if (const auto* object = dynamic_cast<const ScriptObject*>(ref.get())) {
    pushNativeObject(L, *object);
    return;
  }
  if (const auto* scene = dynamic_cast<const ScriptSceneObject*>(ref.get())) {
    const std::shared_ptr<platform::GameObject> object = scene->lock();
    if (object && !object->destroyed())
      pushObject(L, object.get());
    else
      lua_pushnil(L);
    return;
  }
  if (auto fn = std::dynamic_pointer_cast<ScriptFunction>(ref)) {
    pushCallable(L, std::move(fn));
    return;
  }
  throw BindError("a script reference that does not belong to Lua");
}

void pushScriptValue(lua_State* L, const ScriptValue& value) {
  switch (value.index()) {
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, std::get<bool>(value));
      break;
    case 2:
      // A Lua number is a double: beyond 2^53 an int64 may be rounded, so 9007199254740993 arrives
      // as 9007199254740992.
      lua_pushnumber(L, static_cast<lua_Number>(std::get<std::int64_t>(value)));
      break;
    case 3:
      lua_pushnumber(L, std::get<double>(value));
      break;
    case 4: {
      const std::string& s = std::get<std::string>(value);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    default:
      pushScriptRef(L, std::get<std::shared_ptr<ScriptRef>>(value));
      break;
  }
}

ScriptValue toScriptValue(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER: {
      const lua_Number n = lua_tonumber(L, idx);
      // Whole numbers are integers to the shell, as long as an int64 holds them.
      if (n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
        // 3.0 survives the round trip and becomes the integer 3; 3.5 gives 3, differs, and stays a
        // double. NaN fails the range test above and stays a double too.
        const auto i = static_cast<std::int64_t>(n);
        if (static_cast<lua_Number>(i) == n) return i;
      }
      return static_cast<double>(n);
    }
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return std::string(s, len);
    }
    case LUA_TFUNCTION:
      return std::shared_ptr<ScriptRef>(LuaFunctionRef::fromStack(L, idx));
    default:
      return std::shared_ptr<ScriptRef>(LuaTableRef::fromStack(L, idx));
  }
}

}  // namespace Shell::Lua
