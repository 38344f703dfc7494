// Behaviour and data attached to a scene object.
//
// A component is made with GameObject::addComponent<T>() (or by instantiating a template)
// and belongs to that object until it or the object is destroyed. The engine calls the
// virtual callbacks below; the order within a frame is in engine.h. Rules, as in the engine
// this layer models:
//  - awake() once, when the component first sits on an object that is active in the
//    hierarchy (at once in addComponent when it already is); onEnable() after it and each
//    time the component becomes enabled on an active object; onDisable() on the reverse.
//  - start() once, in the frame after it was first enabled, before its first update().
//  - update(), lateUpdate(), fixedUpdate() and onGUI() only while enabled on an active
//    object and started.
//  - onDestroy() once when destroyed, only if awake() ran.
//  - onApplicationPause() and onApplicationQuit() go to enabled components on active
//    objects.
// An exception thrown by a callback is reported to the engine's callback error handler and
// the frame goes on.
//
// Components may be held through std::weak_ptr (weak()); a destroyed component's handle
// expires once the engine lets go of it at the end of the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/task.h"

namespace platform {

class GameObject;
class Transform;
class Overlay;
class Engine;
struct CloneMap;
struct ComponentAccess;

class Component : public std::enable_shared_from_this<Component> {
 public:
  virtual ~Component();
  Component& operator=(const Component&) = delete;

  // The owner; null once the component was destroyed.
  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  std::weak_ptr<Component> weak() { return weak_from_this(); }

  // A copy for Scene::instantiate(original): a fresh component with the same settings.
  // The default returns null, and such components are left out of the copy. Implement it
  // as `return std::make_shared<T>(*this);` for plain data components.
  virtual std::shared_ptr<Component> clone() const { return nullptr; }
  // Called on a copy, before its awake(), with the whole copy made: point references to
  // objects and components of the original tree at their copies.
  virtual void remapAfterClone(const CloneMap& map) { (void)map; }

  // The engine's SendMessage: return true when `method` is handled here.
  virtual bool onMessage(const std::string& method, const std::string& text) {
    (void)method;
    (void)text;
    return false;
  }

  // Delayed and repeating calls on game time (scaled), run once a frame after the updates.
  // They keep running while the component is disabled or its object inactive, and are
  // cancelled when it is destroyed. A repeating call fires at most once a frame; a late one
  // catches up over the following frames. rate must be > 0 (std::invalid_argument).
  void invoke(const std::string& name, double delaySeconds, std::function<void()> fn);
  void invokeRepeating(const std::string& name, double delaySeconds, double rateSeconds, std::function<void()> fn);
  void cancelInvoke(const std::string& name);
  void cancelInvoke();  // all of this component's
  bool isInvoking(const std::string& name) const;
  bool isInvoking() const;

  // Starts a task owned by this component (the engine's StartCoroutine): it is stopped when
  // the component is destroyed or its object becomes inactive in the hierarchy. On an
  // inactive object the task is not started: the error is reported and the handle is done.
  TaskHandle startTask(Task task);
  void stopAllTasks();

 protected:
  Component() = default;
  // For clone(): copies the settings (enabled), not the state.
  Component(const Component& other) : std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void fixedUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationPause(bool paused) { (void)paused; }
  virtual void onApplicationQuit() {}
  virtual void onGUI(Overlay& overlay) { (void)overlay; }
  // Called when the component joins its object, before any callback; for components that
  // need something on the object (a canvas needs a layout rectangle).
  virtual void attached() {}

 private:
  friend class GameObject;
  friend class Scene;
  friend struct ComponentAccess;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
};

}  // namespace platform
