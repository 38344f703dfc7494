#include "scripting/lua/lua_function.h"

#include <array>
#include <mutex>

namespace Shell::Lua {
namespace {

// The pool of entry points for lone overloads. Reading a static slot costs a load; reading
// an upvalue costs a call into LuaJIT that resolves the pseudo-index, which is a good part
// of a bound call. Enough entries for every function of a fully registered state; the
// states made beyond that fall back to upvalue closures.
constexpr std::size_t kDirectSlots = 4096;

struct DirectSlot {
  DirectCall call = nullptr;
  DirectUpvalue up{};
};

// Written when a function takes or gives back a slot (under g_slotsLock), read by calls
// on the thread of the state that holds the slot: no slot is read and written at once.
DirectSlot g_slots[kDirectSlots];
std::mutex g_slotsLock;
std::vector<int> g_freeSlots;  // given back, reused first
std::size_t g_usedSlots = 0;   // slots below this were handed out at least once

template <std::size_t I>
int slotEntry(lua_State* L) {
  const DirectSlot& slot = g_slots[I];
  return slot.call(L, slot.up);
}

template <std::size_t... I>
constexpr std::array<lua_CFunction, sizeof...(I)> makeEntries(std::index_sequence<I...>) {
  return {&slotEntry<I>...};
}

constexpr std::array<lua_CFunction, kDirectSlots> kSlotEntries = makeEntries(std::make_index_sequence<kDirectSlots>{});

int takeSlot(DirectCall call, const DirectUpvalue& up) {
  std::lock_guard<std::mutex> lock(g_slotsLock);
  int slot = -1;
  if (!g_freeSlots.empty()) {
    slot = g_freeSlots.back();
    g_freeSlots.pop_back();
  } else if (g_usedSlots < kDirectSlots) {
    slot = static_cast<int>(g_usedSlots++);
  } else {
    return -1;
  }
  g_slots[slot] = {call, up};
  return slot;
}

void giveSlot(int slot) {
  std::lock_guard<std::mutex> lock(g_slotsLock);
  g_slots[slot] = {};
  g_freeSlots.push_back(slot);
}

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
// The functions outlive their state's closures (the context deletes them after lua_close),
// so no call can reach a slot once it is given back.
BoundFunction::~BoundFunction() {
  if (slot_ >= 0) giveSlot(slot_);
}

void BoundFunction::push(lua_State* L) {
  if (single_) {
    const DirectUpvalue up{single_, life_, life_->L};
    if (slot_ < 0) slot_ = takeSlot(single_->directCall(), up);
    if (slot_ >= 0) {
      lua_pushcfunction(L, kSlotEntries[static_cast<std::size_t>(slot_)]);
      return;
    }
    *static_cast<DirectUpvalue*>(lua_newuserdata(L, sizeof(DirectUpvalue))) = up;
    lua_pushcclosure(L, single_->direct(), 1);
    return;
  }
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
    return fn->select(L).invoke(L);
  });
}

}  // namespace Shell::Lua
