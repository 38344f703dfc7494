// Script classes of the screens: Shell.TweenManager (and the other screen managers as they
// arrive).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindUiApi(Lua::LuaBinder& bind);

}  // namespace Shell
