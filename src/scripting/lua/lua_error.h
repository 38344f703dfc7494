// Errors that cross between Lua and C++.
//
// LuaError is what C++ sees when Lua code fails: the Lua message (position included, as
// error() produces it) and the Lua traceback where it was raised. BindError is the layer's
// own complaint about a call it cannot make (a wrong argument, a destroyed object); bound
// functions never see it, it turns into a Lua error at the boundary like any exception.
#pragma once

#include <stdexcept>
#include <string>

#include <luajit-2.1/lua.hpp>

namespace Shell::Lua {

class LuaError : public std::runtime_error {
 public:
  explicit LuaError(std::string message, std::string traceback = {});
  // The Lua error message alone.
  const std::string& message() const noexcept { return message_; }
  // "stack traceback:\n..." as Lua prints it; empty when none was taken (syntax errors,
  // missing files, out of memory).
  const std::string& traceback() const noexcept { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

class BindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Calls the function below its nargs arguments on L's stack, as lua_pcall does, with a
// message handler that records the traceback. On success the results (nresults, or all
// with LUA_MULTRET) replace the function and its arguments; on failure those are popped
// and a LuaError is thrown.
void protectedCall(lua_State* L, int nargs, int nresults);

// For callers that run lua_pcall themselves: pushes the message handler protectedCall
// uses, and turns a failed call's status (the message on top) into a LuaError.
void pushMessageHandler(lua_State* L);
[[noreturn]] void throwCallError(lua_State* L, int status);

// Throws LuaError for a failed lua_load* (status != 0), popping the message.
void throwLoadError(lua_State* L, int status);

// The Lua type name of the value at idx, or the registered class name of a bound object.
std::string describeValue(lua_State* L, int idx);

// Inside a catch block: pushes the Lua error message for the exception being handled, as
// guardedCall describes.
void pushCaughtError(lua_State* L, const char* name);

// Runs body (which returns its number of results) for a lua_CFunction, turning whatever it
// throws into a Lua error: a LuaError keeps its Lua message; anything else gets the call
// position in front of what(), and a BindError or a non-standard exception also `name` (when
// not null) before it. lua_error runs only once the try block is left, so every C++ object
// of the call has been destroyed: a Lua error unwinding past them could skip destructors.
template <class Body>
int guardedCall(lua_State* L, const char* name, Body&& body) {
  bool failed = false;
  int results = 0;
  try {
    results = body();
  } catch (...) {
    pushCaughtError(L, name);
    failed = true;
  }
  if (failed) return lua_error(L);
  return results;
}

}  // namespace Shell::Lua
