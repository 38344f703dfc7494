// The Lua host as the scripts see it: Shell.LuaManager (InitStart, DoFile, CallFunction,
// LuaGC, Close, OpenZbsDebugger, the fields pathInited, initFail, luaFileName,
// testLuaBundle, and the read-only Instance) and Shell.Util.CallMethod(module, func, args).
//
// LuaManager derives from the registry's Manager, so the registry's classes must be
// registered first. Results of script calls come back as arrays; a missing function gives
// nil. The argument arrays may be left out.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindLuaHost(Lua::LuaBinder& bind);

}  // namespace Shell
