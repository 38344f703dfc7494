// Particle systems of the engine model, and the battle effect components on the manual
// clock (0.25 s a frame; a time scale gives finer game-time steps).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/animation_event.h"
#include "battle/effects.h"
#include "battle/material_util.h"
#include "scripting/ui_helper.h"
#include "platform/camera.h"
#include "platform/object_desc.h"
#include "platform/particles.h"
#include "platform/materials.h"
#include "platform/ui/image.h"
#include "scripting/api/bind_battle.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_test_support.h"

namespace {

using platform::GameObject;
using platform::ParticleSystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Shared setup for the effect tests. The constructor binds the engine and battle APIs to the Lua
// state and registers the effect components, so a test can add them from C++ or from a script.
// Exceptions and errors raised in engine callbacks are gathered in callbackErrors, so a test has
// to look there to notice them.
class EffectsTest : public lua_test::LuaTest {
 protected:
  EffectsTest() {
    Shell::BindEngineApi(lua->binder());
    lua->binder().class_<Shell::ScriptApi::UtilClass>("Shell", "Util");
    Shell::BindBattleApi(lua->binder());
    Shell::Battle::RegisterEffectComponents(platform::ComponentFactory::global());
    engine().setCallbackErrorHandler(
        [this](const std::string& where, const std::string& what) { callbackErrors.push_back(where + ": " + what); });
  }
  ~EffectsTest() override {
    // The release function is global and a test may install one that captures its own locals by
    // reference. Those locals are gone when this destructor runs, so the function is replaced by
    // an empty one before destroyAll can end any effect.
    Shell::Battle::SetTypedPoolRelease({});
    scene().destroyAll();
  }

  // A non-looping burst: emits for `duration`, each particle lives `lifetime`.
  ParticleSystem* burst(GameObject* go, float duration, float lifetime, float rate = 40) {
    // With the default rate of 40 and frames of 0.25 s, a system emits 10 particles a frame.
    // Callers may still change the fields afterwards, as long as they do so before the next frame.
    auto* s = go->addComponent<ParticleSystem>();
    s->loop = false;
    s->duration = duration;
    s->startLifetime = lifetime;
    s->rateOverTime = rate;
    return s;
  }

  // Frames until `done` or `limit` frames; the game time it became true (-1 if never).
  double timeWhen(const std::function<bool()>& done, int limit = 100) {
    // A frame is run before the first check, so a condition that already holds is still reported
    // one frame later. The result is therefore only as fine as a frame of game time, and it is
    // absolute engine time, not time since the call.
    for (int i = 0; i < limit; ++i) {
      frames(1);
      if (done()) return engine().time().time;
    }
    // No real result is negative, so the range checks of the callers fail on a timeout.
    return -1;
  }

  // One entry per failed callback, as "where: what", in the order they happened.
  std::vector<std::string> callbackErrors;
};

// Each row runs one system alone for a fixed number of frames and checks its count and state. A
// system with no particles need not be stopped: "negative rate" never emits, yet it counts as
// alive because only 0.5 s of its 1 s duration has passed.
TEST_F(EffectsTest, ParticleSystemsEmitAgeAndStopOnGameTime) {
  // wantCount is what is alive after the last frame, not what was emitted. For "looping", 8 frames
  // emit 80 particles, but with a lifetime of 0.5 s only the last 0.5 s × 40 = 20 remain. For
  // "ended", emission stops at 0.5 s and the last particles die by 1 s, which is frame 4.
  struct Case {
    const char* what;
    float duration, lifetime, rate, delay;
    bool loop;
    int maxParticles, frames;
    int wantCount;
    bool wantStopped;
  } cases[] = {
      {"emitting", 1, 5, 40, 0, false, 1000, 2, 20, false},  // 0.5 s × 40
      {"capped", 1, 5, 40, 0, false, 7, 2, 7, false},
      {"delayed", 1, 5, 40, 0.5f, false, 1000, 3, 10, false},  // 0.25 s emitting
      {"ended", 0.5f, 0.5f, 40, 0, false, 1000, 4, 0, true},
      {"looping", 0.5f, 0.5f, 40, 0, true, 1000, 8, 20, false},
      {"zero duration", 0, 0.1f, 40, 0, false, 1000, 1, 0, true},  // 0.05 s: 2 emitted, dead in the frame
      {"negative rate", 1, 1, -5, 0, false, 1000, 2, 0, false},
      {"negative lifetime", 1, -1, 40, 0, true, 1000, 2, 0, false},
  };
  for (const auto& c : cases) {
    GameObject* go = scene().createObject(c.what);
    ParticleSystem* s = burst(go, c.duration, c.lifetime, c.rate);
    // These overwrite what burst set or left at its default, before the system has seen its first
    // frame.
    s->startDelay = c.delay;
    s->loop = c.loop;
    s->maxParticles = c.maxParticles;
    frames(c.frames);
    EXPECT_EQ(s->particleCount(), c.wantCount) << c.what;
    EXPECT_EQ(s->isStopped(), c.wantStopped) << c.what;
    EXPECT_EQ(s->isAlive(), !c.wantStopped) << c.what;
    for (const auto& p : s->particles())
      EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y)) << c.what;
    // Removed at once, so that no system keeps running into the next row.
    scene().destroyImmediate(go);
  }
}

// Two systems with equal settings must produce equal particles, and stop, clear and activation
// must reach the sub-system below the first one.
TEST_F(EffectsTest, ParticleSystemsAreDeterministicAndActWithTheirChildren) {
  GameObject* a = scene().createObject("A");
  GameObject* b = scene().createObject("B");
  ParticleSystem* sa = burst(a, 1, 5);
  ParticleSystem* sb = burst(b, 1, 5);
  GameObject* child = scene().createObject("Sub", a);
  // The duration of 3 s outlasts the test's steps before stop(), so the sub-system can only cease
  // emitting because its parent told it to.
  ParticleSystem* sub = burst(child, 3, 5);
  frames(3);
  ASSERT_EQ(sa->particleCount(), sb->particleCount());
  // Compared exactly, not within a tolerance: the positions may not depend on the object or on the
  // order in which the systems were created.
  for (int i = 0; i < sa->particleCount(); ++i) EXPECT_EQ(sa->particles()[i].position, sb->particles()[i].position);

  sa->stop();  // with its sub-system: both stop emitting, particles live on
  EXPECT_FALSE(sub->isEmitting());
  EXPECT_TRUE(sa->isAlive());
  // The system has already stopped emitting, so removing the particles is what makes isAlive turn
  // false.
  sa->clear();
  EXPECT_EQ(sub->particleCount(), 0);
  EXPECT_FALSE(sa->isAlive());
  // Passing false leaves the children out, so the sub-system stays stopped until the reactivation
  // further down starts it again.
  sa->play(false);
  EXPECT_TRUE(sa->isEmitting());
  EXPECT_FALSE(sub->isEmitting());
  // Deactivating clears; activating starts a play-on-awake system from the beginning.
  frames(2);
  a->setActive(false);
  EXPECT_EQ(sa->particleCount(), 0);
  a->setActive(true);
  EXPECT_TRUE(sub->isEmitting());
  EXPECT_EQ(sub->time(), 0);
}

// An effect has two ways to end, and whichever comes first sets allStopped. One object is built
// for each way.
TEST_F(EffectsTest, AnEffectEndsWhenItsParticlesStopOrItsDurationIsOver) {
  // Particles that stop after 1 s (0.5 s of emission, 0.5 s of life) with duration 2.
  GameObject* quick = scene().createObject("Quick");
  burst(quick, 0.5f, 0.5f);
  auto* quickSet = quick->addComponent<Shell::ParticleLoopSet>();
  quickSet->duration = 2;
  // Particles that keep running.
  GameObject* endless = scene().createObject("Endless");
  burst(endless, 5, 5)->loop = true;
  auto* endlessSet = endless->addComponent<Shell::ParticleLoopSet>();
  // The looping system never runs out of particles, so only this duration can end the effect.
  endlessSet->duration = 2;

  // Both start in the first frame and count its step: times are from their creation at 0.
  const double quickEnd = timeWhen([&] { return quickSet->allStopped; });
  // One frame of slack, because the end of the particles may be noticed in the frame after it
  // happened; 1e-9 covers rounding.
  EXPECT_NEAR(quickEnd, 1.0, 0.25 + 1e-9);
  // The clock runs on from quickEnd, but timeWhen returns absolute time, so the expected value is
  // still 2.0, the end of the eighth frame of 0.25 s.
  const double endlessEnd = timeWhen([&] { return endlessSet->allStopped; });
  EXPECT_NEAR(endlessEnd, 2.0, 1e-9);
  EXPECT_EQ(quickSet->replayTime, 0);  // no loop delay: nothing to replay
}

// With a loopDelay the end of the particles is only a pause: allStopped turns true, replayTime is
// set to that moment plus the delay, and the system is played again once it is reached.
TEST_F(EffectsTest, ALoopDelayReplaysTheEffectInsteadOfEndingIt) {
  GameObject* go = scene().createObject("Aura");
  ParticleSystem* s = burst(go, 0.5f, 0.5f);
  auto* fx = go->addComponent<Shell::ParticleAutoDestruction>();
  fx->loopDelay = 3;
  const double stopped = timeWhen([&] { return fx->allStopped; });
  // Guards the sums below: after a timeout stopped would be -1 and the expected replay time would
  // mean nothing.
  ASSERT_GT(stopped, 0);
  EXPECT_NEAR(fx->replayTime, stopped + 3, 1e-6);
  const double replayed = timeWhen([&] { return s->isEmitting(); });
  // The replay happens in the first frame at or after replayTime, so it can be up to one frame
  // late.
  EXPECT_NEAR(replayed, stopped + 3, 0.25 + 1e-6);
  EXPECT_FALSE(fx->allStopped);
  // 40 frames are 10 s, while a round takes about 1 s of particles and 3 s of delay, so at least
  // two more endings are passed.
  frames(40);  // round after round, never destroyed
  EXPECT_FALSE(go->destroyed() || go->destroyPending());

  // Both a duration and a loop delay: the setting error is logged at start.
  GameObject* bad = scene().createObject("Bad");
  auto* badSet = bad->addComponent<Shell::ParticleLoopSet>();
  badSet->duration = 1;
  badSet->loopDelay = 1;
  frames(1);
  EXPECT_THAT(logLines(platform::LogLevel::Error), testing::Contains(HasSubstr("loopDelay与duration不能同时大于0")));
}

// Two effects end in the same way but are disposed of differently: the one with a pool type and
// name goes to the release function, the other is destroyed. Both call back into the script first
// or last, but exactly once.
TEST_F(EffectsTest, AnEndedEffectIsDestroyedOrPooledAndCallsItsScript) {
  std::vector<std::string> pooled;
  // Stands in for the pool: it records what it was given, deactivates the object and returns true
  // to say that the object was taken, after which the effect must not destroy it.
  Shell::Battle::SetTypedPoolRelease([&](const std::string& type, const std::string& name, GameObject& o) {
    pooled.push_back(type + "/" + name + "/" + o.name());
    o.setActive(false);
    return true;
  });
  GameObject* spark = scene().createObject("Spark");
  burst(spark, 0.25f, 0.25f);
  // Makes the object reachable from the script as the global function spark().
  lua->binder().function("", "spark", [spark] { return spark; });
  GameObject* smoke = scene().createObject("Smoke");
  burst(smoke, 0.25f, 0.25f);
  lua->binder().function("", "smoke", [smoke] { return smoke; });
  // The second argument of AddCallback is handed to the callback when the effect ends. The first
  // callback gets owner and reads its name, the second has none and sees nil. The component is
  // added once by its type and once by its name, so both forms are covered.
  eval(R"(
    ended = {}
    local owner = {name = 'skill'}
    local fx = spark():AddComponent(Bases.ParticleAutoDestruction)
    fx.poolType = 'effect'
    fx.poolName = 'spark'
    fx:AddCallback(function(t) ended[#ended + 1] = 'spark for ' .. t.name end, owner)
    local plain = smoke():AddComponent('ParticleAutoDestruction')
    plain:AddCallback(function(t) ended[#ended + 1] = 'smoke ' .. tostring(t) end)
  )");
  // The raw pointer may dangle once the effect has destroyed its object, so the check after the
  // frames goes through a weak handle.
  auto smokeHandle = smoke->weak();
  // 1.5 s, well past the 0.5 s that emission and lifetime take together.
  frames(6);
  EXPECT_THAT(pooled, ElementsAre("effect/spark/Spark"));
  EXPECT_EQ(evalString("return table.concat(ended, ', ')"), "spark for skill, smoke nil");
  EXPECT_TRUE(smokeHandle.expired() || smokeHandle.lock()->destroyed());
  EXPECT_FALSE(spark->destroyed());
}

// The bolt is built by halving the line between the anchors and shifting the midpoints, then
// redrawn as game time passes, while the texture steps through four frames.
TEST_F(EffectsTest, ChainLightningDrawsItsBoltBetweenTheAnchors) {
  GameObject* from = scene().createObject("Caster");
  from->transform().setPosition({0, 0, 0});
  GameObject* to = scene().createObject("Target");
  to->transform().setPosition({8, 2, 0});
  GameObject* bolt = scene().createObject("Bolt");
  auto* line = bolt->addComponent<platform::LineRenderer>();
  line->startWidth = 0.4f;
  line->endWidth = 0.2f;
  auto material = std::make_shared<platform::Material>(platform::findShader("Particles/Additive"));
  line->setSharedMaterial(material);
  // The widths have to be set before this line: adding the component takes them over and zeroes
  // the line, and Play brings back 0.4 and 0.2.
  auto* chain = bolt->addComponent<Shell::ChainLighting>();
  chain->yOffset = 1;
  EXPECT_EQ(line->startWidth, 0);  // invisible until played
  frames(2);
  EXPECT_EQ(line->positionCount(), 0);

  chain->Play(from, nullptr);  // needs both anchors
  EXPECT_FALSE(chain->isPlaying);
  chain->Play(from, to);
  std::vector<float> frameOffsets;
  for (int i = 0; i < 5; ++i) {
    frames(1);
    frameOffsets.push_back(material->mainTextureOffset().y);
  }
  // The offset grows by a quarter each frame and wraps to 0 after the fourth.
  EXPECT_THAT(frameOffsets, ElementsAre(0, 0.25f, 0.5f, 0.75f, 0));
  EXPECT_EQ(line->startWidth, 0.4f);
  EXPECT_EQ(line->endWidth, 0.2f);
  // Four rounds of halving give 16 segments and so 17 points. Along x they are 8 / 16 = 0.5 apart;
  // along y the line climbs from 1 to 3, since yOffset raises both ends, which is 0.125 a point.
  ASSERT_EQ(line->positionCount(), 17);
  EXPECT_EQ(line->positions().front(), (platform::Vector3{0, 1, 0}));
  EXPECT_EQ(line->positions().back(), (platform::Vector3{8, 3, 0}));
  for (int i = 1; i < 16; ++i) {
    // Each point near the straight line (x evenly spaced, y jittered by at most 0.15 per level).
    EXPECT_NEAR(line->positions()[i].x, 0.5f * i, 1e-4f);
    EXPECT_NEAR(line->positions()[i].y, 1 + 0.125f * i, 0.3f);
  }

  // Paused: only the texture frame moves.
  const auto still = line->positions();
  // At scale 0 the frames still run but game time stands still, which separates the bolt's shape
  // from its texture animation.
  engine().setTimeScale(0);
  frames(1);
  EXPECT_EQ(line->positions(), still);
  EXPECT_EQ(material->mainTextureOffset().y, 0.25f);
  engine().setTimeScale(1);
  frames(1);
  EXPECT_NE(line->positions(), still);

  // A zero detail cannot subdivide for ever.
  chain->detail = 0;
  frames(1);
  // 4097 is 2^12 + 1, so the subdivision gives up after 12 levels when the detail does not end it.
  EXPECT_EQ(line->positionCount(), 4097);
}

// The shake moves only the origin of the viewport, by at most 0.005 on each axis, and has to put
// back the full rectangle when it ends.
TEST_F(EffectsTest, ACameraShakeStaysWithinItsDeltaAndEndsOnTheFullViewport) {
  GameObject* rig = scene().createObject("Rig");
  auto* cam = rig->addComponent<platform::Camera>();
  auto* shake = rig->addComponent<Shell::ZShakeCamera>();
  shake->cams.push_back(cam->weak());
  engine().setTimeScale(1.0 / 15);  // 1/60 s of game time a frame
  frames(1);
  shake->StartShake();
  int moved = 0;
  // The limit of 30 frames is 0.5 s and the shake lasts about 0.3 s, so a shake that never ends
  // shows up as isshakeCamera still being true after the loop.
  for (int i = 0; i < 30 && shake->isshakeCamera; ++i) {
    frames(1);
    const platform::Rect r = cam->rect;
    EXPECT_LE(std::fabs(r.x), 0.005f);
    EXPECT_LE(std::fabs(r.y), 0.005f);
    EXPECT_EQ(r.width, 1);
    EXPECT_EQ(r.height, 1);
    moved += r.x != 0 || r.y != 0;
    // A restart here, four frames in, would move the end by about 4/60 s, more than the 1.5/60 s
    // allowed by the time check after the loop.
    if (i == 3) shake->StartShake();  // while running: no restart
  }
  EXPECT_FALSE(shake->isshakeCamera);
  EXPECT_GT(moved, 5);
  EXPECT_EQ(cam->rect, (platform::Rect{0, 0, 1, 1}));
  // The first 1/60 s is the frame run before StartShake.
  EXPECT_NEAR(engine().time().time, 1.0 / 60 + 0.3, 1.5 / 60);

  // A copy of the rig shakes its own camera.
  GameObject* copy = scene().instantiate(*rig);
  auto* copied = copy->getComponent<Shell::ZShakeCamera>();
  ASSERT_EQ(copied->cams.size(), 1u);
  // The handle must point to the camera inside the copy; had it been copied as it was, the new rig
  // would shake the original's camera.
  EXPECT_EQ(copied->cams[0].lock().get(), copy->getComponent<platform::Camera>())
      << "original " << cam << " rig comps " << rig->components().size() << " copy comps " << copy->components().size();
}

// A 4 × 4 sheet is played once. Frame n lies in column n % 4 and row n / 4 with row 0 at the top,
// so its offset is (column / 4, 1 - (row + 1) / 4): frame 4 gives (0, 0.5) and frame 15 gives
// (0.75, 0).
TEST_F(EffectsTest, ASpriteSheetPlaysItsFramesThenEnds) {
  engine().setTimeScale(0.08);  // 0.02 s a frame: a step every third frame (0.06 > 0.05)
  GameObject* go = scene().createObject("Sheet");
  auto* renderer = go->addComponent<platform::MeshRenderer>();
  renderer->setSharedMaterial(std::make_shared<platform::Material>(platform::findShader("Unlit/Texture")));
  auto* uv = go->addComponent<Shell::UVTextureAnimator>();
  uv->IsLoop = false;
  lua->binder().function("", "sheet", [uv] { return uv; });
  eval(R"(
    ends = 0
    Shell.Util.AddUVAnimatorCtrl(sheet(), function(t) ends = ends + t.n end, {n = 1})
  )");
  std::vector<platform::Vector2> shown;
  std::vector<double> stepTimes;
  std::shared_ptr<platform::Material> mat = renderer->material();
  // Taken before the loop, so only moves made from the first frame on are recorded, each with the
  // time at which it happened.
  int changes = mat->offsetChanges();
  // 17 steps of 0.06 s take about 1.02 s and 80 frames are 1.6 s, which leaves time for a surplus
  // step or a second callback to show.
  for (int i = 0; i < 80; ++i) {
    frames(1);
    if (mat->offsetChanges() != changes) {
      changes = mat->offsetChanges();
      shown.push_back(mat->mainTextureOffset());
      stepTimes.push_back(engine().time().time);
    }
  }
  EXPECT_EQ(mat->mainTextureScale(), (platform::Vector2{0.25f, 0.25f}));
  ASSERT_EQ(shown.size(), 16u);
  EXPECT_EQ(shown.front(), (platform::Vector2{0, 0.5f}));      // frame 4: second row
  EXPECT_EQ(shown[11], (platform::Vector2{0.75f, 0}));         // frame 15
  EXPECT_EQ(shown[12], (platform::Vector2{0, 0.75f}));         // frame 0: top row
  EXPECT_EQ(shown.back(), (platform::Vector2{0.75f, 0.75f}));  // frame 3
  for (std::size_t i = 1; i < stepTimes.size(); ++i) EXPECT_GT(stepTimes[i] - stepTimes[i - 1], 0.05);
  // Each call adds t.n, which is 1, so a repeated callback would give 2.
  EXPECT_EQ(evalString("return tostring(ends)"), "1");  // the 17th step ended it, once
  EXPECT_FALSE(uv->isStart);
  EXPECT_FALSE(go->destroyed());

  // Without a control the object goes at the end; no renderer and no image is an error.
  GameObject* bare = scene().createObject("Bare");
  bare->addComponent<Shell::UVTextureAnimator>();
  frames(1);
  EXPECT_THAT(callbackErrors, testing::Contains(HasSubstr("UvTextureAnimator can't get renderer and image")));
}

TEST_F(EffectsTest, AnImageSheetMovesItsOwnCopyOfTheMaterial) {
  engine().setTimeScale(0.08);
  GameObject* go = scene().createObject("Icon");
  auto* image = go->addComponent<platform::Image>();
  auto shared = std::make_shared<platform::Material>(platform::findShader("UI/Default"));
  image->setMaterial(shared);
  auto* uv = go->addComponent<Shell::UVTextureAnimator>();
  // Set before the first frame, in which the animator prepares its material and scale from them.
  uv->Rows = 2;
  uv->Columns = 2;
  frames(1);
  EXPECT_FALSE(image->raycastTarget());
  ASSERT_NE(image->material(), shared);  // its own copy: other images keep theirs still
  ASSERT_TRUE(uv->imageMaterial);
  EXPECT_EQ(uv->imageMaterial->material, image->materialForRendering());
  EXPECT_EQ(image->material()->mainTextureScale(), (platform::Vector2{0.5f, 0.5f}));
  std::vector<platform::Vector2> shown{image->material()->mainTextureOffset()};
  // Three frames of 0.02 s pass the 0.05 s period once, so each round records exactly one step.
  for (int i = 0; i < 9; ++i) {
    frames(3);
    shown.push_back(image->material()->mainTextureOffset());
  }
  // Frames 2, 3, 0, 1, 2, ... of a looping 2 × 2 sheet (row 0 at the top).
  const std::vector<platform::Vector2> want{{0, 0},    {0.5f, 0}, {0, 0.5f},    {0.5f, 0.5f}, {0, 0},
                                            {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0},       {0.5f, 0}};
  EXPECT_EQ(shown, want);
  EXPECT_EQ(shared->offsetChanges(), 0);
}

// Both animators find the same renderer and share one record, whose useCount tells how many use
// it. Moving on their own they would make about 20 moves in 0.6 s; sharing the period keeps it
// near 10.
TEST_F(EffectsTest, AnimatorsSharingAMaterialMoveItOncePerFramePeriod) {
  engine().setTimeScale(0.08);
  GameObject* go = scene().createObject("Sheet");
  go->addComponent<platform::MeshRenderer>()->setSharedMaterial(std::make_shared<platform::Material>());
  auto* first = go->addComponent<Shell::UVTextureAnimator>();
  auto* second = go->addComponent<Shell::UVTextureAnimator>();
  frames(1);
  ASSERT_EQ(first->renderMaterial, second->renderMaterial);
  EXPECT_EQ(first->renderMaterial->useCount, 2);
  const int before = first->renderMaterial->material->offsetChanges();
  frames(30);  // 0.6 s: 10 steps of each animator, one move per 0.05 s period at most
  const int moves = first->renderMaterial->material->offsetChanges() - before;
  EXPECT_GE(moves, 9);
  EXPECT_LE(moves, 11);

  // Copied out of the component, because destroying the object takes first and second with it.
  const auto record = first->renderMaterial;
  const auto& list = Shell::UVTextureAnimator::materList();
  EXPECT_EQ(list.count(record->material.get()), 1u);
  scene().destroyImmediate(go);
  EXPECT_EQ(record->useCount, 0);
  EXPECT_EQ(record->material, nullptr);
  // Searched by value: the record's material is null by now, so the key it was listed under can no
  // longer be read from it.
  EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const auto& e) { return e.second == record; }));
}

TEST_F(EffectsTest, MaterialOperations) {
  GameObject* panel = scene().createObject("Panel");
  auto* own = panel->addComponent<platform::Image>();
  GameObject* hidden = scene().createObject("Hidden", panel);
  auto* hiddenImage = hidden->addComponent<platform::Image>();
  hidden->setActive(false);
  // The hidden child is inactive, so this also shows that the filter does not skip inactive
  // objects.
  Shell::Util::SetGreyFilterForChildren(panel, true);
  EXPECT_EQ(own->material(), Shell::Util::GrayMat());
  EXPECT_EQ(hiddenImage->material(), Shell::Util::GrayMat());
  EXPECT_EQ(Shell::Util::GrayMat()->shaderName(), "NorVax/Image");
  Shell::Util::SetGreyFilterForChildren(panel, false);
  EXPECT_EQ(hiddenImage->material(), nullptr);

  struct {
    float quality, want;
  } glows[] = {{5, 3}, {-1, 0}, {1.5f, 1.5f}};
  // The glow strength is clamped to 0 to 3: 5 becomes 3, -1 becomes 0 and 1.5 passes unchanged.
  for (auto g : glows) {
    Shell::Util::SetImageGlow(own, true, g.quality);
    EXPECT_EQ(own->material()->shaderName(), "NorVax/ImageGlow");
    EXPECT_EQ(own->material()->getFloat("_Glow"), g.want);
  }
  Shell::Util::SetImageGlow(own, false, 2);
  EXPECT_EQ(own->material()->shaderName(), "UI/Default");
  Shell::Util::SetImageGlow(nullptr, true, 2);

  // Shaders carried by reference are re-bound to the engine's; unknown ones are shown on screen.
  GameObject* model = scene().createObject("Model");
  auto* skin = model->addComponent<platform::SkinnedMeshRenderer>();
  // Built by name instead of through findShader, so these are separate shader objects that merely
  // carry the same name as the engine's. That is what lets the pointer comparison below detect the
  // re-binding.
  auto known = std::make_shared<platform::Material>(std::make_shared<platform::Shader>("Standard"));
  auto unknown = std::make_shared<platform::Material>(std::make_shared<platform::Shader>("Custom/Toon"));
  // Any colour but white will do: it shows that refreshing also resets the tint.
  known->setColor({1, 0, 0, 1});
  skin->setSharedMaterials({known, unknown});
  Shell::Util::RefreshModelShader(model);
  EXPECT_EQ(known->shader(), platform::findShader("Standard"));
  EXPECT_EQ(known->color(), platform::Color::white());
  EXPECT_THAT(logLines(platform::LogLevel::Log), testing::Contains(HasSubstr("没有找到shader:Custom/Toon")));
  Shell::Util::SetModelColor(model, 0.5f, 0.5f, 0.5f, 1);
  EXPECT_EQ(unknown->color(), (platform::Color{0.5f, 0.5f, 0.5f, 1}));
  auto mesh = std::make_shared<platform::Material>(std::make_shared<platform::Shader>("Unlit/Texture"));
  model->addComponent<platform::MeshRenderer>()->setSharedMaterial(mesh);
  Shell::Util::RefreshShader(model);
  EXPECT_EQ(mesh->shader(), platform::findShader("Unlit/Texture"));

  // ClearChild keeps the excepted name.
  for (const char* name : {"a", "keep", "b"}) scene().createObject(name, model);
  Shell::Util::ClearChild(model, "keep");
  // A frame is run before counting, so that children whose destruction waits for the end of the
  // frame are gone as well.
  frames(1);
  ASSERT_EQ(model->childCount(), 1u);
  EXPECT_EQ(model->child(0)->name(), "keep");
}

// Values set from a script must arrive in the C++ fields and read back the same in the script.
// flipY is never set, so it also shows that setting flipX leaves it alone.
TEST_F(EffectsTest, ScriptsSetASpriteRenderersSpriteTintAndFlips) {
  auto* renderer = scene().createObject("Hero")->addComponent<platform::SpriteRenderer>();
  eval(R"(
    local r = GameObject.Find('Hero'):GetComponent('SpriteRenderer')
    r.sprite = Sprite.Create(Texture2D.New(8, 4), Rect.New(0, 0, 8, 4), Vector2.New(0.5, 0))
    r.color = Color.New(1, 0, 0, 0.5)
    r.flipX = true
    r.sortingOrder = 3
    spriteWidth = r.sprite.rect.width
    flipped = tostring(r.flipX) .. ' ' .. tostring(r.flipY)
  )");
  ASSERT_NE(renderer->sprite, nullptr);
  EXPECT_EQ(renderer->sprite->texture()->width(), 8);
  EXPECT_EQ(renderer->color, (platform::Color{1, 0, 0, 0.5f}));
  EXPECT_TRUE(renderer->flipX);
  EXPECT_FALSE(renderer->flipY);
  EXPECT_EQ(renderer->sortingOrder, 3);
  EXPECT_EQ(evalString("return spriteWidth .. ' ' .. flipped"), "8 true false");
}

}  // namespace
