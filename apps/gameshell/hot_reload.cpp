#include "hot_reload.h"

#include <fstream>
#include <sstream>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_state.h"
#include "scripting/lua_manager.h"

namespace gameshell {

namespace {

// Runs the text as the chunk "@<name>.lua"; on success a loaded module of that name gets
// the chunk's value. Empty on success, else the Lua message.
std::string runScript(lua_State* L, const std::string& name, const std::string& text) {
  const int top = lua_gettop(L);
  const std::string chunk = "@" + name + ".lua";
  if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
    lua_settop(L, top);
    return message;
  }
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaded");
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, name.c_str());
      const bool loaded = !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (loaded) {
        if (lua_isnil(L, top + 1))
          lua_pushboolean(L, 1);
        else
          lua_pushvalue(L, top + 1);
        lua_setfield(L, -2, name.c_str());
      }
    }
  }
  lua_settop(L, top);
  return {};
}

}  // namespace

ReloadAnswer reloadScripts(const std::vector<std::pair<std::string, std::string>>& scripts, bool ready) {
  Shell::LuaManager* manager = Shell::LuaManager::Instance;
  Shell::Lua::LuaState* state = manager ? manager->state() : nullptr;
  if (!state || !state->IsOpen() || !ready) return {false, "restart: the scripts are not running yet"};
  if (!state->GetFunction("Game.OnReload", false)) return {false, "restart: the game defines no Game.OnReload"};
  std::string names;
  for (const auto& [name, path] : scripts) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return {false, "restart: cannot read " + path};
    if (std::string error = runScript(state->L(), name, text.str()); !error.empty())
      return {false, "restart: " + error};
    names += (names.empty() ? "" : ", ") + name;
  }
  state->ClearFunctionCache();
  try {
    state->CallFunction("Game.OnReload", {names}, false);
  } catch (const std::exception& e) {
    return {false, std::string("restart: Game.OnReload failed: ") + e.what()};
  }
  return {true, "reloaded " + names};
}

}  // namespace gameshell
