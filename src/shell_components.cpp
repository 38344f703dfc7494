#include "shell_components.h"

#include "assets/resource_manager.h"
#include "boot/error_log.h"
#include "boot/main.h"
#include "boot/thread_manager.h"
#include "net/network_manager.h"
#include "platform/object_desc.h"
#include "platform/ui/ui_components.h"
#include "resources/game_manager.h"
#include "scripting/lua_manager.h"
#include "services/log_viewer.h"

namespace Shell {

void RegisterShellComponents(platform::ComponentFactory& factory) {
  platform::registerCoreComponents(factory);
  platform::registerUiComponents(factory);
  LogViewer::Register(factory);
  factory.add<ErrorLog>("ErrorLog");
  Main::RegisterComponents(factory);
  ThreadManager::Register(factory);
  LuaManager::Register(factory);
  NetworkManager::Register(factory);
  ResourceManager::Register(factory);
  GameManager::Register(factory);
}

}  // namespace Shell
