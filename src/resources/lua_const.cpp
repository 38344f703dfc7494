/*
 * Derives the script folders from the device's base folders, once until a reset.
 */
#include "resources/lua_const.h"

#include <fmt/format.h>

#include "boot/app_const.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace Shell {

void LuaConst::Init() {
  if (initialised_) return;
  const platform::DeviceInfo& device = platform::device();
  const std::string productFolder = device.dataPath + "/" + AppConst::AppName;
  luaDir = productFolder + "/Lua";
  toluaDir = productFolder + "/ToLua/Lua";
  // osDir is read at this moment, so a change to it must come before the first Init; zbsDir builds
  // on luaResDir and has to follow it.
  luaResDir = fmt::format("{0}/{1}/Lua", device.persistentDataPath, osDir);
  zbsDir = luaResDir + "/mobdebug/";
  initialised_ = true;
}

void LuaConst::ResetToDefaults() {
  luaDir.clear();
  toluaDir.clear();
  osDir = "Android";
  luaResDir.clear();
  zbsDir.clear();
  openLuaSocket = false;
  openLuaDebugger = false;
  initialised_ = false;
}

}  // namespace Shell
