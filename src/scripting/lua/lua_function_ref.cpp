/*
 * Holds Lua values for C++ in registry slots and calls functions through them. A call has a fixed
 * order: beginCall checks the state and pushes the function, the caller pushes the arguments, and
 * finishCall runs it protected. Every handle looks at the shared life before touching Lua, since
 * closing the state invalidates its slot.
 */
#include "scripting/lua/lua_function_ref.h"

#include <stdexcept>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_stack.h"

namespace Shell::Lua {

LuaValueRef::LuaValueRef(lua_State* L, int idx, std::shared_ptr<LuaStateLife> life) : life_(std::move(life)) {
  // luaL_ref pops what it stores, so it is given a copy and the caller's stack stays as it was.
  lua_pushvalue(L, idx);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaValueRef::~LuaValueRef() {
  // A closed state took the value with it; the slot no longer exists.
  if (alive()) luaL_unref(life_->L, LUA_REGISTRYINDEX, ref_);
}

void LuaValueRef::push(lua_State* L) const {
  if (alive())
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  else
    lua_pushnil(L);
}

bool LuaValueRef::sameValue(const LuaValueRef& other) const {
  if (this == &other) return true;
  // A shared life means a shared state, so checking that this handle is alive covers the other one
  // too.
  if (!alive() || life_ != other.life_) return false;
  if (ref_ == other.ref_) return true;
  lua_State* L = life_->current();
  push(L);
  other.push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

std::shared_ptr<LuaFunctionRef> LuaFunctionRef::fromStack(lua_State* L, int idx) {
  return std::make_shared<LuaFunctionRef>(L, idx, LuaContext::of(L).life());
}

bool LuaFunctionRef::equals(const ScriptRef& other) const {
  // A cross-cast between sibling bases: a ScriptRef that is no Lua handle gives null and compares
  // unequal.
  const auto* o = dynamic_cast<const LuaValueRef*>(&other);
  return o && sameValue(*o);
}

lua_State* LuaFunctionRef::beginCall() const {
  if (!alive()) throw std::logic_error("a Lua function was called after its Lua state was closed");
  lua_State* L = life()->current();
  // Covers the function and a few arguments; a caller pushing more must reserve its own room, as
  // call does.
  if (!lua_checkstack(L, 8)) throw std::runtime_error("the Lua stack is full");
  push(L);
  return L;
}

void LuaFunctionRef::finishCall(lua_State* L, int nargs, int nresults) { protectedCall(L, nargs, nresults); }

std::vector<ScriptValue> LuaFunctionRef::call(const std::vector<ScriptValue>& args) {
  lua_State* L = beginCall();
  StackGuard guard(L);
  // The function is already pushed, so the base moves below it. With 5 values beneath, the
  // function is at 6, guard.top becomes 5, and the results start at 6.
  guard.top -= 1;
  if (!lua_checkstack(L, static_cast<int>(args.size()) + 4)) throw std::runtime_error("the Lua stack is full");
  for (const ScriptValue& a : args) pushScriptValue(L, a);
  finishCall(L, static_cast<int>(args.size()), LUA_MULTRET);
  std::vector<ScriptValue> results;
  const int top = lua_gettop(L);
  results.reserve(top - guard.top);
  for (int i = guard.top + 1; i <= top; ++i) results.push_back(toScriptValue(L, i));
  return results;
}

std::shared_ptr<LuaTableRef> LuaTableRef::fromStack(lua_State* L, int idx) {
  return std::make_shared<LuaTableRef>(L, idx, LuaContext::of(L).life());
}

bool LuaTableRef::equals(const ScriptRef& other) const {
  const auto* o = dynamic_cast<const LuaValueRef*>(&other);
  return o && sameValue(*o);
}

}  // namespace Shell::Lua
