// EffectManager: particle effects made from bundles for the scripts (registered as
// "EffectManager").
//
// Battle effects appear only while the battle manager's effect layer is active. Typed
// effects are pooled: the first request loads the template, makes a typed pool of it
// (named lower-cased bundle + "_" + asset) and instantiates the first instances; later
// requests take them from the pool ("-pool" names) without loading. Every effect carries a
// ParticleAutoDestruction that ends it and, for pooled ones, hands it back; "Battle" effects
// live at most 10 seconds. Plain and UI effects also carry a ResGCBehaviour that gives the
// bundle reference back when the instance is destroyed. UI effects take their parent's
// layer, a particle sorting order over it (4 under "Forward", 2 under "UI") and particle
// sizes scaled to the canvas height.
//
// Bundle references: a load takes one, and each pool or ResGCBehaviour gives one back. The
// manager takes one more for each further instance of a request and gives the load's back
// when the request ends up creating nothing (effect layer inactive, no callback, a pool
// made meanwhile by another request), so a bundle is never released more often than it
// was referenced, nor held for ever. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boot/base.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
class GameObject;
class GameObjectTemplate;
}  // namespace platform

namespace Shell {

class ObjectPoolManager;

class EffectManager : public Manager {
 public:
  // The scripts' callback: the instances made, and the table the script passed (may be null).
  using Callback =
      std::function<void(const std::vector<platform::GameObject*>& instances, const std::shared_ptr<ScriptRef>& luat)>;

  // Pooled battle effects live this long at most.
  static constexpr float kBattleLife = 10;
  static constexpr int kPoolInitial = 1;
  static constexpr int kPoolMax = 2000;

  static void Register(platform::ComponentFactory& factory);

  void CreateEffectWithType(const std::string& poolType, std::string abName, std::string assetName, Callback luaFun,
                            std::shared_ptr<ScriptRef> luat, int count);
  // False when the pool (poolType, poolName) does not exist.
  bool CreateEffectWithTypeFromPool(const std::string& poolType, const std::string& poolName,
                                    const std::string& assetName, const Callback& luaFun,
                                    const std::shared_ptr<ScriptRef>& luat, int count);
  void CreateEffect(std::string abName, std::string assetName, Callback luaFun, std::shared_ptr<ScriptRef> luat,
                    int count);
  void CreateUIEffect(const std::string& name, platform::GameObject* parent, Callback luaFun,
                      std::shared_ptr<ScriptRef> luat, int count);

  // Particle adjustments over the active particle systems on and below go.
  void SetParticleSystemSortLayer(platform::GameObject* go, int layer);
  void ResetSpeed(platform::GameObject* go, float speed);
  void ResetSize(platform::GameObject* go, float t);

  void DisposeEffect(const std::string& name, platform::GameObject* effect);

  // The battle manager's effect layer, or null without a battle manager.
  platform::GameObject* EffectLayer();

 private:
  ObjectPoolManager* Pools();
  bool layerActive();
  void onTypedLoaded(const std::string& poolType, const std::string& abName, const std::string& assetName,
                     const std::shared_ptr<platform::GameObjectTemplate>& prefab, const Callback& luaFun,
                     const std::shared_ptr<ScriptRef>& luat, int count);
  void onPlainLoaded(const std::string& abName, const std::string& assetName,
                     const std::shared_ptr<platform::GameObjectTemplate>& prefab, const Callback& luaFun,
                     const std::shared_ptr<ScriptRef>& luat, int count);
  void onUiLoaded(const std::string& abName, const std::string& name, const std::weak_ptr<platform::GameObject>& parent,
                  const std::shared_ptr<platform::GameObjectTemplate>& prefab, const Callback& luaFun,
                  const std::shared_ptr<ScriptRef>& luat, int count);
  // Evens the load's one reference out to `holders` (see above).
  void balanceReferences(const std::string& abName, int holders);
};

}  // namespace Shell
