// Named calls from the shell into the Lua scripts.
//
// The shell never holds the Lua state itself: the Lua manager implements ScriptHost and
// installs itself with setScriptHost() once its state runs (and clears it when the state
// closes). Until then every named call yields nullopt and does nothing, which is how boot
// calls "Game.QuitGame" safely before the scripts exist. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scripting/script_value.h"

namespace Shell {

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Calls the global function at a dotted path ("Game.Start" is field "Start" of the global
  // table "Game"). nullopt when no function is there; otherwise all its results. A script
  // error is thrown to the caller with the Lua message.
  virtual std::optional<std::vector<ScriptValue>> callFunction(const std::string& path,
                                                               const std::vector<ScriptValue>& args) = 0;
  // Calls module.func; the default goes through callFunction with the dotted path.
  virtual std::optional<std::vector<ScriptValue>> callMethod(const std::string& module, const std::string& func,
                                                             const std::vector<ScriptValue>& args) {
    return callFunction(module + "." + func, args);
  }
};

// Installs the host the named calls go to (null removes it). The host must outlive its
// installation.
void setScriptHost(ScriptHost* host);
ScriptHost* scriptHost();

namespace Util {

// Calls module.func with args through the installed host: its results, or nullopt when no
// host is installed or the function does not exist.
std::optional<std::vector<ScriptValue>> CallMethod(const std::string& module, const std::string& func,
                                                   const std::vector<ScriptValue>& args = {});

}  // namespace Util
}  // namespace Shell
