// What the effect manager asks of the battle manager: the container of battle effects.
// The battle manager belongs to the same subsystem but is found by its registration name,
// so effects do not depend on the rest of the battle scene.
#pragma once

namespace platform {
class GameObject;
}

namespace Shell {

class IBattleEffectLayer {
 public:
  virtual ~IBattleEffectLayer() = default;
  // The effect container, made on first use; null when there is no battle parent to hold it.
  virtual platform::GameObject* GetEffectLayer() = 0;
};

}  // namespace Shell
