// The registry's command controller: per notification name either a command type to run or
// the views subscribed to it. One per process (Controller::Instance()).
//
// Thread safety: every table operation takes m_syncRoot; commands and views run after it is
// released, on the caller's thread, so they may use the controller themselves. The thread
// manager's worker sends notifications through here while the main thread registers views.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "boot/command.h"
#include "boot/message.h"

namespace Shell {

class IView;

class IController {
 public:
  virtual ~IController() = default;
  // Sets or replaces the command type of a name.
  virtual void RegisterCommand(const std::string& messageName, CommandType commandType) = 0;
  // Subscribes the view to each name it does not hold yet.
  virtual void RegisterViewCommand(const std::shared_ptr<IView>& view,
                                   const std::vector<std::string>& commandNames) = 0;
  // Runs the name's command if there is one; otherwise delivers to its subscribed views.
  virtual void ExecuteCommand(IMessage& message) = 0;
  virtual void RemoveCommand(const std::string& messageName) = 0;
  // Removes the names from the view's list; the view's entry stays (possibly empty).
  virtual void RemoveViewCommand(const IView& view, const std::vector<std::string>& commandNames) = 0;
  virtual bool HasCommand(const std::string& messageName) const = 0;
};

class Controller : public IController {
 public:
  // The process-wide controller, made on first use under m_staticSyncRoot.
  static Controller& Instance();

  void RegisterCommand(const std::string& messageName, CommandType commandType) override;
  void RegisterViewCommand(const std::shared_ptr<IView>& view, const std::vector<std::string>& commandNames) override;
  void ExecuteCommand(IMessage& message) override;
  void RemoveCommand(const std::string& messageName) override;
  void RemoveViewCommand(const IView& view, const std::vector<std::string>& commandNames) override;
  bool HasCommand(const std::string& messageName) const override;

  // Drops the view's entry altogether (a view that is being destroyed).
  void RemoveView(const IView& view);
  // The names a view is subscribed to (empty when it has no entry).
  std::vector<std::string> ViewCommands(const IView& view) const;
  // Forgets every command and subscription (a fresh start within one process; tests).
  void Reset();

 private:
  Controller() = default;

  struct ViewEntry {
    const IView* key;
    std::weak_ptr<IView> view;
    std::vector<std::string> names;
  };
  ViewEntry* findView(const IView& view);
  const ViewEntry* findView(const IView& view) const;

  std::unordered_map<std::string, CommandType> m_commandMap;  // guarded by m_syncRoot
  // In subscription order, which is the delivery order; guarded by m_syncRoot.
  std::vector<ViewEntry> m_viewCmdMap;
  mutable std::mutex m_syncRoot;

  static std::unique_ptr<Controller> m_instance;  // guarded by m_staticSyncRoot
  static std::mutex m_staticSyncRoot;
};

}  // namespace Shell
