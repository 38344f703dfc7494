// The application's facade: the one registry the shell uses, made on first use.
//
// Its framework set-up registers the start-up command under "StartUp". StartUp() runs that
// command once per process: it sets isStarted, sends "StartUp" and removes the command, so a
// second StartUp (or a stray "StartUp" notification) runs nothing. isStarted tells a boot
// component created again later that the managers already exist.
#pragma once

#include <memory>
#include <mutex>

#include "boot/facade.h"

namespace Shell {

class AppFacade : public Facade {
 public:
  static AppFacade& Instance();

  void InitFramework() override;
  void StartUp();

  static inline bool isStarted = false;

  // Drops the instance and clears isStarted, the controller and the manager registry (a fresh
  // start within one process; tests). References to the old instance must not be used again.
  static void Reset();

 private:
  AppFacade();

  static std::unique_ptr<AppFacade> _instance;  // guarded by s_instanceLock
  static std::mutex s_instanceLock;
};

}  // namespace Shell
