// Animation events to the character's script table, and the small components the battle
// scripts put on characters and effects.
//
// A character's animation clips name handlers (OnAttackTrigger, OnDeadEnd, ...); the
// animator offers them to the object's components as messages, and AnimationEvent answers
// each with a call of the bound character's script function of the matching name
// ("AttackTrigger", "DeadEnd", ...). The scripts bind their table once with
// Util.AndAnimationEventCharacter(Util.GetAnimationEvent(instance), table).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/component.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
class GameObject;
}  // namespace platform

namespace Shell {

class AnimationEvent;

class ICharacter {
 public:
  virtual ~ICharacter() = default;
  virtual void SetAnimationEvent(AnimationEvent* anim_event) = 0;
  virtual void Call(const std::string& functionName) = 0;
};

// A character's script table. Call runs luat[functionName](luat); a table without that
// function is logged once per name instead of raising in the middle of the animation.
class BaseCharacter final : public ICharacter, public std::enable_shared_from_this<BaseCharacter> {
 public:
  explicit BaseCharacter(std::shared_ptr<ScriptRef> luat) : luat(std::move(luat)) {}

  void SetAnimationEvent(AnimationEvent* anim_event) override;
  void Call(const std::string& functionName) override;

  std::shared_ptr<ScriptRef> luat;

 private:
  std::set<std::string> missing_;
};

class AnimationEvent final : public platform::Component {
 public:
  // The script function an animation handler calls; nullptr for a handler that calls
  // nothing (OnEnd) and for names that are not animation handlers.
  static const std::string* ScriptFunctionOf(const std::string& handler, bool* known = nullptr);

  void AddCharacter(std::shared_ptr<ICharacter> c) { character = std::move(c); }
  std::shared_ptr<ICharacter> character;

  bool onMessage(const std::string& method, const std::string& text) override;
  std::shared_ptr<Component> clone() const override { return std::make_shared<AnimationEvent>(); }
};

// Ends its object a set time after it started (or was Reset): destroyed, or handed back to
// its typed pool when poolType is set.
class AnimtorTimeCtrl final : public platform::Component {
 public:
  std::string poolType;
  std::string poolName;
  float duration = 0;
  float start_time = 0;

  void Reset();
  std::shared_ptr<Component> clone() const override;

 protected:
  void start() override;
  void update() override;
};

// The model template's weapon and parts, for the scripts to reach.
class ModelMgr final : public platform::Component {
 public:
  std::weak_ptr<platform::GameObject> weapon, part1, part2, part3, part4, part5;

  std::shared_ptr<Component> clone() const override { return std::make_shared<ModelMgr>(*this); }
  void remapAfterClone(const platform::CloneMap& map) override;
};

namespace Battle {
// How an effect goes back to its typed pool (ObjectPoolManager.ReleaseWithType); the pool
// manager installs it. Returns false when the object could not be pooled.
using TypedPoolRelease =
    std::function<bool(const std::string& poolType, const std::string& poolName, platform::GameObject& object)>;
void SetTypedPoolRelease(TypedPoolRelease release);
// Hands the object to the installed pool; without one (or when it refuses) the object is
// destroyed and the error logged, so an ended effect never lingers on screen.
void ReleaseWithType(const std::string& poolType, const std::string& poolName, platform::GameObject& object);

// Adds "AnimationEvent", "AnimtorTimeCtrl" and "ModelMgr" (weapon, part1 … part5 as paths
// below the object).
void RegisterComponents(platform::ComponentFactory& factory);
}  // namespace Battle

}  // namespace Shell
