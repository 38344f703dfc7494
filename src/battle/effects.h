// The components that make battle effects look and end right: particle effects that notice
// their own end (and replay, destroy themselves or go back to their pool), chain lightning
// between two anchors, a camera shake, and a sprite-sheet animator that plays frames by
// moving a material's texture offset, sharing one rate-limited update per material.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math_types.h"
#include "scripting/script_value.h"

namespace platform {
class Camera;
class ComponentFactory;
class GameObject;
class Image;
class LineRenderer;
class Material;
class ParticleSystem;
class Renderer;
}  // namespace platform

namespace Shell {

// Watches the particle systems on and below its object and runs StopHandler once when the
// effect has ended: every system stopped, or `duration` seconds passed when it is above 0.
// With loopDelay above 0 the effect replays (its object deactivated and activated again)
// that many seconds after its end.
class ParticleLoopSet : public platform::Component {
 public:
  std::vector<std::weak_ptr<platform::Component>> particleSystems;
  bool allStopped = false;
  float duration = 0;
  float playingTime = 0;
  float loopDelay = 0;
  float replayTime = 0;

  void Reset();
  virtual void StopHandler();
  std::shared_ptr<Component> clone() const override;

 protected:
  void start() override;
  void update() override;
  bool everySystemStopped() const;
};

// Ends the effect for good when it does not replay: destroyed, or back to its typed pool;
// then calls luaF(luaT) (luaF() without a table). The scripts know it as
// Bases.ParticleAutoDestruction.
class ParticleAutoDestruction final : public ParticleLoopSet {
 public:
  std::string poolType;
  std::string poolName;
  std::shared_ptr<ScriptFunction> luaF;
  std::shared_ptr<ScriptRef> luaT;

  void AddCallback(std::shared_ptr<ScriptFunction> f, std::shared_ptr<ScriptRef> t) {
    luaF = std::move(f);
    luaT = std::move(t);
  }
  void StopHandler() override;
  std::shared_ptr<Component> clone() const override;
};

// A jagged bolt from fromAnchor to toAnchor on the object's line renderer, rebuilt every
// frame while playing, with a four-frame texture strip.
class ChainLighting final : public platform::Component {
 public:
  float detail = 1;
  float displacement = 15;
  std::weak_ptr<platform::GameObject> toAnchor, fromAnchor;
  float yoffset2 = 0.3f;
  float yOffset = 0;
  platform::LineRenderer* _lineRender = nullptr;
  std::vector<platform::Vector3> _linePosList;
  bool isPlaying = false;
  float _startWidth = 0, _endWidth = 0;
  std::int32_t index = 0;
  std::uint32_t seed = 1;

  void Play(platform::GameObject* from, platform::GameObject* to);
  std::shared_ptr<Component> clone() const override;

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void subdivide(platform::Vector3 a, platform::Vector3 b, float step, int depth);
  std::mt19937 random_{1};
};

// Shakes the viewports of its cameras for stime seconds.
class ZShakeCamera final : public platform::Component {
 public:
  float stime = 0.3f;
  float min = -1;
  float max = 1;
  float shakeTime = 0;
  float fps = 60;
  float frameTime = 0;
  float shakeDelta = 0.005f;
  bool isshakeCamera = false;
  float startTime = 0;
  std::vector<std::weak_ptr<platform::Component>> cams;
  std::uint32_t seed = 1;

  void StartShake();
  void AllStop();
  std::shared_ptr<Component> clone() const override;
  void remapAfterClone(const platform::CloneMap& map) override;

 protected:
  void start() override;
  void update() override;

 private:
  void restoreStartValues();
  std::mt19937 random_{1};
};

// The shared record of one material's sprite-sheet offset: however many animators use the
// material, its offset moves at most once per deltaFps seconds of game time.
class MaterialInfo {
 public:
  std::shared_ptr<platform::Material> material;
  std::int32_t useCount = 0;
  float deltaFps = 0;
  float lastUpdateTime = -1;

  void SetTextureOffset(const std::string& name, platform::Vector2 value);
  void Destroy() { material.reset(); }
};

class IUVControl {
 public:
  virtual ~IUVControl() = default;
  virtual void PlayEnd() = 0;
};

class UVTextureAnimator final : public platform::Component {
 public:
  std::int32_t Rows = 4;
  std::int32_t Columns = 4;
  float Fps = 20;
  std::int32_t OffsetMat = 0;
  bool IsLoop = true;
  float StartDelay = 0;
  bool isInizialised = false;
  std::int32_t index = 0;
  std::int32_t count = 0;
  std::int32_t allCount = 0;
  float deltaFps = 0;
  bool isVisible = false;
  bool isCorutineStarted = false;
  platform::Renderer* currentRenderer = nullptr;
  platform::Image* image = nullptr;
  std::shared_ptr<MaterialInfo> renderMaterial;
  std::shared_ptr<MaterialInfo> imageMaterial;
  bool isStart = false;
  float updateTime = -1;
  bool isDebug = false;
  float loopDelay = 0;
  float waitForLoopTime = 0;
  std::shared_ptr<IUVControl> uvcontrol;

  // Shared by every animator: material → its record.
  static std::map<const platform::Material*, std::shared_ptr<MaterialInfo>>& materList();
  static std::shared_ptr<MaterialInfo> CreateMaterialInfo(const std::shared_ptr<platform::Material>& material);
  static void RemoveMaterialInfo(const std::shared_ptr<MaterialInfo>& materialInfo);

  void Play() { isStart = true; }
  void SetUVControl(std::shared_ptr<IUVControl> control) { uvcontrol = std::move(control); }
  std::shared_ptr<Component> clone() const override;

 protected:
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void prepare();
  void frameStep();
  void playEnd();
};

// The script callback at the end of a sprite sheet that does not loop.
class BaseUVControl final : public IUVControl {
 public:
  // Makes the control and registers it as the animator's uvcontrol.
  static std::shared_ptr<BaseUVControl> Create(UVTextureAnimator* uvanimtor, std::shared_ptr<ScriptFunction> luaFun,
                                               std::shared_ptr<ScriptRef> luat);
  void PlayEnd() override;

  std::shared_ptr<ScriptRef> luat;
  std::shared_ptr<ScriptFunction> luaFun;
};

// A plain record describing a texture.
struct TexInfo {
  std::string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t bytes = 0;
};

namespace Battle {
// Adds "ParticleLoopSet", "ParticleAutoDestruction", "ChainLighting", "ZShakeCamera" and
// "UVTextureAnimator" with their fields as properties.
void RegisterEffectComponents(platform::ComponentFactory& factory);
}  // namespace Battle

}  // namespace Shell
