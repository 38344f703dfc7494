// Bound C++ functions: one Lua closure per script name, holding every overload of it.
//
// With a single overload the arguments are converted directly, as a hand-written C
// function would: a wrong or missing one is reported by position ("bad argument #2 (number
// expected, got no value)"), extra ones are ignored, and a missing one of a type that takes
// nil (a pointer, std::optional, ScriptValue, a callback) reads as nil. With several, a call
// picks by argument count and Lua types: among those taking as many arguments as were
// passed, the one whose arguments fit best (an exact type beats a conversion, e.g. a string
// beats a number for a string parameter); on a tie the first registered. Methods count
// `self` as argument 1, as Lua does.
//
// The C boundary: any C++ exception leaving a bound function is caught in dispatch and
// raised as a Lua error after every C++ frame of the call has been unwound, so no Lua
// error ever jumps over a C++ destructor. The error text is the exception's what(), after
// the Lua position of the call; the layer's own errors (BindError) also name the function.
// A LuaError (a nested call into Lua failed) is raised again with its Lua message as is.
//
// A name with one overload is pushed as a C function of its own that calls that overload
// without dispatch: one of a fixed pool of entry points, each reading its target from a
// static slot (no upvalue to fetch), or, when the pool is used up, a closure whose upvalue
// names the overload. A second overload replaces the closure with the dispatching one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_stack.h"

namespace Shell::Lua {

// Marks the Lua thread that is calling into C++ for the duration of the call, so that
// callbacks made meanwhile run on that thread. On the main thread nothing needs marking:
// calls default to it, and a coroutine is never running while code runs on the main thread.
struct ActiveThread {
  LuaStateLife* life;
  lua_State* saved;
  bool marked;
  ActiveThread(LuaStateLife* l, lua_State* L) : life(l), saved(l->active), marked(L != l->L) {
    if (marked) life->active = L;
  }
  ~ActiveThread() {
    if (marked) life->active = saved;
  }
  ActiveThread(const ActiveThread&) = delete;
  ActiveThread& operator=(const ActiveThread&) = delete;
};

class Candidate;

// The upvalue of a lone overload's closure: all a call needs, in one read. The main thread
// never changes while the state is open, so it is kept here rather than read from the life.
struct DirectUpvalue {
  Candidate* candidate;
  LuaStateLife* life;
  lua_State* main;
};
using DirectCall = int (*)(lua_State* L, const DirectUpvalue& up);

class Candidate {
 public:
  virtual ~Candidate() = default;
  virtual int arity() const = 0;
  // 0 when the arguments on the stack do not fit, otherwise higher for a better fit.
  virtual int match(lua_State* L) const = 0;
  // Converts the arguments, calls, pushes the results and returns their number.
  virtual int invoke(lua_State* L) = 0;
  virtual std::string signature(lua_State* L) const = 0;
  // Calls this overload alone (no dispatch), for a name that has no other.
  virtual DirectCall directCall() const = 0;
  // The same as a lua_CFunction whose upvalue 1 is a full user data holding the DirectUpvalue.
  virtual lua_CFunction direct() const = 0;

  // What errors name; set when the candidate joins its function.
  const char* name = nullptr;
};

class BoundFunction {
 public:
  BoundFunction(std::string name, LuaStateLife* life) : name_(std::move(name)), life_(life) {}
  ~BoundFunction();
  BoundFunction(const BoundFunction&) = delete;
  BoundFunction& operator=(const BoundFunction&) = delete;
  const std::string& name() const { return name_; }
  void add(std::unique_ptr<Candidate> candidate) {
    candidate->name = name_.c_str();
    overloads_.push_back(std::move(candidate));
    single_ = overloads_.size() == 1 ? overloads_.front().get() : nullptr;
  }
  // The argument types of each overload, "(string, number)", in the order added.
  std::vector<std::string> signatures(lua_State* L) const {
    std::vector<std::string> out;
    for (const auto& candidate : overloads_) out.push_back(candidate->signature(L));
    return out;
  }
  std::size_t overloadCount() const { return overloads_.size(); }
  // Pushes a closure that calls this function: the overload's own when there is only one.
  void push(lua_State* L);
  static int dispatch(lua_State* L);

 private:
  Candidate& select(lua_State* L) const;

  std::string name_;
  LuaStateLife* life_;
  std::vector<std::unique_ptr<Candidate>> overloads_;
  Candidate* single_ = nullptr;  // the only overload, if there is just one
  int slot_ = -1;                // the pool entry calling single_, if it has one
};

// A parameter P read from the stack: values converted, objects by reference or copied.
template <class P>
struct Arg {
  using D = std::remove_cvref_t<P>;
  using S = Stack<D>;
  static decltype(auto) get(lua_State* L, int idx) {
    if constexpr (S::kValue) {
      static_assert(!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>,
                    "a converted value cannot be passed by non-const reference");
      return S::get(L, idx);
    } else if constexpr (std::is_lvalue_reference_v<P>) {
      return static_cast<P>(S::get(L, idx));
    } else {
      return D(S::get(L, idx));
    }
  }
  static int match(lua_State* L, int idx) { return S::match(L, idx); }
  static std::string name(lua_State* L) { return S::name(L); }
};

template <class R>
int pushResult(lua_State* L, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (SceneLike<D> && std::is_lvalue_reference_v<R>) {
    return Stack<D*>::push(L, &r);  // a scene object by reference: held weakly, never copied
  } else if constexpr (std::is_pointer_v<D> || Stack<D>::kValue) {
    return Stack<D>::push(L, r);
  } else {
    return Stack<D>::push(L, static_cast<const D&>(r));
  }
}

template <class F, class R, class... P>
class FnCandidate final : public Candidate {
 public:
  explicit FnCandidate(F f) : f_(std::move(f)) {}
  int arity() const override { return static_cast<int>(sizeof...(P)); }
  int match(lua_State* L) const override { return matchAll(L, std::index_sequence_for<P...>{}); }
  int invoke(lua_State* L) override { return call(L, std::index_sequence_for<P...>{}); }
  std::string signature(lua_State* L) const override {
    (void)L;
    std::string s = "(";
    ((s += (s.size() > 1 ? ", " : "") + Arg<P>::name(L)), ...);
    return s + ")";
  }
  DirectCall directCall() const override { return &callWith; }
  lua_CFunction direct() const override { return &callDirect; }

 private:
  // Non-virtual all the way down to f_, so the conversions inline here.
  static int callWith(lua_State* L, const DirectUpvalue& up) {
    auto* self = static_cast<FnCandidate*>(up.candidate);
    return guardedCall(L, self->name, [L, self, &up] {
      if (L == up.main) return self->call(L, std::index_sequence_for<P...>{});
      ActiveThread active(up.life, L);
      return self->call(L, std::index_sequence_for<P...>{});
    });
  }
  static int callDirect(lua_State* L) {
    return callWith(L, *static_cast<const DirectUpvalue*>(lua_touserdata(L, lua_upvalueindex(1))));
  }
  template <std::size_t... I>
  int matchAll(lua_State* L, std::index_sequence<I...>) const {
    (void)L;
    int total = 1;
    bool fits = true;
    ((fits = fits && accumulate(total, Arg<P>::match(L, static_cast<int>(I) + 1))), ...);
    return fits ? total : 0;
  }
  static bool accumulate(int& total, int score) {
    total += score;
    return score > 0;
  }
  template <std::size_t... I>
  int call(lua_State* L, std::index_sequence<I...>) {
    (void)L;
    if constexpr (std::is_void_v<R>) {
      f_(Arg<P>::get(L, static_cast<int>(I) + 1)...);
      return 0;
    } else {
      return pushResult(L, f_(Arg<P>::get(L, static_cast<int>(I) + 1)...));
    }
  }

  F f_;
};

// Signatures of what can be bound.
template <class R, class... P>
struct Signature {};

template <class F>
struct CallableSignature : CallableSignature<decltype(&F::operator())> {};
template <class R, class... P>
struct CallableSignature<R (*)(P...)> {
  using type = Signature<R, P...>;
};
template <class R, class... P>
struct CallableSignature<R (*)(P...) noexcept> {
  using type = Signature<R, P...>;
};
template <class C, class R, class... P>
struct CallableSignature<R (C::*)(P...) const> {
  using type = Signature<R, P...>;
};
template <class C, class R, class... P>
struct CallableSignature<R (C::*)(P...) const noexcept> {
  using type = Signature<R, P...>;
};
template <class C, class R, class... P>
struct CallableSignature<R (C::*)(P...)> {
  using type = Signature<R, P...>;
};
template <class C, class R, class... P>
struct CallableSignature<R (C::*)(P...) noexcept> {
  using type = Signature<R, P...>;
};

template <class F, class R, class... P>
std::unique_ptr<Candidate> makeCandidate(F f, Signature<R, P...>) {
  return std::make_unique<FnCandidate<F, R, P...>>(std::move(f));
}

// A free function, function pointer or lambda (a generic lambda cannot be bound).
template <class F>
std::unique_ptr<Candidate> makeFunction(F f) {
  using D = std::decay_t<F>;
  return makeCandidate(D(std::move(f)), typename CallableSignature<D>::type{});
}

// Member function pointers of class T (also those of its bases), with the object first.
template <class T, class M>
struct MethodOf;
#define SHELL_LUA_METHOD_OF(QUALS, SELF)                                                         \
  template <class T, class C, class R, class... P>                                               \
  struct MethodOf<T, R (C::*)(P...) QUALS> {                                                     \
    static std::unique_ptr<Candidate> make(R (C::*pm)(P...) QUALS) {                             \
      auto f = [pm](SELF self, P... args) -> R { return (self.*pm)(std::forward<P>(args)...); }; \
      return makeCandidate(std::move(f), Signature<R, SELF, P...>{});                            \
    }                                                                                            \
  };
SHELL_LUA_METHOD_OF(, T&)
SHELL_LUA_METHOD_OF(const, const T&)
SHELL_LUA_METHOD_OF(noexcept, T&)
SHELL_LUA_METHOD_OF(const noexcept, const T&)
#undef SHELL_LUA_METHOD_OF

// A method: a member function pointer, or a callable taking the object (T&, const T& or
// T*) first.
template <class T, class F>
std::unique_ptr<Candidate> makeMethod(F f) {
  if constexpr (std::is_member_function_pointer_v<F>) {
    return MethodOf<T, F>::make(f);
  } else {
    return makeFunction(std::move(f));
  }
}

}  // namespace Shell::Lua
