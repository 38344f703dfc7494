// The values that cross between the shell and the Lua scripts.
//
// A ScriptValue is nil, a bool, a 64-bit integer, a double, a string, or a reference to a
// script object (a function or a table) that lives in the Lua state, or to a native object
// the shell hands over (ScriptObject). The Lua host implements ScriptRef and ScriptFunction;
// the shell only holds them. Dropping the last shared pointer
// releases the script-side reference, so a one-shot callback is released by letting go of it.
// References belong to the main thread: create, call and release them there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct lua_State;

namespace Shell {

class ScriptRef;

using ScriptValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<ScriptRef>>;

// A handle to a value held by the script state (a table, a function, user data).
class ScriptRef {
 public:
  virtual ~ScriptRef() = default;
  // True when both handles refer to the same script value (two handles taken from the same
  // Lua function are equal even though they are different objects).
  virtual bool equals(const ScriptRef& other) const = 0;
};

// A script function the shell may call back.
class ScriptFunction : public ScriptRef {
 public:
  // Calls the function with the arguments in order and returns all its results. A script
  // error reaches the caller as an exception carrying the Lua message.
  virtual std::vector<ScriptValue> call(const std::vector<ScriptValue>& args) = 0;
};

// A native object handed to the scripts as user data of its registered class (a table's
// Bases.DataBuffer, for instance). Make one with Lua::NativeObjectRef (lua/native_object_ref.h);
// the shell side reads the object back from there. Two handles are equal when they hold the
// same object.
class ScriptObject : public ScriptRef {
 public:
  // Pushes the object onto the Lua stack; throws when its class is not registered there.
  virtual void push(lua_State* L) const = 0;
  virtual const void* address() const = 0;
  bool equals(const ScriptRef& other) const override {
    const auto* object = dynamic_cast<const ScriptObject*>(&other);
    return object && object->address() == address();
  }
};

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
