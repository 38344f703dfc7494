// Registration of C++ classes, functions and enumerations for the scripts.
//
//   Shell::Lua::LuaBinder& bind = state.binder();
//   bind.class_<AppConst>("Shell", "AppConst")               // Shell.AppConst
//       .staticField("socketType", &AppConst::socketType)    // read and write
//       .constant("GAME_WIDTH", AppConst::GAME_WIDTH);       // read-only
//   bind.class_<ByteBuffer>("Shell", "ByteBuffer")
//       .constructor<>()                                     // Shell.ByteBuffer.New() or Shell.ByteBuffer()
//       .constructor<std::vector<std::uint8_t>>()
//       .method("WriteInt", &ByteBuffer::WriteInt)           // buf:WriteInt(5)
//       .property("Length", &ByteBuffer::Length);            // getter only: read-only
//   bind.enum_<Protocal>("Shell", "Protocal", {{"Connect", Protocal::Connect}});
//   bind.function("", "Print", &print);                      // a global
//
// Names: module "Shell" puts the class at Shell.<name>, "Bases" at Bases.<name>, "" makes
// it a global; any dotted module path works. Every name may be registered several times
// with different parameter lists: the overloads are resolved per call (lua_function.h).
// Read-only members (constants, const fields and variables, getter-only properties, the
// methods of objects) raise a Lua error naming the member when assigned; assigning an
// unknown member is an error too, and reading one gives nil. Static members are reached on
// the class table, instance members on objects (methods with ':'). Static methods are plain
// fields of the class table, for the speed of the calls through it. A class may name one registered base (class_<T,
// Base>): its objects then have the base's members and pass where a Base is expected. Registration runs on the main
// thread before the scripts use the names.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_function.h"

namespace Shell::Lua {

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(lua_State* L, ClassInfo& cls) : L_(L), cls_(cls) {}

  // A public constructor: T(A...) made as a shared object (T.New(...) and T(...)).
  template <class... A>
  ClassBuilder& constructor() {
    auto make = [](A... args) {
      // Aggregates (plain records) take their members in braces: clang 14 has no parenthesised
      // aggregate initialisation.
      if constexpr (std::is_constructible_v<T, A...>)
        return std::make_shared<T>(std::forward<A>(args)...);
      else
        return std::shared_ptr<T>(new T{std::forward<A>(args)...});
    };
    return add(MemberKind::Constructor, "New", makeCandidate(make, Signature<std::shared_ptr<T>, A...>{}));
  }
  // A method: member function pointer (cast it to pick one of overloaded C++ members) or
  // a callable taking the object first.
  template <class F>
  ClassBuilder& method(std::string_view name, F f) {
    return add(MemberKind::Method, name, makeMethod<T>(std::move(f)));
  }
  template <class F>
  ClassBuilder& staticMethod(std::string_view name, F f) {
    return add(MemberKind::StaticMethod, name, makeFunction(std::move(f)));
  }
  // A data member; a const one is read-only.
  template <class M, class C>
  ClassBuilder& field(std::string_view name, M C::*member) {
    add(MemberKind::Getter, name, makeMethod<T>([member](T& self) -> const M& { return self.*member; }));
    if constexpr (!std::is_const_v<M>) {
      add(MemberKind::Setter, name, makeMethod<T>([member](T& self, M value) { self.*member = std::move(value); }));
    }
    return *this;
  }
  template <class M, class C>
  ClassBuilder& readonlyField(std::string_view name, M C::*member) {
    return add(MemberKind::Getter, name, makeMethod<T>([member](T& self) -> const M& { return self.*member; }));
  }
  // A property from a getter (then read-only), or a getter and a setter (member function
  // pointers or callables taking the object first).
  template <class G>
  ClassBuilder& property(std::string_view name, G getter) {
    return add(MemberKind::Getter, name, makeMethod<T>(std::move(getter)));
  }
  template <class G, class S>
  ClassBuilder& property(std::string_view name, G getter, S setter) {
    add(MemberKind::Getter, name, makeMethod<T>(std::move(getter)));
    return add(MemberKind::Setter, name, makeMethod<T>(std::move(setter)));
  }
  // A static variable; a const one is read-only.
  template <class V>
  ClassBuilder& staticField(std::string_view name, V* variable) {
    add(MemberKind::StaticGetter, name, makeFunction([variable]() -> const V& { return *variable; }));
    if constexpr (!std::is_const_v<V>) {
      add(MemberKind::StaticSetter, name, makeFunction([variable](V value) { *variable = std::move(value); }));
    }
    return *this;
  }
  template <class V>
  ClassBuilder& staticField(std::string_view name, std::atomic<V>* variable) {
    add(MemberKind::StaticGetter, name, makeFunction([variable]() -> V { return variable->load(); }));
    return add(MemberKind::StaticSetter, name, makeFunction([variable](V value) { variable->store(value); }));
  }
  template <class G>
  ClassBuilder& staticProperty(std::string_view name, G getter) {
    return add(MemberKind::StaticGetter, name, makeFunction(std::move(getter)));
  }
  template <class G, class S>
  ClassBuilder& staticProperty(std::string_view name, G getter, S setter) {
    add(MemberKind::StaticGetter, name, makeFunction(std::move(getter)));
    return add(MemberKind::StaticSetter, name, makeFunction(std::move(setter)));
  }
  // A read-only static value.
  template <class V>
  ClassBuilder& constant(std::string_view name, V value) {
    return add(MemberKind::StaticGetter, name, makeFunction([value]() -> const V& { return value; }));
  }

 private:
  ClassBuilder& add(MemberKind kind, std::string_view name, std::unique_ptr<Candidate> c) {
    LuaContext::of(L_).addMember(L_, cls_, kind, name, std::move(c));
    return *this;
  }

  lua_State* L_;
  ClassInfo& cls_;
};

class LuaBinder {
 public:
  explicit LuaBinder(lua_State* L) : L_(L) {}

  // Registers T (or reopens it to add members). Base, when given, must be registered and
  // a base class of T.
  template <class T, class Base = void>
  ClassBuilder<T> class_(std::string_view module, std::string_view name) {
    LuaContext& ctx = LuaContext::of(L_);
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
      base = ctx.findClass(typeid(Base));
      if (!base) throw std::logic_error("register the base class before " + std::string(name));
      toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    return ClassBuilder<T>(L_, ctx.defineClass(L_, typeid(T), module, name, base, toBase));
  }

  // module.name = a table of the named values as numbers.
  template <class E>
  LuaBinder& enum_(std::string_view module, std::string_view name,
                   std::initializer_list<std::pair<std::string_view, E>> values) {
    static_assert(std::is_enum_v<E> || std::is_arithmetic_v<E>, "enum_ takes named numbers");
    LuaContext::pushModule(L_, module);
    lua_pushlstring(L_, name.data(), name.size());
    lua_createtable(L_, 0, static_cast<int>(values.size()));
    for (const auto& [key, value] : values) {
      lua_pushlstring(L_, key.data(), key.size());
      Stack<E>::push(L_, value);
      lua_rawset(L_, -3);
    }
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
    return *this;
  }

  // module.name = a function (several calls with one name add overloads).
  template <class F>
  LuaBinder& function(std::string_view module, std::string_view name, F f) {
    LuaContext::of(L_).addFunction(L_, module, name, makeFunction(std::move(f)));
    return *this;
  }

  // module.name = a hand-written lua_CFunction, for what the typed forms cannot say
  // (variable arguments, several kinds of result). It must not let C++ exceptions out, and
  // may raise Lua errors only while no C++ object with a destructor is alive in it. Also
  // places functions on a class table: cfunction("Shell.Util", "IsNull", &IsNull).
  LuaBinder& cfunction(std::string_view module, std::string_view name, lua_CFunction fn) {
    LuaContext::pushModule(L_, module);
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushcfunction(L_, fn);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
    return *this;
  }

 private:
  lua_State* L_;
};

}  // namespace Shell::Lua
