// The start-up command: runs once, when the status check hands over (AppFacade::StartUp).
//
// It adds the diagnostic AppView when the scene has a "GlobalGenerator" object, then every
// manager in a fixed order as a component of the "GameManager" object (so their creation
// steps run in that order), the TranslateManager on an object of its own beside it, and
// finally starts the game manager. Every manager is reached by its component type name in
// the component factory (each registers itself there, see shell_components.h), so the boot
// depends on none of them; a manager whose type is not there is skipped, and so is the game
// manager's start while none is registered.
#pragma once

#include <string>
#include <vector>

#include "boot/command.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

class Facade;

// What the start-up command calls last: the game manager's entry into the resource flow.
class IGameManagerEntry {
 public:
  virtual ~IGameManagerEntry() = default;
  virtual void Init() = 0;
};

class StartUpCommand : public ControllerCommand {
 public:
  void Execute(IMessage& message) override;

  // The registration names in the order the command adds them.
  static std::vector<std::string> ManagerOrder();
};

}  // namespace Shell
