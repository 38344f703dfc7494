/*
 * Fills one component factory by passing the same reference to a register function after another,
 * first the platform's groups, then the battle types and the shell's own modules. No component is
 * created here and no state is kept between calls. Each module chooses the names and property
 * readers it adds, so a new type in an existing module belongs in that module's function, while a
 * new module needs its own call here.
 */
#include "shell_components.h"

#include "assets/object_pools.h"
#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "assets/sound_manager.h"
#include "battle/animation_event.h"
#include "battle/battle_manager.h"
#include "battle/effects.h"
#include "battle/effect_manager.h"
#include "boot/error_log.h"
#include "boot/main.h"
#include "boot/thread_manager.h"
#include "net/network_manager.h"
#include "platform/animator.h"
#include "platform/object_desc.h"
#include "platform/particles.h"
#include "platform/materials.h"
#include "platform/ui/ui_components.h"
#include "resources/cdn_load_manager.h"
#include "resources/game_manager.h"
#include "scripting/lua_behaviour.h"
#include "scripting/lua_manager.h"
#include "scripting/pointer_behaviours.h"
#include "scripting/timer_manager.h"
#include "scripting/tween_manager.h"
#include "scripting/ui_event_manager.h"
#include "services/log_viewer.h"
#include "services/sdk_manager.h"
#include "widgets/control_widgets.h"
#include "widgets/ui_widgets.h"

namespace Shell {

void RegisterShellComponents(platform::ComponentFactory& factory) {
  platform::registerCoreComponents(factory);
  platform::registerUiComponents(factory);
  platform::registerAnimationComponents(factory);
  platform::registerRenderComponents(factory);
  platform::registerParticleComponents(factory);
  Battle::RegisterComponents(factory);
  Battle::RegisterEffectComponents(factory);
  EffectManager::Register(factory);
  LogViewer::Register(factory);
  // Added directly under its name and without a property reader, so this entry carries no fields
  // from a description into the component.
  factory.add<ErrorLog>("ErrorLog");
  Main::RegisterComponents(factory);
  ThreadManager::Register(factory);
  LuaManager::Register(factory);
  NetworkManager::Register(factory);
  ResourceManager::Register(factory);
  GameManager::Register(factory);
  SDKManager::Register(factory);
  CdnLoadManager::Register(factory);
  RegisterWidgetComponents(factory);
  // Also brings in AVPlayOnUI, which has no register function of its own. Dropping this call would
  // lose that type together with the three control widgets.
  RegisterControlWidgetComponents(factory);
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
  BattleManager::Register(factory);
}

}  // namespace Shell
