// The Util operations of battle presentation: animator look-ups, the tagged GUI and forward
// cameras (found once and cached), and the conversions between the 1334 × 750 design
// screen and battle space.
#pragma once

#include <memory>
#include <string>

#include "platform/math_types.h"
#include "scripting/script_value.h"

namespace platform {
class Animator;
class Camera;
class GameObject;
}  // namespace platform

namespace Shell {

class AnimationEvent;
class BaseCharacter;

namespace Battle {
// The camera the battle is seen through (the battle manager sets it); its orthographic
// size scales the screen-to-battle conversion.
void SetBattleCamera(platform::Camera* camera);
platform::Camera* BattleCamera();
}  // namespace Battle

namespace Util {

platform::Animator* getAnimator(platform::GameObject* go);
void AnimPlay(platform::Animator* animator, const std::string& stateName);
AnimationEvent* GetAnimationEvent(platform::GameObject* go);
// Binds a new BaseCharacter of luat to the event component; returns it (null without one).
std::shared_ptr<BaseCharacter> AndAnimationEventCharacter(AnimationEvent* animevent, std::shared_ptr<ScriptRef> luat);

// The camera on the object tagged "GuiCamera" / "ForwardCamera"; null, with the error
// "tag object '<tag>' not found" logged, while there is none (looked up again next time).
platform::Camera* GetGuiCamera();
platform::Camera* GetForwardCamera();
// Forgets both cached cameras.
void ResetCameraCaches();

platform::Vector3 ScreenPostionToBattle(int px, int py, int pz);
platform::Vector3 BattlePostionToScreen(float px, float py, float pz);
float GetModelHeightToCamera(float height);

}  // namespace Util
}  // namespace Shell
