// One Lua virtual machine with the binding layer installed.
//
// Construction opens the standard libraries, puts the native modules "cjson" and
// "cjson.safe" into package.loaded, installs the script reader (used by DoFile, require,
// dofile and loadfile), the table LuaBinding (IsNull, TypeName, Event) and runs the start
// script (lua_start_script.h: the beat events and the coroutine waits). Register classes
// with binder() before running scripts that use them.
//
// Errors: a failing script reaches the caller as LuaError (Lua message and traceback); a
// missing script as LuaError "cannot open <name>" with the places the reader tried.
// Numbers coming back are int64 when whole, double otherwise (see lua_stack.h).
//
// Close() (also run by the destructor) closes the state; LuaFunctionRef and LuaTableRef
// handles that outlive it become inert. Main thread only.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_file_reader.h"
#include "scripting/lua/lua_function_ref.h"
#include "scripting/script_value.h"

struct lua_State;

namespace Shell::Lua {

class LuaContext;

// The binding layer's own debug lines: one ordinary log line per script file it reads
// ("LuaState: read Logic/Game (1234 bytes)"). On until the boot switches them off; a
// development run (gameshell --log-level debug) switches them on again.
inline std::atomic<bool> DebugLogging{true};

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // Closes the state; a second call does nothing.
  void Close();
  bool IsOpen() const { return L_ != nullptr; }
  // The raw state, for code that speaks the C API; null once closed.
  lua_State* L() const { return L_; }
  const std::shared_ptr<LuaStateLife>& life() const { return life_; }
  LuaBinder& binder();

  // The reader scripts are read through (by default a LuaFileReader over the search paths).
  void SetReader(std::shared_ptr<LuaFileReader> reader);
  LuaFileReader& reader() { return *reader_; }
  // Adds a folder or '?' pattern to the reader and in front of package.path.
  void AddSearchPath(const std::string& path);

  // Runs a chunk of text; returns its results. chunkName is what errors show.
  std::vector<ScriptValue> DoString(std::string_view chunk, const std::string& chunkName = "chunk");
  // Runs the script `name` read through the reader.
  std::vector<ScriptValue> DoFile(const std::string& name);
  // require(name): the module's value.
  ScriptValue Require(const std::string& name);

  // The function at a dotted global path ("Game.Start": field Start of the global Game),
  // or null when there is none (with a warning in the log when logMiss is set).
  std::shared_ptr<LuaFunctionRef> GetFunction(const std::string& path, bool logMiss = true);
  // The table (or other reference value) at a dotted global path, or null.
  std::shared_ptr<LuaTableRef> GetTable(const std::string& path);
  // Calls the function at a dotted path: its results, or nullopt when there is no
  // function (a miss is logged when logMiss is set). A script error throws LuaError.
  // The function found for a path (or a module and function pair) is kept for the next
  // calls; running script text through the state (DoString, DoFile, Require, and
  // require/dofile/loadfile from the scripts) forgets what was kept, so a function a later
  // script redefines is found again. Code that reassigns a function some other way calls
  // ClearFunctionCache().
  std::optional<std::vector<ScriptValue>> CallFunction(const std::string& path, const std::vector<ScriptValue>& args,
                                                       bool logMiss = true);
  // Calls module.func with the results written into `results` (cleared first, its storage
  // reused): false, with `results` empty, when there is no function there.
  bool CallMethod(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                  std::vector<ScriptValue>& results, bool logMiss = true);
  // Forgets the functions kept by CallFunction and CallMethod.
  void ClearFunctionCache();
  // A full garbage collection cycle.
  void LuaGC();

  // Pushes the start script's table of looper entry points (for LuaLooper).
  int layerRef() const { return layerRef_; }

 private:
  void installReader();
  void runStartScript();
  // Pushes the value at a dotted global path (nil when any part is missing).
  void pushPath(const std::string& path);
  // The interned keys of a dotted path (registry refs, one a segment), made on first use.
  struct PathKeys {
    std::string module, func;  // what it was asked for by
    std::string path;
    std::size_t hash = 0;
    std::vector<int> refs;
    int function = -2;  // registry ref of the function found, LUA_NOREF until then
  };
  PathKeys& keysOf(lua_State* L, std::string_view module, std::string_view func);
  PathKeys& addKeys(lua_State* L, std::string_view module, std::string_view func, std::size_t hash);
  // Pushes the function at the path above `base`; false, with the stack back at base,
  // when there is none.
  bool pushFunction(lua_State* L, int base, PathKeys& keys);
  // Pushes the function for a call above `top`, with the message handler under it; returns
  // the handler's index, or 0 (nothing pushed) when there is no function.
  int prepareCall(lua_State* L, int top, PathKeys& keys, std::size_t argc, bool logMiss);
  // prepareCall's look-up of a function not kept yet.
  int findFunction(lua_State* L, int handler, PathKeys& keys, bool logMiss);

  lua_State* L_ = nullptr;
  LuaContext* context_ = nullptr;
  std::shared_ptr<LuaStateLife> life_;
  std::unique_ptr<LuaBinder> binder_;
  std::shared_ptr<LuaFileReader> reader_;
  int layerRef_ = -2;
  int handlerRef_ = -2;  // registry ref of the message handler named calls run under
  // (module, func) -> keys in an open-addressed table (a power of two of slots, at most
  // half full); a whole dotted path is kept as (path, ""). A slot holds the hash beside the
  // keys, so a probe reads one slot before it compares names.
  struct KeySlot {
    std::size_t hash = 0;
    PathKeys* keys = nullptr;  // null when empty
  };
  std::vector<std::unique_ptr<PathKeys>> keys_;
  std::vector<KeySlot> keySlots_;
  int lookups_ = 0;  // look-ups running (they hold a PathKeys)
};

}  // namespace Shell::Lua
