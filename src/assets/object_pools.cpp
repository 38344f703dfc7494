/*
 * Keeps scene objects for reuse. GameObjectPool holds idle instances and clones its own prefab
 * copy when it runs out; ObjectPoolManager files such pools by name, or by type and name, and
 * SingletonObjectManager keeps one instance per name. Objects are referred to through handles that
 * yield null once the object is destroyed, so lookups check for that. Typed pools and
 * ResGCBehaviour also carry a bundle name, and releaseBundle gives that bundle back when they are
 * destroyed.
 */
#include "assets/object_pools.h"

#include "assets/resource_manager.h"
#include "battle/animation_event.h"
#include "battle/effects.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace Shell {

using platform::GameObject;

namespace {

void releaseBundle(const std::string& abName) {
  // An empty name means there is no bundle to give back, as for pools made by CreatePool.
  if (abName.empty()) return;
  // Through the game manager's registry: the bundle reference lives in the resource manager.
  if (!AppFacade::Instance().HasManager(ManagerName::Game)) return;
  if (auto* res = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource))
    res->UnloadAssetBundle(abName, false);
}

// Creates the container on first use and again if the earlier one has been destroyed, since the
// handle then yields null.
GameObject* container(platform::Handle<GameObject>& slot, platform::Component& owner, const char* name) {
  if (GameObject* root = slot.get()) return root;
  GameObject* root = owner.gameObject()->scene().createObject(name, owner.gameObject());
  root->transform().setLocalScale(platform::Vector3::one());
  root->transform().setLocalPosition({0, 0, 0});
  slot.reset(root);
  return root;
}

}  // namespace

// ---- GameObjectPool ----

GameObjectPool::GameObjectPool(std::string name, GameObject* poolObjectPrefab, int initCount, int max, GameObject* pool)
    : maxSize(max), poolSize(initCount), poolName(std::move(name)), poolRoot_(pool) {
  // The pool clones its own copy, so later instances do not depend on the caller's prefab staying
  // alive.
  GameObject* copy = poolObjectPrefab->scene().instantiate(*poolObjectPrefab, nullptr);
  prefab_.reset(copy);
  // An initCount above max is cut down by AddObjectToPool: with 5 and 3, five instances are made,
  // three are kept and two are destroyed.
  for (int i = 0; i < initCount; ++i) AddObjectToPool(NewObjectInstance());
  copy->setActive(false);
  copy->setParent(pool, false);
}

GameObject* GameObjectPool::NewObjectInstance() {
  GameObject* prefab = prefab_.get();
  return prefab ? prefab->scene().instantiate(*prefab, nullptr) : nullptr;
}

// Takes over the object: it is either stored idle or destroyed. maxSize bounds the idle objects,
// not those handed out.
void GameObjectPool::AddObjectToPool(GameObject* go) {
  if (!go) return;
  if (static_cast<int>(available_.size()) >= maxSize) {
    go->scene().destroy(go);
    return;
  }
  go->setActive(false);
  available_.emplace(go);
  go->setParent(poolRoot_.get(), false);
}

// An empty pool grows by cloning, whatever maxSize says, so null is returned only when no instance
// can be made. A reused object is still parented to the pool root while a new one has no parent,
// so the caller should set the parent.
GameObject* GameObjectPool::NextAvailableObject() {
  GameObject* go = nullptr;
  while (!go && !available_.empty()) {
    go = available_.top().get();  // skips instances destroyed while idle
    available_.pop();
  }
  if (!go) go = NewObjectInstance();
  if (go) go->setActive(true);
  return go;
}

void GameObjectPool::ReturnObjectToPool(const std::string& pool, GameObject* po) {
  if (pool == poolName) {
    AddObjectToPool(po);
  } else {
    // On a wrong name the object is left untouched and stays with the caller.
    Util::LogError("Trying to add object to incorrect pool " + poolName + " ");
  }
}

// Reaches the idle objects and the prefab copy; objects still in use are not tracked here and live
// on.
void GameObjectPool::Destroy() {
  while (!available_.empty()) {
    if (GameObject* go = available_.top().get()) go->scene().destroy(go);
    available_.pop();
  }
  if (GameObject* prefab = prefab_.get()) prefab->scene().destroy(prefab);
  prefab_.reset();
  // Left to the end, after the idle instances and the prefab copy have been given up.
  releaseBundle(abName);
}

// ---- ObjectPoolManager ----

void ObjectPoolManager::Register(platform::ComponentFactory& factory) {
  factory.add<ObjectPoolManager>("ObjectPoolManager");
}

GameObject* ObjectPoolManager::PoolRoot() { return container(m_PoolRootObject, *this, "ObjectPool"); }

std::shared_ptr<GameObjectPool> ObjectPoolManager::CreatePool(const std::string& poolName, int initSize, int maxSize,
                                                              GameObject* prefab) {
  if (!prefab) {
    Util::LogError("CreatePool,but prefab is null.poolName = " + poolName);
    return nullptr;
  }
  auto pool = std::make_shared<GameObjectPool>(poolName, prefab, initSize, maxSize, PoolRoot());
  m_GameObjectPools[poolName] = pool;
  return pool;
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::GetPool(const std::string& poolName) const {
  auto it = m_GameObjectPools.find(poolName);
  return it == m_GameObjectPools.end() ? nullptr : it->second;
}

void ObjectPoolManager::DestroyPool(const std::string& poolName) {
  auto it = m_GameObjectPools.find(poolName);
  if (it == m_GameObjectPools.end()) return;
  // Emptied before it is erased, as others may still hold the shared pointer that GetPool
  // returned.
  it->second->Destroy();
  m_GameObjectPools.erase(it);
}

GameObject* ObjectPoolManager::Get(const std::string& poolName) {
  auto pool = GetPool(poolName);
  if (!pool) {
    Util::LogError("Invalid pool name specified: " + poolName);
    return nullptr;
  }
  GameObject* go = pool->NextAvailableObject();
  if (!go) Util::LogWarning("No object available in pool. Consider setting fixedSize to false.: " + poolName);
  return go;
}

void ObjectPoolManager::Release(const std::string& poolName, GameObject* go) {
  if (auto pool = GetPool(poolName)) {
    pool->ReturnObjectToPool(poolName, go);
  } else {
    Util::LogWarning("No pool available with name: " + poolName);
  }
}

void ObjectPoolManager::CreatePoolWithType(const std::string& poolType, const std::string& poolName,
                                           const std::string& abName, int initSize, int maxSize, GameObject* prefab) {
  // Creates the entry for the type even when the prefab turns out to be null, so ReleaseWithType
  // will then know the type.
  auto& pools = typeObjectPools[poolType];
  if (pools.count(poolName)) return;  // the existing pool stays
  if (!prefab) {
    Util::LogError("CreatePool,but prefab is null.poolName = " + poolName);
    return;
  }
  auto pool = std::make_shared<GameObjectPool>(poolName, prefab, initSize, maxSize, PoolRoot());
  // Set after construction; Destroy later uses it to give the bundle back.
  pool->abName = abName;
  pools[poolName] = std::move(pool);
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::GetPoolWithType(const std::string& poolType,
                                                                   const std::string& poolName) const {
  auto type = typeObjectPools.find(poolType);
  if (type == typeObjectPools.end()) return nullptr;
  auto it = type->second.find(poolName);
  return it == type->second.end() ? nullptr : it->second;
}

// Unlike Get, an unknown type or name gives null without a log entry.
GameObject* ObjectPoolManager::GetWithType(const std::string& poolType, const std::string& poolName) {
  auto pool = GetPoolWithType(poolType, poolName);
  return pool ? pool->NextAvailableObject() : nullptr;
}

void ObjectPoolManager::DestroyTypePool(const std::string& poolType) {
  Util::Log("destroy type pool:" + poolType);
  auto type = typeObjectPools.find(poolType);
  if (type == typeObjectPools.end()) return;
  for (auto& [name, pool] : type->second) pool->Destroy();
  // The type's own entry stays, now without pools. Objects still in use at this moment then find
  // their type but no pool in ReleaseWithType and are destroyed there.
  type->second.clear();
}

// True means the object has been dealt with, either handed to its pool or destroyed; false means
// it was left as it was and is still the caller's.
bool ObjectPoolManager::ReleaseWithType(const std::string& poolType, const std::string& poolName, GameObject* go) {
  if (!go) return false;
  if (!go->getComponent<ParticleAutoDestruction>()) {
    Util::LogError("POOLNAME:" + poolName);
    return false;
  }
  auto type = typeObjectPools.find(poolType);
  if (type == typeObjectPools.end()) {
    Util::LogError("pool Type not found.type=" + poolType + ",poolName=" + poolName);
    return false;
  }
  auto it = type->second.find(poolName);
  if (it == type->second.end()) {
    // The type is known but its pool is gone, for example after DestroyTypePool, so nothing is
    // left to take the object back.
    go->scene().destroy(go);
    return true;
  }
  it->second->ReturnObjectToPool(poolName, go);
  return true;
}

void ObjectPoolManager::awake() {
  // The callback is stored outside this component, so it holds a weak reference: a strong one
  // would keep the component alive and a bare pointer could dangle.
  std::weak_ptr<platform::Component> self = weak();
  Battle::SetTypedPoolRelease([self](const std::string& type, const std::string& name, GameObject& object) {
    auto live = self.lock();
    // The component object can outlive its destruction in the scene while something still holds
    // it, so both are tested. False leaves the object to the battle side.
    if (!live || live->destroyed()) return false;
    return static_cast<ObjectPoolManager*>(live.get())->ReleaseWithType(type, name, &object);
  });
}

void ObjectPoolManager::onDestroy() { Battle::SetTypedPoolRelease(nullptr); }

// ---- SingletonObjectManager ----

void SingletonObjectManager::Register(platform::ComponentFactory& factory) {
  factory.add<SingletonObjectManager>("SingletonObjectManager");
}

GameObject* SingletonObjectManager::Root() { return container(M_RootTransform, *this, "SingleContainer"); }

void SingletonObjectManager::CreateSingleton(const std::string& singletonName, GameObject* prefab) {
  // The first object under a name wins; a second prefab is not instantiated.
  if (M_SingletonPools.count(singletonName)) {
    Util::LogWarning("Single object available has be Create already:" + singletonName);
    return;
  }
  if (!prefab) return;
  GameObject* go = prefab->scene().instantiate(*prefab, nullptr);
  go->setName(singletonName);
  go->setParent(Root(), false);
  go->setActive(false);
  // The handle does not own the object: if the scene destroys it, the entry remains and the handle
  // yields null.
  M_SingletonPools[singletonName] = {singletonName, true, platform::Handle<GameObject>(go)};
}

// Tells whether the name is registered, not whether its object still exists; GetSingleton can
// return null after a true here.
bool SingletonObjectManager::HasSingleton(const std::string& singletonName) const {
  return M_SingletonPools.count(singletonName) != 0;
}

GameObject* SingletonObjectManager::GetSingleton(const std::string& singletonName) const {
  auto it = M_SingletonPools.find(singletonName);
  if (it == M_SingletonPools.end()) {
    Util::LogWarning("No Single object has Create or it was be Distroy. Please Create First.: " + singletonName);
    return nullptr;
  }
  // Handed out as it stands: activating it and placing it in the scene is up to the caller.
  return it->second.gameobject.get();
}

void SingletonObjectManager::ReleaseSingleton(const std::string& singletonName) {
  auto it = M_SingletonPools.find(singletonName);
  if (it == M_SingletonPools.end()) {
    Util::LogWarning("No Single object has Create or it was be Distroy. Please Create First.: " + singletonName);
    return;
  }
  if (GameObject* go = it->second.gameobject.get()) {
    // Releasing hides the object and moves it back under the container without destroying it, so
    // the next GetSingleton returns the same instance.
    go->setActive(false);
    go->setParent(Root(), false);
  }
}

void SingletonObjectManager::ReleaseSingleton(GameObject* result) {
  if (!result) return;
  // Finds the name by comparing objects one by one; an object that is not registered here is
  // ignored without a log entry.
  for (const auto& [name, single] : M_SingletonPools) {
    if (single.gameobject.get() == result) {
      ReleaseSingleton(std::string(name));
      return;
    }
  }
}

// ---- ResGCBehaviour ----

void ResGCBehaviour::Register(platform::ComponentFactory& factory) { factory.add<ResGCBehaviour>("ResGCBehaviour"); }

// Ties a bundle to the life of a scene object: destroying the object that carries this component
// gives back the bundle named in abName.
void ResGCBehaviour::onDestroy() { releaseBundle(abName); }

}  // namespace Shell
