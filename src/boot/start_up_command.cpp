#include "boot/start_up_command.h"

#include "assets/resource_manager.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/app_view.h"
#include "boot/thread_manager.h"
#include "boot/translate_manager.h"
#include "boot/util_device.h"
#include "boot/util_log.h"
#include "net/network_manager.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"

namespace Shell {

namespace {

template <class T>
platform::Component* addTyped(Facade& facade, const std::string& name) {
  return facade.AddManager<T>(name);
}

// One manager in start-up order. Managers already built are added by type; those of later
// subsystems by their component type name in the component factory, so the boot does not
// depend on them. A row whose type is not in the factory yet is skipped.
struct ManagerRow {
  const std::string& name;
  const char* componentType;
  platform::Component* (*add)(Facade&, const std::string&);
};

const ManagerRow kManagers[] = {
    {ManagerName::Lua, "LuaManager", nullptr},            // the Lua host
    {ManagerName::SDK, "SDKManager", nullptr},            // the SDK facade
    {ManagerName::Panel, "PanelManager", nullptr},        // panels
    {ManagerName::Sound, "SoundManager", nullptr},        // sound
    {ManagerName::Timer, "TimerManager", nullptr},        // script timers ("TimeManager")
    {ManagerName::Network, "NetworkManager", &addTyped<NetworkManager>},
    {ManagerName::Resource, "ResourceManager", &addTyped<ResourceManager>},  // asset bundles
    {ManagerName::Thread, "ThreadManager", &addTyped<ThreadManager>},
    {ManagerName::ObjectPool, "ObjectPoolManager", nullptr},  // pools
    {ManagerName::Game, "GameManager", nullptr},              // the resource flow
    {ManagerName::Battle, "BattleManager", nullptr},          // battles
    {ManagerName::Tween, "TweenManager", nullptr},            // tweens
    {ManagerName::Effect, "EffectManager", nullptr},          // effects
    {ManagerName::Singleton, "SingletonObjectManager", nullptr},  // shared objects
    {ManagerName::UIEvent, "UIEventManager", nullptr},            // the UI event bridge
};

}  // namespace

std::vector<std::string> StartUpCommand::ManagerOrder() {
  std::vector<std::string> order;
  for (const auto& row : kManagers) order.push_back(row.name);
  return order;
}

void StartUpCommand::Execute(IMessage& message) {
  (void)message;
  if (!Util::CheckEnvironment()) return;

  platform::Scene& scene = platform::engine().scene();
  if (platform::GameObject* generator = scene.find("GlobalGenerator")) generator->addComponent<AppView>();

  AppFacade& facade = AppFacade::Instance();
  const platform::ComponentFactory& factory = platform::ComponentFactory::global();
  for (const auto& row : kManagers) {
    if (row.add) {
      row.add(facade, row.name);
    } else if (!facade.AddManagerOfType(row.componentType, row.name, factory)) {
      Util::Log("StartUpCommand: no component type '" + std::string(row.componentType) + "', " + row.name +
                " not added");
    }
  }

  platform::GameObject* translateObject = scene.createObject(ManagerName::Translate, facade.AppGameManager()->parent());
  facade.AddManager(ManagerName::Translate, translateObject->addComponent<TranslateManager>());

  Util::ForceLog("StartUpCommand");

  if (auto* game = facade.GetManager<IGameManagerEntry>(ManagerName::Game)) {
    game->Init();
  } else {
    Util::LogWarning("StartUpCommand: no GameManager registered, the resource flow does not start");
  }
}

}  // namespace Shell
