#include "boot/start_up_command.h"

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/app_view.h"
#include "boot/translate_manager.h"
#include "boot/util_device.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"

namespace Shell {

namespace {

// One manager in start-up order: its registration name and its component type name in the
// component factory, so the boot depends on none of them. A row whose type is not in the
// factory is skipped.
struct ManagerRow {
  const std::string& name;
  const char* componentType;
};

const ManagerRow kManagers[] = {
    {ManagerName::Lua, "LuaManager"},                    // the Lua host
    {ManagerName::SDK, "SDKManager"},                    // the SDK facade
    {ManagerName::Panel, "PanelManager"},                // panels
    {ManagerName::Sound, "SoundManager"},                // sound
    {ManagerName::Timer, "TimerManager"},                // script timers ("TimeManager")
    {ManagerName::Network, "NetworkManager"},            // the game server and HTTP requests
    {ManagerName::Resource, "ResourceManager"},          // asset bundles
    {ManagerName::Thread, "ThreadManager"},              // background jobs
    {ManagerName::ObjectPool, "ObjectPoolManager"},      // pools
    {ManagerName::Game, "GameManager"},                  // the resource flow
    {ManagerName::Battle, "BattleManager"},              // battles
    {ManagerName::Tween, "TweenManager"},                // tweens
    {ManagerName::Effect, "EffectManager"},              // effects
    {ManagerName::Singleton, "SingletonObjectManager"},  // shared objects
    {ManagerName::UIEvent, "UIEventManager"},            // the UI event bridge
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
    if (!facade.AddManagerOfType(row.componentType, row.name, factory)) {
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
