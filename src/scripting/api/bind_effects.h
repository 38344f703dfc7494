// Script class Shell.EffectManager: battle, pooled and UI effects and the particle
// adjustments. The scripts' callbacks receive the array of instances and, when they passed
// one, their table.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindEffectsApi(Lua::LuaBinder& bind);

}  // namespace Shell
