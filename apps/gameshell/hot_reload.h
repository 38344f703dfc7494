// Re-running changed scripts in the running Lua state, for gameshell run --watch.
//
// The rule: a game that defines Game.OnReload says its scripts may run again. Then each
// changed script's new text runs in the live state under its module name ("Logic/Game");
// when the name is a loaded module (package.loaded), its new value replaces the old one, so
// the next require sees it. Game.OnReload is then called with the names, comma-separated.
// Without Game.OnReload, before the scripts are ready, or when a script fails to run, the
// answer asks for a restart instead. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gameshell {

struct ReloadAnswer {
  bool reloaded = false;
  std::string line;  // "reloaded Logic/Game" or "restart: <why>"
};

// `scripts`: (module name, path of the new text).
ReloadAnswer reloadScripts(const std::vector<std::pair<std::string, std::string>>& scripts, bool ready);

}  // namespace gameshell
