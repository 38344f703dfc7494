#include "scripting/api/bind_battle.h"

#include "battle/animation_event.h"
#include "battle/battle_util.h"
#include "battle/geometry.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_function_ref.h"

namespace Shell {

namespace {

// Script classes that only hold static functions.
struct GeometryClass {};
struct AstarClass {};

using platform::Animator;
using platform::Component;
using platform::GameObject;

GameObject* part(const std::weak_ptr<GameObject>& slot) {
  auto o = slot.lock();
  return o && !o->destroyed() ? o.get() : nullptr;
}
void setPart(std::weak_ptr<GameObject>& slot, GameObject* o) { slot = o ? o->weak() : std::weak_ptr<GameObject>(); }

void bindAnimation(Lua::LuaBinder& bind) {
  bind.class_<Animator, Component>("", "Animator")
      .field("speed", &Animator::speed)
      .method("Play", [](Animator& a, std::string state) { a.play(state); })
      .method("Play", [](Animator& a, std::string state, int /*layer*/, float normalizedTime) {
        a.play(state, normalizedTime);
      })
      .method("CrossFade", [](Animator& a, std::string state, float duration) { a.crossFade(state, duration); })
      .method("HasState", [](Animator& a, std::string state) { return a.hasState(state); })
      .property("currentState", [](Animator& a) { return a.currentState(); })
      .property("normalizedTime", [](Animator& a) { return a.normalizedTime(); })
      .property("isInTransition", [](Animator& a) { return a.isInTransition(); });

  bind.class_<BaseCharacter>("", "BaseCharacter")
      .constructor<std::shared_ptr<Lua::LuaTableRef>>()
      .property("luat", [](BaseCharacter& c) { return std::dynamic_pointer_cast<Lua::LuaTableRef>(c.luat); })
      .method("SetAnimationEvent", [](BaseCharacter& c, AnimationEvent* e) { c.SetAnimationEvent(e); })
      .method("Call", [](BaseCharacter& c, std::string name) { c.Call(name); });

  bind.class_<AnimationEvent, Component>("", "AnimationEvent")
      .property("character", [](AnimationEvent& e) { return std::dynamic_pointer_cast<BaseCharacter>(e.character); },
                [](AnimationEvent& e, std::shared_ptr<BaseCharacter> c) { e.character = std::move(c); })
      .method("AddCharacter", [](AnimationEvent& e, std::shared_ptr<BaseCharacter> c) { e.AddCharacter(std::move(c)); });

  bind.class_<AnimtorTimeCtrl, Component>("", "AnimtorTimeCtrl")
      .field("poolType", &AnimtorTimeCtrl::poolType)
      .field("poolName", &AnimtorTimeCtrl::poolName)
      .field("duration", &AnimtorTimeCtrl::duration)
      .field("start_time", &AnimtorTimeCtrl::start_time)
      .method("Reset", &AnimtorTimeCtrl::Reset);

  auto model = bind.class_<ModelMgr, Component>("", "ModelMgr");
  model.property("weapon", [](ModelMgr& m) { return part(m.weapon); }, [](ModelMgr& m, GameObject* o) { setPart(m.weapon, o); })
      .property("part1", [](ModelMgr& m) { return part(m.part1); }, [](ModelMgr& m, GameObject* o) { setPart(m.part1, o); })
      .property("part2", [](ModelMgr& m) { return part(m.part2); }, [](ModelMgr& m, GameObject* o) { setPart(m.part2, o); })
      .property("part3", [](ModelMgr& m) { return part(m.part3); }, [](ModelMgr& m, GameObject* o) { setPart(m.part3, o); })
      .property("part4", [](ModelMgr& m) { return part(m.part4); }, [](ModelMgr& m, GameObject* o) { setPart(m.part4, o); })
      .property("part5", [](ModelMgr& m) { return part(m.part5); }, [](ModelMgr& m, GameObject* o) { setPart(m.part5, o); });

  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("getAnimator", &Util::getAnimator)
      .staticMethod("AnimPlay", &Util::AnimPlay)
      .staticMethod("GetAnimationEvent", &Util::GetAnimationEvent)
      .staticMethod("AndAnimationEventCharacter",
                    [](AnimationEvent* e, std::shared_ptr<Lua::LuaTableRef> luat) {
                      return Util::AndAnimationEventCharacter(e, std::move(luat));
                    })
      .staticMethod("GetGuiCamera", &Util::GetGuiCamera)
      .staticMethod("GetForwardCamera", &Util::GetForwardCamera)
      .staticMethod("ScreenPostionToBattle", &Util::ScreenPostionToBattle)
      .staticMethod("BattlePostionToScreen", &Util::BattlePostionToScreen)
      .staticMethod("GetModelHeightToCamera", &Util::GetModelHeightToCamera);
}

}  // namespace

void BindBattleApi(Lua::LuaBinder& bind) {
  bindAnimation(bind);
  namespace G = Bases::Geometry;
  namespace A = Bases::Astar;
  using platform::Vector2;

  bind.class_<GeometryClass>("Bases", "Geometry")
      .staticMethod("getRadian", &G::getRadian)
      .staticMethod("getDegrees", &G::getDegrees)
      .staticMethod("getRadianByDegress", &G::getRadianByDegress)
      .staticMethod("getDistance", &G::getDistance)
      .staticMethod("get3DDistance", &G::get3DDistance)
      .staticMethod("getParabolaVertex", &G::getParabolaVertex)
      .staticMethod("getReviseDistances", &G::getReviseDistances)
      .staticMethod("GetIntersection", &G::GetIntersection)
      .staticMethod("GetPointDistanceToLine", &G::GetPointDistanceToLine);

  bind.class_<AstarClass>("Bases", "Astar")
      .staticMethod("findPath", &A::findPath)
      .staticMethod("get3DSpeed", &A::get3DSpeed)
      .staticMethod("findParabola",
                    [](Vector2 start, Vector2 end, float speed, float revise, float stop, bool check, float margin) {
                      return A::findParabola(start, end, speed, revise, stop, check, margin);
                    })
      .staticMethod("findParabola",
                    [](Vector2 start, Vector2 end, float speed, float revise, float stop) {
                      return A::findParabola(start, end, speed, revise, stop);
                    })
      .staticMethod("getReviseDistances", &A::getReviseDistances)
      .staticMethod("GetVectorTroopMatrix", &A::GetVectorTroopMatrix)
      .staticMethod("GetRowMatrixVectors", &A::GetRowMatrixVectors);
}

}  // namespace Shell
