/*
 * Fills a binder with the whole script interface by calling the bind function of each module in
 * turn. The order of the calls is the only logic here, and it matters: a group may derive from or
 * reopen classes of an earlier group. A new group therefore belongs after those it builds on.
 */
#include "scripting/api/script_api.h"

#include "scripting/api/bind_assets.h"
#include "scripting/api/bind_bases.h"
#include "scripting/api/bind_battle.h"
#include "scripting/api/bind_boot.h"
#include "scripting/api/bind_cdn.h"
#include "scripting/api/bind_effects.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_game.h"
#include "scripting/api/bind_load_pipeline.h"
#include "scripting/api/bind_lua_host.h"
#include "scripting/api/bind_net.h"
#include "scripting/api/bind_registry.h"
#include "scripting/api/bind_script_classes.h"
#include "scripting/api/bind_services.h"
#include "scripting/api/bind_widgets.h"
#include "scripting/api/bind_ui.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {

void RegisterScriptApi(Lua::LuaBinder& bind) {
  // Created here with its constructor, before any group runs, so the groups that reopen Shell.Util
  // only add functions to it.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util").constructor<>();
  // The engine first: the shell's components and managers derive from its classes.
  BindEngineApi(bind);
  BindWidgetsApi(bind);
  BindRegistryApi(bind);
  BindScriptClassesApi(bind);
  // "Shell" and the globals that belong to its subsystems.
  BindBootApi(bind);
  BindServicesApi(bind);
  BindAssetsApi(bind);
  BindEffectsApi(bind);
  BindLoadPipeline(bind);
  BindLuaHost(bind);
  BindGameApi(bind);
  BindCdnApi(bind);
  BindNetApi(bind);
  BindUiApi(bind);
  // Must stay after BindUiApi, since ZDropdown and MyToggle name Dropdown and Toggle as their
  // bases.
  BindControlWidgetsApi(bind);
  // "Bases".
  BindBasesApi(bind);
  BindBattleApi(bind);
  BindBattleManagerApi(bind);
}

}  // namespace Shell
