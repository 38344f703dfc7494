/*
 * Connects engine frame listeners to functions of the script layer's table, which is fetched from
 * the registry for each call. The constructor hands the layer its clock before adding listeners,
 * so no pass runs without one. Each pass goes through run, which logs script errors and restores
 * the stack. Once the shared life has no main thread, passes do nothing.
 */
#include "scripting/lua/lua_looper.h"

#include <luajit-2.1/lua.hpp>

#include "boot/util_log.h"
#include "platform/platform.h"
#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_state.h"

namespace Shell::Lua {
namespace {

// The clock closures carry the engine's bare address as upvalue 1, so the engine must exist
// whenever a script calls them.
platform::Engine& engineOf(lua_State* L) {
  return *static_cast<platform::Engine*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int gameTime(lua_State* L) {
  lua_pushnumber(L, engineOf(L).time().time);
  return 1;
}

int frameCount(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(engineOf(L).time().frameCount));
  return 1;
}

}  // namespace

LuaLooper::LuaLooper(LuaState& state) : LuaLooper(state, platform::engine()) {}

LuaLooper::LuaLooper(LuaState& state, platform::Engine& engine)
    : life_(state.life()), layerRef_(state.layerRef()), engine_(engine), self_(std::make_shared<LuaLooper*>(this)) {
  lua_State* L = state.L();
  if (!L) throw std::logic_error("LuaLooper: the Lua state is closed");
  lua_rawgeti(L, LUA_REGISTRYINDEX, layerRef_);
  lua_getfield(L, -1, "attach");
  lua_pushlightuserdata(L, &engine_);
  lua_pushcclosure(L, gameTime, 1);
  lua_pushlightuserdata(L, &engine_);
  lua_pushcclosure(L, frameCount, 1);
  // Consumes "attach" and both closures, leaving only the layer table for the pop below.
  protectedCall(L, 2, 0);
  lua_pop(L, 1);

  using platform::FramePhase;
  fixed_ = engine_.addFrameListener(FramePhase::FixedUpdate,
                                    [this] { run("fixedUpdate", 1, engine_.time().fixedDeltaTime); });
  update_ = engine_.addFrameListener(FramePhase::Update, [this] {
    // The queued call may run after the looper is destroyed, so it holds a weak pointer instead of
    // `this`; the lock then fails and nothing is run.
    std::weak_ptr<LuaLooper*> self = self_;
    engine_.atEndOfFrame([self] {
      if (auto looper = self.lock()) (*looper)->run("endOfFrame", 0);
    });
    const platform::Time& t = engine_.time();
    run("update", 2, t.deltaTime, t.unscaledDeltaTime);
  });
  late_ = engine_.addFrameListener(FramePhase::LateUpdate, [this] {
    const platform::Time& t = engine_.time();
    run("lateUpdate", 2, t.deltaTime, t.unscaledDeltaTime);
  });
}

LuaLooper::~LuaLooper() {
  // Expires the weak pointers held by end-of-frame calls still in the engine's queue.
  self_.reset();
  engine_.removeFrameListener(fixed_);
  engine_.removeFrameListener(update_);
  engine_.removeFrameListener(late_);
  if (lua_State* L = life_->L) {
    // An exception leaving a destructor would end the program, so a failing "detach" is only
    // logged.
    try {
      lua_rawgeti(L, LUA_REGISTRYINDEX, layerRef_);
      lua_getfield(L, -1, "detach");
      protectedCall(L, 0, 0);
      lua_pop(L, 1);
    } catch (const std::exception& e) {
      Util::LogError(std::string("LuaLooper: ") + e.what());
    }
  }
}

void LuaLooper::run(const char* entry, int nargs, double a, double b) {
  lua_State* L = life_->L;
  if (!L) return;
  const int top = lua_gettop(L);
  try {
    lua_rawgeti(L, LUA_REGISTRYINDEX, layerRef_);
    lua_getfield(L, -1, entry);
    // With the table removed, the function sits at top + 1, which is where its results will begin.
    lua_remove(L, -2);
    if (nargs > 0) lua_pushnumber(L, a);
    if (nargs > 1) lua_pushnumber(L, b);
    protectedCall(L, nargs, LUA_MULTRET);
    // Results are error messages to log: with top at 3 and two results, slots 4 and 5 are read. A
    // nil converts to null and is skipped.
    for (int i = top + 1, n = lua_gettop(L); i <= n; ++i) {
      if (const char* message = lua_tostring(L, i)) Util::LogError(message);
    }
  } catch (const LuaError& e) {
    Util::LogError(e.what());
  }
  // Drops the results, or whatever a failed call left, so repeated frames cannot grow the stack.
  lua_settop(L, top);
}

int LuaLooper::WaitingCount() const {
  lua_State* L = life_->L;
  if (!L) return 0;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, layerRef_);
  lua_getfield(L, -1, "waiting");
  // Stays 0 if the call fails, so an error looks the same as nothing waiting.
  int n = 0;
  try {
    protectedCall(L, 0, 1);
    n = static_cast<int>(lua_tonumber(L, -1));
  } catch (const LuaError&) {
  }
  lua_settop(L, top);
  return n;
}

}  // namespace Shell::Lua
