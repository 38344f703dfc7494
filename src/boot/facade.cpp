#include "boot/facade.h"

#include "boot/message.h"
#include "platform/engine.h"
#include "platform/platform.h"

namespace Shell {

std::weak_ptr<platform::GameObject> Facade::m_GameManager;
std::map<std::string, Facade::Entry> Facade::m_Managers;

Facade::Facade() { Facade::InitFramework(); }

void Facade::InitFramework() {
  if (!m_controller) m_controller = &Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandType commandType) {
  m_controller->RegisterCommand(commandName, std::move(commandType));
}

void Facade::RemoveCommand(const std::string& commandName) { m_controller->RemoveCommand(commandName); }

bool Facade::HasCommand(const std::string& commandName) const { return m_controller->HasCommand(commandName); }

void Facade::RegisterMultiCommand(const CommandType& commandType, const std::vector<std::string>& commandNames) {
  for (const auto& name : commandNames) m_controller->RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
  for (const auto& name : commandNames) m_controller->RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& message, std::any body) {
  Message note(message, std::move(body));
  m_controller->ExecuteCommand(note);
}

platform::GameObject* Facade::AppGameManager() {
  auto cached = m_GameManager.lock();
  if (cached && !cached->destroyed() && !cached->destroyPending()) return cached.get();
  platform::Scene& scene = platform::engine().scene();
  platform::GameObject* object = scene.find("GameManager");
  if (!object) object = scene.createObject("GameManager");
  m_GameManager = object->weak();
  return object;
}

void Facade::AddManager(const std::string& typeName, platform::Component* component) {
  if (!component) return;
  put(typeName, Entry{component->weak(), nullptr, typeid(void)});
}

platform::Component* Facade::AddManagerOfType(const std::string& componentType, const std::string& typeName,
                                              const platform::ComponentFactory& factory) {
  if (const Entry* entry = find(typeName)) return entry->object ? nullptr : entry->component.lock().get();
  if (!factory.contains(componentType)) return nullptr;
  platform::Component* component = factory.create(*AppGameManager(), platform::ComponentDesc{componentType, {}});
  AddManager(typeName, component);
  return component;
}

bool Facade::HasManager(const std::string& typeName) const { return find(typeName) != nullptr; }

void Facade::RemoveManager(const std::string& typeName) {
  auto it = m_Managers.find(typeName);
  if (it == m_Managers.end()) return;
  if (auto component = it->second.component.lock()) {
    if (!component->destroyed() && component->gameObject()) platform::engine().scene().destroy(component.get());
  }
  m_Managers.erase(it);
}

void Facade::ResetRegistry() {
  m_Managers.clear();
  m_GameManager.reset();
}

const Facade::Entry* Facade::find(const std::string& typeName) const {
  auto it = m_Managers.find(typeName);
  if (it == m_Managers.end() || !it->second.alive()) return nullptr;
  if (auto component = it->second.component.lock(); component && component->destroyed()) return nullptr;
  return &it->second;
}

void Facade::put(const std::string& typeName, Entry entry) {
  if (find(typeName)) return;  // the first registration stays
  m_Managers.insert_or_assign(typeName, std::move(entry));
}

}  // namespace Shell
