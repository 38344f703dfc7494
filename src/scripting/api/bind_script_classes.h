// The classes that exist only for the scripts: Shell.LuaHelper (manager look-ups, GetType,
// the two callback helpers), Shell.ByteBuffer (constructible: empty for writing, or over a
// Lua byte string for reading), and the globals LuaDebugTool and LuaValueInfo (both
// constructible).
//
// LuaHelper's manager functions answer the manager object or nil; the managers' own classes
// are registered by their groups (after BindRegistryApi, which gives them their base).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindScriptClassesApi(Lua::LuaBinder& bind);

}  // namespace Shell
