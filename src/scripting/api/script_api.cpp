#include "scripting/api/script_api.h"

#include "scripting/lua/lua_binder.h"

namespace Shell {

void RegisterScriptApi(Lua::LuaBinder& bind) {
  bind.class_<ScriptApi::UtilClass>("Shell", "Util").constructor<>();
}

}  // namespace Shell
