/*
 * Holds the GUI, forward and battle cameras as file-wide weak references and converts between
 * design pixels and battle units. The two tagged cameras are searched for in the scene on demand,
 * while the battle camera is whatever SetBattleCamera last received. No camera is owned here, so
 * each getter checks that its camera still exists before returning it.
 */
#include "battle/battle_util.h"

#include "battle/animation_event.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/scene.h"

namespace Shell {

namespace {

constexpr float kHalfWidth = 667;
constexpr float kHalfHeight = 375;
constexpr float kAspect = 1.7786666f;  // 1334 / 750
constexpr float kDefaultOrthoSize = 2.7f;

struct CameraCache {
  const char* tag;
  std::weak_ptr<platform::Component> camera;
};

CameraCache guiCamera{"GuiCamera", {}};
CameraCache forwardCamera{"ForwardCamera", {}};
std::weak_ptr<platform::Component> battleCamera;

platform::Camera* cached(CameraCache& cache) {
  // The lock alone is not enough: a destroyed component can still be held by another shared
  // pointer, so destroyed() is checked too. Either case falls through to a new search by tag.
  if (auto c = cache.camera.lock(); c && !c->destroyed()) return static_cast<platform::Camera*>(c.get());
  platform::GameObject* tagged = platform::engine().scene().findWithTag(cache.tag);
  if (!tagged) {
    Util::LogError(std::string("tag object '") + cache.tag + "' not found");
    return nullptr;
  }
  platform::Camera* camera = tagged->getComponent<platform::Camera>();
  cache.camera = camera ? camera->weak() : std::weak_ptr<platform::Component>();
  return camera;
}

}  // namespace

namespace Battle {

void SetBattleCamera(platform::Camera* camera) {
  battleCamera = camera ? camera->weak() : std::weak_ptr<platform::Component>();
}

platform::Camera* BattleCamera() {
  auto c = battleCamera.lock();
  return c && !c->destroyed() ? static_cast<platform::Camera*>(c.get()) : nullptr;
}

}  // namespace Battle

namespace Util {

platform::Animator* getAnimator(platform::GameObject* go) {
  return go ? go->getComponent<platform::Animator>() : nullptr;
}

void AnimPlay(platform::Animator* animator, const std::string& stateName) {
  if (animator) animator->play(stateName);
}

AnimationEvent* GetAnimationEvent(platform::GameObject* go) {
  return go ? go->getComponent<AnimationEvent>() : nullptr;
}

std::shared_ptr<BaseCharacter> AndAnimationEventCharacter(AnimationEvent* animevent, std::shared_ptr<ScriptRef> luat) {
  auto character = std::make_shared<BaseCharacter>(std::move(luat));
  character->SetAnimationEvent(animevent);
  return character;
}

platform::Camera* GetGuiCamera() { return cached(guiCamera); }
platform::Camera* GetForwardCamera() { return cached(forwardCamera); }

void ResetCameraCaches() {
  guiCamera.camera.reset();
  forwardCamera.camera.reset();
}

// Half the design screen maps to half the camera's view: with size 2.7, pixel (667, 375) becomes
// (4.8024, 2.7). Without an orthographic battle camera the size falls back to 2.7; pz passes
// through unscaled.
platform::Vector3 ScreenPostionToBattle(int px, int py, int pz) {
  const platform::Camera* camera = Battle::BattleCamera();
  const float s = camera && camera->orthographic ? camera->orthographicSize : kDefaultOrthoSize;
  return {s * kAspect * static_cast<float>(px) / kHalfWidth, s * static_cast<float>(py) / kHalfHeight,
          static_cast<float>(pz)};
}

// Scales by AppConst::BATTLE_CAMERA without asking the live camera, so it inverts
// ScreenPostionToBattle only while both sizes agree.
platform::Vector3 BattlePostionToScreen(float px, float py, float pz) {
  const float c = AppConst::BATTLE_CAMERA;
  return {px * kHalfWidth / (c * kAspect), py * kHalfHeight / c, pz};
}

// The view is twice the orthographic size high, so 750 pixels give 2 * BATTLE_CAMERA units and 375
// give half that.
float GetModelHeightToCamera(float height) { return 2 * AppConst::BATTLE_CAMERA * height / 750; }

}  // namespace Util
}  // namespace Shell
