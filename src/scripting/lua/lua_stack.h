// How C++ values cross the Lua stack, one specialisation of Stack<T> per kind of type.
//
//   C++                                  Lua
//   bool                                 boolean (only)
//   integers, floating point, enums      number (integers truncate; out of range clamps;
//                                        a numeric string converts)
//   std::string, string_view, char*      string (a number converts)
//   std::vector<std::uint8_t>            string of those bytes
//   std::vector<T>                       array table 1..n
//   std::optional<T>                     nil or T
//   std::tuple<T...> (results only)      several results
//   ScriptValue                          nil, boolean, number (an integral one as int64),
//                                        string, or a reference (LuaFunctionRef/LuaTableRef;
//                                        a ScriptObject pushes its object's user data)
//   std::shared_ptr<ScriptFunction> / LuaFunctionRef    function (nil = null)
//   std::shared_ptr<ScriptRef> / LuaTableRef           table, function or user data
//   std::function<R(A...)> (arguments)   function (nil = empty), called with A..., R from its
//                                        first result
//   registered classes                   user data (see lua_object.h for lifetimes)
//
// Each Stack<T> offers match(L, idx) (0: does not fit, 1: converts, 2: exact, used to pick
// an overload), get(L, idx) (throws BindError naming the argument), push(L, v) (returns the
// number of values pushed) and name(L) (for messages).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_function_ref.h"
#include "scripting/lua/lua_object.h"
#include "scripting/script_value.h"

namespace Shell::Lua {

void pushScriptValue(lua_State* L, const ScriptValue& value);
// An index past the last argument gives the empty value, just as nil does.
ScriptValue toScriptValue(lua_State* L, int idx);
// A reference of this state (pushes its value), a native ScriptObject (pushes its user data)
// or a C++ ScriptFunction (pushes a callable user data); null pushes nil.
void pushScriptRef(lua_State* L, const std::shared_ptr<ScriptRef>& ref);

// Registered classes by value (copied in, copied out).
template <class T, class Enable = void>
struct Stack {
  // False means that get returns a reference to the object in the box instead of a value. Code
  // that stores the result, such as the vector and optional conversions and callLua, tests this
  // and makes a copy with T(...).
  static constexpr bool kValue = false;
  static int match(lua_State* L, int idx) { return matchObject<T>(L, idx, false); }
  // The reference points at the object Lua holds, so a change made through it is seen by the
  // script. It must not outlive the user data that keeps the object.
  static T& get(lua_State* L, int idx) { return *toObject<T>(L, idx, false); }
  // Each push makes a new copy in a new user data, so later changes to v do not reach Lua.
  static int push(lua_State* L, const T& v) {
    pushCopy(L, v);
    return 1;
  }
  static std::string name(lua_State* L) { return LuaContext::of(L).typeName(typeid(T)); }
};

template <>
struct Stack<bool> {
  static constexpr bool kValue = true;
  // Lua's truthiness is not applied: nil and 0 do not fit a bool parameter, and get rejects them
  // as well.
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN ? 2 : 0; }
  static bool get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TBOOLEAN) throw argError(L, idx, "boolean");
    return lua_toboolean(L, idx) != 0;
  }
  static int push(lua_State* L, bool v) {
    lua_pushboolean(L, v);
    return 1;
  }
  static std::string name(lua_State*) { return "boolean"; }
};

// Converts without leaving the range of T, because casting an out-of-range double to an integer is
// undefined. For std::uint8_t, 3.9 gives 3, 300 gives 255 and -5 gives 0.
template <class T>
T numberTo(lua_Number n) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(n);
  } else {
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(n)) return T{};
    if (n <= static_cast<lua_Number>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The comparison has to include equality: the largest int64 becomes 9223372036854775808.0 as a
    // double, one more than the type holds, and a number of exactly that size must not reach the
    // cast.
    if (n >= static_cast<lua_Number>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(n);
  }
}

template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER ? 2 : 0; }
  // A numeric string converts, as in luaL_checknumber; overload matching stays strict.
  static T get(lua_State* L, int idx) {
    const lua_Number n = lua_tonumber(L, idx);
    // lua_tonumber returns 0 for what it cannot convert, so only a zero needs the second look. The
    // string "0" passes it, while a table or nil raises the error.
    if (n == 0 && !lua_isnumber(L, idx)) throw argError(L, idx, "number");
    return numberTo<T>(n);
  }
  static int push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
  }
  static std::string name(lua_State*) { return "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) { return Stack<U>::match(L, idx); }
  // The number is clamped to the underlying type but not compared with the enumerators, so a value
  // without a name can come out.
  static T get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::get(L, idx)); }
  static int push(lua_State* L, T v) { return Stack<U>::push(L, static_cast<U>(v)); }
  static std::string name(lua_State*) { return "number"; }
};

// The reading side shared by the string-like types. A number scores only 1, so an overload that
// takes a number wins over one that takes a string when the script passes 5.
struct StringStack {
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING ? 2 : t == LUA_TNUMBER ? 1 : 0;
  }
  static std::string_view view(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) throw argError(L, idx, "string");
    size_t len = 0;
    // For a number this replaces the stack slot itself with its string form. The returned view
    // points into Lua's memory and holds only while that string is kept there. The length is taken
    // from Lua, so zero bytes inside the string survive.
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
  }
  static std::string name(lua_State*) { return "string"; }
};

template <>
struct Stack<std::string> : StringStack {
  static constexpr bool kValue = true;
  // The copy lets the result outlive the stack slot.
  static std::string get(lua_State* L, int idx) { return std::string(view(L, idx)); }
  static int push(lua_State* L, const std::string& v) {
    lua_pushlstring(L, v.data(), v.size());
    return 1;
  }
};

// Valid while the argument stays on the stack, i.e. for the call.
template <>
struct Stack<std::string_view> : StringStack {
  static constexpr bool kValue = true;
  static std::string_view get(lua_State* L, int idx) { return view(L, idx); }
  static int push(lua_State* L, std::string_view v) {
    lua_pushlstring(L, v.data(), v.size());
    return 1;
  }
};

template <>
struct Stack<const char*> : StringStack {
  static constexpr bool kValue = true;
  // Has the same lifetime as a string_view argument. The length is lost here, so a C reader stops
  // at the first zero byte. A nil argument raises an error, although a null pointer is pushed as
  // nil.
  static const char* get(lua_State* L, int idx) { return view(L, idx).data(); }
  static int push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
    return 1;
  }
};

template <>
struct Stack<std::vector<std::uint8_t>> : StringStack {
  static constexpr bool kValue = true;
  static std::vector<std::uint8_t> get(lua_State* L, int idx) {
    std::string_view s = view(L, idx);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
  static int push(lua_State* L, const std::vector<std::uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    return 1;
  }
};

template <>
struct Stack<ScriptValue> {
  static constexpr bool kValue = true;
  // Fits whatever is there, even an absent argument, but with the lower score, so an overload with
  // an exact type is preferred.
  static int match(lua_State*, int) { return 1; }
  static ScriptValue get(lua_State* L, int idx) { return toScriptValue(L, idx); }
  static int push(lua_State* L, const ScriptValue& v) {
    pushScriptValue(L, v);
    return 1;
  }
  static std::string name(lua_State*) { return "any"; }
};

// The push shared by the reference types; each specialisation adds its own match, get and name. A
// null pointer goes out as nil.
template <class R>
struct RefStack {
  static constexpr bool kValue = true;
  static int push(lua_State* L, const std::shared_ptr<R>& v) {
    pushScriptRef(L, v);
    return 1;
  }
};

template <>
struct Stack<std::shared_ptr<LuaFunctionRef>> : RefStack<LuaFunctionRef> {
  // An explicit nil fits and reads as null. An argument left out has type LUA_TNONE, which neither
  // match nor get accepts.
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TFUNCTION ? 2 : t == LUA_TNIL ? 1 : 0;
  }
  static std::shared_ptr<LuaFunctionRef> get(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL) return nullptr;
    if (t != LUA_TFUNCTION) throw argError(L, idx, "function");
    return LuaFunctionRef::fromStack(L, idx);
  }
  static std::string name(lua_State*) { return "function"; }
};

// Reads through the LuaFunctionRef conversion, so what C++ receives is a reference to a Lua
// function.
template <>
struct Stack<std::shared_ptr<ScriptFunction>> : RefStack<ScriptFunction> {
  static int match(lua_State* L, int idx) { return Stack<std::shared_ptr<LuaFunctionRef>>::match(L, idx); }
  static std::shared_ptr<ScriptFunction> get(lua_State* L, int idx) {
    return Stack<std::shared_ptr<LuaFunctionRef>>::get(L, idx);
  }
  static std::string name(lua_State*) { return "function"; }
};

template <>
struct Stack<std::shared_ptr<LuaTableRef>> : RefStack<LuaTableRef> {
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TTABLE ? 2 : t == LUA_TNIL ? 1 : 0;
  }
  static std::shared_ptr<LuaTableRef> get(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL) return nullptr;
    if (t != LUA_TTABLE) throw argError(L, idx, "table");
    return LuaTableRef::fromStack(L, idx);
  }
  static std::string name(lua_State*) { return "table"; }
};

template <>
struct Stack<std::shared_ptr<ScriptRef>> : RefStack<ScriptRef> {
  // Functions and user data score 1, so an overload that names their type exactly comes first.
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TTABLE ? 2 : (t == LUA_TNIL || t == LUA_TFUNCTION || t == LUA_TUSERDATA) ? 1 : 0;
  }
  static std::shared_ptr<ScriptRef> get(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL) return nullptr;
    if (t == LUA_TFUNCTION) return LuaFunctionRef::fromStack(L, idx);
    // User data shares the reference type of tables, as in toScriptValue.
    if (t == LUA_TTABLE || t == LUA_TUSERDATA) return LuaTableRef::fromStack(L, idx);
    throw argError(L, idx, "table");
  }
  static std::string name(lua_State*) { return "table"; }
};

// Restores the stack top unless told the values are kept.
struct StackGuard {
  // Null after release, which turns the destructor into a no-op.
  lua_State* L;
  // Callers may lower this to drop a value that was pushed before the guard was made.
  int top;
  explicit StackGuard(lua_State* l) : L(l), top(lua_gettop(l)) {}
  // Also runs when an exception passes, so a failed conversion leaves no values behind.
  ~StackGuard() {
    if (L) lua_settop(L, top);
  }
  void release() { L = nullptr; }
};

// Calls a Lua function with typed arguments; R (unless void) from its first result.
template <class R, class... A>
R callLua(const LuaFunctionRef& fn, const A&... args) {
  lua_State* L = fn.beginCall();
  StackGuard guard(L);
  // With 4 values on the stack before the call, the function is the fifth and the guard reads 5.
  // Lowering it to 4 removes the function's slot and the results too.
  guard.top -= 1;  // the function beginCall pushed
  // Counts pushed values and not arguments, since a push reports how many values it made.
  int n = 0;
  ((n += Stack<std::remove_cvref_t<A>>::push(L, args)), ...);
  LuaFunctionRef::finishCall(L, n, std::is_void_v<R> ? 0 : 1);
  if constexpr (!std::is_void_v<R>) {
    using D = std::remove_cvref_t<R>;
    if constexpr (Stack<D>::kValue) {
      return Stack<D>::get(L, -1);
    } else {
      // The reference leads into the result's user data, so the object is copied before the guard
      // takes that user data off the stack.
      return D(Stack<D>::get(L, -1));
    }
  }
}

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TFUNCTION ? 2 : t == LUA_TNIL ? 1 : 0;
  }
  static std::function<R(A...)> get(lua_State* L, int idx) {
    std::shared_ptr<LuaFunctionRef> fn = Stack<std::shared_ptr<LuaFunctionRef>>::get(L, idx);
    // Nil becomes an empty std::function, which the receiver has to test before calling it.
    if (!fn) return {};
    // The closure shares the reference, so the Lua function stays reachable as long as some copy
    // of the std::function exists.
    return [fn](A... args) -> R { return callLua<R>(*fn, args...); };
  }
  static std::string name(lua_State*) { return "function"; }
};

template <class T>
struct Stack<std::vector<T>> {
  using E = Stack<T>;
  static constexpr bool kValue = true;
  // Only the table itself is tested. A table with unsuitable elements still matches and fails
  // later, in get.
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE ? 1 : 0; }
  static std::vector<T> get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) throw argError(L, idx, "table");
    // The loop pushes elements, which would shift a relative index. With 5 values on the stack, -1
    // becomes 5 + (-1) + 1 = 5 and stays right.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    std::vector<T> out;
    // This is Lua's # length without metamethods; for a table with holes it may be any border.
    const int n = static_cast<int>(lua_objlen(L, idx));
    out.reserve(n);
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      StackGuard pop(L);
      // The guard was made after the element was pushed, so its top is lowered by one. Each
      // element is then popped at the end of its round, even if the conversion throws, and the
      // stack does not grow with the table.
      pop.top -= 1;
      if constexpr (E::kValue)
        out.push_back(E::get(L, -1));
      else
        out.push_back(T(E::get(L, -1)));
    }
    return out;
  }
  static int push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
      E::push(L, v[i]);
      // Takes the element off the stack, which leaves the table on top again. Element 0 of the
      // vector is stored at index 1.
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
  }
  static std::string name(lua_State*) { return "table"; }
};

template <class T>
struct Stack<std::optional<T>> {
  using E = Stack<T>;
  static constexpr bool kValue = true;
  // Nil or a missing argument counts as exact, so a trailing optional parameter may be left out.
  static int match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : E::match(L, idx); }
  static std::optional<T> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    if constexpr (E::kValue)
      return E::get(L, idx);
    else
      return T(E::get(L, idx));
  }
  static int push(lua_State* L, const std::optional<T>& v) {
    if (!v) {
      lua_pushnil(L);
      return 1;
    }
    return E::push(L, *v);
  }
  // An optional number is named "number?" in messages.
  static std::string name(lua_State* L) { return E::name(L) + "?"; }
};

template <class... T>
struct Stack<std::tuple<T...>> {
  static constexpr bool kValue = true;
  // Returns the sum of the values its elements pushed; an empty tuple gives 0.
  static int push(lua_State* L, const std::tuple<T...>& v) {
    return std::apply([L](const T&... e) { return (0 + ... + Stack<std::remove_cvref_t<T>>::push(L, e)); }, v);
  }
};

// Objects by pointer: scene objects and components only, held weakly.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using M = std::remove_const_t<T>;
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) { return matchObject<M>(L, idx, true); }
  // Nil or a missing argument gives null. The pointer carries no ownership, so code that keeps it
  // longer than the call has to take its own hold on the object.
  static T* get(lua_State* L, int idx) { return toObject<M>(L, idx, true); }
  static int push(lua_State* L, T* p) {
    static_assert(SceneLike<M>,
                  "only scene objects and components (types with weak_from_this()) reach Lua by pointer; "
                  "hand other objects over as std::shared_ptr or by value");
    // Constness ends here: the script sees a const object in the same way as a mutable one.
    pushObject(L, const_cast<M*>(p));
    return 1;
  }
  static std::string name(lua_State* L) { return LuaContext::of(L).typeName(typeid(M)); }
};

// The script reference types have full specialisations above, which take precedence over this one.
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
  using M = std::remove_const_t<T>;
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) { return matchObject<M>(L, idx, true); }
  // The result shares ownership with the object's owner, even for an object that Lua holds weakly,
  // so the object cannot go away while C++ keeps the pointer.
  static std::shared_ptr<T> get(lua_State* L, int idx) { return toSharedObject<M>(L, idx); }
  static int push(lua_State* L, const std::shared_ptr<T>& p) {
    pushShared(L, std::const_pointer_cast<M>(p));
    return 1;
  }
  static std::string name(lua_State* L) { return LuaContext::of(L).typeName(typeid(M)); }
};

template <class T>
struct Stack<std::weak_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
  using M = std::remove_const_t<T>;
  static constexpr bool kValue = true;
  static int match(lua_State* L, int idx) { return matchObject<M>(L, idx, true); }
  // The temporary shared_ptr is dropped at once, so the result does not keep the object alive.
  static std::weak_ptr<T> get(lua_State* L, int idx) { return toSharedObject<M>(L, idx); }
  static int push(lua_State* L, const std::weak_ptr<T>& p) {
    // An expired pointer locks to null and reaches Lua as nil. Unlike a shared_ptr push, this
    // holds the object weakly whatever its type is.
    pushWeak(L, std::weak_ptr<M>(std::const_pointer_cast<M>(p.lock())));
    return 1;
  }
  static std::string name(lua_State* L) { return LuaContext::of(L).typeName(typeid(M)); }
};

}  // namespace Shell::Lua
