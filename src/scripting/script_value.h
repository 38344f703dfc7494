// The values that cross between the shell and the scripts.
//
// A ScriptValue is nil, a bool, a 64-bit integer, a double, a string, or a reference to a
// script object (a function or a table) that lives in the script state, or to a native object
// the shell hands over (ScriptObject). The script host implements ScriptRef and ScriptFunction;
// the shell only holds them. Dropping the last shared pointer
// releases the script-side reference, so a one-shot callback is released by letting go of it.
// References belong to the main thread: create, call and release them there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace platform {
class GameObject;
}

namespace Shell {

class ScriptRef;

using ScriptValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<ScriptRef>>;

// A handle to a value held by the script state (a table, a function, user data).
class ScriptRef {
 public:
  virtual ~ScriptRef() = default;
  // True when both handles refer to the same script value (two handles taken from the same
  // Lua function are equal even though they are different objects).
  virtual bool equals(const ScriptRef& other) const = 0;
};

// A scene object handed to a script, held weakly as the scripts hold every scene object:
// it reaches the script as nil once the object is destroyed.
class ScriptSceneObject final : public ScriptRef {
 public:
  explicit ScriptSceneObject(std::weak_ptr<platform::GameObject> object) : object_(std::move(object)) {}
  std::shared_ptr<platform::GameObject> lock() const { return object_.lock(); }
  bool equals(const ScriptRef& other) const override {
    const auto* o = dynamic_cast<const ScriptSceneObject*>(&other);
    return o && !o->object_.owner_before(object_) && !object_.owner_before(o->object_);
  }

 private:
  std::weak_ptr<platform::GameObject> object_;
};

// A script function the shell may call back.
class ScriptFunction : public ScriptRef {
 public:
  // Calls the function with the arguments in order and returns all its results. A script
  // error reaches the caller as an exception carrying the Lua message.
  virtual std::vector<ScriptValue> call(const std::vector<ScriptValue>& args) = 0;
};

// A native object handed to the scripts (a table's Bases.DataBuffer, for instance): shared
// ownership of the object and its C++ type, nothing host-specific. The script host turns it
// into its own form (the Lua host: user data of the type's registered class, shared with
// the scripts) and refuses a type it does not know. Make one with nativeValue; nativeObject
// reads the object back. Two handles are equal when they hold the same object.
class ScriptObject final : public ScriptRef {
 public:
  template <class T>
  explicit ScriptObject(std::shared_ptr<T> object)
      : type_(&typeid(T)), dynamicType_(&typeid(T)), dynamicObject_(const_cast<std::remove_const_t<T>*>(object.get())) {
    static_assert(
        !requires(T * p) { p->weak_from_this(); },
        "scene objects and components reach the scripts by pointer through the bindings, which "
        "hold them weakly; a native value would keep them alive");
    if constexpr (std::is_polymorphic_v<T>) {
      if (object) {
        dynamicType_ = &typeid(*object);
        dynamicObject_ = const_cast<void*>(dynamic_cast<const void*>(object.get()));
      }
    }
    object_ = std::const_pointer_cast<std::remove_const_t<T>>(std::move(object));
  }

  // The object as the type it was handed over as; null for a null handle.
  void* get() const { return object_.get(); }
  const std::type_info& type() const { return *type_; }
  // The object as its most derived type (the same as get() and type() unless T is polymorphic).
  void* dynamicObject() const { return dynamicObject_; }
  const std::type_info& dynamicType() const { return *dynamicType_; }
  // Shares ownership of the object.
  const std::shared_ptr<void>& owner() const { return object_; }

  // The object when it was handed over as exactly T, otherwise null.
  template <class T>
  std::shared_ptr<T> as() const {
    if (*type_ != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(object_);
  }

  bool equals(const ScriptRef& other) const override {
    const auto* object = dynamic_cast<const ScriptObject*>(&other);
    return object && object->get() == get();
  }

 private:
  std::shared_ptr<void> object_;
  const std::type_info* type_;
  const std::type_info* dynamicType_;
  void* dynamicObject_;
};

// The object as a ScriptValue.
template <class T>
ScriptValue nativeValue(std::shared_ptr<T> object) {
  return std::shared_ptr<ScriptRef>(std::make_shared<ScriptObject>(std::move(object)));
}

// The T inside a value made by nativeValue<T>, or null for anything else.
template <class T>
std::shared_ptr<T> nativeObject(const ScriptValue& value) {
  const auto* ref = std::get_if<std::shared_ptr<ScriptRef>>(&value);
  if (!ref) return nullptr;
  const auto* native = dynamic_cast<const ScriptObject*>(ref->get());
  return native ? native->as<T>() : nullptr;
}

inline bool isNil(const ScriptValue& v) { return std::holds_alternative<std::monostate>(v); }

// The function behind a value, or null when it holds something else.
inline std::shared_ptr<ScriptFunction> asFunction(const ScriptValue& v) {
  if (auto* ref = std::get_if<std::shared_ptr<ScriptRef>>(&v)) {
    return std::dynamic_pointer_cast<ScriptFunction>(*ref);
  }
  return nullptr;
}

// Value equality as the scripts see it: references compare through ScriptRef::equals, the
// rest by kind and value (an integer never equals a double here).
inline bool sameValue(const ScriptValue& a, const ScriptValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* ra = std::get_if<std::shared_ptr<ScriptRef>>(&a)) {
    const auto& rb = std::get<std::shared_ptr<ScriptRef>>(b);
    if (!*ra || !rb) return *ra == rb;
    return (*ra)->equals(*rb);
  }
  return a == b;
}

}  // namespace Shell
