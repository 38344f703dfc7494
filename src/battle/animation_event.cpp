/*
 * Turns animation messages into script calls and ends or pools timed effects. A message reaches
 * AnimationEvent::onMessage, which looks its name up in a fixed table and passes the script
 * function's name to the bound character, and BaseCharacter then calls that function on its Lua
 * table. AnimtorTimeCtrl measures game time from its start and hands its object to ReleaseWithType
 * or destroys it. The pool hook is one process-wide function that must be installed before pooled
 * effects end, otherwise they are destroyed.
 */
#include "battle/animation_event.h"

#include <luajit-2.1/lua.hpp>

#include <utility>

#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_function_ref.h"
#include "scripting/lua/lua_stack.h"

namespace Shell {

namespace {

// An empty value marks a handler that is known but calls nothing. ScriptFunctionOf returns
// pointers into this table, so it must stay static and unchanged.
const std::map<std::string, std::string>& handlerTable() {
  static const std::map<std::string, std::string> table = {
      {"OnEnd", ""},
      {"OnAttackTrigger", "AttackTrigger"},
      {"OnAttackStart", "AttackStart"},
      {"OnAttackEnd", "AttackEnd"},
      {"OnDeadEnd", "DeadEnd"},
      {"OnDeadEnd1", "DeadEnd1"},
      {"OnBeAttackEnd", "BeAttackEnd"},
      {"OnSkillTrigger", "SkillTrigger"},
      {"OnSkillEnd", "SkillEnd"},
      {"OnClimbupEnd", "ClimbupEnd"},
      {"OnStory1End", "Story1End"},
      {"OnStory2End", "Story2End"},
      {"OnStory3End", "Story3End"},
      {"OnStory4End", "Story4End"},
      {"OnStory5End", "Story5End"},
      {"OnStory6End", "Story6End"},
  };
  return table;
}

Battle::TypedPoolRelease& poolRelease() {
  static Battle::TypedPoolRelease release;
  return release;
}

}  // namespace

// shared_from_this needs the character to be owned by a shared_ptr already; on any other instance
// it throws std::bad_weak_ptr.
void BaseCharacter::SetAnimationEvent(AnimationEvent* anim_event) {
  if (anim_event) anim_event->character = shared_from_this();
}

void BaseCharacter::Call(const std::string& functionName) {
  auto* table = dynamic_cast<Lua::LuaTableRef*>(luat.get());
  if (!table || !table->alive()) return;
  lua_State* L = table->life()->current();
  // The body pushes three values, the table, the function and a copy of the table, so four slots
  // leave one spare.
  if (!lua_checkstack(L, 4)) throw std::runtime_error("the Lua stack is full");
  Lua::StackGuard guard(L);
  table->push(L);
  lua_getfield(L, -1, functionName.c_str());
  if (!lua_isfunction(L, -1)) {
    // insert reports true only for a name not seen before, which keeps a looping clip from logging
    // on every pass.
    if (missing_.insert(functionName).second)
      Util::LogError("character script has no function '" + functionName + "' for its animation event");
    return;
  }
  // With the function on top, index -2 is the table; its copy becomes the single argument, like
  // self in a Lua colon call.
  lua_pushvalue(L, -2);
  Lua::protectedCall(L, 1, 0);
}

const std::string* AnimationEvent::ScriptFunctionOf(const std::string& handler, bool* known) {
  const auto& table = handlerTable();
  auto it = table.find(handler);
  if (known) *known = it != table.end();
  if (it == table.end() || it->second.empty()) return nullptr;
  return &it->second;
}

// True means the name is a known handler, even when it calls nothing or no character is bound;
// only unknown names return false.
bool AnimationEvent::onMessage(const std::string& method, const std::string& /*text*/) {
  bool known = false;
  const std::string* function = ScriptFunctionOf(method, &known);
  if (!known) return false;
  if (function && character) {
    // The handler may unbind or destroy the character: keep it alive for the call.
    std::shared_ptr<ICharacter> c = character;
    c->Call(*function);
  }
  return true;
}

void AnimtorTimeCtrl::Reset() { start_time = static_cast<float>(engine().time().time); }

void AnimtorTimeCtrl::start() { Reset(); }

void AnimtorTimeCtrl::update() {
  // The comparison is strict: started at 10 with a duration of 2, the object survives an update at
  // exactly 12 and ends on the next later one.
  if (!(engine().time().time - start_time > duration)) return;
  platform::GameObject* owner = gameObject();
  if (poolType.empty()) {
    owner->scene().destroy(owner);
  } else {
    Battle::ReleaseWithType(poolType, poolName, *owner);
  }
}

// start_time is left out on purpose of the copied fields, since a copy must count from its own
// start and not from the original's.
std::shared_ptr<platform::Component> AnimtorTimeCtrl::clone() const {
  auto copy = std::make_shared<AnimtorTimeCtrl>();
  copy->poolType = poolType;
  copy->poolName = poolName;
  copy->duration = duration;
  return copy;
}

// A plain copy still points at the original model's parts. Each live one is swapped for its
// counterpart in the clone, or cleared when the map has none, so a clone never reaches into
// another model.
void ModelMgr::remapAfterClone(const platform::CloneMap& map) {
  for (auto* part : {&weapon, &part1, &part2, &part3, &part4, &part5}) {
    if (auto original = part->lock()) {
      platform::GameObject* copy = map.object(original.get());
      *part = copy ? copy->weak() : std::weak_ptr<platform::GameObject>();
    }
  }
}

namespace Battle {

void SetTypedPoolRelease(TypedPoolRelease release) { poolRelease() = std::move(release); }

void ReleaseWithType(const std::string& poolType, const std::string& poolName, platform::GameObject& object) {
  if (poolRelease() && poolRelease()(poolType, poolName, object)) return;
  Util::LogError("ReleaseWithType: no pool took '" + object.name() + "' (" + poolType + "/" + poolName +
                 "); destroyed instead");
  object.scene().destroy(&object);
}

void RegisterComponents(platform::ComponentFactory& factory) {
  factory.add<AnimationEvent>("AnimationEvent");
  factory.add<AnimtorTimeCtrl>("AnimtorTimeCtrl", [](AnimtorTimeCtrl& c, const platform::ComponentProps& p) {
    c.poolType = p.getString("poolType");
    c.poolName = p.getString("poolName");
    c.duration = p.getFloat("duration");
  });
  // Parts are named by their path below the model (the whole tree exists when components
  // are configured).
  factory.add<ModelMgr>("ModelMgr", [](ModelMgr& m, const platform::ComponentProps& p) {
    // A key that is absent leaves its slot empty, while a key whose path finds nothing throws, so
    // a mistyped path shows up at configuration.
    const std::pair<const char*, std::weak_ptr<platform::GameObject>*> parts[] = {
        {"weapon", &m.weapon}, {"part1", &m.part1}, {"part2", &m.part2},
        {"part3", &m.part3},   {"part4", &m.part4}, {"part5", &m.part5}};
    for (const auto& [key, slot] : parts) {
      if (!p.has(key)) continue;
      const std::string path = p.getString(key);
      platform::GameObject* found = m.gameObject()->findChild(path);
      if (!found) throw std::invalid_argument(std::string(key) + ": no object '" + path + "' below the model");
      *slot = found->weak();
    }
  });
}

}  // namespace Battle
}  // namespace Shell
