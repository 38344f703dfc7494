// C++ objects as Lua user data, and how their lifetime is kept.
//
// Every bound object reaches Lua as one user data holding an ObjectBox, whose metatable is
// its registered class's. Three kinds, chosen by how the object is handed over:
//  - scene objects and components (anything with weak_from_this(), pushed by pointer or
//    shared_ptr): held weakly. Once destroyed (destroyed() or the last owner gone) the box
//    reads as destroyed: using a member raises "the object has been destroyed", and
//    LuaBinding.IsNull(obj) is true;
//  - other objects handed over as std::shared_ptr: shared, kept alive while Lua holds them;
//  - plain values (by value or reference): copied into a shared box, so Lua owns its copy.
// Scene and shared objects are cached per class by address, so the same object is always
// the same user data: == works and it can key a table.
// Polymorphic objects show the class of their dynamic type when that type is registered.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_error.h"
#include "scripting/script_value.h"

namespace Shell::Lua {

struct ObjectBox {
  static constexpr std::uint32_t kMagic = 0x4C534842;
  std::uint32_t magic = kMagic;
  bool weakHeld = false;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;  // the object, as cls's type
  std::shared_ptr<void> strong;
  std::weak_ptr<void> weak;
  bool (*destroyedFn)(const void*) = nullptr;
  const void* destroyedArg = nullptr;

  bool alive() const {
    if (!weakHeld) return true;
    if (weak.expired()) return false;
    return !(destroyedFn && destroyedFn(destroyedArg));
  }
  // The box of the user data at idx, or null for any other value.
  static ObjectBox* from(lua_State* L, int idx);
};

// Pushes a new user data for box (or, when cached, the one already made for the object at
// box.ptr while it is still alive).
void pushBox(lua_State* L, ObjectBox&& box, bool cached);

template <class T>
concept SceneLike = requires(T* p) {
  p->weak_from_this();
};
template <class T>
concept HasDestroyed = requires(const T* p) {
  { p->destroyed() } -> std::convertible_to<bool>;
};

// The registered class to show an object as (its dynamic type's when registered, else its
// own type's), and the object as that class; BindError naming the type when neither is.
std::pair<const ClassInfo*, void*> resolveClass(lua_State* L, const std::type_info& type, void* p,
                                                const std::type_info& dynamicType, void* dynamicP);

template <class T>
std::pair<const ClassInfo*, void*> resolveClass(lua_State* L, T* p) {
  if constexpr (std::is_polymorphic_v<T>) {
    return resolveClass(L, typeid(T), p, typeid(*p), dynamic_cast<void*>(p));
  } else {
    return resolveClass(L, typeid(T), p, typeid(T), p);
  }
}

template <class T>
void pushWeakObject(lua_State* L, T* p, std::weak_ptr<void> anchor) {
  auto [cls, ptr] = resolveClass(L, p);
  ObjectBox box;
  box.cls = cls;
  box.ptr = ptr;
  box.weakHeld = true;
  box.weak = std::move(anchor);
  if constexpr (HasDestroyed<T>) {
    box.destroyedFn = [](const void* q) { return static_cast<const T*>(q)->destroyed(); };
    box.destroyedArg = p;
  }
  pushBox(L, std::move(box), true);
}

// A scene object or component: held weakly.
template <SceneLike T>
void pushObject(lua_State* L, T* p) {
  if (!p) {
    lua_pushnil(L);
    return;
  }
  pushWeakObject(L, p, std::weak_ptr<void>(p->weak_from_this()));
}

template <class T>
void pushShared(lua_State* L, std::shared_ptr<T> p) {
  if (!p) {
    lua_pushnil(L);
    return;
  }
  if constexpr (SceneLike<T>) {
    pushObject(L, p.get());
  } else {
    auto [cls, ptr] = resolveClass(L, p.get());
    ObjectBox box;
    box.cls = cls;
    box.ptr = ptr;
    box.strong = std::move(p);
    pushBox(L, std::move(box), true);
  }
}

// A native object handed over in a ScriptValue: shared, as a std::shared_ptr would be.
void pushNativeObject(lua_State* L, const ScriptObject& object);

template <class T>
void pushWeak(lua_State* L, const std::weak_ptr<T>& w) {
  std::shared_ptr<T> p = w.lock();
  if (!p) {
    lua_pushnil(L);
    return;
  }
  pushWeakObject(L, p.get(), std::weak_ptr<void>(w));
}

template <class T>
void pushCopy(lua_State* L, const T& value) {
  static_assert(std::is_copy_constructible_v<T>,
                "a non-copyable object can reach Lua only as a std::shared_ptr, a std::weak_ptr or (scene "
                "objects and components) a pointer");
  auto copy = std::make_shared<T>(value);
  auto [cls, ptr] = resolveClass(L, copy.get());
  ObjectBox box;
  box.cls = cls;
  box.ptr = ptr;
  box.strong = std::move(copy);
  pushBox(L, std::move(box), false);
}

// A lua_CFunction: true for nil and for a destroyed object, false for anything else. The
// start script offers it as LuaBinding.IsNull; hosts may bind it under other names too.
int IsNull(lua_State* L);

// "bad argument #idx (expected expected, got <what is there>)".
BindError argError(lua_State* L, int idx, const std::string& expected);

// The object at idx as T: null for nil when allowNil; BindError for anything else that is
// not a T, or a destroyed one.
template <class T>
T* toObject(lua_State* L, int idx, bool allowNil) {
  ObjectBox* box = ObjectBox::from(L, idx);
  void* p = box ? box->cls->castTo(box->ptr, typeid(T)) : nullptr;
  if (!p) {
    if (allowNil && lua_isnoneornil(L, idx)) return nullptr;
    throw argError(L, idx, LuaContext::of(L).typeName(typeid(T)));
  }
  if (!box->alive()) {
    throw BindError(idx > 1 ? "the object has been destroyed (argument #" + std::to_string(idx) + ")"
                            : std::string("the object has been destroyed"));
  }
  return static_cast<T*>(p);
}

// 2 when idx holds a (live or not) T, otherwise 0 (1 for nil when allowNil).
template <class T>
int matchObject(lua_State* L, int idx, bool allowNil) {
  ObjectBox* box = ObjectBox::from(L, idx);
  if (box) return box->cls->castTo(box->ptr, typeid(T)) ? 2 : 0;
  return allowNil && lua_isnoneornil(L, idx) ? 1 : 0;
}

template <class T>
std::shared_ptr<T> toSharedObject(lua_State* L, int idx) {
  T* p = toObject<T>(L, idx, true);
  if (!p) return nullptr;
  ObjectBox* box = ObjectBox::from(L, idx);
  std::shared_ptr<void> owner = box->weakHeld ? box->weak.lock() : box->strong;
  return std::shared_ptr<T>(std::move(owner), p);
}

}  // namespace Shell::Lua
