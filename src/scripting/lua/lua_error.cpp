#include "scripting/lua/lua_error.h"

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_object.h"

namespace Shell::Lua {
namespace {

// Where the message handler leaves the traceback of the error it saw last.
constexpr const char* kTracebackSlot = "shell.lua.traceback";
// A slot luaL_ref never hands out (it counts up from 1).
constexpr int kHandlerSlot = -0x5348;

// Message handler: keeps the message (as text) and records the traceback beside it, so the
// C++ side gets both apart.
int messageHandler(lua_State* L) {
  if (!lua_isstring(L, 1)) {
    if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1)) {
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_replace(L, 1);
  }
  luaL_traceback(L, L, nullptr, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, kTracebackSlot);
  lua_settop(L, 1);
  return 1;
}

std::string popString(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  std::string out = s ? std::string(s, len) : std::string("(error object is not a string)");
  lua_pop(L, 1);
  return out;
}

}  // namespace

LuaError::LuaError(std::string message, std::string traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

void pushMessageHandler(lua_State* L) {
  // Kept in an integer slot of the registry: the cheapest look-up there is.
  lua_rawgeti(L, LUA_REGISTRYINDEX, kHandlerSlot);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    lua_pushcfunction(L, messageHandler);
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, kHandlerSlot);
  }
}

void protectedCall(lua_State* L, int nargs, int nresults) {
  const int fn = lua_gettop(L) - nargs;
  pushMessageHandler(L);
  lua_insert(L, fn);
  const int status = lua_pcall(L, nargs, nresults, fn);
  if (status == 0) {
    lua_remove(L, fn);
    return;
  }
  lua_remove(L, fn);
  throwCallError(L, status);
}

void throwCallError(lua_State* L, int status) {
  std::string message = popString(L);
  std::string traceback;
  if (status == LUA_ERRRUN) {
    lua_getfield(L, LUA_REGISTRYINDEX, kTracebackSlot);
    if (lua_isstring(L, -1))
      traceback = popString(L);
    else
      lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackSlot);
  }
  throw LuaError(std::move(message), std::move(traceback));
}

void throwLoadError(lua_State* L, int status) {
  (void)status;
  throw LuaError(popString(L));
}

void pushCaughtError(lua_State* L, const char* name) {
  // The call position, then "name: " when there is a name.
  const auto pushWhere = [L, name] {
    luaL_where(L, 1);
    if (!name) return;
    lua_pushstring(L, name);
    lua_pushliteral(L, ": ");
    lua_concat(L, 3);
  };
  try {
    throw;
  } catch (const LuaError& e) {
    lua_pushlstring(L, e.message().data(), e.message().size());
  } catch (const BindError& e) {
    pushWhere();
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
  } catch (const std::exception& e) {
    luaL_where(L, 1);
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
  } catch (...) {
    pushWhere();
    lua_pushliteral(L, "unknown C++ exception");
    lua_concat(L, 2);
  }
}

std::string describeValue(lua_State* L, int idx) {
  if (ObjectBox* box = ObjectBox::from(L, idx)) return box->cls->name;
  return luaL_typename(L, idx);
}

}  // namespace Shell::Lua
