// Animator clips and their events on the manual clock, the animation-event bridge to a
// character's script table, the timed end of effects, the camera caches and the screen and
// battle conversions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/animation_event.h"
#include "battle/battle_util.h"
#include "boot/app_const.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/object_desc.h"
#include "scripting/api/bind_battle.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_test_support.h"

namespace {

using platform::AnimationClip;
using platform::Animator;
using platform::AnimatorState;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records every message offered to its object with the clip time it came at.
class Recorder final : public platform::Component {
 public:
  // Each pair holds the message and the animator's stateTime() at the call. That is the time
  // reached by the frame, not the event's own time: an event at 0.4 is recorded at 0.5 with 0.25 s
  // frames.
  std::vector<std::pair<std::string, double>> calls;
  std::vector<double> gameTimes;
  // Left null, calls carry -1 as their clip time; animated() sets it to the animator on the same
  // object.
  Animator* animator = nullptr;
  bool onMessage(const std::string& method, const std::string&) override {
    // Returning false reports the message as not handled, which puts it in the animator's
    // unhandledEvents(). Nothing is recorded for it.
    if (method == "Unheard") return false;
    calls.emplace_back(method, animator ? animator->stateTime() : -1);
    gameTimes.push_back(engine().time().time);
    return true;
  }
};

// Plays another object's clip from an animation event, as a hit frame starts a reaction.
class Cue final : public platform::Component {
 public:
  Animator* target = nullptr;
  // Stays -1 until the cue fires, so a test can tell that the event came at all.
  double playedAt = -1;
  bool onMessage(const std::string& method, const std::string&) override {
    if (method != "OnCue") return false;
    target->play("attack");
    playedAt = engine().time().time;
    return true;
  }
};

// Script fixture with the engine, Util and battle bindings in place. Tests build objects either
// with animated() or from a description through the factory, then advance the clock with frames()
// and read back recorded calls, log lines or script values.
class AnimationTest : public lua_test::LuaTest {
 protected:
  AnimationTest() {
    Shell::BindEngineApi(lua->binder());
    lua->binder().class_<Shell::ScriptApi::UtilClass>("Shell", "Util");
    Shell::BindBattleApi(lua->binder());
    Shell::Battle::RegisterComponents(factory);
    platform::registerAnimationComponents(factory);
    // The camera caches are static and outlive a test, so they are emptied before it as well as
    // after it.
    Shell::Util::ResetCameraCaches();
  }
  // Runs before the LuaTest base is torn down, so the script state and the scene are still there.
  // The release callback may capture a test's locals by reference and the battle camera belongs to
  // a scene object, so both are cleared before the objects go.
  ~AnimationTest() override {
    Shell::Battle::SetTypedPoolRelease({});
    Shell::Battle::SetBattleCamera(nullptr);
    Shell::Util::ResetCameraCaches();
    scene().destroyAll();
  }

  // Puts an animator and a recorder on one object, since an animator's events go to the components
  // of its own object. The state takes the clip's name, which is what play() and currentState()
  // use. The scene owns both returned pointers; they end with the object.
  std::pair<Animator*, Recorder*> animated(AnimationClip clip, float stateSpeed = 1) {
    platform::GameObject* go = scene().createObject("Hero");
    auto* a = go->addComponent<Animator>();
    auto* r = go->addComponent<Recorder>();
    r->animator = a;
    const std::string name = clip.name;
    a->addState(AnimatorState{name, std::make_shared<AnimationClip>(std::move(clip)), stateSpeed});
    return {a, r};
  }

  // Creates the components that heroTemplate() names by string; the constructor registers the
  // types it needs.
  platform::ComponentFactory factory;
};

// The table pins down which events a frame fires when it moves the clip time forward. At double
// speed a frame covers 0.5 s of clip, so the event at 0.9 comes in the second frame, at clip time
// 1. With a looping length of 0.125, one frame reaches 0.25 and passes the starts at 0, 0.125 and
// 0.25, giving three calls.
TEST_F(AnimationTest, ClipEventsFireWhenTheirTimeIsPassed) {
  // Frames of 0.25 s of game time; the first update after start() plays the default state.
  struct Case {
    const char* what;
    float length;
    bool loop;
    float speed;
    std::vector<float> events;
    int frames;
    // In a loop this time keeps counting and does not wrap: a 0.5 s clip with an event at 0.25
    // gives 0.25, 0.75, 1.25, 1.75. An event at the end and one at the start of the next round
    // fall in the same frame, hence the pairs 0.5, 0.5 and 1.0, 1.0. A clip of zero or negative
    // length fires its events once, at 0, even when looping.
    std::vector<double> wantAt;  // clip time of each call, in order
  } cases[] = {
      {"once", 1, false, 1, {0, 0.4f, 1}, 8, {0.25, 0.5, 1}},
      {"loop", 0.5f, true, 1, {0.25f}, 8, {0.25, 0.75, 1.25, 1.75}},
      {"loop with start and end", 0.5f, true, 1, {0, 0.5f}, 4, {0.25, 0.5, 0.5, 1.0, 1.0}},
      {"double speed", 1, false, 2, {0.9f}, 2, {1}},
      {"zero length", 0, false, 1, {0, 3}, 3, {0, 0}},
      {"negative length, looping", -1, true, 1, {0}, 3, {0}},
      {"rounds within one frame", 0.125f, true, 1, {0}, 1, {0.25, 0.25, 0.25}},
  };
  for (const auto& c : cases) {
    AnimationClip clip{"attack", c.length, c.loop, {}};
    for (float t : c.events) clip.events.push_back({t, "OnAttackTrigger", ""});
    auto [animator, recorder] = animated(clip, c.speed);
    frames(c.frames);
    std::vector<double> at;
    for (const auto& [name, t] : recorder->calls) at.push_back(t);
    // The sizes must match before the loop below may index wantAt.
    ASSERT_EQ(at.size(), c.wantAt.size()) << c.what;
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], c.wantAt[i], 1e-6) << c.what << " call " << i;
    // Removed at once, so the next case does not run with this animator still in the scene.
    scene().destroyImmediate(animator->gameObject());
  }
}

// A clip played from another animator's event counts from that frame's time, whichever of
// the two animators the frame updates first.
TEST_F(AnimationTest, AClipPlayedFromAnotherAnimatorsEventCountsFromThatFrame) {
  for (const bool cueFirst : {true, false}) {
    SCOPED_TRACE(cueFirst ? "cue updated first" : "target updated first");
    // A lambda because the cue is made either before or after the target; creation order decides
    // which animator the frame updates first. The idle clip does not loop, so the attack is played
    // once.
    const auto makeCue = [&] {
      platform::GameObject* go = scene().createObject("Cue");
      auto* a = go->addComponent<Animator>();
      a->addState(AnimatorState{
          "idle", std::make_shared<AnimationClip>(AnimationClip{"idle", 1, false, {{0.5f, "OnCue", ""}}})});
      return go->addComponent<Cue>();
    };
    Cue* cue = cueFirst ? makeCue() : nullptr;
    // The rest clip has no events, so the recorder hears only those of the attack.
    auto [target, recorder] = animated(AnimationClip{"rest", 1, true, {}});
    target->addState(AnimatorState{
        "attack", std::make_shared<AnimationClip>(AnimationClip{
                      "attack", 1, false, {{0, "OnStart", ""}, {0.25f, "OnHit", ""}, {0.75f, "OnEnd", ""}}})});
    if (!cue) cue = makeCue();
    cue->target = target;
    frames(8);  // 0.25 s each: the cue plays the attack at 0.5

    ASSERT_GT(cue->playedAt, 0);
    const std::vector<double> want = {0, 0.25, 0.75};
    ASSERT_EQ(recorder->calls.size(), want.size());
    // Never early; the start event of a clip played after its animator's update this frame
    // waits for the next frame.
    for (std::size_t i = 0; i < want.size(); ++i) {
      // Measured in game time from the moment of the play call, because clip time alone would not
      // show a clip that started a frame early or late.
      const double at = recorder->gameTimes[i] - cue->playedAt;
      EXPECT_GE(at, want[i] - 1e-6) << recorder->calls[i].first;
      // One frame of delay is allowed: the event at 0.25 may come 0.25 to 0.5 s after the play
      // call.
      EXPECT_LE(at, want[i] + 0.25 + 1e-6) << recorder->calls[i].first;
    }
    scene().destroyImmediate(target->gameObject());
    scene().destroyImmediate(cue->gameObject());
  }
}

TEST_F(AnimationTest, PlayCrossFadeAndAnUnhandledEvent) {
  AnimationClip idle{"idle", 1, true, {{0.5f, "Unheard", ""}}};
  auto [animator, recorder] = animated(idle);
  animator->addState(AnimatorState{
      "attack", std::make_shared<AnimationClip>(AnimationClip{"attack", 1, false, {{0.5f, "OnAttackTrigger", ""}}})});
  frames(1);
  EXPECT_EQ(animator->currentState(), "idle");
  frames(12);  // three rounds of an event nobody handles: one warning
  EXPECT_THAT(animator->unhandledEvents(), ElementsAre("Unheard"));
  int warnings = 0;
  // The comparison adds 1 for each matching line.
  for (const auto& line : logLines(platform::LogLevel::Warning)) warnings += line.find("Unheard") != std::string::npos;
  EXPECT_EQ(warnings, 1);

  // The attack starts at offset 0.25, so one frame brings it to 0.5. The transition of 0.3
  // outlasts one frame of 0.25 but not two.
  animator->crossFade("attack", 0.3f, 0.25f);
  EXPECT_TRUE(animator->isInTransition());
  frames(1);
  EXPECT_NEAR(animator->normalizedTime(), 0.5, 1e-6);
  EXPECT_TRUE(animator->isInTransition());
  frames(1);
  EXPECT_FALSE(animator->isInTransition());
  frames(4);
  EXPECT_NEAR(animator->normalizedTime(), 1, 1e-6);  // held at the end
  // Six frames would carry the clip from 0.25 to 1.75, but it is held at its end and its event
  // fires once. The idle event is missing here because the recorder refuses it.
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_NEAR(recorder->calls[0].second, 0.5, 1e-6);

  // An unknown state leaves the current one in place and only logs a warning.
  animator->play("nosuch");
  EXPECT_EQ(animator->currentState(), "attack");
  EXPECT_THAT(logLines(platform::LogLevel::Warning).back(), HasSubstr("'nosuch' could not be found"));
}

platform::ObjectDesc heroTemplate() {
  platform::ObjectDesc desc;
  desc.name = "Hero";
  // Events are written as state, time and message. Those of the attack used by the script fall on
  // whole frames, so their game times come out as exactly 0.25 and 0.50.
  desc.components.push_back({"Animator",
                             {{"states", "idle:1:loop; attack:0.8:1"},
                              {"events",
                               "attack:0.25:OnAttackStart; attack:0.5:OnAttackTrigger; attack:0.75:OnAttackEnd;"
                               "idle:0.5:OnEnd"},
                              {"defaultState", "idle"}}});
  desc.components.push_back({"AnimationEvent", {}});
  // The weapon is given as a path below the object, so the children built next must carry these
  // names.
  desc.components.push_back({"ModelMgr", {{"weapon", "Body/Sword"}}});
  platform::ObjectDesc body;
  body.name = "Body";
  platform::ObjectDesc sword;
  sword.name = "Sword";
  body.children.push_back(sword);
  desc.children.push_back(body);
  return desc;
}

TEST_F(AnimationTest, EventsCallTheBoundScriptTableWithItself) {
  platform::GameObject* hero = scene().instantiate(heroTemplate(), nullptr, &factory);
  lua->binder().function("", "hero", [hero] { return hero; });
  // The handlers are found through the metatable and declared with a colon, so self.name proves
  // that the bound table itself is passed. The calls table is global because later evals read it.
  eval(R"(
    local Util = Shell.Util
    calls = {}
    local Role = {}
    Role.__index = Role
    function Role:AttackStart() calls[#calls + 1] = string.format('start %s %.2f', self.name, Time.time) end
    function Role:AttackTrigger() calls[#calls + 1] = string.format('hit %s %.2f', self.name, Time.time) end
    role = setmetatable({name = 'knight'}, Role)   -- no AttackEnd: logged once
    local go = hero()
    Util.AndAnimationEventCharacter(Util.GetAnimationEvent(go), role)
    Util.AnimPlay(Util.getAnimator(go), 'attack')
  )");
  frames(4);
  EXPECT_EQ(evalString("return table.concat(calls, ', ')"), "start knight 0.25, hit knight 0.50");
  frames(4);
  int errors = 0;
  for (const auto& line : logLines(platform::LogLevel::Error)) errors += line.find("'AttackEnd'") != std::string::npos;
  EXPECT_EQ(errors, 1);
  // A second play fires the events again, giving four calls in total, but the missing handler is
  // not logged a second time.
  eval("Shell.Util.AnimPlay(Shell.Util.getAnimator(hero()), 'attack')");
  frames(4);
  errors = 0;
  for (const auto& line : logLines(platform::LogLevel::Error)) errors += line.find("'AttackEnd'") != std::string::npos;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(evalString("return tostring(#calls)"), "4");

  // The model's parts, and a copy whose parts are its own.
  EXPECT_EQ(evalString("return hero():GetComponent('ModelMgr').weapon.name"), "Sword");
  platform::GameObject* copy = scene().instantiate(*hero);
  auto* mgr = copy->getComponent<Shell::ModelMgr>();
  ASSERT_NE(mgr, nullptr);
  // A copied reference must point into the copy; one still pointing at the first hero's sword
  // would fail here.
  EXPECT_TRUE(mgr->weapon.lock()->isChildOf(*copy));
}

TEST_F(AnimationTest, AnEventWithoutACharacterDoesNothing) {
  platform::GameObject* hero = scene().instantiate(heroTemplate(), nullptr, &factory);
  hero->getComponent<Animator>()->play("attack");
  frames(4);
  auto* events = hero->getComponent<Shell::AnimationEvent>();
  EXPECT_EQ(events->character, nullptr);
  EXPECT_TRUE(hero->getComponent<Animator>()->unhandledEvents().empty());  // handled, by nobody
  EXPECT_TRUE(logLines(platform::LogLevel::Error).empty());
  // A message the bridge does not know is refused even without a character, unlike the attack
  // events above.
  EXPECT_FALSE(events->onMessage("OnSomethingElse", ""));
}

TEST_F(AnimationTest, TimedObjectsEndAfterTheirDuration) {
  platform::GameObject* plain = scene().createObject("Flash");
  plain->addComponent<Shell::AnimtorTimeCtrl>()->duration = 2;
  platform::GameObject* pooled = scene().createObject("Spark");
  auto* pooledCtrl = pooled->addComponent<Shell::AnimtorTimeCtrl>();
  pooledCtrl->duration = 1;
  pooledCtrl->poolType = "effect";
  pooledCtrl->poolName = "spark";
  std::vector<std::string> released;
  // Returning true means the pool took the object, so it is switched off and kept instead of
  // destroyed. The time in the text shows the frame: started at 0.25 with a duration of 1, it ends
  // at 1.5, the first frame past 1.25.
  Shell::Battle::SetTypedPoolRelease([&](const std::string& type, const std::string& name, platform::GameObject& o) {
    released.push_back(type + "/" + name + "/" + o.name() + "@" + std::to_string(engine().time().time));
    o.setActive(false);
    return true;
  });
  // A weak handle, since the raw pointer may not be used once the object has ended.
  auto plainHandle = plain->weak();
  frames(9);  // started at 0.25; at 2.25 exactly 2 s have passed, not more
  EXPECT_FALSE(plainHandle.expired());
  frames(1);
  EXPECT_TRUE(plainHandle.expired() || plainHandle.lock()->destroyed());
  EXPECT_THAT(released, ElementsAre("effect/spark/Spark@1.500000"));

  // Taken out again and Reset, it runs its time once more; without a pool it is destroyed.
  pooled->setActive(true);
  // Reset at 2.5 starts the count anew: after four frames exactly 1 s has passed, and the fifth
  // goes beyond it.
  pooledCtrl->Reset();
  Shell::Battle::SetTypedPoolRelease({});
  auto pooledHandle = pooled->weak();
  frames(5);
  EXPECT_TRUE(pooledHandle.expired() || pooledHandle.lock()->destroyed());
  EXPECT_THAT(logLines(platform::LogLevel::Error).back(), HasSubstr("no pool took 'Spark'"));
}

TEST_F(AnimationTest, TaggedCamerasAreCachedAndMissingOnesLogged) {
  // A failed look-up is not cached: asking twice logs twice, and a camera added later is found.
  EXPECT_EQ(Shell::Util::GetGuiCamera(), nullptr);
  EXPECT_EQ(Shell::Util::GetGuiCamera(), nullptr);
  EXPECT_EQ(Shell::Util::GetForwardCamera(), nullptr);
  std::vector<std::string> errors = logLines(platform::LogLevel::Error);
  EXPECT_THAT(errors,
              ElementsAre(HasSubstr("tag object 'GuiCamera' not found"), HasSubstr("tag object 'GuiCamera' not found"),
                          HasSubstr("tag object 'ForwardCamera' not found")));

  platform::GameObject* gui = scene().createObject("UICamera");
  gui->setTag("GuiCamera");
  auto* camera = gui->addComponent<platform::Camera>();
  EXPECT_EQ(Shell::Util::GetGuiCamera(), camera);
  gui->setTag("Untagged");  // cached: found without the look-up
  EXPECT_EQ(Shell::Util::GetGuiCamera(), camera);
  EXPECT_EQ(evalString("return Shell.Util.GetGuiCamera().gameObject.name"), "UICamera");
  // The cache must not hand out a destroyed camera. The tag is gone too, so the new look-up finds
  // nothing.
  scene().destroyImmediate(gui);
  EXPECT_EQ(Shell::Util::GetGuiCamera(), nullptr);
}

TEST_F(AnimationTest, ScreenAndBattleConversions) {
  const platform::Vector3 b = Shell::Util::ScreenPostionToBattle(667, 375, 0);
  EXPECT_NEAR(b.x, 2.7f * 1.7786666f, 1e-5f);
  EXPECT_NEAR(b.y, 2.7f, 1e-5f);
  EXPECT_EQ(b.z, 0);
  const platform::Vector3 s = Shell::Util::BattlePostionToScreen(b.x, b.y, b.z);
  EXPECT_NEAR(s.x, 667, 1e-3f);
  EXPECT_NEAR(s.y, 375, 1e-3f);
  EXPECT_NEAR(Shell::Util::GetModelHeightToCamera(750), 5.4f, 1e-5f);

  // An orthographic battle camera sets the scale; a perspective one leaves 2.7.
  platform::GameObject* go = scene().createObject("BattleCamera");
  auto* camera = go->addComponent<platform::Camera>();
  camera->orthographicSize = 4;
  Shell::Battle::SetBattleCamera(camera);
  // The size of 4 is already set but has no effect until the camera is orthographic.
  EXPECT_NEAR(Shell::Util::ScreenPostionToBattle(-667, 0, 3).x, -2.7f * 1.7786666f, 1e-5f);
  camera->orthographic = true;
  const platform::Vector3 o = Shell::Util::ScreenPostionToBattle(-667, 750, 3);
  EXPECT_NEAR(o.x, -4 * 1.7786666f, 1e-5f);
  // With size 4 the full height of 750 becomes 2 * 4 = 8.
  EXPECT_NEAR(o.y, 8, 1e-5f);
  EXPECT_EQ(o.z, 3);
  EXPECT_EQ(evalString("local v = Shell.Util.ScreenPostionToBattle(0, 375, 0) return string.format('%.2f', v.y)"),
            "4.00");
}

}  // namespace
