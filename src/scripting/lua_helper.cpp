/*
 * Gives scripts manager lookups by name, class tables by name, and two callbacks that pass data to
 * a script function. Managers are looked up at call time and not cached here. GetType tries
 * candidate paths through pushPath, which leaves one value on the stack whether or not the path
 * exists.
 */
#include "scripting/lua_helper.h"

#include <luajit-2.1/lua.hpp>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/util_log.h"
#include "platform/component.h"
#include "scripting/api/bind_engine.h"

namespace Shell {
namespace {

platform::Component* named(const std::string& name) {
  return AppFacade::Instance().GetManager<platform::Component>(name);
}

// Pushes the value at a dotted global path, nil when a part is missing.
void pushPath(lua_State* L, const std::string& path) {
  // The walk keeps one value on the stack, starting with the globals: "Shell.Util" replaces them
  // with Shell, then Shell with Util.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  std::size_t start = 0;
  while (true) {
    // Checked before indexing, because a raw get needs a table; a missing or non-table parent ends
    // the walk with nil.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    const std::size_t dot = path.find('.', start);
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    lua_pushlstring(L, part.data(), part.size());
    // Raw access skips __index metamethods, so probing a missing name runs no script code.
    lua_rawget(L, -2);
    lua_remove(L, -2);
    // The last part is returned whatever its type; callers must check it.
    if (dot == std::string::npos) return;
    start = dot + 1;
  }
}

// Counts lead bytes, assuming well-formed UTF-8: "a", a three-byte character and a four-byte one
// give 1 + 1 + 2 = 4.
std::size_t utf16Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    n += (c >= 0xF0) ? 2 : 1;          // four-byte sequences are surrogate pairs
  }
  return n;
}

}  // namespace

platform::Component* LuaHelper::GetGameManager() { return named(ManagerName::Game); }
platform::Component* LuaHelper::GetPanelManager() { return named(ManagerName::Panel); }
platform::Component* LuaHelper::GetResManager() { return named(ManagerName::Resource); }
platform::Component* LuaHelper::GetNetManager() { return named(ManagerName::Network); }
platform::Component* LuaHelper::GetSoundManager() { return named(ManagerName::Sound); }
platform::Component* LuaHelper::GetBattleManager() { return named(ManagerName::Battle); }
platform::Component* LuaHelper::GetTweenManager() { return named(ManagerName::Tween); }
platform::Component* LuaHelper::GetObjectPoolManager() { return named(ManagerName::ObjectPool); }
platform::Component* LuaHelper::GetEffectManager() { return named(ManagerName::Effect); }
platform::Component* LuaHelper::GetSingletonManager() { return named(ManagerName::Singleton); }
platform::Component* LuaHelper::GetSDKManager() { return named(ManagerName::SDK); }
platform::Component* LuaHelper::GetTranslateManager() { return named(ManagerName::Translate); }
platform::Component* LuaHelper::GetAppsFlyerManager() { return named(ManagerName::AppsFlyer); }
platform::Component* LuaHelper::GetUIEventManager() { return named(ManagerName::UIEvent); }

void LuaHelper::GetType(lua_State* L, const std::string& classname) {
  if (!classname.empty()) {
    for (const std::string& path : {"Shell." + classname, "Bases." + classname, classname}) {
      pushPath(L, path);
      // A match stays on the stack as the result; a miss is popped so the next candidate starts
      // from the same height.
      if (!ScriptApi::ClassTableName(L, -1).empty()) return;
      lua_pop(L, 1);
    }
  }
  lua_pushnil(L);
}

void LuaHelper::OnCallLuaFunc(const std::vector<std::uint8_t>& data, const std::shared_ptr<ScriptFunction>& func) {
  // Built from the byte range, so zero bytes reach the script intact. The call precedes the log,
  // so a call that throws leaves no warning.
  if (func) func->call({std::string(data.begin(), data.end())});
  Util::LogWarning("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, const std::shared_ptr<ScriptFunction>& func) {
  Util::LogWarning("OnJsonCallback data:>>" + data + " lenght:>>" + std::to_string(utf16Length(data)));
  if (func) func->call({data});
}

}  // namespace Shell
