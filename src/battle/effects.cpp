/*
 * Drives short-lived battle visuals as engine components: particle effects that detect their own
 * end, a jagged bolt between two objects, a viewport shake and a sprite-sheet player. The engine
 * calls awake or start once to read configured fields into working state, then update advances
 * timers measured in game time. clone copies configuration only, so a copy builds its own working
 * state when it starts. The particle and sprite-sheet components can finish by calling a script
 * function. Sprite-sheet players share use-counted material records in one static map, so each
 * record taken has to be given back. The factory registration at the end maps scene properties
 * onto the configured fields.
 */
#include "battle/effects.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "battle/animation_event.h"
#include "boot/util_log.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/materials.h"
#include "platform/scene.h"
#include "platform/ui/image.h"

namespace Shell {

namespace {

float now(const platform::Component& c) { return static_cast<float>(c.engine().time().time); }
float deltaTime(const platform::Component& c) { return static_cast<float>(c.engine().time().deltaTime); }

// Does nothing without a function. The table goes in as the single argument; without one the
// function is called with no arguments rather than with a nil.
void callBack(const std::shared_ptr<ScriptFunction>& f, const std::shared_ptr<ScriptRef>& t) {
  if (!f) return;
  if (t) {
    f->call({ScriptValue(t)});
  } else {
    f->call({});
  }
}

// Deep enough for the default bolt (16 segments) and far more; keeps a zero or NaN detail
// from recursing without end.
constexpr int kMaxSubdivision = 12;

}  // namespace

// ---- ParticleLoopSet ----

void ParticleLoopSet::Reset() {
  // replayTime 0 means no replay is pending, and playingTime counts down from duration, so a
  // changed duration takes effect from the next run.
  allStopped = false;
  replayTime = 0;
  playingTime = duration;
}

void ParticleLoopSet::start() {
  // Only weak references are kept, so a system destroyed during the effect does not dangle.
  // Systems added below the object after this point are not watched.
  particleSystems.clear();
  for (platform::ParticleSystem* s : gameObject()->getComponentsInChildren<platform::ParticleSystem>())
    particleSystems.push_back(s->weak());
  // This is only reported: both values stay in force, so the effect is cut after duration and then
  // replayed after loopDelay.
  if (loopDelay > 0 && duration > 0) Util::LogError("loopDelay与duration不能同时大于0");
  Reset();
}

// A system that has expired or been destroyed counts as stopped, so it cannot hold the effect
// open. With no systems at all the answer is true, and the effect ends on its first update.
bool ParticleLoopSet::everySystemStopped() const {
  for (const auto& weak : particleSystems) {
    auto c = weak.lock();
    if (c && !c->destroyed() && !static_cast<platform::ParticleSystem*>(c.get())->isStopped()) return false;
  }
  return true;
}

void ParticleLoopSet::update() {
  // This must come before the allStopped return, because allStopped is true during the whole wait.
  // Reset clears replayTime, so each wait triggers one replay.
  if (replayTime > 0 && now(*this) >= replayTime) {
    Reset();
    gameObject()->setActive(false);
    gameObject()->setActive(true);
  }
  if (allStopped) return;
  bool ended = everySystemStopped();
  // The countdown runs only while some system is still playing. With duration 2 the effect ends
  // after two seconds of game time, or earlier if every system stops first.
  if (!ended && duration > 0) {
    playingTime -= deltaTime(*this);
    ended = playingTime <= 0;
  }
  if (ended) {
    // The flag is set before the handler runs, so later updates return early and the handler runs
    // once per playthrough.
    allStopped = true;
    StopHandler();
  }
}

std::shared_ptr<platform::Component> ParticleLoopSet::clone() const {
  auto copy = std::make_shared<ParticleLoopSet>();
  copy->setEnabled(enabled());
  copy->duration = duration;
  copy->loopDelay = loopDelay;
  return copy;
}

void ParticleLoopSet::StopHandler() {
  // The replay moment is absolute game time: an end at 10 s with loopDelay 1.5 replays on the
  // first update at or after 11.5 s.
  if (loopDelay > 0) replayTime = now(*this) + loopDelay;
}

// ---- ParticleAutoDestruction ----

void ParticleAutoDestruction::StopHandler() {
  ParticleLoopSet::StopHandler();
  // The base handler has already scheduled any replay, so an effect with a delay must keep its
  // object and does not report an end to the script.
  if (loopDelay != 0) return;
  platform::GameObject* owner = gameObject();
  if (poolType.empty()) {
    owner->scene().destroy(owner);
    particleSystems.clear();
  } else {
    Battle::ReleaseWithType(poolType, poolName, *owner);
  }
  // The script is called last, after the object has been handed to destroy or to its pool.
  callBack(luaF, luaT);
}

// The script callback is not copied; a copy calls nothing at its end until AddCallback is used on
// it.
std::shared_ptr<platform::Component> ParticleAutoDestruction::clone() const {
  auto copy = std::make_shared<ParticleAutoDestruction>();
  copy->setEnabled(enabled());
  copy->duration = duration;
  copy->loopDelay = loopDelay;
  copy->poolType = poolType;
  copy->poolName = poolName;
  return copy;
}

// ---- ChainLighting ----

void ChainLighting::awake() {
  // Seeding here makes the jitter repeatable: two bolts with equal seeds draw the same sequence of
  // offsets.
  random_.seed(seed);
  _lineRender = gameObject()->getComponent<platform::LineRenderer>();
  if (!_lineRender) return;
  _startWidth = _lineRender->startWidth;
  _endWidth = _lineRender->endWidth;
  // The configured widths are saved and then zeroed, which keeps the line invisible until update
  // finds both anchors alive and restores them.
  _lineRender->startWidth = 0;
  _lineRender->endWidth = 0;
}

// A null end leaves the current target pair as it was. The anchors are held weakly, so the bolt
// does not keep either object alive, and drawing starts with the next update.
void ChainLighting::Play(platform::GameObject* from, platform::GameObject* to) {
  if (!from || !to) return;
  fromAnchor = from->weak();
  toAnchor = to->weak();
  isPlaying = true;
}

void ChainLighting::update() {
  auto from = fromAnchor.lock();
  auto to = toAnchor.lock();
  if (!isPlaying || !from || !to || from->destroyed() || to->destroyed() || !_lineRender) return;
  if (_lineRender->startWidth != _startWidth || _lineRender->endWidth != _endWidth) {
    _lineRender->startWidth = _startWidth;
    _lineRender->endWidth = _endWidth;
  }
  // The strip is four frames side by side, so index 0 to 3 gives horizontal offsets 0, 0.25, 0.5
  // and 0.75.
  if (auto material = _lineRender->sharedMaterial())
    material->setMainTextureOffset({0, static_cast<float>(index) * 0.25f});
  index = (index + 1) % 4;
  // While the game is paused the texture keeps stepping, but the bolt keeps its last shape.
  if (engine().time().timeScale == 0) return;

  const platform::Vector3 lift{0, yOffset, 0};
  const platform::Vector3 a = from->transform().position() + lift;
  const platform::Vector3 b = to->transform().position() + lift;
  _linePosList.clear();
  subdivide(a, b, displacement, 0);
  // subdivide emits only the start point of each segment, so the far end has to be added here. The
  // default 16 segments make 17 points.
  _linePosList.push_back(b);
  _lineRender->setPositions(_linePosList);
}

// Splits the segment at a shifted midpoint and handles the first half before the second, so points
// arrive in order from a to b. With the defaults, step goes 15, 7.5, 3.75, 1.875, 0.9375 and stops
// below detail 1 after four splits. The depth limit caps a bolt at 4096 segments.
void ChainLighting::subdivide(platform::Vector3 a, platform::Vector3 b, float step, int depth) {
  if (step < detail || depth >= kMaxSubdivision) {
    _linePosList.push_back(a);
    return;
  }
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  platform::Vector3 mid = (a + b) * 0.5f;
  // The shift is vertical only and has the same range at each depth: with yoffset2 0.3 it lies
  // between -0.15 and 0.15. yOffset is a separate value that lifts both ends.
  mid.y += (unit(random_) - 0.5f) * yoffset2;
  subdivide(a, mid, step / 2, depth + 1);
  subdivide(mid, b, step / 2, depth + 1);
}

void ChainLighting::onDestroy() {
  fromAnchor.reset();
  toAnchor.reset();
}

std::shared_ptr<platform::Component> ChainLighting::clone() const {
  auto copy = std::make_shared<ChainLighting>();
  copy->setEnabled(enabled());
  copy->detail = detail;
  copy->displacement = displacement;
  copy->yoffset2 = yoffset2;
  copy->yOffset = yOffset;
  copy->seed = seed;
  return copy;
}

// ---- ZShakeCamera ----

void ZShakeCamera::restoreStartValues() {
  fps = 60;
  // Starting at 0.01 instead of 0 brings the first viewport move sooner, since 1/60 s is about
  // 0.0167.
  frameTime = 0.01f;
  shakeTime = stime;
  shakeDelta = 0.005f;
}

void ZShakeCamera::start() {
  random_.seed(seed);
  restoreStartValues();
}

void ZShakeCamera::StartShake() {
  // A call during a running shake is ignored; it neither restarts nor lengthens it.
  if (isshakeCamera) return;
  isshakeCamera = true;
  shakeTime = stime;
}

// Puts each live camera back to the full viewport. The shake flag and timer are left alone; update
// clears the flag itself before calling this.
void ZShakeCamera::AllStop() {
  for (const auto& weak : cams)
    if (auto c = weak.lock(); c && !c->destroyed()) static_cast<platform::Camera*>(c.get())->rect = {0, 0, 1, 1};
}

void ZShakeCamera::update() {
  if (!isshakeCamera || cams.empty()) return;
  // A shake that runs out normally is ended inside the loop below, which refills shakeTime. This
  // branch catches a shake that begins with no time, such as stime 0.
  if (shakeTime <= 0) {
    Util::Log("1111111111111111111111111111111");
    isshakeCamera = false;
    return;
  }
  const float dt = deltaTime(*this);
  shakeTime -= dt;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const auto& weak : cams) {
    // Time ran out in this frame. AllStop resets the whole list at once, so the loop can break at
    // the first camera.
    if (shakeTime <= 0) {
      restoreStartValues();
      isshakeCamera = false;
      AllStop();
      break;
    }
    frameTime += dt;
    if (frameTime > 1 / fps) {
      frameTime = 0;
      auto c = weak.lock();
      if (!c || c->destroyed()) continue;
      // With the defaults, each axis moves independently by at most 0.005 of the screen, from
      // 0.005 times a value between -1 and 1.
      const float x = shakeDelta * (min + (max - min) * unit(random_));
      const float y = shakeDelta * (min + (max - min) * unit(random_));
      static_cast<platform::Camera*>(c.get())->rect = {x, y, 1, 1};
    }
  }
}

std::shared_ptr<platform::Component> ZShakeCamera::clone() const {
  auto copy = std::make_shared<ZShakeCamera>();
  copy->setEnabled(enabled());
  copy->stime = stime;
  copy->min = min;
  copy->max = max;
  copy->seed = seed;
  // These still point at the source's cameras until remapAfterClone replaces them.
  copy->cams = cams;
  return copy;
}

// Points each entry at the cloned counterpart of its camera. A camera with no counterpart becomes
// an empty reference, which update and AllStop skip, so the copy does not move the source's
// cameras.
void ZShakeCamera::remapAfterClone(const platform::CloneMap& map) {
  for (auto& weak : cams) {
    auto c = weak.lock();
    if (!c) continue;
    platform::Component* copy = map.component(c.get());
    weak = copy ? copy->weak() : std::weak_ptr<platform::Component>();
  }
}

// ---- MaterialInfo and UVTextureAnimator ----

void MaterialInfo::SetTextureOffset(const std::string& /*name*/, platform::Vector2 value) {
  if (!material || !platform::installed()) return;
  const float t = static_cast<float>(platform::engine().time().time);
  // A call that comes too early is dropped, not queued. With deltaFps 0.05 and an update at 1.00
  // s, a call at 1.03 s has no effect, whichever animator makes it.
  if (t - lastUpdateTime < deltaFps) return;
  lastUpdateTime = t;
  material->setMainTextureOffset(value);
}

// The raw pointer key stays valid because the record itself owns the material, so the address
// cannot be reused while the entry exists.
std::map<const platform::Material*, std::shared_ptr<MaterialInfo>>& UVTextureAnimator::materList() {
  static std::map<const platform::Material*, std::shared_ptr<MaterialInfo>> list;
  return list;
}

// Returns the one record for this material, making it on first use, and counts the caller as a
// user. Each non-null result needs one matching RemoveMaterialInfo call.
std::shared_ptr<MaterialInfo> UVTextureAnimator::CreateMaterialInfo(
    const std::shared_ptr<platform::Material>& material) {
  if (!material) return nullptr;
  auto& slot = materList()[material.get()];
  if (!slot) {
    slot = std::make_shared<MaterialInfo>();
    slot->material = material;
  }
  ++slot->useCount;
  return slot;
}

// The last user erases the entry before the material is released, so the map holds no key to a
// freed material. Anyone still holding the record then finds a null material, and SetTextureOffset
// ignores the call.
void UVTextureAnimator::RemoveMaterialInfo(const std::shared_ptr<MaterialInfo>& materialInfo) {
  if (!materialInfo) return;
  if (--materialInfo->useCount > 0) return;
  auto& list = materList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->second == materialInfo) {
      list.erase(it);
      break;
    }
  }
  materialInfo->Destroy();
}

void UVTextureAnimator::start() {
  image = gameObject()->getComponent<platform::Image>();
  currentRenderer = gameObject()->getComponent<platform::Renderer>();
  prepare();
  isStart = true;
}

void UVTextureAnimator::prepare() {
  if (image) image->setRaycastTarget(false);
  if (!image && !currentRenderer) throw std::runtime_error("UvTextureAnimator can't get renderer and image");
  updateTime = -1;
  // A sheet needs at least one row, one column and a positive rate to step through.
  Rows = std::max(1, Rows);
  Columns = std::max(1, Columns);
  deltaFps = Fps > 0 ? 1 / Fps : 1;
  index = Columns - 1;
  count = Rows * Columns;
  allCount = 0;
  // The clamps above keep count at 1 or more, so this modulo cannot divide by zero.
  OffsetMat %= count;
  const platform::Vector2 size{1.0f / static_cast<float>(Columns), 1.0f / static_cast<float>(Rows)};
  // The record is shared, so when several animators use one material, the last to prepare sets its
  // rate and cell size. A 4 by 4 sheet gets the scale 0.25 by 0.25, one cell.
  const auto setUp = [&](const std::shared_ptr<MaterialInfo>& info) {
    info->deltaFps = deltaFps;
    info->material->setMainTextureScale(size);
    info->material->setMainTextureOffset({0, 0});
  };
  if (currentRenderer) {
    if (!renderMaterial) renderMaterial = CreateMaterialInfo(currentRenderer->material());
    if (renderMaterial) setUp(renderMaterial);
  }
  if (image) {
    const auto own = image->material() ? image->material() : platform::Image::defaultMaterial();
    // The image gets its own copy, so moving the offset does not shift other images that use the
    // same material. The record below must be taken after this swap.
    image->setMaterial(std::make_shared<platform::Material>(*own));
    if (!imageMaterial) imageMaterial = CreateMaterialInfo(image->materialForRendering());
    if (imageMaterial) setUp(imageMaterial);
  }
}

void UVTextureAnimator::update() {
  const float t = now(*this);
  if (!(t - updateTime > deltaFps)) return;
  if (isStart && gameObject()->activeInHierarchy()) frameStep();
  // The clock moves on even when no frame was stepped, and a late update still advances one frame,
  // so a pause or slow frame causes no burst of catch-up frames.
  updateTime = t;
}

void UVTextureAnimator::frameStep() {
  const float t = now(*this);
  // The end is noticed one step after the last counted frame, so that frame keeps its full display
  // time. A 4 by 4 sheet takes 16 steps and ends on the 17th.
  if (!IsLoop && allCount == count) {
    isStart = false;
    playEnd();
    return;
  }
  if (IsLoop && t < waitForLoopTime) return;
  ++allCount;
  ++index;
  if (index == count) {
    if (loopDelay > 0) {
      // The last frame stays visible during the wait, and -1 lets the next step's increment land
      // on frame 0. A looping sheet wrapping at 5 s with loopDelay 2 resumes at 7 s.
      index = -1;
      waitForLoopTime = t + loopDelay;
      return;
    }
    index = 0;
  }
  // (Rows − 1 − row) / Rows puts row 0 at the top for sheets of any shape.
  const platform::Vector2 offset{static_cast<float>(index % Columns) / static_cast<float>(Columns),
                                 static_cast<float>(Rows - 1 - index / Columns) / static_cast<float>(Rows)};
  if (renderMaterial) renderMaterial->SetTextureOffset("_MainTex", offset);
  if (image) {
    if (!imageMaterial || !imageMaterial->material) {
      RemoveMaterialInfo(imageMaterial);
      imageMaterial = CreateMaterialInfo(image->materialForRendering());
      if (imageMaterial) imageMaterial->deltaFps = deltaFps;
    }
    if (imageMaterial) imageMaterial->SetTextureOffset("_MainTex", offset);
  }
}

void UVTextureAnimator::playEnd() {
  if (!uvcontrol) {
    gameObject()->scene().destroy(gameObject());
    return;
  }
  // The local reference keeps the control alive if its PlayEnd replaces or clears uvcontrol.
  std::shared_ptr<IUVControl> control = uvcontrol;
  control->PlayEnd();
}

// Without these releases the static map would keep the records and their materials alive after the
// animator is gone.
void UVTextureAnimator::onDestroy() {
  RemoveMaterialInfo(renderMaterial);
  RemoveMaterialInfo(imageMaterial);
  renderMaterial.reset();
  imageMaterial.reset();
}

// uvcontrol is not copied, so a copy that does not loop destroys its object at the end unless it
// is given a control of its own.
std::shared_ptr<platform::Component> UVTextureAnimator::clone() const {
  auto copy = std::make_shared<UVTextureAnimator>();
  copy->setEnabled(enabled());
  copy->Rows = Rows;
  copy->Columns = Columns;
  copy->Fps = Fps;
  copy->OffsetMat = OffsetMat;
  copy->IsLoop = IsLoop;
  copy->loopDelay = loopDelay;
  return copy;
}

std::shared_ptr<BaseUVControl> BaseUVControl::Create(UVTextureAnimator* uvanimtor,
                                                     std::shared_ptr<ScriptFunction> luaFun,
                                                     std::shared_ptr<ScriptRef> luat) {
  auto control = std::make_shared<BaseUVControl>();
  control->luaFun = std::move(luaFun);
  control->luat = std::move(luat);
  if (uvanimtor) uvanimtor->SetUVControl(control);
  return control;
}

void BaseUVControl::PlayEnd() { callBack(luaFun, luat); }

// ---- registration ----

namespace Battle {

void RegisterEffectComponents(platform::ComponentFactory& factory) {
  const auto loopSet = [](ParticleLoopSet& c, const platform::ComponentProps& p) {
    c.duration = p.getFloat("duration", c.duration);
    c.loopDelay = p.getFloat("loopDelay", c.loopDelay);
  };
  factory.add<ParticleLoopSet>("ParticleLoopSet", loopSet);
  factory.add<ParticleAutoDestruction>("ParticleAutoDestruction",
                                       [loopSet](ParticleAutoDestruction& c, const platform::ComponentProps& p) {
                                         loopSet(c, p);
                                         c.poolType = p.getString("poolType");
                                         c.poolName = p.getString("poolName");
                                       });
  factory.add<ChainLighting>("ChainLighting", [](ChainLighting& c, const platform::ComponentProps& p) {
    c.detail = p.getFloat("detail", c.detail);
    c.displacement = p.getFloat("displacement", c.displacement);
    c.yoffset2 = p.getFloat("yoffset2", c.yoffset2);
    c.yOffset = p.getFloat("yOffset", c.yOffset);
    // The property is a signed integer, and a negative one wraps: -1 becomes seed 4294967295.
    c.seed = static_cast<std::uint32_t>(p.getInt("seed", static_cast<int>(c.seed)));
  });
  factory.add<ZShakeCamera>("ZShakeCamera", [](ZShakeCamera& c, const platform::ComponentProps& p) {
    c.stime = p.getFloat("stime", c.stime);
    c.min = p.getFloat("min", c.min);
    c.max = p.getFloat("max", c.max);
    c.seed = static_cast<std::uint32_t>(p.getInt("seed", static_cast<int>(c.seed)));
    // Cameras by path below the object, separated by ';'.
    std::string list = p.getString("cams");
    std::size_t from = 0;
    // For "a;b" the passes take "a", then "b", and from becomes 4, past the size of 3, which ends
    // the loop. A trailing ';' yields one more, empty path.
    while (from <= list.size() && !list.empty()) {
      const std::size_t to = std::min(list.find(';', from), list.size());
      const std::string path = list.substr(from, to - from);
      // The lookup happens while properties are applied, so the child cameras must already exist.
      // A path without a camera throws and does not leave a shorter list.
      platform::GameObject* o = c.gameObject()->findChild(path);
      platform::Camera* camera = o ? o->getComponent<platform::Camera>() : nullptr;
      if (!camera) throw std::invalid_argument("cams: no camera at '" + path + "'");
      c.cams.push_back(camera->weak());
      from = to + 1;
    }
  });
  factory.add<UVTextureAnimator>("UVTextureAnimator", [](UVTextureAnimator& c, const platform::ComponentProps& p) {
    c.Rows = p.getInt("Rows", c.Rows);
    c.Columns = p.getInt("Columns", c.Columns);
    c.Fps = p.getFloat("Fps", c.Fps);
    c.OffsetMat = p.getInt("OffsetMat", c.OffsetMat);
    c.IsLoop = p.getBool("IsLoop", c.IsLoop);
    c.loopDelay = p.getFloat("loopDelay", c.loopDelay);
  });
}

}  // namespace Battle
}  // namespace Shell
