#include "boot/shell_components.h"

#include "boot/error_log.h"
#include "boot/main.h"
#include "platform/object_desc.h"
#include "platform/ui/ui_components.h"
#include "resources/game_manager.h"
#include "scripting/lua_manager.h"
#include "scripting/lua_behaviour.h"
#include "scripting/pointer_behaviours.h"
#include "scripting/timer_manager.h"
#include "scripting/tween_manager.h"
#include "scripting/ui_event_manager.h"
#include "assets/object_pools.h"
#include "assets/panel_manager.h"
#include "assets/sound_manager.h"
#include "services/log_viewer.h"

namespace Shell {

void RegisterShellComponents(platform::ComponentFactory& factory) {
  platform::registerCoreComponents(factory);
  platform::registerUiComponents(factory);
  LogViewer::Register(factory);
  factory.add<ErrorLog>("ErrorLog");
  Main::RegisterComponents(factory);
  GameManager::Register(factory);
  LuaManager::Register(factory);
  TweenManager::Register(factory);
  TimerManager::Register(factory);
  LuaBehaviour::Register(factory);
  EventTriggerBehaviour::Register(factory);
  DragBehaviour::Register(factory);
  UIEventManager::Register(factory);
  SoundManager::Register(factory);
  ObjectPoolManager::Register(factory);
  SingletonObjectManager::Register(factory);
  ResGCBehaviour::Register(factory);
  PanelManager::Register(factory);
}

}  // namespace Shell
