/*
 * Gives components their facade and thread manager on demand, and passes view subscriptions on to
 * the shared Controller.
 */
#include "boot/base.h"

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/thread_manager.h"

namespace Shell {

Facade* Base::facade() {
  // The raw pointer is kept once found, so it must not be used after AppFacade::Reset has dropped
  // the instance.
  if (!m_Facade) m_Facade = &AppFacade::Instance();
  return m_Facade;
}

Shell::ThreadManager* Base::ThreadManager() { return cached<Shell::ThreadManager>(m_ThreadMgr, ManagerName::Thread); }

void Base::RegisterMessage(const std::shared_ptr<IView>& view, const std::vector<std::string>& messages) {
  if (!view || messages.empty()) return;
  Controller::Instance().RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(const IView& view, const std::vector<std::string>& messages) {
  if (messages.empty()) return;
  Controller::Instance().RemoveViewCommand(view, messages);
}

}  // namespace Shell
