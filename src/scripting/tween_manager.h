// TweenManager: the scripts' tweens of positions, scales, rotations and transparency.
//
// The manager (registered as "TweenManager") runs every tween once a frame in its update,
// on the clock's unscaled time step: tweens ignore the game's time scale and keep running
// while the game is paused. The easing is given by number (easing.h). Each tween captures
// its start value when it actually starts, in the first update after it was made, then
// calls its start callback once; its update callback after every step; at the end it sets
// the exact end value and calls its completion callback. A tween whose target was
// destroyed ends quietly, without callbacks. An error raised by a callback is logged with
// its message and the other tweens go on.
//
// The operations are static, as the scripts call them; they act on the live manager and
// do nothing (with an error line) when there is none. The C++ side (the sound fades) adds
// its own tweens with Add. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boot/base.h"
#include "platform/math_types.h"

namespace platform {
class ComponentFactory;
class Transform;
class RectTransform;
class Image;
class Text;
}  // namespace platform

namespace Shell {

namespace Lua {
class LuaFunctionRef;
}

class TweenManager : public Manager {
 public:
  using ScriptFn = std::shared_ptr<Lua::LuaFunctionRef>;

  // A tween as the runner sees it.
  struct Spec {
    const void* target = nullptr;  // what DoKill matches
    float duration = 0;
    int ease = 0;
    std::function<bool()> alive;       // false: the target is gone, end quietly
    std::function<void()> capture;     // reads the start value (at start)
    std::function<void(float)> apply;  // sets the value for eased progress 0..1
    std::function<void()> onStart, onUpdate, onComplete;
  };
  using TweenId = std::uint64_t;

  static void Register(platform::ComponentFactory& factory);
  static TweenManager* Instance() { return instance_; }

  TweenId Add(Spec spec);
  // Brings every tween on `target` to its end (completion callbacks run) and removes it.
  // Returns how many there were.
  int Kill(const void* target, bool complete = true);
  std::size_t Count() const { return tweens_.size(); }
  // One step of every tween by `seconds` (what update() does with the unscaled step).
  void Advance(float seconds);

  // ---- the scripts' operations ----
  static void DoMove(platform::Transform* t, platform::Vector3 to, float duration, int ease, ScriptFn startFunc,
                     ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoMoveX(platform::Transform* t, float to, float duration, int ease, ScriptFn startFunc,
                      ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoMoveY(platform::Transform* t, float to, float duration, int ease, ScriptFn startFunc,
                      ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoMoveAnchorPos3D(platform::RectTransform* r, platform::Vector3 to, float duration, int ease,
                                ScriptFn startFunc, ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoMoveAnchorPosX(platform::RectTransform* r, float to, float duration, int ease, ScriptFn startFunc,
                               ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoMoveAnchorPosY(platform::RectTransform* r, float to, float duration, int ease, ScriptFn startFunc,
                               ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoScale(platform::Transform* t, platform::Vector3 to, float duration, int ease, ScriptFn startFunc,
                      ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoRotate(platform::Transform* t, platform::Vector3 to, float duration, int ease, ScriptFn startFunc,
                       ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoImgFade(platform::Image* img, float alpha, float duration, int ease, ScriptFn startFunc,
                        ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoTxtFade(platform::Text* txt, float alpha, float duration, int ease, ScriptFn startFunc,
                        ScriptFn updateFunc, ScriptFn completeFunc);
  static void DoKill(platform::Transform* t);

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  struct Running {
    TweenId id;
    Spec spec;
    float elapsed = 0;
    bool started = false;
    bool killed = false;
  };
  bool Step(Running& tween, float seconds);
  void Finish(Running& tween);

  static inline TweenManager* instance_ = nullptr;
  std::vector<std::shared_ptr<Running>> tweens_;
  TweenId nextId_ = 1;
};

}  // namespace Shell
