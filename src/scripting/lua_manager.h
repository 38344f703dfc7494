// The Lua host: the manager "LuaManager" that owns the one Lua state of the process.
//
// Made first by the start-up command. At creation it builds the reader (LuaLoader), the
// state and every script binding. InitStart(initSuccess), called by the game manager,
// finds the script bundle DataPath() + luaFileName (fetched from the CDN when missing),
// opens it, runs "Main.lua" and its global Main, starts the looper, calls initSuccess and
// then looks up "Network.OnSocket". A bundle that cannot be read or opened, or lacks
// "Main.lua", is unloaded and deleted and fetched once more from the CDN; a second failure
// stops the start (initFail, initSuccess never called). In development mode
// (AppConst::LuaBundleMode false, testLuaBundle false) scripts come from the development
// folders and Main is not run.
//
// Once the state runs, the manager is the installed ScriptHost, so Util::CallMethod reaches
// the scripts; Close() (also on destruction) makes the calls queued for it, then undoes
// everything in reverse. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/base.h"
#include "platform/task.h"
#include "scripting/script_calls.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
}

// Only the manager's own source sees the state and the binding templates behind it.
namespace Shell {
class LuaLoader;
}
namespace Shell::Lua {
class LuaFunctionRef;
class LuaLooper;
class LuaState;
}  // namespace Shell::Lua

namespace Shell {

class LuaManager : public Manager, public ScriptHost {
 public:
  // The newest live manager, or null.
  static inline LuaManager* Instance = nullptr;
  // Adds the component type "LuaManager" to the factory.
  static void Register(platform::ComponentFactory& factory);

  // Builds the reader, the state and the bindings. Throws when the bindings fail to
  // register (a registration-order fault of the script API).
  LuaManager();
  ~LuaManager() override;

  // Starts the scripts; initSuccess (may be empty) runs once Main has run.
  void InitStart(std::function<void()> initSuccess);
  // When set, a start that cannot reach initSuccess (the bundle does not open after its one
  // fetch, or Main.lua fails) reports why here instead of logging it and stopping or
  // throwing; the caller logs it.
  std::function<void(const std::string& why)> onStartFailed;
  // Runs a script through the reader: the chunk's results. Throws Lua::LuaError for a
  // missing or failing script, std::logic_error after Close.
  std::vector<ScriptValue> DoFile(const std::string& filename);
  // Calls the function at a dotted global path: its results, or nullopt when there is no
  // state or no such function (the miss is logged). A script error throws Lua::LuaError.
  std::optional<std::vector<ScriptValue>> CallFunction(const std::string& funcName,
                                                       const std::vector<ScriptValue>& args);
  // Calls the "Network.OnSocket" found at start; nullopt when the scripts have none.
  std::optional<std::vector<ScriptValue>> CallLuaNetwork(const std::vector<ScriptValue>& args);
  // A full garbage collection cycle.
  void LuaGC();
  // Makes the calls queued with BeforeClose, then releases the network entry, the looper,
  // the state and the reader, in that order; a second call does nothing.
  void Close();
  // Queues fn for the start of Close() (the manager's destruction closes too), while the
  // scripts still run: the place for their last calls. The engine may destroy this manager
  // before the one that wants the calls made, so that one cannot wait for its own end.
  // Queued calls run once, in order; one that throws is logged and the rest still run.
  // Ignored once the state is closed.
  void BeforeClose(std::function<void()> fn);
  // Sets the global DebugServerIp for the scripts' remote debugger, when LuaConst::zbsDir
  // exists (otherwise logs a warning).
  void OpenZbsDebugger(const std::string& ip);

  // The state; null after Close.
  Lua::LuaState* state() { return lua.get(); }
  // The reader; null after Close.
  LuaLoader* loader() { return loader_.get(); }
  // True while a CDN fetch of the bundle runs.
  bool fetching() const { return !fetchTask_.done(); }

  // ScriptHost: named calls of the shell.
  std::optional<std::vector<ScriptValue>> callFunction(const std::string& path,
                                                       const std::vector<ScriptValue>& args) override;
  // Util::CallMethod runs many times a frame: no path is built, the keys are interned once.
  std::optional<std::vector<ScriptValue>> callMethod(const std::string& module, const std::string& func,
                                                     const std::vector<ScriptValue>& args) override;
  bool callMethodInto(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                      std::vector<ScriptValue>& results) override;

  bool pathInited = false;
  bool initFail = false;
  std::string luaFileName = "lua/game_lua.abpk";
  bool testLuaBundle = false;

 protected:
  void onDestroy() override;

 private:
  static platform::Task ReadLuaBundleFromCDN(LuaManager* self, std::function<void()> initSuccess);
  void InitPaths();
  void LoadLuaBundleMemeory(const std::string& url, std::function<void()> initSuccess);
  // Opens the bundle at url into the reader; false when it cannot be read or opened, or
  // lacks the main script.
  bool OpenLuaBundle(const std::string& url);
  void StartLua();
  void StartMain();
  void StartLooper();
  // The steps after a successful start: continuation, then the network entry.
  void Started(const std::function<void()>& initSuccess);

  std::shared_ptr<LuaLoader> loader_;
  std::unique_ptr<Lua::LuaState> lua;
  std::unique_ptr<Lua::LuaLooper> loop;
  std::shared_ptr<Lua::LuaFunctionRef> luaSocket;
  platform::TaskHandle fetchTask_;
  std::vector<std::function<void()>> beforeClose_;
};

}  // namespace Shell
