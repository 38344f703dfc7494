// Subscribers of the manager registry's notifications.
//
// IView is what the controller delivers to; View is the usual base: a scene component that can
// reach the managers (Base) and whose OnMessage does nothing until overridden. The controller
// holds views weakly, so a destroyed view simply stops receiving; View also unsubscribes itself
// when it is destroyed.
#pragma once

#include <memory>

#include "boot/base.h"
#include "boot/message.h"

namespace Shell {

class IView {
 public:
  virtual ~IView() = default;
  // Runs on the sender's thread (the worker thread for the thread manager's reports).
  virtual void OnMessage(IMessage& message) = 0;
};

class View : public Base, public IView {
 public:
  void OnMessage(IMessage& message) override { (void)message; }

  // This view as the controller holds it (it shares the component's ownership).
  std::shared_ptr<IView> AsView();

 protected:
  void onDestroy() override;
};

}  // namespace Shell
