#include "scripting/lua/lua_function.h"

namespace Shell::Lua {
namespace {

// Marks the Lua thread that is calling into C++ for the duration of the call, so that
// callbacks made meanwhile run on that thread.
// On the main thread nothing needs marking: calls default to it, and a coroutine is never
// running while code runs on the main thread.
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

std::string argumentTypes(lua_State* L) {
  std::string s = "(";
  for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
    if (i > 1) s += ", ";
    s += describeValue(L, i);
  }
  return s + ")";
}

}  // namespace

// The upvalue is a full user data holding the pointer: LuaJIT reads those back faster than
// light user data.
void BoundFunction::push(lua_State* L) {
  *static_cast<BoundFunction**>(lua_newuserdata(L, sizeof(BoundFunction*))) = this;
  lua_pushcclosure(L, dispatch, 1);
}

Candidate& BoundFunction::select(lua_State* L) const {
  const int n = lua_gettop(L);
  Candidate* best = nullptr;
  int bestScore = 0;
  for (const auto& c : overloads_) {
    if (c->arity() != n) continue;
    const int score = c->match(L);
    if (score > bestScore) {
      best = c.get();
      bestScore = score;
    }
  }
  if (best) return *best;
  std::string candidates;
  for (const auto& c : overloads_) candidates += (candidates.empty() ? "" : ", ") + c->signature(L);
  throw BindError("no overload takes " + argumentTypes(L) + "; there are " + candidates);
}

int BoundFunction::dispatch(lua_State* L) {
  BoundFunction* fn = *static_cast<BoundFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
  return guardedCall(L, fn->name_.c_str(), [L, fn] {
    ActiveThread active(fn->life_, L);
    if (fn->single_) return fn->single_->invoke(L);
    return fn->select(L).invoke(L);
  });
}

}  // namespace Shell::Lua
