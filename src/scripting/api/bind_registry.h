// The manager registry as the scripts see it: the globals Base, Manager and View (the bases
// of every manager and view, with Base's cached manager look-ups), AppFacade
// (AppFacade.Instance:GetManager(name), ...), and Shell.ThreadManager with the job and
// report types Shell.ThreadEvent and Shell.NotiData.
//
// The thread manager reports on its worker thread; a script function handed to AddEvent is
// called on the main thread instead, in the frame after the report (Lua must never run on
// another thread), and is released on the main thread as well.
//
// Needs BindEngineApi first (Base derives from Component). Managers registered later derive
// from Manager: bind.class_<X, Shell::Manager>("Shell", "X").
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindRegistryApi(Lua::LuaBinder& bind);

namespace ScriptApi {

// The script class "AppFacade": AppFacade.Instance is a handle that forwards every call to
// the current AppFacade::Instance(), so it stays usable across a registry reset.
struct FacadeHandle {};

}  // namespace ScriptApi
}  // namespace Shell
