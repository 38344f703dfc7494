// Shell.LuaHelper: what the scripts use to reach the managers and a few callbacks.
//
// The Get*Manager functions answer the manager registered under that ManagerName, or null
// when there is none (never registered, destroyed, or not a component). GetType pushes the
// class table of a registered class: "Shell." + name first, then "Bases." + name, then the
// name as a global path ("AssetBundleInfo", "Shell.Util"); nil when none of them is a
// registered class. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scripting/script_value.h"

struct lua_State;

namespace platform {
class Component;
}

namespace Shell {

class LuaHelper {
 public:
  static platform::Component* GetGameManager();
  static platform::Component* GetPanelManager();
  static platform::Component* GetResManager();
  static platform::Component* GetNetManager();
  static platform::Component* GetSoundManager();
  static platform::Component* GetBattleManager();
  static platform::Component* GetTweenManager();
  static platform::Component* GetObjectPoolManager();
  static platform::Component* GetEffectManager();
  static platform::Component* GetSingletonManager();
  static platform::Component* GetSDKManager();
  static platform::Component* GetTranslateManager();
  static platform::Component* GetAppsFlyerManager();
  static platform::Component* GetUIEventManager();

  // Pushes the class table or nil (exactly one value).
  static void GetType(lua_State* L, const std::string& classname);

  // Calls func (when given) with the bytes as a Lua string, then logs the length as a
  // warning: "OnCallLuaFunc length:>>" + length.
  static void OnCallLuaFunc(const std::vector<std::uint8_t>& data, const std::shared_ptr<ScriptFunction>& func);
  // Logs "OnJsonCallback data:>>" + data + " lenght:>>" + length as a warning, then calls
  // func (when given) with data. The length counts UTF-16 units, as the scripts' side did.
  static void OnJsonCallFunc(const std::string& data, const std::shared_ptr<ScriptFunction>& func);
};

}  // namespace Shell
