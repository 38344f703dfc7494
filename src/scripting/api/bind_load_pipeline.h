// Script classes of the task-mode load pipeline: the globals LoadManager (static registry,
// its fields and operations), LoadTask and LoadUnit (constructible: LoadUnit.New(name)
// starts loading that file), and Util.GetEncryptAbBytes (the bytes as a Lua string, nil on
// failure).
//
// Register the engine's classes first (BindEngineApi): units hand out bundles and assets.
// The registry maps (loadTaskDict, unitDict) and lists (loadTaskList, WaitForUnLoads) read as
// fresh Lua tables and cannot be assigned; the scalar fields read and write. The
// unscramblers take the bytes as a string and return the changed string (the C++ functions
// change their argument in place). Callbacks of CreateTask are Lua functions; the error
// callback gets the error text.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindLoadPipeline(Lua::LuaBinder& bind);

}  // namespace Shell
