// Named calls from the shell into the Lua scripts.
//
// The shell never holds the Lua state itself: the Lua manager implements ScriptHost and
// installs itself with setScriptHost() once its state runs (and clears it when the state
// closes). Until then every named call yields nullopt and does nothing, which is how boot
// calls "Game.QuitGame" safely before the scripts exist. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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
  // Calls module.func with its results written into `results` (cleared first, its storage
  // reused): false, with `results` empty, when no function is there. The default goes
  // through callMethod.
  virtual bool callMethodInto(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                              std::vector<ScriptValue>& results) {
    auto found = callMethod(std::string(module), std::string(func), args);
    results.clear();
    if (!found) return false;
    results = std::move(*found);
    return true;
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
// The same with the results written into the caller's buffer, for calls made every frame:
// false (and `results` empty) when no host is installed or the function does not exist.
bool CallMethod(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                std::vector<ScriptValue>& results);

}  // namespace Util
}  // namespace Shell
