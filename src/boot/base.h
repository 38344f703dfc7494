// Base of every manager and view: lazy, cached look-ups of the other managers by name.
//
// A manager lives on the "GameManager" scene object and is registered in the facade under
// its ManagerName. A look-up that finds nothing yields null and is tried again next time; a
// cached manager that was destroyed is looked up again too (the slots hold it weakly).
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace Shell {

class Facade;
class IView;
class LuaManager;
class ResourceManager;
class NetworkManager;
class SoundManager;
class TimerManager;
class ThreadManager;
class ObjectPoolManager;
class PanelManager;
class BattleManager;
class SingletonObjectManager;
class SDKManager;
class UIEventManager;

class Base : public platform::Component {
 public:
  // AppFacade::Instance(), cached.
  Shell::Facade* facade();
  // The names the scripts use; the classes share some of them, hence the qualified types.
  // Each later subsystem adds the accessor of its manager here (LuaManager(), ResManager(),
  // NetManager(), SoundManager(), TimerManager(), ObjPoolManager(), PanelManager(),
  // BattleManager(), SingletonManager(), SDKManager(), UIEventManager()) over the slot below
  // that is already kept for it, and defines it beside the manager (ResManager() in
  // assets/resource_manager.cpp, NetManager() in net/network_manager.cpp), so the boot
  // includes none of them.
  Shell::ThreadManager* ThreadManager();
  Shell::ResourceManager* ResManager();
  Shell::NetworkManager* NetManager();

  // Subscribes or unsubscribes a view for a list of notification names (nothing for an empty
  // list).
  void RegisterMessage(const std::shared_ptr<IView>& view, const std::vector<std::string>& messages);
  void RemoveMessage(const IView& view, const std::vector<std::string>& messages);

 protected:
  // Looks `name` up in the facade unless the slot still holds a live manager, and keeps it.
  template <class T>
  T* cached(std::weak_ptr<platform::Component>& slot, const std::string& name);

  Shell::Facade* m_Facade = nullptr;
  std::weak_ptr<platform::Component> m_LuaMgr;
  std::weak_ptr<platform::Component> m_ResMgr;
  std::weak_ptr<platform::Component> m_NetMgr;
  std::weak_ptr<platform::Component> m_SoundMgr;
  std::weak_ptr<platform::Component> m_TimerMgr;
  std::weak_ptr<platform::Component> m_ThreadMgr;
  std::weak_ptr<platform::Component> m_ObjectPoolMgr;
  std::weak_ptr<platform::Component> m_PanelMgr;
  std::weak_ptr<platform::Component> m_BattleMgr;
  std::weak_ptr<platform::Component> m_SingletonMgr;
  std::weak_ptr<platform::Component> m_SDKMgr;
  std::weak_ptr<platform::Component> m_UIEventMgr;
};

// Marker base of all managers.
class Manager : public Base {};

}  // namespace Shell

#include "boot/facade.h"

namespace Shell {

template <class T>
T* Base::cached(std::weak_ptr<platform::Component>& slot, const std::string& name) {
  if (auto live = slot.lock(); live && !live->destroyed()) return static_cast<T*>(live.get());
  T* found = facade()->GetManager<T>(name);
  if (found) slot = found->weak();
  return found;
}

}  // namespace Shell
