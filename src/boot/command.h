// Commands of the manager registry: objects made afresh for each notification that names them.
//
// The controller keeps, per notification name, a CommandType: a factory that makes one command
// object. Only ICommand types can be registered (MakeCommandType<T>), so the "type that is not
// a command" case of a dynamic registry is rejected at compile time; a factory that returns
// null is tolerated and simply runs nothing.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "boot/message.h"

namespace Shell {

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute(IMessage& message) = 0;
};

// Base of the command classes; does nothing by itself.
class ControllerCommand : public ICommand {
 public:
  void Execute(IMessage& message) override { (void)message; }
};

using CommandType = std::function<std::unique_ptr<ICommand>()>;

template <class T>
CommandType MakeCommandType() {
  static_assert(std::is_base_of_v<ICommand, T>, "a command type must derive from ICommand");
  return [] { return std::make_unique<T>(); };
}

}  // namespace Shell
