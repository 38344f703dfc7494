#include "boot/controller.h"

#include <algorithm>

#include "boot/view.h"

namespace Shell {

std::unique_ptr<Controller> Controller::m_instance;
std::mutex Controller::m_staticSyncRoot;

Controller& Controller::Instance() {
  std::lock_guard lock(m_staticSyncRoot);
  if (!m_instance) m_instance.reset(new Controller());
  return *m_instance;
}

void Controller::RegisterCommand(const std::string& messageName, CommandType commandType) {
  std::lock_guard lock(m_syncRoot);
  m_commandMap[messageName] = std::move(commandType);
}

Controller::ViewEntry* Controller::findView(const IView& view) {
  auto it = std::find_if(m_viewCmdMap.begin(), m_viewCmdMap.end(), [&](const ViewEntry& e) { return e.key == &view; });
  return it == m_viewCmdMap.end() ? nullptr : &*it;
}

const Controller::ViewEntry* Controller::findView(const IView& view) const {
  return const_cast<Controller*>(this)->findView(view);
}

void Controller::RegisterViewCommand(const std::shared_ptr<IView>& view, const std::vector<std::string>& commandNames) {
  if (!view) return;
  std::lock_guard lock(m_syncRoot);
  ViewEntry* entry = findView(*view);
  if (entry && entry->view.expired()) {
    // A new view at the address of a dead one: start over.
    entry->view = view;
    entry->names.clear();
  }
  if (!entry) entry = &m_viewCmdMap.emplace_back(ViewEntry{view.get(), view, {}});
  for (const auto& name : commandNames) {
    if (std::find(entry->names.begin(), entry->names.end(), name) == entry->names.end()) entry->names.push_back(name);
  }
}

void Controller::ExecuteCommand(IMessage& message) {
  CommandType commandType;
  std::vector<std::shared_ptr<IView>> views;
  {
    std::lock_guard lock(m_syncRoot);
    auto it = m_commandMap.find(message.Name());
    if (it != m_commandMap.end()) {
      commandType = it->second;
    } else {
      std::erase_if(m_viewCmdMap, [](const ViewEntry& e) { return e.view.expired(); });
      for (const auto& entry : m_viewCmdMap) {
        if (std::find(entry.names.begin(), entry.names.end(), message.Name()) == entry.names.end()) continue;
        if (auto view = entry.view.lock()) views.push_back(std::move(view));
      }
    }
  }
  if (commandType) {
    if (std::unique_ptr<ICommand> command = commandType()) command->Execute(message);
    return;
  }
  for (const auto& view : views) view->OnMessage(message);
}

void Controller::RemoveCommand(const std::string& messageName) {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.erase(messageName);
}

void Controller::RemoveViewCommand(const IView& view, const std::vector<std::string>& commandNames) {
  std::lock_guard lock(m_syncRoot);
  ViewEntry* entry = findView(view);
  if (!entry) return;
  std::erase_if(entry->names, [&](const std::string& n) {
    return std::find(commandNames.begin(), commandNames.end(), n) != commandNames.end();
  });
}

bool Controller::HasCommand(const std::string& messageName) const {
  std::lock_guard lock(m_syncRoot);
  return m_commandMap.contains(messageName);
}

void Controller::RemoveView(const IView& view) {
  std::lock_guard lock(m_syncRoot);
  std::erase_if(m_viewCmdMap, [&](const ViewEntry& e) { return e.key == &view; });
}

std::vector<std::string> Controller::ViewCommands(const IView& view) const {
  std::lock_guard lock(m_syncRoot);
  const ViewEntry* entry = findView(view);
  return entry ? entry->names : std::vector<std::string>{};
}

void Controller::Reset() {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.clear();
  m_viewCmdMap.clear();
}

}  // namespace Shell
