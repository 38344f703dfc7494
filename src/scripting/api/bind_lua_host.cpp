/*
 * Lets Lua code reach the host that runs it, through the manager's operations and through a call
 * by module and function name. Arguments of the latter travel to Util::CallMethod as a list of
 * ScriptValue, and its results return as an optional list, which keeps "no result" apart from an
 * empty one.
 */
#include "scripting/api/bind_lua_host.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_manager.h"
#include "scripting/script_calls.h"

namespace Shell {

namespace {

using Args = std::vector<ScriptValue>;
using Results = std::optional<std::vector<ScriptValue>>;

// There are two functions because default arguments are lost when an address is taken: each
// accepted argument count needs its own signature.
Results callMethod(const std::string& module, const std::string& func, const Args& args) {
  return Util::CallMethod(module, func, args);
}
Results callMethodNoArgs(const std::string& module, const std::string& func) { return Util::CallMethod(module, func); }

// Reads the static at every access, so scripts see the current manager rather than the one present
// at registration.
LuaManager* instance() { return LuaManager::Instance; }

}  // namespace

void BindLuaHost(Lua::LuaBinder& bind) {
  bind.class_<LuaManager, Manager>("Shell", "LuaManager")
      .staticProperty("Instance", &instance)
      .method("InitStart",
              [](LuaManager& self, std::function<void()> initSuccess) { self.InitStart(std::move(initSuccess)); })
      .method("DoFile", &LuaManager::DoFile)
      .method("CallFunction", &LuaManager::CallFunction)
      // The argument array may be left out.
      .method("CallFunction",
              [](LuaManager& self, const std::string& funcName) { return self.CallFunction(funcName, {}); })
      .method("LuaGC", &LuaManager::LuaGC)
      .method("Close", &LuaManager::Close)
      .method("OpenZbsDebugger", &LuaManager::OpenZbsDebugger)
      .field("pathInited", &LuaManager::pathInited)
      .field("initFail", &LuaManager::initFail)
      .field("luaFileName", &LuaManager::luaFileName)
      .field("testLuaBundle", &LuaManager::testLuaBundle);

  // Both entries share one name and differ in argument count: CallMethod("m", "f") fits
  // callMethodNoArgs, and CallMethod("m", "f", {1}) fits callMethod.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("CallMethod", &callMethod)
      .staticMethod("CallMethod", &callMethodNoArgs);
}

}  // namespace Shell
