// Scene-object templates described as data, and the registry that turns component
// descriptions into components.
//
// A template is a tree of ObjectDesc; each component is a type name plus text properties.
// Scene::instantiate(desc) builds the objects, then asks the factory to make and configure
// every component from its properties, and only then runs the awake/onEnable callbacks.
//
// Property texts: numbers "1.5"; booleans "true"/"false" (or "1"/"0"); vectors "x,y" and
// "x,y,z"; colours "r,g,b" or "r,g,b,a" in 0..1, or "#RRGGBB" / "#RRGGBBAA"; enums by their
// names. Every property given must be read by the component's configure step; one that is
// not is reported as unknown, so a misspelt property fails loudly instead of being dropped.
//
// The global factory comes with the engine's data components (Camera, Canvas,
// CanvasScaler); other modules add theirs with ComponentFactory::global().add<T>(...).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/math_types.h"
#include "platform/scene.h"

namespace platform {

struct RectDesc {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100, 100};
  Vector2 anchoredPosition{};
};

struct TransformDesc {
  // For an object with a layout rectangle only z is used; x and y come from the rectangle.
  Vector3 localPosition{};
  Vector3 localScale{1, 1, 1};
  Vector3 localEulerAngles{};
};

struct ComponentDesc {
  std::string type;
  std::map<std::string, std::string> properties;
};

struct ObjectDesc {
  std::string name;
  std::string tag = "Untagged";
  std::string layer = "Default";
  bool active = true;
  std::optional<RectDesc> rect;
  TransformDesc transform;
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
};

// The properties of one component description, with typed readers. Each reader throws
// std::invalid_argument naming the property when the text does not parse.
class ComponentProps {
 public:
  explicit ComponentProps(const std::map<std::string, std::string>& values) : values_(&values) {}

  bool has(const std::string& key) const;
  // Marks a property as read without using it.
  void ignore(const std::string& key) const;
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  float getFloat(const std::string& key, float fallback = 0) const;
  int getInt(const std::string& key, int fallback = 0) const;
  bool getBool(const std::string& key, bool fallback = false) const;
  Vector2 getVector2(const std::string& key, Vector2 fallback = {}) const;
  Vector3 getVector3(const std::string& key, Vector3 fallback = {}) const;
  Color getColor(const std::string& key, Color fallback = Color::white()) const;
  // One of `names` (case-sensitive); returns its position in the list.
  int getEnum(const std::string& key, const std::vector<std::string>& names, int fallback) const;
  // Properties that no reader asked for.
  std::vector<std::string> unread() const;

 private:
  const std::string* find(const std::string& key) const;
  const std::map<std::string, std::string>* values_;
  mutable std::set<std::string> read_;
};

class ComponentFactory {
 public:
  // Makes the component on `owner` (normally owner.addComponent<T>()) and configures it.
  using Creator = std::function<Component*(GameObject& owner, const ComponentProps& props)>;

  // The process-wide registry, with the engine's data components already in it.
  static ComponentFactory& global();

  // Replaces any earlier creator of that type.
  void add(const std::string& type, Creator creator);
  // Shorthand: adds a T and runs configure(component, props) on it.
  template <class T>
  void add(const std::string& type, std::function<void(T&, const ComponentProps&)> configure = {});

  bool contains(const std::string& type) const;
  std::vector<std::string> types() const;
  // Throws std::runtime_error for an unknown type, a bad or unknown property; the message
  // names the type and the object's path.
  Component* create(GameObject& owner, const ComponentDesc& desc) const;

 private:
  std::map<std::string, Creator> creators_;
};

// Registers Camera, Canvas and CanvasScaler (global() does this once by itself).
void registerCoreComponents(ComponentFactory& factory);

template <class T>
void ComponentFactory::add(const std::string& type, std::function<void(T&, const ComponentProps&)> configure) {
  add(type, [configure = std::move(configure)](GameObject& owner, const ComponentProps& props) -> Component* {
    T* component = owner.template addComponent<T>();
    if (configure) configure(*component, props);
    return component;
  });
}

}  // namespace platform
