// LuaConst: the folders and switches of the script host.
//
// The folders depend on the device's base folders, so they are filled once, by the first
// Init() after a platform is installed; until then they are empty. luaResDir and zbsDir
// matter only for the remote debugger; luaDir and toluaDir only in the development editor.
#pragma once

#include <string>

namespace Shell {

class LuaConst {
 public:
  // Script sources in the editor: installation data folder + "/NorVax/Lua".
  static inline std::string luaDir;
  // The binding layer's own scripts in the editor: installation data folder + "/NorVax/ToLua/Lua".
  static inline std::string toluaDir;
  static inline std::string osDir = "Android";
  // persistent data folder + "/" + osDir + "/Lua".
  static inline std::string luaResDir;
  // luaResDir + "/mobdebug/": must exist before the remote debugger is attached.
  static inline std::string zbsDir;
  static inline bool openLuaSocket = false;
  static inline bool openLuaDebugger = false;

  // Fills the folders from platform::device() the first time; later calls do nothing.
  static void Init();
  // Back to the state before Init() (tests, and a fresh boot in one process).
  static void ResetToDefaults();

 private:
  static inline bool initialised_ = false;
};

}  // namespace Shell
