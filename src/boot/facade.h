// The manager registry and the gateway to the command controller.
//
// Managers are components of the scene object named "GameManager" (AppGameManager), found by
// name. The map of names is process-wide and first come, first kept: registering a second
// object under a taken name leaves the first one. Components are held weakly, so one that was
// destroyed reads as absent (and its name can be taken again); other objects are kept alive by
// the registry. The manager map is used on the main thread only; notifications may be sent
// from any thread (see controller.h).
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "boot/command.h"
#include "boot/controller.h"
#include "platform/component.h"
#include "platform/object_desc.h"
#include "platform/scene.h"

namespace Shell {

class Facade {
 public:
  // Runs InitFramework(). A derived facade runs its own InitFramework from its constructor,
  // since a virtual call from here would not reach it.
  Facade();
  virtual ~Facade() = default;
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  // Points m_controller at the process-wide controller if it is not set yet.
  virtual void InitFramework();

  void RegisterCommand(const std::string& commandName, CommandType commandType);
  template <class T>
  void RegisterCommand(const std::string& commandName) {
    RegisterCommand(commandName, MakeCommandType<T>());
  }
  void RemoveCommand(const std::string& commandName);
  bool HasCommand(const std::string& commandName) const;
  void RegisterMultiCommand(const CommandType& commandType, const std::vector<std::string>& commandNames);
  void RemoveMultiCommand(const std::vector<std::string>& commandNames);
  // Builds a Message and hands it to the controller, on the calling thread.
  void SendMessageCommand(const std::string& message, std::any body = {});

  // The scene object named "GameManager": found once and cached; created at the scene's root
  // when the scene has none. Looked up again once the cached object is gone.
  platform::GameObject* AppGameManager();

  // Registers a component (held weakly) or any other object (kept alive) under typeName; a
  // live entry under that name stays and the new object is ignored.
  void AddManager(const std::string& typeName, platform::Component* component);
  template <class T>
  void AddManager(const std::string& typeName, std::shared_ptr<T> object);

  // The registered manager as T; otherwise a new component T on AppGameManager, registered
  // under typeName. Null when the name holds an object that is not a T.
  template <class T>
  T* AddManager(const std::string& typeName);
  // The same for a component type known only by its name in the component factory (the way
  // the start-up command reaches managers of later subsystems). Null when the factory does
  // not know componentType.
  platform::Component* AddManagerOfType(
      const std::string& componentType, const std::string& typeName,
      const platform::ComponentFactory& factory = platform::ComponentFactory::global());

  // The registered object as T, or null (unknown name, destroyed component, other type).
  template <class T>
  T* GetManager(const std::string& typeName) const;
  bool HasManager(const std::string& typeName) const;
  // Destroys the object when it is a component, then forgets the name.
  void RemoveManager(const std::string& typeName);

  // Forgets every registration and the cached "GameManager" object (a fresh boot within one
  // process; tests). Does not destroy anything.
  static void ResetRegistry();

 protected:
  IController* m_controller = nullptr;

 private:
  struct Entry {
    std::weak_ptr<platform::Component> component;  // set for engine components
    std::shared_ptr<void> object;                  // set for any other object
    std::type_index type = typeid(void);           // of `object`
    bool alive() const { return object || !component.expired(); }
  };
  const Entry* find(const std::string& typeName) const;
  void put(const std::string& typeName, Entry entry);

  static std::weak_ptr<platform::GameObject> m_GameManager;
  static std::map<std::string, Entry> m_Managers;
};

template <class T>
void Facade::AddManager(const std::string& typeName, std::shared_ptr<T> object) {
  if constexpr (std::is_base_of_v<platform::Component, T>) {
    AddManager(typeName, static_cast<platform::Component*>(object.get()));
  } else {
    if (!object) return;
    put(typeName, Entry{{}, std::static_pointer_cast<void>(object), typeid(T)});
  }
}

template <class T>
T* Facade::AddManager(const std::string& typeName) {
  static_assert(std::is_base_of_v<platform::Component, T>, "AddManager<T> makes components");
  if (find(typeName)) return GetManager<T>(typeName);
  T* component = AppGameManager()->addComponent<T>();
  AddManager(typeName, static_cast<platform::Component*>(component));
  return component;
}

template <class T>
T* Facade::GetManager(const std::string& typeName) const {
  const Entry* entry = find(typeName);
  if (!entry) return nullptr;
  if (entry->object) {
    return entry->type == std::type_index(typeid(T)) ? static_cast<T*>(entry->object.get()) : nullptr;
  }
  if constexpr (std::is_polymorphic_v<T>) {
    return dynamic_cast<T*>(entry->component.lock().get());
  } else {
    return nullptr;
  }
}

}  // namespace Shell
