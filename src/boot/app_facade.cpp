/*
 * Builds the single facade under a lock, registers the start-up command while constructing it, and
 * lets Reset take it all down for another start.
 */
#include "boot/app_facade.h"

#include "boot/app_const.h"
#include "boot/start_up_command.h"

namespace Shell {

std::unique_ptr<AppFacade> AppFacade::_instance;
std::mutex AppFacade::s_instanceLock;

AppFacade::AppFacade() { AppFacade::InitFramework(); }

AppFacade& AppFacade::Instance() {
  std::lock_guard lock(s_instanceLock);
  // The constructor runs with the non-recursive lock held, so nothing reached from InitFramework
  // may call Instance().
  if (!_instance) _instance.reset(new AppFacade());
  return *_instance;
}

void AppFacade::InitFramework() {
  Facade::InitFramework();
  RegisterCommand<StartUpCommand>(NotiConst::START_UP);
}

void AppFacade::StartUp() {
  // Set before sending, so the start-up command already sees it as true.
  isStarted = true;
  SendMessageCommand(NotiConst::START_UP);
  RemoveMultiCommand({NotiConst::START_UP});
}

void AppFacade::Reset() {
  {
    std::lock_guard lock(s_instanceLock);
    _instance.reset();
  }
  isStarted = false;
  Controller::Instance().Reset();
  Facade::ResetRegistry();
}

}  // namespace Shell
