#include "scripting/tween_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/handle.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "scripting/easing.h"
#include "scripting/lua/lua_stack.h"
#include "scripting/object_handles.h"

namespace Shell {

using platform::GameObject;
using platform::Handle;
using platform::Vector3;

namespace {

template <class Target>
void attachCallbacks(TweenManager::Spec& spec, Target target, TweenManager::ScriptFn startFunc,
                     TweenManager::ScriptFn updateFunc, TweenManager::ScriptFn completeFunc) {
  if (startFunc) {
    spec.onStart = [startFunc, target] {
      Lua::callLua<void>(*startFunc, target);
      Util::Log("TweenManager: tween started");
    };
  }
  if (updateFunc) spec.onUpdate = [updateFunc, target] { Lua::callLua<void>(*updateFunc, target); };
  if (completeFunc) {
    spec.onComplete = [completeFunc, target] {
      Lua::callLua<void>(*completeFunc, target);
      Util::Log("TweenManager: tween completed");
    };
  }
}

TweenManager* live(const char* op) {
  TweenManager* m = TweenManager::Instance();
  if (!m) Util::LogError(std::string("TweenManager.") + op + ": there is no TweenManager");
  return m;
}

// The turn from a to b per axis, the short way round: (-180, 180].
float shortestTurn(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

Vector3 lerp(Vector3 a, Vector3 b, float k) {
  return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
}
float lerp(float a, float b, float k) { return a + (b - a) * k; }

// A tween of some Vector3 of a transform: get reads the start value, set(object, start
// value, eased progress) writes the current one.
template <class Get, class Set, class CbTarget>
void transformTween(const char* op, GameObject* go, const void* target, float duration, int ease, Get get, Set set,
                    CbTarget cbTarget, TweenManager::ScriptFn s, TweenManager::ScriptFn u, TweenManager::ScriptFn c) {
  TweenManager* m = live(op);
  if (!m || !go) return;
  Handle<GameObject> handle(go);
  auto from = std::make_shared<Vector3>();
  TweenManager::Spec spec;
  spec.target = target;
  spec.duration = duration;
  spec.ease = ease;
  spec.alive = [handle] { return handle.get() != nullptr; };
  spec.capture = [handle, from, get] { *from = get(*handle.get()); };
  spec.apply = [handle, from, set](float k) { set(*handle.get(), *from, k); };
  attachCallbacks(spec, std::move(cbTarget), std::move(s), std::move(u), std::move(c));
  m->Add(std::move(spec));
}

template <class C>
void fadeTween(const char* op, C* control, float alpha, float duration, int ease, TweenManager::ScriptFn s,
               TweenManager::ScriptFn u, TweenManager::ScriptFn c) {
  if (!control) return;  // a missing control: no tween, no callbacks
  TweenManager* m = live(op);
  if (!m) return;
  Handle<C> handle(control);
  auto from = std::make_shared<float>(0);
  TweenManager::Spec spec;
  spec.target = control;
  spec.duration = duration;
  spec.ease = ease;
  spec.alive = [handle] { return handle.get() != nullptr; };
  spec.capture = [handle, from] { *from = handle.get()->color().a; };
  spec.apply = [handle, from, alpha](float k) {
    platform::Color col = handle.get()->color();
    col.a = *from + (alpha - *from) * k;
    handle.get()->setColor(col);
  };
  attachCallbacks(spec, std::weak_ptr<C>(std::static_pointer_cast<C>(control->shared_from_this())), std::move(s),
                  std::move(u), std::move(c));
  m->Add(std::move(spec));
}

}  // namespace

void TweenManager::Register(platform::ComponentFactory& factory) { factory.add<TweenManager>("TweenManager"); }

void TweenManager::awake() { instance_ = this; }

void TweenManager::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
  tweens_.clear();
}

void TweenManager::update() { Advance(static_cast<float>(engine().time().unscaledDeltaTime)); }

TweenManager::TweenId TweenManager::Add(Spec spec) {
  auto running = std::make_shared<Running>();
  running->id = nextId_++;
  running->spec = std::move(spec);
  tweens_.push_back(running);
  return running->id;
}

void TweenManager::Advance(float seconds) {
  // A copy: callbacks may add and kill tweens.
  const auto snapshot = tweens_;
  std::vector<TweenId> ended;
  for (const auto& tween : snapshot) {
    if (tween->killed) continue;  // by an earlier callback of this step
    bool done = true;
    try {
      done = Step(*tween, seconds);
    } catch (const std::exception& e) {
      Util::LogError(std::string("TweenManager: a tween callback failed: ") + e.what());
      done = true;
    }
    if (done) ended.push_back(tween->id);
  }
  if (!ended.empty()) {
    // Ids grow with creation and tweens_ is in creation order, as is `ended`.
    std::erase_if(tweens_, [&](const auto& t) { return std::binary_search(ended.begin(), ended.end(), t->id); });
  }
}

bool TweenManager::Step(Running& tween, float seconds) {
  Spec& spec = tween.spec;
  if (spec.alive && !spec.alive()) return true;
  if (!tween.started) {
    // It starts in its first step, from the value the target has then.
    tween.started = true;
    if (spec.capture) spec.capture();
    if (auto start = std::move(spec.onStart)) {
      spec.onStart = nullptr;
      start();  // released after its one call
    }
    if (spec.alive && !spec.alive()) return true;
  } else {
    tween.elapsed += seconds;
  }
  if (spec.duration <= 0 || tween.elapsed >= spec.duration) {
    Finish(tween);
    return true;
  }
  spec.apply(Evaluate(spec.ease, tween.elapsed / spec.duration));
  if (spec.onUpdate) spec.onUpdate();
  return false;
}

void TweenManager::Finish(Running& tween) {
  Spec& spec = tween.spec;
  if (!tween.started) {
    tween.started = true;
    if (spec.capture) spec.capture();
  }
  if (spec.alive && !spec.alive()) return;
  spec.apply(1);
  if (spec.onUpdate) spec.onUpdate();
  spec.onUpdate = nullptr;
  if (auto complete = std::move(spec.onComplete)) {
    spec.onComplete = nullptr;
    complete();
  }
}

int TweenManager::Kill(const void* target, bool complete) {
  std::vector<std::shared_ptr<Running>> hit;
  for (const auto& t : tweens_)
    if (t->spec.target == target) {
      t->killed = true;
      hit.push_back(t);
    }
  std::erase_if(tweens_, [&](const auto& t) { return t->spec.target == target; });
  if (complete) {
    for (const auto& t : hit) {
      try {
        Finish(*t);
      } catch (const std::exception& e) {
        Util::LogError(std::string("TweenManager: a tween callback failed: ") + e.what());
      }
    }
  }
  return static_cast<int>(hit.size());
}

// ---- the scripts' operations ----

void TweenManager::DoMove(platform::Transform* t, Vector3 to, float duration, int ease, ScriptFn s, ScriptFn u,
                          ScriptFn c) {
  GameObject* go = t ? &t->gameObject() : nullptr;
  transformTween(
      "DoMove", go, go, duration, ease, [](GameObject& g) { return g.transform().position(); },
      [to](GameObject& g, Vector3 from, float k) { g.transform().setPosition(lerp(from, to, k)); }, transformOf(go), s,
      u, c);
}

void TweenManager::DoMoveX(platform::Transform* t, float to, float duration, int ease, ScriptFn s, ScriptFn u,
                           ScriptFn c) {
  GameObject* go = t ? &t->gameObject() : nullptr;
  transformTween(
      "DoMoveX", go, go, duration, ease, [](GameObject& g) { return g.transform().position(); },
      [to](GameObject& g, Vector3 from, float k) {
        Vector3 p = g.transform().position();
        p.x = lerp(from.x, to, k);
        g.transform().setPosition(p);
      },
      transformOf(go), s, u, c);
}

void TweenManager::DoMoveY(platform::Transform* t, float to, float duration, int ease, ScriptFn s, ScriptFn u,
                           ScriptFn c) {
  GameObject* go = t ? &t->gameObject() : nullptr;
  transformTween(
      "DoMoveY", go, go, duration, ease, [](GameObject& g) { return g.transform().position(); },
      [to](GameObject& g, Vector3 from, float k) {
        Vector3 p = g.transform().position();
        p.y = lerp(from.y, to, k);
        g.transform().setPosition(p);
      },
      transformOf(go), s, u, c);
}

namespace {
Vector3 anchored(GameObject& g) { return g.rectTransform() ? g.rectTransform()->anchoredPosition3D() : Vector3{}; }
void setAnchored(GameObject& g, Vector3 v) {
  if (g.rectTransform()) g.rectTransform()->setAnchoredPosition3D(v);
}
}  // namespace

void TweenManager::DoMoveAnchorPos3D(platform::RectTransform* r, Vector3 to, float duration, int ease, ScriptFn s,
                                     ScriptFn u, ScriptFn c) {
  GameObject* go = r ? &r->gameObject() : nullptr;
  transformTween(
      "DoMoveAnchorPos3D", go, go, duration, ease, anchored,
      [to](GameObject& g, Vector3 from, float k) { setAnchored(g, lerp(from, to, k)); }, rectOf(go), s, u, c);
}

void TweenManager::DoMoveAnchorPosX(platform::RectTransform* r, float to, float duration, int ease, ScriptFn s,
                                    ScriptFn u, ScriptFn c) {
  GameObject* go = r ? &r->gameObject() : nullptr;
  transformTween(
      "DoMoveAnchorPosX", go, go, duration, ease, anchored,
      [to](GameObject& g, Vector3 from, float k) {
        Vector3 p = anchored(g);
        p.x = lerp(from.x, to, k);
        setAnchored(g, p);
      },
      rectOf(go), s, u, c);
}

void TweenManager::DoMoveAnchorPosY(platform::RectTransform* r, float to, float duration, int ease, ScriptFn s,
                                    ScriptFn u, ScriptFn c) {
  GameObject* go = r ? &r->gameObject() : nullptr;
  transformTween(
      "DoMoveAnchorPosY", go, go, duration, ease, anchored,
      [to](GameObject& g, Vector3 from, float k) {
        Vector3 p = anchored(g);
        p.y = lerp(from.y, to, k);
        setAnchored(g, p);
      },
      rectOf(go), s, u, c);
}

void TweenManager::DoScale(platform::Transform* t, Vector3 to, float duration, int ease, ScriptFn s, ScriptFn u,
                           ScriptFn c) {
  GameObject* go = t ? &t->gameObject() : nullptr;
  transformTween(
      "DoScale", go, go, duration, ease, [](GameObject& g) { return g.transform().localScale(); },
      [to](GameObject& g, Vector3 from, float k) { g.transform().setLocalScale(lerp(from, to, k)); }, transformOf(go),
      s, u, c);
}

void TweenManager::DoRotate(platform::Transform* t, Vector3 to, float duration, int ease, ScriptFn s, ScriptFn u,
                            ScriptFn c) {
  GameObject* go = t ? &t->gameObject() : nullptr;
  // The short way round on each axis, so never more than half a turn.
  transformTween(
      "DoRotate", go, go, duration, ease, [](GameObject& g) { return g.transform().localEulerAngles(); },
      [to](GameObject& g, Vector3 f, float k) {
        g.transform().setLocalEulerAngles(Vector3{f.x + shortestTurn(f.x, to.x) * k, f.y + shortestTurn(f.y, to.y) * k,
                                                  f.z + shortestTurn(f.z, to.z) * k});
      },
      transformOf(go), s, u, c);
}

void TweenManager::DoImgFade(platform::Image* img, float alpha, float duration, int ease, ScriptFn s, ScriptFn u,
                             ScriptFn c) {
  fadeTween("DoImgFade", img, alpha, duration, ease, std::move(s), std::move(u), std::move(c));
}

void TweenManager::DoTxtFade(platform::Text* txt, float alpha, float duration, int ease, ScriptFn s, ScriptFn u,
                             ScriptFn c) {
  fadeTween("DoTxtFade", txt, alpha, duration, ease, std::move(s), std::move(u), std::move(c));
}

void TweenManager::DoKill(platform::Transform* t) {
  if (!t) return;
  if (TweenManager* m = live("DoKill")) m->Kill(&t->gameObject());
}

}  // namespace Shell
