// The classes the scripts reach, registered once on a new Lua state before any script runs.
//
// RegisterScriptApi registers every group in one fixed order: the engine's classes first
// (the shell's classes derive from its component type, and a base must be registered before
// the classes that derive from it), then the globals, "Shell" and "Bases". Each group lives
// in its own file beside the module it exposes.
//
// Shell.Util is one script class offered by many modules: every group reopens it with
// UtilClass (bind.class_<ScriptApi::UtilClass>("Shell", "Util")) and adds its functions.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void RegisterScriptApi(Lua::LuaBinder& bind);

namespace ScriptApi {

// The script class "Shell.Util"; it holds nothing, the functions are the namespace Util's.
struct UtilClass {};

}  // namespace ScriptApi
}  // namespace Shell
