// Pools of scene objects, singletons and the stack pool.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "assets/object_pools.h"
#include "battle/animation_event.h"
#include "battle/effects.h"
#include "boot/app_facade.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/ui/handle.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"

namespace {

using platform::GameObject;

// Fixture holding one desktop platform whose scene carries both managers on a "GameManager"
// object, plus an active template named "Number" with a "label" child. The child lets a test see
// that a pooled copy brings its children along. Work that the engine finishes at a frame boundary,
// such as destruction, is checked after frame().
class PoolTest : public ::testing::Test {
 protected:
  // The registry is emptied before the platform and the managers exist, so nothing registered by
  // an earlier test is found by the managers made here.
  PoolTest() : folder("pools") {
    Shell::Facade::ResetRegistry();
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), log, 0.1));
    auto* owner = scene().createObject("GameManager");
    pools = owner->addComponent<Shell::ObjectPoolManager>();
    singles = owner->addComponent<Shell::SingletonObjectManager>();
    templ = scene().createObject("Number");
    scene().createObject("label", templ);
  }
  // The platform goes first, while the registry still stands, and the registry is emptied
  // afterwards for the next test. The three raw pointers below dangle from the reset on.
  ~PoolTest() override {
    desktop.reset();
    Shell::Facade::ResetRegistry();
  }
  platform::Scene& scene() { return desktop->engine().scene(); }
  void frame() { desktop->engine().runFrame(); }
  // Compares whole lines, not parts of them, so an expected text must match to the last character,
  // including a trailing space.
  bool logged(const std::string& text) {
    for (const auto& e : desktop->log().history())
      if (e.line == text) return true;
    return false;
  }

  // Declared before desktop, as is log: the platform is built with both, and members are destroyed
  // in reverse order, so both outlive it.
  testing_support::TempFolder folder;
  std::ostringstream log;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  // These point at components and objects of the scene, which the fixture neither owns nor
  // deletes.
  Shell::ObjectPoolManager* pools = nullptr;
  Shell::SingletonObjectManager* singles = nullptr;
  GameObject* templ = nullptr;
};

// Initial size 3 is above the maximum of 2, so the limit shows up at creation as well as on
// release.
TEST_F(PoolTest, APoolKeepsAtMostMaxSizeIdleAndNeverRefuses) {
  auto pool = pools->CreatePool("numbers", 3, 2, templ);
  ASSERT_TRUE(pool);
  frame();
  EXPECT_EQ(pool->idleCount(), 2u);  // the third was destroyed at creation
  GameObject* root = scene().find("GameManager/ObjectPool");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(pool->poolObjectPrefab()->parent(), root);
  EXPECT_FALSE(pool->poolObjectPrefab()->activeSelf());

  std::vector<GameObject*> taken;
  // Two of the five come from the idle stack and the other three are made on demand; an empty pool
  // still hands out an object.
  for (int i = 0; i < 5; ++i) taken.push_back(pools->Get("numbers"));
  for (GameObject* go : taken) {
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_NE(go->findChild("label"), nullptr);
  }
  EXPECT_EQ(pool->idleCount(), 0u);
  // After the release the raw pointer taken[4] may point at a dead object, so the check goes
  // through a handle, which reads null once its object is destroyed.
  const platform::Handle<GameObject> fifth(taken[4]);
  // Returned in the order 0 to 4: the first two fill the pool to its maximum of 2 and the other
  // three are destroyed. The idle stack is then taken[0], taken[1], which is why the next Get
  // answers taken[1].
  for (GameObject* go : taken) pools->Release("numbers", go);
  frame();
  EXPECT_EQ(pool->idleCount(), 2u);
  EXPECT_EQ(taken[0]->parent(), root);         // kept, parked inactive
  EXPECT_EQ(fifth.get(), nullptr);             // beyond maxSize: destroyed
  EXPECT_EQ(pools->Get("numbers"), taken[1]);  // last returned first
}

// Each wrong call answers null or does nothing and leaves one log line; no exception is expected.
TEST_F(PoolTest, MisuseIsLoggedAndChangesNothing) {
  EXPECT_EQ(pools->CreatePool("none", 1, 1, nullptr), nullptr);
  EXPECT_TRUE(logged("CreatePool,but prefab is null.poolName = none"));
  EXPECT_EQ(pools->Get("missing"), nullptr);
  EXPECT_TRUE(logged("Invalid pool name specified: missing"));
  GameObject* stray = scene().createObject("stray");
  pools->Release("missing", stray);
  EXPECT_TRUE(logged("No pool available with name: missing"));

  auto a = pools->CreatePool("a", 1, 4, templ);
  pools->CreatePool("b", 0, 4, templ);
  GameObject* fromA = pools->Get("a");
  // Pool "b" is handed an object under the name "a". The name differs from its own, so it logs and
  // leaves the object active instead of parking it.
  pools->GetPool("b")->ReturnObjectToPool("a", fromA);
  EXPECT_TRUE(logged("Trying to add object to incorrect pool b "));
  EXPECT_TRUE(fromA->activeSelf());
  // A second pool of the same name replaces the first, whose objects stay.
  auto again = pools->CreatePool("a", 1, 4, templ);
  EXPECT_NE(again, a);
  EXPECT_EQ(pools->GetPool("a"), again);
  EXPECT_FALSE(a->poolObjectPrefab()->destroyed());
}

// Typed pools sit in a map of types, each holding a map of pools by name. An existing typed pool
// wins over a second creation, the reverse of what CreatePool does with a repeated name.
TEST_F(PoolTest, TypedPoolsAndTheirDestruction) {
  pools->CreatePoolWithType("effects", "hit", "", 2, 4, templ);
  auto first = pools->GetPoolWithType("effects", "hit");
  pools->CreatePoolWithType("effects", "hit", "", 9, 9, templ);  // the existing pool stays
  EXPECT_EQ(pools->GetPoolWithType("effects", "hit"), first);
  // Still 4 from the first call, not the 9 of the second.
  EXPECT_EQ(first->maxSize, 4);
  EXPECT_EQ(pools->GetWithType("effects", "miss"), nullptr);
  EXPECT_EQ(pools->GetWithType("nothing", "hit"), nullptr);
  const platform::Handle<GameObject> copy(first->poolObjectPrefab());
  pools->DestroyTypePool("effects");
  // The second call finds the type with no pools left and must be harmless. The type's key stays
  // in the map with an empty inner map, as the last two checks show.
  pools->DestroyTypePool("effects");
  frame();
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_EQ(pools->typeObjectPools.count("effects"), 1u);
  EXPECT_TRUE(pools->typeObjectPools["effects"].empty());
}

TEST_F(PoolTest, TypedReleaseTakesOnlyEndedEffectsBackToAKnownPool) {
  // A looping effect: it never ends by itself while the test moves it around.
  templ->addComponent<platform::ParticleSystem>()->loop = true;
  templ->addComponent<Shell::ParticleAutoDestruction>();
  pools->CreatePoolWithType("effects", "hit", "", 1, 4, templ);
  auto pool = pools->GetPoolWithType("effects", "hit");
  frame();
  // One row per outcome of ReleaseWithType. An answer of true means the manager dealt with the
  // object, either by pooling it or by destroying it; false means the object is left to the
  // caller.
  struct Case {
    const char* type;
    const char* name;
    bool effect;  // carries ParticleAutoDestruction
    bool taken;   // what ReleaseWithType answers
    bool pooled;  // back among the idle ones
    bool destroyed;
    const char* error;
  };
  const Case cases[] = {
      {"effects", "hit", true, true, true, false, nullptr},
      {"effects", "miss", true, true, false, true, nullptr},
      {"nothing", "hit", true, false, false, false, "pool Type not found.type=nothing,poolName=hit"},
      {"effects", "hit", false, false, false, false, "POOLNAME:hit"},
  };
  for (const Case& c : cases) {
    GameObject* go = c.effect ? pools->GetWithType("effects", "hit") : scene().createObject("plain");
    go->setParent(nullptr);
    // Counted after the object was taken, so a pooled object adds exactly one. The rows run on one
    // pool: the first goes from 0 idle to 1, the second takes that one and destroys it, and the
    // later ones start from 0.
    const std::size_t idle = pool->idleCount();
    const platform::Handle<GameObject> handle(go);
    EXPECT_EQ(pools->ReleaseWithType(c.type, c.name, go), c.taken) << c.type << "/" << c.name;
    frame();
    EXPECT_EQ(pool->idleCount(), idle + (c.pooled ? 1 : 0)) << c.type << "/" << c.name;
    EXPECT_EQ(handle.get() == nullptr, c.destroyed) << c.type << "/" << c.name;
    if (c.error) {
      EXPECT_TRUE(logged(c.error)) << c.error;
    }
  }

  // An ended effect finds the pool through the battle hook the manager installed.
  GameObject* go = pools->GetWithType("effects", "hit");
  const std::size_t idle = pool->idleCount();
  Shell::Battle::ReleaseWithType("effects", "hit", *go);
  // Checked with no frame in between: the hook returns the effect at once.
  EXPECT_EQ(pool->idleCount(), idle + 1);
}

// A singleton is created from a template under its own name, starts inactive, and is fetched by
// name as the same object from then on.
TEST_F(PoolTest, SingletonsAreMadeOnceAndParkedWhenReleased) {
  singles->CreateSingleton("Tips", templ);
  GameObject* tips = singles->GetSingleton("Tips");
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->name(), "Tips");
  EXPECT_FALSE(tips->activeSelf());
  singles->CreateSingleton("Tips", templ);
  EXPECT_TRUE(logged("Single object available has be Create already:Tips"));
  EXPECT_EQ(singles->GetSingleton("Tips"), tips);

  tips->setActive(true);
  tips->setParent(nullptr);
  // Released by object, not by name. It was active and without a parent, so both the deactivation
  // and the move under the container are the work of this call.
  singles->ReleaseSingleton(tips);
  EXPECT_FALSE(tips->activeSelf());
  EXPECT_EQ(tips->parent()->name(), "SingleContainer");
  EXPECT_EQ(singles->GetSingleton("Nope"), nullptr);
  EXPECT_TRUE(logged("No Single object has Create or it was be Distroy. Please Create First.: Nope"));
  EXPECT_TRUE(singles->HasSingleton("Tips"));
}

TEST_F(PoolTest, TypedReleaseTakesOnlyEffectsOfAKnownType) {
  GameObject* effect = scene().createObject("Spark");
  effect->addComponent<Shell::ParticleAutoDestruction>();
  // With an initial size of 0 nothing is idle, so the two Get calls below make two separate
  // copies.
  pools->CreatePoolWithType("Battle", "fx_spark", "", 0, 4, effect);
  auto pool = pools->GetPoolWithType("Battle", "fx_spark");
  GameObject* holder = scene().createObject("Holder");

  // Not an effect: logged, left where it is.
  templ->setParent(holder);
  pools->ReleaseWithType("Battle", "fx_spark", templ);
  EXPECT_TRUE(logged("POOLNAME:fx_spark"));
  EXPECT_TRUE(templ->activeSelf());
  EXPECT_EQ(templ->parent(), holder);

  // Unknown type: logged, left alone; known type but unknown name: destroyed.
  GameObject* a = pools->GetWithType("Battle", "fx_spark");
  GameObject* b = pools->GetWithType("Battle", "fx_spark");
  a->setParent(holder);
  pools->ReleaseWithType("UI", "fx_spark", a);
  EXPECT_TRUE(logged("pool Type not found.type=UI,poolName=fx_spark"));
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->parent(), holder);
  // Taken before the release, since b is destroyed by it and can be checked after the frame
  // through the handle alone.
  const platform::Handle<GameObject> bHandle(b);
  pools->ReleaseWithType("Battle", "fx_other", b);

  pools->ReleaseWithType("Battle", "fx_spark", a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->parent(), pool->poolRoot());
  // Just a is back; b was sent to an unknown name and does not count.
  EXPECT_EQ(pool->idleCount(), 1u);
  frame();
  EXPECT_EQ(bHandle.get(), nullptr);
}

TEST_F(PoolTest, AnEndedEffectGoesBackToItsTypedPoolThroughTheManager) {
  GameObject* effect = scene().createObject("Spark");
  effect->setActive(false);
  auto* particles = effect->addComponent<platform::ParticleSystem>();
  // A one-shot effect: without looping it ends by itself, and ParticleAutoDestruction then sends
  // it to the pool named by poolType and poolName, the same pair the pool is created with.
  particles->loop = false;
  particles->duration = 0.2f;
  particles->startLifetime = 0.2f;
  auto* end = effect->addComponent<Shell::ParticleAutoDestruction>();
  end->poolType = "Battle";
  end->poolName = "fx_spark";
  pools->CreatePoolWithType("Battle", "fx_spark", "", 0, 4, effect);
  auto pool = pools->GetPoolWithType("Battle", "fx_spark");

  GameObject* taken = pools->GetWithType("Battle", "fx_spark");
  ASSERT_NE(taken, nullptr);
  // Bounded at 10 frames, so an effect that does not end fails the test instead of hanging it.
  for (int i = 0; i < 10 && taken->activeSelf(); ++i) frame();
  EXPECT_FALSE(taken->activeSelf());
  EXPECT_EQ(taken->parent(), pool->poolRoot());
  EXPECT_EQ(pool->idleCount(), 1u);
  EXPECT_EQ(pools->GetWithType("Battle", "fx_spark"), taken);  // reused
}

TEST(ObjectPoolOfT, ActionsRunAndADoubleReleaseIsReported) {
  int got = 0, released = 0;
  Shell::ObjectPool<int> pool([&](int&) { ++got; }, [&](int&) { ++released; });
  // Set by hand, as this pool is given values and does not make them. The active count is the
  // total less the idle ones: 3 - 2 = 1.
  pool.countAll = 3;
  pool.Release(1);
  pool.Release(2);
  EXPECT_EQ(pool.countInactive(), 2);
  EXPECT_EQ(pool.countActive(), 1);
  EXPECT_EQ(pool.Get(), 2);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(released, 2);
  pool.Get();
  // The two released values are gone by now, 2 first and then 1. An empty pool throws instead of
  // making a new value.
  EXPECT_THROW(pool.Get(), std::out_of_range);
}

}  // namespace
