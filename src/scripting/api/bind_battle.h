// Script classes of battle presentation:
// - Bases.Geometry and Bases.Astar: path, arc and formation geometry (points cross as
//   Vector2, arc samples as Vector3 with the heading in z, lists as arrays);
// - the engine's Animator, Shader, Material, renderers, LineRenderer, ParticleSystem, and
//   Camera.rect and Image.material added to the classes of bind_engine (register it first);
// - Shell.AnimationEvent, Shell.ModelMgr, AnimtorTimeCtrl, BaseCharacter, and the effects:
//   ParticleLoopSet, Bases.ParticleAutoDestruction, ChainLighting, ZShakeCamera,
//   UVTextureAnimator, MaterialInfo, BaseUVControl, TexInfo;
// - their Shell.Util operations (animator look-ups, tagged cameras, screen and battle
//   conversions, material operations, AddUVAnimatorCtrl).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindBattleApi(Lua::LuaBinder& bind);
// BattleManager, which needs the registry's Manager class first.
void BindBattleManagerApi(Lua::LuaBinder& bind);

}  // namespace Shell
