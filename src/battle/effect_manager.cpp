/*
 * Turns a bundle and asset name into effect instances and hands them to a script callback. The
 * three kinds of request share one path: load through the resource manager, build in the matching
 * on...Loaded method, settle the bundle references, then call back. Typed requests look for a pool
 * first and skip the load when there is one; plain and UI requests load each time. Once an asset
 * list arrives, the load's one reference either stays with a newly made pool or goes to
 * balanceReferences.
 */
#include "battle/effect_manager.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "assets/asset_callbacks.h"
#include "assets/object_pools.h"
#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "battle/effect_layer.h"
#include "battle/effects.h"
#include "battle/material_util.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/util_log.h"
#include "platform/asset_bundle.h"
#include "platform/object_desc.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "scripting/ui_helper.h"

namespace Shell {

using platform::GameObject;
using platform::GameObjectTemplate;

namespace {

std::string lowerCased(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Null covers three cases alike: no list, an empty list, and a first asset that is not an object
// template. Callers treat them all as a missing template.
std::shared_ptr<GameObjectTemplate> firstTemplate(const AssetList* assets) {
  if (!assets || assets->empty()) return nullptr;
  return std::dynamic_pointer_cast<GameObjectTemplate>(assets->front());
}

void logMissingTemplate(const char* operation, const std::string& abName, const std::string& assetName) {
  Util::LogError(std::string(operation) + ": no effect template '" + assetName + "' in bundle '" + abName + "'");
}

// The active particle systems on and below go.
std::vector<platform::ParticleSystem*> activeSystems(GameObject* go) {
  if (!go) return {};
  return go->getComponentsInChildren<platform::ParticleSystem>();
}

// Reuses a component that is already there, so an instance cloned from a prepared base does not
// end up with two end detectors.
ParticleAutoDestruction* ensureAutoDestruction(GameObject* go) {
  if (auto* found = go->getComponent<ParticleAutoDestruction>()) return found;
  return go->addComponent<ParticleAutoDestruction>();
}

// Re-arms an instance's end detection for its new life.
void rearm(ParticleAutoDestruction* end, const std::string& poolType) {
  // Only the "Battle" pool type gets the fixed life; other types keep the duration the component
  // already has.
  if (poolType == "Battle") end->duration = EffectManager::kBattleLife;
  end->Reset();
}

}  // namespace

void EffectManager::Register(platform::ComponentFactory& factory) { factory.add<EffectManager>("EffectManager"); }

GameObject* EffectManager::EffectLayer() {
  auto* battle = facade()->GetManager<IBattleEffectLayer>(ManagerName::Battle);
  return battle ? battle->GetEffectLayer() : nullptr;
}

// Effects go nowhere while the battle scene (or its effect layer) is hidden.
bool EffectManager::layerActive() {
  // A missing layer is logged as an error, while a layer that exists but is hidden drops the
  // effect silently.
  GameObject* layer = EffectLayer();
  if (!layer) Util::LogError("EffectManager: no battle effect layer (no BattleManager offering one), effect dropped");
  return layer && layer->activeInHierarchy();
}

ObjectPoolManager* EffectManager::Pools() { return facade()->GetManager<ObjectPoolManager>(ManagerName::ObjectPool); }

// Expects exactly one reference taken by the load. With 3 holders the loop adds 2 more, with 1 it
// adds none, and with 0 or fewer the load's own is given back. Without a bundle name, a registered
// Game manager or a resource manager it does nothing.
void EffectManager::balanceReferences(const std::string& abName, int holders) {
  if (abName.empty() || !facade()->HasManager(ManagerName::Game)) return;
  ResourceManager* res = ResManager();
  if (!res) return;
  if (holders <= 0) {
    res->UnloadAssetBundle(abName, false);
    return;
  }
  // An empty name list references the bundle and loads nothing.
  for (int i = 1; i < holders; ++i) res->LoadPrefab(abName, std::vector<std::string>{}, AssetsAction{});
}

// ---- typed battle effects ----

void EffectManager::CreateEffectWithType(const std::string& poolType, std::string abName, std::string assetName,
                                         Callback luaFun, std::shared_ptr<ScriptRef> luat, int count) {
  // The default must be taken before lower-casing, so that the asset keeps its case: "FireBall"
  // with an empty asset name gives bundle "fireball", asset "FireBall" and pool
  // "fireball_FireBall".
  if (assetName.empty()) assetName = abName;
  abName = lowerCased(std::move(abName));
  const std::string poolName = abName + "_" + assetName;
  if (ObjectPoolManager* pools = Pools(); pools && pools->GetPoolWithType(poolType, poolName)) {
    CreateEffectWithTypeFromPool(poolType, poolName, assetName, luaFun, luat, count);
    return;
  }
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("CreateEffectWithType: no ResourceManager to load " + assetName + " from " + abName);
    return;
  }
  // The load may report after this manager is gone. The weak handle is tested first in the
  // callback, before anything reached through the captured this pointer is used.
  std::weak_ptr<platform::Component> self = weak();
  res->LoadPrefab(abName, assetName,
                  [this, self, poolType, abName, assetName, luaFun, luat, count](const AssetList* assets) {
                    if (self.expired() || !assets) return;
                    onTypedLoaded(poolType, abName, assetName, firstTemplate(assets), luaFun, luat, count);
                  });
}

void EffectManager::onTypedLoaded(const std::string& poolType, const std::string& abName, const std::string& assetName,
                                  const std::shared_ptr<GameObjectTemplate>& prefab, const Callback& luaFun,
                                  const std::shared_ptr<ScriptRef>& luat, int count) {
  if (!prefab) {
    logMissingTemplate("CreateEffectWithType", abName, assetName);
    balanceReferences(abName, 0);
    return;
  }
  ObjectPoolManager* pools = Pools();
  // Checked when the load reports, not when it was requested, since the layer may have been hidden
  // in between. The script callback is not called on this path.
  if (!luaFun || !layerActive() || !pools) {
    if (!pools) Util::LogError("CreateEffectWithType: no ObjectPoolManager for " + abName + "_" + assetName);
    balanceReferences(abName, 0);
    return;
  }
  const std::string poolName = abName + "_" + assetName;
  // Another request made the pool while this one loaded: it already holds the bundle.
  if (pools->GetPoolWithType(poolType, poolName)) {
    // This load's reference is surplus, because the pool keeps the one from the load that made it.
    // Without giving it back, the bundle would stay referenced after the pool is gone.
    balanceReferences(abName, 0);
    CreateEffectWithTypeFromPool(poolType, poolName, assetName, luaFun, luat, count);
    return;
  }

  // The template as the pool keeps it: inactive, on the battle layer, ending by itself.
  platform::ObjectDesc desc = prefab->desc();
  // The template's own active flag is remembered before the base is switched off, so the first
  // instances can be given it back. The change is made on a copy of the description, which leaves
  // the loaded template as it was.
  const bool active = desc.active;
  desc.active = false;
  GameObject* base = nullptr;
  try {
    base = gameObject()->scene().instantiate(desc, nullptr);
  } catch (const std::exception& e) {
    Util::LogError("CreateEffectWithType: cannot build " + assetName + " from " + abName + ": " + e.what());
    balanceReferences(abName, 0);
    return;
  }
  Util::SetChildLayer(base, std::string("Battle"));
  ParticleAutoDestruction* end = ensureAutoDestruction(base);
  // Both names are set before the pool and the first instances are made from the base, as they
  // tell the end detector which pool an instance belongs to.
  end->poolType = poolType;
  end->poolName = poolName;
  // From here on the pool answers for the load's reference, so no balanceReferences call follows
  // on the successful path.
  pools->CreatePoolWithType(poolType, poolName, abName, kPoolInitial, kPoolMax, base);

  std::vector<GameObject*> instances;
  // The first instances are cloned from the base directly, not drawn from the new pool. A count of
  // 0 still creates the pool and calls back with an empty list.
  for (int i = 0; i < count; ++i) {
    GameObject* go = gameObject()->scene().instantiate(*base, nullptr);
    go->setName(assetName);
    go->setActive(active);
    Util::RefreshShader(go);
    rearm(ensureAutoDestruction(go), poolType);
    instances.push_back(go);
  }
  // The base must outlive the loop above, which clones it for each instance.
  gameObject()->scene().destroy(base);
  luaFun(instances, luat);
}

bool EffectManager::CreateEffectWithTypeFromPool(const std::string& poolType, const std::string& poolName,
                                                 const std::string& assetName, const Callback& luaFun,
                                                 const std::shared_ptr<ScriptRef>& luat, int count) {
  ObjectPoolManager* pools = Pools();
  std::shared_ptr<GameObjectPool> pool = pools ? pools->GetPoolWithType(poolType, poolName) : nullptr;
  if (!pool) return false;
  std::vector<GameObject*> instances;
  for (int i = 0; i < count; ++i) {
    GameObject* go = pool->NextAvailableObject();
    // A pool that has nothing to give is skipped, so the callback can receive fewer instances than
    // count, or none.
    if (!go) continue;
    go->setName(assetName + "-pool");
    // A reused instance still carries the end state of its previous life, so its detector is set
    // up again before the scripts get it.
    rearm(ensureAutoDestruction(go), poolType);
    instances.push_back(go);
  }
  if (luaFun) luaFun(instances, luat);
  return true;
}

// ---- plain battle effects ----

void EffectManager::CreateEffect(std::string abName, std::string assetName, Callback luaFun,
                                 std::shared_ptr<ScriptRef> luat, int count) {
  if (assetName.empty()) assetName = abName;
  abName = lowerCased(std::move(abName));
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("CreateEffect: no ResourceManager to load " + assetName + " from " + abName);
    return;
  }
  std::weak_ptr<platform::Component> self = weak();
  res->LoadPrefab(abName, assetName, [this, self, abName, assetName, luaFun, luat, count](const AssetList* assets) {
    if (self.expired() || !assets) return;
    onPlainLoaded(abName, assetName, firstTemplate(assets), luaFun, luat, count);
  });
}

void EffectManager::onPlainLoaded(const std::string& abName, const std::string& assetName,
                                  const std::shared_ptr<GameObjectTemplate>& prefab, const Callback& luaFun,
                                  const std::shared_ptr<ScriptRef>& luat, int count) {
  if (!prefab) logMissingTemplate("CreateEffect", abName, assetName);
  // A count of 0 or less ends here too, with the reference given back and no callback.
  if (!prefab || !luaFun || !layerActive() || count <= 0) {
    balanceReferences(abName, 0);
    return;
  }
  std::vector<GameObject*> instances;
  try {
    for (int i = 0; i < count; ++i) {
      GameObject* go = gameObject()->scene().instantiate(prefab->desc(), nullptr);
      go->setName(assetName);
      ensureAutoDestruction(go);
      // Each instance gives back one reference when destroyed, which is why the total is evened
      // out to the number of instances below.
      go->addComponent<ResGCBehaviour>()->abName = abName;
      Util::SetChildLayer(go, std::string("Battle"));
      Util::RefreshShader(go);
      instances.push_back(go);
    }
  } catch (const std::exception& e) {
    Util::LogError("CreateEffect: cannot build " + assetName + " from " + abName + ": " + e.what());
  }
  // Uses the number actually built, not count: if the third of three fails, two holders remain and
  // one reference is added. It runs before the callback, so each instance is covered by the time
  // scripts can destroy it.
  balanceReferences(abName, static_cast<int>(instances.size()));
  if (instances.empty()) return;
  luaFun(instances, luat);
}

// ---- UI effects ----

void EffectManager::CreateUIEffect(const std::string& name, GameObject* parent, Callback luaFun,
                                   std::shared_ptr<ScriptRef> luat, int count) {
  const std::string abName = lowerCased(name);
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("CreateUIEffect: no ResourceManager to load " + name + " from " + abName);
    return;
  }
  // Only a weak handle to the parent is kept, so a pending load neither keeps the parent alive nor
  // leaves a dangling pointer.
  std::weak_ptr<GameObject> parentHandle = parent ? parent->weak() : std::weak_ptr<GameObject>();
  std::weak_ptr<platform::Component> self = weak();
  res->LoadAssetAsync(abName, {name}, platform::AssetType::GameObject,
                      [this, self, abName, name, parentHandle, luaFun, luat, count](const AssetList* assets) {
                        if (self.expired() || !assets) return;
                        onUiLoaded(abName, name, parentHandle, firstTemplate(assets), luaFun, luat, count);
                      });
}

void EffectManager::onUiLoaded(const std::string& abName, const std::string& name,
                               const std::weak_ptr<GameObject>& parentHandle,
                               const std::shared_ptr<GameObjectTemplate>& prefab, const Callback& luaFun,
                               const std::shared_ptr<ScriptRef>& luat, int count) {
  if (!prefab) {
    logMissingTemplate("CreateUIEffect", abName, name);
    balanceReferences(abName, 0);
    return;
  }
  // A parent destroyed while the template loaded counts as none.
  std::shared_ptr<GameObject> parentLock = parentHandle.lock();
  // An object marked for destruction still locks successfully, so both flags are checked. With no
  // parent the effect is still built, at the scene root and with the template's own layer and
  // sorting orders.
  GameObject* parent =
      parentLock && !parentLock->destroyed() && !parentLock->destroyPending() ? parentLock.get() : nullptr;
  // When the canvas height equals GAME_HEIGHT the factor is 1 and particle sizes stay as made; a
  // taller canvas shrinks them.
  const float sizeScale = AppConst::GAME_HEIGHT / PanelManager::CanvasHeight;
  std::vector<GameObject*> instances;
  try {
    for (int i = 0; i < count; ++i) {
      GameObject* go = gameObject()->scene().instantiate(prefab->desc(), nullptr);
      go->setName(name);
      // The search includes inactive children. An instance with a UVTextureAnimator gets no
      // automatic end added here.
      if (!go->getComponentInChildren<UVTextureAnimator>(true)) ensureAutoDestruction(go);
      go->addComponent<ResGCBehaviour>()->abName = abName;
      if (parent) {
        Util::SetChildLayer(go, parent->layer());
        go->setParent(parent, false);
        const std::string layer = platform::layerToName(parent->layer());
        if (layer == "Forward") SetParticleSystemSortLayer(go, 4);
        if (layer == "UI") SetParticleSystemSortLayer(go, 2);
      }
      // Set after parenting, so the instance ends with local scale one whatever scale the template
      // had.
      go->transform().setLocalScale(platform::Vector3::one());
      Util::RefreshShader(go);
      ResetSize(go, sizeScale);
      instances.push_back(go);
    }
  } catch (const std::exception& e) {
    Util::LogError("CreateUIEffect: cannot build " + name + " from " + abName + ": " + e.what());
  }
  balanceReferences(abName, static_cast<int>(instances.size()));
  // Unlike plain effects, the callback also runs with an empty list, when count is 0 or the first
  // build failed.
  if (luaFun) luaFun(instances, luat);
}

// ---- particle adjustments ----

void EffectManager::SetParticleSystemSortLayer(GameObject* go, int layer) {
  // Despite the parameter's name this sets the renderers' sortingOrder, and only on objects that
  // carry a particle system themselves.
  for (platform::ParticleSystem* s : activeSystems(go))
    for (auto* r : s->gameObject()->getComponents<platform::ParticleSystemRenderer>()) r->sortingOrder = layer;
}

void EffectManager::ResetSpeed(GameObject* go, float speed) {
  for (platform::ParticleSystem* s : activeSystems(go)) s->simulate(speed);
}

void EffectManager::ResetSize(GameObject* go, float t) {
  // Multiplies the current size, so repeated calls compound: two calls with 0.5 leave a quarter of
  // the original.
  for (platform::ParticleSystem* s : activeSystems(go)) s->startSize *= t;
}

// The name is lower-cased to match the bundle names used by the loads. A null effect skips the
// destruction but still unloads.
void EffectManager::DisposeEffect(const std::string& name, GameObject* effect) {
  if (effect) effect->scene().destroy(effect);
  if (ResourceManager* res = ResManager()) res->UnloadAssetBundle(lowerCased(name), false);
}

}  // namespace Shell
