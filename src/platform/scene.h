// The scene graph: objects, their hierarchy, components and look-ups.
//
// The Scene owns every object (roots and, through them, their children). Objects are made
// as std::shared_ptr and hand out std::weak_ptr handles (weak()), which is how scripts and
// long-lived managers should hold them: once an object is destroyed its handle expires, and
// anyone who locked it before reads destroyed() == true instead of freed memory. Raw
// pointers returned by the look-ups are fine within a frame (destruction is deferred to the
// end of the frame), not across frames.
//
// Look-ups follow the engine:
//  - Scene::find(name) returns the first object with that name that is active in the
//    hierarchy, depth first in sibling order. A name with '/' is a path: "a/b/c" is an
//    object "c" under "b" under an "a" anywhere; "/a/b" starts at a root. Every object on
//    the path must be active.
//  - GameObject::findChild("Content/Actions/Btn1") walks direct children by name from the
//    object, inactive ones included; "" is the object itself.
//  - findWithTag / findAllWithTag: active objects only.
//
// Layers are numbers 0..31 with a fixed name table: 0 "Default", 1 "TransparentFX",
// 2 "Ignore Raycast", 4 "Water", 5 "UI", 8 "Forward", 9 "Battle". Tags are free text,
// "Untagged" by default.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/component.h"
#include "platform/transform.h"

namespace platform {

class Engine;
class Scene;
class ComponentFactory;
struct ObjectDesc;

// -1 for a name that is not in the table.
int layerFromName(std::string_view name);
// "" for a number without a name.
std::string layerToName(int layer);

// The copy of each original object and component, handed to Component::remapAfterClone.
struct CloneMap {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::unordered_map<const Component*, Component*> components;

  // The copy of `original`, or `original` itself when it lies outside the copied tree.
  GameObject* object(const GameObject* original) const;
  template <class T>
  T* component(const T* original) const {
    auto it = components.find(original);
    return it == components.end() ? const_cast<T*>(original) : static_cast<T*>(it->second);
  }
};

class GameObject : public std::enable_shared_from_this<GameObject> {
  struct Key {};

 public:
  GameObject(Scene& scene, std::string name, Key);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const;
  std::weak_ptr<GameObject> weak() { return weak_from_this(); }

  const std::string& name() const;
  void setName(std::string name);
  const std::string& tag() const;
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const;
  int layer() const;
  // 0..31; std::invalid_argument otherwise.
  void setLayer(int layer);

  bool activeSelf() const;
  // Active itself and every ancestor active (false once destroyed).
  bool activeInHierarchy() const;
  // Runs awake/onEnable or onDisable on the components whose state changes, children too.
  void setActive(bool active);

  // Destroy was asked for and will happen at the end of the frame.
  bool destroyPending() const;
  // Destruction has happened: the object is out of the scene and has no components.
  bool destroyed() const;

  // Hierarchy.
  GameObject* parent() const;
  std::size_t childCount() const;
  GameObject* child(std::size_t index) const;
  std::vector<GameObject*> children() const;
  // Null makes it a root. worldPositionStays keeps the world position and scale (changing
  // the local ones); false keeps the local values, and for a layout rectangle its anchors,
  // size and anchored position. Moving under its own descendant, or under a destroyed
  // object, throws std::invalid_argument.
  void setParent(GameObject* parent, bool worldPositionStays = true);
  bool isChildOf(const GameObject& ancestor) const;  // true for itself too
  // Position among its siblings (the roots for a root object); later ones draw on top.
  int siblingIndex() const;
  void setSiblingIndex(int index);  // clamped to the valid range
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();
  GameObject* findChild(std::string_view path) const;
  // "Root/Child/This", for messages.
  std::string path() const;

  Transform& transform();
  const Transform& transform() const;
  // Null unless the object has a layout rectangle.
  RectTransform* rectTransform() const;
  // Adds one if missing (keeping the current local position as the anchored position).
  RectTransform& addRectTransform();

  // Components. The look-ups return the first match in order (self first, then upwards or
  // depth first downwards); includeInactive also searches objects inactive in the hierarchy.
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInParent(bool includeInactive = false) const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::shared_ptr<Component>>& components() const;
  // Adds a component made elsewhere (a factory, a copy); throws std::logic_error when it
  // already belongs to an object or this object is destroyed.
  Component* attachComponent(std::shared_ptr<Component> component);

  // The engine's SendMessage: offers the message to every component (disabled ones too);
  // true when one of them handled it.
  bool sendMessage(const std::string& method, const std::string& text);

 private:
  friend class Scene;
  friend class Transform;
  friend class RectTransform;
  friend class Component;
  friend struct ComponentAccess;

  // Active in the hierarchy and not inside a tree still being built: callbacks may run.
  bool live() const;
  void detachFromParent();

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  // The implementation's state (the headless model keeps it in its own source).
  struct Data;
  std::unique_ptr<Data> d_;
};

class Scene {
 public:
  // The engine makes the one scene; see Engine::scene().
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const;

  // A new, active, empty object at the root or (keeping default local values) under parent.
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Builds a tree from a template. Components come from the factory (the global one when
  // null); every component is made and configured before any awake(). An unknown type,
  // layer or bad property throws std::runtime_error naming it and the object, and leaves
  // nothing behind. The root keeps the template's name.
  GameObject* instantiate(const ObjectDesc& desc, GameObject* parent = nullptr,
                          const ComponentFactory* factory = nullptr);
  // Deep copy of an object and its children (inactive ones too), named "<name>(Clone)" at
  // the root, as the engine does. Components are copied through Component::clone();
  // components whose clone() returns null are left out. Local values are kept under the
  // new parent.
  GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);

  // Deferred to the end of the frame: onDisable, then onDestroy, on the object and all its
  // children; the components' tasks and delayed calls end with them. Null, or an object
  // already destroyed, is ignored.
  void destroy(GameObject* object);
  void destroy(Component* component);
  // The same, now.
  void destroyImmediate(GameObject* object);
  void destroyImmediate(Component* component);
  // Carries out the deferred destruction (the engine does this at the end of every frame).
  void processPendingDestroys();
  // Destroys every object now, with callbacks (engine shutdown).
  void destroyAll();

  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // Components of type T on every object (active ones unless includeInactive).
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

  std::vector<GameObject*> roots() const;
  // Components on objects active in the hierarchy, depth first, each object's in order;
  // the engine runs its callbacks over this snapshot.
  std::vector<std::shared_ptr<Component>> liveComponents() const;

 private:
  friend class GameObject;
  friend class Component;

  std::shared_ptr<GameObject> makeObject(std::string name, GameObject* parent);
  void activateTree(GameObject& root);
  void deactivateTree(GameObject& root);
  void destroyNow(GameObject& object);
  void destroyComponentNow(Component& component);
  void discardTree(GameObject& root);
  std::vector<std::shared_ptr<GameObject>>& siblingsOf(const GameObject& object);
  // Every object (active ones unless includeInactive), depth first in sibling order.
  void forEachObject(const std::function<void(const GameObject&)>& fn, bool includeInactive) const;

  struct Data;
  std::unique_ptr<Data> d_;
};

// ---- templates ----

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "addComponent needs a Component type");
  auto component = std::make_shared<T>(std::forward<Args>(args)...);
  T* raw = component.get();
  attachComponent(std::move(component));
  return raw;
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components())
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components())
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInParent(bool includeInactive) const {
  for (const GameObject* o = this; o; o = o->parent()) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (const auto& c : components()) {
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (std::size_t i = 0, n = childCount(); i < n; ++i) {
    child(i)->collectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
std::vector<T*> Scene::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  forEachObject(
      [&](const GameObject& o) {
        for (T* t : o.getComponents<T>()) out.push_back(t);
      },
      includeInactive);
  return out;
}

}  // namespace platform
