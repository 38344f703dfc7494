// Script classes of battle presentation: Bases.Geometry and Bases.Astar (path, arc and
// formation geometry; points cross as Vector2, arc samples as Vector3 with the heading in z,
// lists as arrays).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindBattleApi(Lua::LuaBinder& bind);

}  // namespace Shell
