// Handles from C++ to values that live in a Lua state: functions and other reference values.
//
// Each handle owns one slot in the state's registry (luaL_ref) and frees it (luaL_unref)
// when the last C++ owner lets go of it. All handles of a state share its LuaStateLife: once
// the state is closed the handles still exist but are inert (no unref, calls throw), so a
// callback held by a long-lived C++ object is safe whatever the order of shutdown.
// Two handles are equal when they refer to the same Lua value (lua_rawequal), even if they
// were taken separately. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scripting/script_value.h"

struct lua_State;

namespace Shell::Lua {

// Shared by a state and every handle into it.
struct LuaStateLife {
  lua_State* L = nullptr;       // the main thread; null once the state was closed
  lua_State* active = nullptr;  // the Lua thread whose call into C++ is running, if any
  // Where calls into Lua go: the thread that called into C++ (a coroutine may be running
  // it), otherwise the main thread.
  lua_State* current() const { return active ? active : L; }
};

// The part shared by both kinds of handle.
class LuaValueRef {
 public:
  LuaValueRef(const LuaValueRef&) = delete;
  LuaValueRef& operator=(const LuaValueRef&) = delete;

  bool alive() const { return life_ && life_->L != nullptr; }
  const std::shared_ptr<LuaStateLife>& life() const { return life_; }
  int ref() const { return ref_; }
  // Pushes the value on L (a thread of the same state); nil once the state is closed.
  void push(lua_State* L) const;
  // Same state and lua_rawequal values.
  bool sameValue(const LuaValueRef& other) const;

 protected:
  // Takes the value at idx of L into the registry.
  LuaValueRef(lua_State* L, int idx, std::shared_ptr<LuaStateLife> life);
  ~LuaValueRef();

 private:
  std::shared_ptr<LuaStateLife> life_;
  int ref_;
};

class LuaFunctionRef final : public ScriptFunction, public LuaValueRef {
 public:
  // The function at idx of L (a thread of a binding-layer state).
  static std::shared_ptr<LuaFunctionRef> fromStack(lua_State* L, int idx);
  LuaFunctionRef(lua_State* L, int idx, std::shared_ptr<LuaStateLife> life) : LuaValueRef(L, idx, std::move(life)) {}

  bool equals(const ScriptRef& other) const override;
  // All results. Throws LuaError for a script error and std::logic_error once the state
  // is closed.
  std::vector<ScriptValue> call(const std::vector<ScriptValue>& args) override;

  // For typed calls (callbacks): pushes the function on the thread calls go to and returns
  // that thread; throws std::logic_error once the state is closed.
  lua_State* beginCall() const;
  // Runs the call begun by beginCall with nargs pushed arguments (see protectedCall).
  static void finishCall(lua_State* L, int nargs, int nresults);
};

// Any other reference value: a table, user data, a thread.
class LuaTableRef final : public ScriptRef, public LuaValueRef {
 public:
  static std::shared_ptr<LuaTableRef> fromStack(lua_State* L, int idx);
  LuaTableRef(lua_State* L, int idx, std::shared_ptr<LuaStateLife> life) : LuaValueRef(L, idx, std::move(life)) {}

  bool equals(const ScriptRef& other) const override;
};

}  // namespace Shell::Lua
