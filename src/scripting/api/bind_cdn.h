// The on-demand CDN loader for the scripts: Shell.CdnLoadManager (a component: Load with a
// name or a list of names, RemoveTask, taskLists), Shell.CdnLoadTaskList (constructible) and
// Shell.CdnLoadTask, the file records its lists hold (read-only).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindCdnApi(Lua::LuaBinder& bind);

}  // namespace Shell
