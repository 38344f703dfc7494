// Object pools and singletons: scene objects kept for reuse instead of being made and
// destroyed over and over.
//
// GameObjectPool keeps idle instances of one template under a root, at most maxSize of
// them (an instance beyond that is destroyed when it comes back), and never refuses: an
// empty pool makes a new instance. ObjectPoolManager ("ObjectPoolManager") holds pools by
// name and by type and name under its container "ObjectPool"; SingletonObjectManager
// ("SingletonObjectManager") keeps one named instance per template under "SingleContainer".
// ObjectPool<T> is a plain stack pool; ResGCBehaviour gives a bundle reference back when its
// object is destroyed. Misuse is logged and changes nothing. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stack>
#include <string>

#include "boot/base.h"
#include "boot/util_log.h"
#include "platform/ui/handle.h"

namespace platform {
class ComponentFactory;
class GameObject;
}  // namespace platform

namespace Shell {

class GameObjectPool {
 public:
  GameObjectPool(std::string poolName, platform::GameObject* poolObjectPrefab, int initCount, int maxSize,
                 platform::GameObject* pool);
  GameObjectPool(const GameObjectPool&) = delete;
  GameObjectPool& operator=(const GameObjectPool&) = delete;

  platform::GameObject* NextAvailableObject();
  void ReturnObjectToPool(const std::string& pool, platform::GameObject* po);
  // Destroys the idle instances and the template copy, then releases abName's bundle.
  void Destroy();

  int maxSize = 0;
  int poolSize = 0;
  std::string abName;
  std::string poolName;
  platform::GameObject* poolRoot() const { return poolRoot_.get(); }
  platform::GameObject* poolObjectPrefab() const { return prefab_.get(); }
  std::size_t idleCount() const { return available_.size(); }

 private:
  void AddObjectToPool(platform::GameObject* go);
  platform::GameObject* NewObjectInstance();

  platform::Handle<platform::GameObject> poolRoot_;
  platform::Handle<platform::GameObject> prefab_;
  std::stack<platform::Handle<platform::GameObject>> available_;
};

class ObjectPoolManager : public Manager {
 public:
  static void Register(platform::ComponentFactory& factory);

  std::shared_ptr<GameObjectPool> CreatePool(const std::string& poolName, int initSize, int maxSize,
                                             platform::GameObject* prefab);
  std::shared_ptr<GameObjectPool> GetPool(const std::string& poolName) const;
  void DestroyPool(const std::string& poolName);
  platform::GameObject* Get(const std::string& poolName);
  void Release(const std::string& poolName, platform::GameObject* go);
  void CreatePoolWithType(const std::string& poolType, const std::string& poolName, const std::string& abName,
                          int initSize, int maxSize, platform::GameObject* prefab);
  std::shared_ptr<GameObjectPool> GetPoolWithType(const std::string& poolType, const std::string& poolName) const;
  platform::GameObject* GetWithType(const std::string& poolType, const std::string& poolName);
  void DestroyTypePool(const std::string& poolType);
  // Back to its typed pool; only particle effects (ParticleAutoDestruction) go this way. A
  // known type without that pool name destroys the object. Returns false, with an error
  // line, when the object was left as it was.
  bool ReleaseWithType(const std::string& poolType, const std::string& poolName, platform::GameObject* go);

  std::map<std::string, std::map<std::string, std::shared_ptr<GameObjectPool>>> typeObjectPools;

 protected:
  // Ended battle effects find their pool through this manager while it lives.
  void awake() override;
  void onDestroy() override;

 private:
  platform::GameObject* PoolRoot();
  platform::Handle<platform::GameObject> m_PoolRootObject;
  std::map<std::string, std::shared_ptr<GameObjectPool>> m_GameObjectPools;
};

struct SingletonObj {
  std::string name;
  bool idle = true;
  platform::Handle<platform::GameObject> gameobject;
};

class SingletonObjectManager : public Manager {
 public:
  static void Register(platform::ComponentFactory& factory);

  void CreateSingleton(const std::string& singletonName, platform::GameObject* prefab);
  bool HasSingleton(const std::string& singletonName) const;
  platform::GameObject* GetSingleton(const std::string& singletonName) const;
  void ReleaseSingleton(const std::string& singletonName);
  void ReleaseSingleton(platform::GameObject* result);

 private:
  platform::GameObject* Root();
  platform::Handle<platform::GameObject> M_RootTransform;
  std::map<std::string, SingletonObj> M_SingletonPools;
};

// A stack pool of T with optional actions on get and release. countAll is the owner's to
// keep; the pool never changes it.
template <class T>
class ObjectPool {
 public:
  using Action = std::function<void(T&)>;
  ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  int countAll = 0;
  int countInactive() const { return static_cast<int>(m_Stack.size()); }
  int countActive() const { return countAll - countInactive(); }

  // The stack must not be empty (std::out_of_range otherwise).
  T Get() {
    if (m_Stack.empty()) throw std::out_of_range("ObjectPool.Get: the pool is empty");
    T element = std::move(m_Stack.top());
    m_Stack.pop();
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }
  void Release(T element) {
    if (!m_Stack.empty() && m_Stack.top() == element)
      Util::LogError("Internal error. Trying to destroy object that is already released to pool.");
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push(std::move(element));
  }

 private:
  std::stack<T> m_Stack;
  Action m_ActionOnGet;
  Action m_ActionOnRelease;
};

// A pool's description as configuration data.
struct PoolInfo {
  std::string poolName;
  platform::Handle<platform::GameObject> prefab;
  int poolSize = 0;
  bool fixedSize = false;
};

class ResGCBehaviour : public platform::Component {
 public:
  static void Register(platform::ComponentFactory& factory);
  std::string abName;
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<ResGCBehaviour>(*this); }

 protected:
  void onDestroy() override;
};

}  // namespace Shell
