// NativeObjectRef<T>: a C++ object carried in a ScriptValue to the scripts.
//
// The shell's named calls take ScriptValues; to hand over one of its own objects (the
// DataBuffer of a base-data table, say) it wraps a shared_ptr<T> here. Pushed onto a Lua
// stack, the object becomes user data of T's registered class, shared with Lua exactly as a
// shared_ptr<T> argument would be (see lua_object.h), so the scripts may keep it. Pushing a
// type the state has not registered throws BindError. object() gives the C++ side (a test's
// script double, for instance) the object back.
#pragma once

#include <memory>
#include <utility>

#include "scripting/lua/lua_stack.h"
#include "scripting/script_value.h"

namespace Shell::Lua {

template <class T>
class NativeObjectRef final : public ScriptObject {
 public:
  explicit NativeObjectRef(std::shared_ptr<T> object) : object_(std::move(object)) {}

  const std::shared_ptr<T>& object() const { return object_; }
  void push(lua_State* L) const override { Stack<std::shared_ptr<T>>::push(L, object_); }
  const void* address() const override { return object_.get(); }

 private:
  std::shared_ptr<T> object_;
};

// The object as a ScriptValue.
template <class T>
ScriptValue nativeValue(std::shared_ptr<T> object) {
  return std::shared_ptr<ScriptRef>(std::make_shared<NativeObjectRef<T>>(std::move(object)));
}

// The T inside a value made by nativeValue<T>, or null for anything else.
template <class T>
std::shared_ptr<T> nativeObject(const ScriptValue& value) {
  const auto* ref = std::get_if<std::shared_ptr<ScriptRef>>(&value);
  if (!ref) return nullptr;
  const auto* native = dynamic_cast<const NativeObjectRef<T>*>(ref->get());
  return native ? native->object() : nullptr;
}

}  // namespace Shell::Lua
