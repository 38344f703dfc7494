/*
 * An aliasing pointer gives the controller an IView that shares the component's reference count.
 */
#include "boot/view.h"

#include "boot/controller.h"

namespace Shell {

std::shared_ptr<IView> View::AsView() { return std::shared_ptr<IView>(shared_from_this(), static_cast<IView*>(this)); }

void View::onDestroy() { Controller::Instance().RemoveView(*this); }

}  // namespace Shell
