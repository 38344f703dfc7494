// EffectManager: pooled battle effects (reuse, counts, the return at their end), plain
// effects and their bundle references, UI effects' layer, sorting and scaling, particle
// settings out of range, missing templates, and the scripts' side of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets_fixture.h"
#include "assets/object_pools.h"
#include "assets/panel_manager.h"
#include "battle/effect_layer.h"
#include "battle/effect_manager.h"
#include "battle/effects.h"
#include "boot/app_facade.h"
#include "platform/object_desc.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/ui/handle.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_state.h"
#include "shell_components.h"
#include "support/lua_eval.h"

namespace {

using platform::ComponentDesc;
using platform::GameObject;
using platform::ObjectDesc;
using platform::ParticleSystem;
using ::testing::HasSubstr;

// The battle manager as the effect manager sees it: an effect layer.
class StubBattle final : public Shell::Manager, public Shell::IBattleEffectLayer {
 public:
  // Makes the layer on first use, and again if the old one has been destroyed, since the handle
  // then reads as null.
  GameObject* GetEffectLayer() override {
    if (!layer_.get()) layer_.reset(gameObject()->scene().createObject("effectLayer"));
    return layer_.get();
  }

 private:
  platform::Handle<GameObject> layer_;
};

ComponentDesc particles(std::map<std::string, std::string> props) { return {"ParticleSystem", std::move(props)}; }
ComponentDesc renderer(int order) {
  return {"ParticleSystemRenderer", {{"shader", "Particles/Additive"}, {"sortingOrder", std::to_string(order)}}};
}

ObjectDesc effect(const std::string& name, std::vector<ComponentDesc> components) {
  ObjectDesc d;
  d.name = name;
  d.components = std::move(components);
  return d;
}

// What a callback received. Handles are used because effects end during the tests: at() gives null
// for a destroyed instance, where a raw pointer would dangle, and it throws for an index that was
// not delivered.
struct Made {
  std::vector<platform::Handle<GameObject>> instances;
  std::shared_ptr<Shell::ScriptRef> luat;
  int calls = 0;
  GameObject* at(std::size_t i) const { return instances.at(i).get(); }
};

// Runs the effect manager against real pools and real bundle files, with only the battle manager
// replaced. Loads therefore take frames, and tests wait with runUntil before looking at results.
class EffectManagerTest : public assets_test::AssetsTest {
 protected:
  EffectManagerTest() {
    Shell::RegisterShellComponents(platform::ComponentFactory::global());
    Shell::Facade::ResetRegistry();
    auto& facade = Shell::AppFacade::Instance();
    // The same manager object is registered under two names, here for loading and on the next line
    // as the game manager.
    facade.AddManager(Shell::ManagerName::Resource, manager);
    facade.AddManager(Shell::ManagerName::Game, manager);  // bundles are given back only while it exists
    pools = facade.AddManager<Shell::ObjectPoolManager>(Shell::ManagerName::ObjectPool);
    battle = facade.AddManager<StubBattle>(Shell::ManagerName::Battle);
    effects = facade.AddManager<Shell::EffectManager>(Shell::ManagerName::Effect);

    // A looping effect with a looping child; a short burst; a UI glow scaled 3 in its template.
    ObjectDesc hit = effect("Fx_Hit", {particles({{"loop", "true"}, {"duration", "1"}}), renderer(7)});
    hit.children.push_back(effect("Sparks", {particles({{"loop", "true"}, {"duration", "0.5"}})}));
    ObjectDesc glow = effect("UIGlow", {particles({{"startSize", "2"}}), renderer(9)});
    // The scale of 3 and the start size of 2 are there to be changed: the UI test expects a scale
    // of 1 and a size adjusted to the canvas.
    glow.transform.localScale = {3, 3, 3};
    ObjectDesc sheet = effect("UISheet", {});
    // The sheet has no particle system at all; its child carries a texture animator instead.
    sheet.children.push_back(
        effect("Frames", {{"MeshRenderer", {{"shader", "Particles/Additive"}}}, {"UVTextureAnimator", {}}}));
    // Out of range everywhere: no duration, negative rate, lifetime, size, speed and delay.
    ObjectDesc odd = effect("Odd", {particles({{"loop", "false"},
                                               {"duration", "0"},
                                               {"rateOverTime", "-5"},
                                               {"startLifetime", "-1"},
                                               {"startSize", "-2"},
                                               {"startSpeed", "-3"},
                                               {"startDelay", "-1"}})});
    odd.children.push_back(effect("Loop", {particles({{"loop", "true"}, {"duration", "0"}, {"rateOverTime", "200"}})}));

    // Files are stored under lower-case full names, while the tests ask with capitals and without
    // folder or ending, so each request also checks that translation.
    putEffects("effect/fx_hit.abpk", {hit});
    putEffects("effect/fx_burst.abpk",
               {effect("Burst", {particles({{"loop", "false"}, {"duration", "0.3"}, {"startLifetime", "0.3"}})})});
    putEffects("effect/uiglow.abpk", {glow});
    putEffects("effect/uisheet.abpk", {sheet});
    putEffects("effect/odd.abpk", {odd});
    // The bundle itself loads, but the templates asked of it are not there, which separates a
    // missing template from a missing bundle.
    putEffects("effect/broken.abpk", {effect("Other", {})});
    // No bundle depends on another, so the counts the tests read come from direct use alone.
    putManifest({{"effect/fx_hit.abpk", {}},
                 {"effect/fx_burst.abpk", {}},
                 {"effect/uiglow.abpk", {}},
                 {"effect/uisheet.abpk", {}},
                 {"effect/odd.abpk", {}},
                 {"effect/broken.abpk", {}}});
    // Comes last, when all the bundle files and the manifest are in place.
    initializeClassic();
  }
  ~EffectManagerTest() override {
    // The scene is emptied while the managers are still registered, because objects give their
    // bundles back through them. The canvas height is a static that the UI test changes, so it is
    // put back as well.
    engine().scene().destroyAll();
    Shell::Facade::ResetRegistry();
    Shell::PanelManager::CanvasHeight = 750;
  }

  // Each template's own name is also the name it is looked up by inside the bundle.
  void putEffects(const std::string& fullName, const std::vector<ObjectDesc>& templates) {
    platform::AssetBundleWriter writer(fullName);
    for (const ObjectDesc& t : templates) writer.addTemplate(t.name, t);
    putFile(fullName, writer.finish());
  }
  // Keeps a reference to made, which must outlive the request. Each call replaces the instances
  // but adds to calls, so a second delivery can be told from the first.
  Shell::EffectManager::Callback recorder(Made& made) {
    return [&made](const std::vector<GameObject*>& instances, const std::shared_ptr<Shell::ScriptRef>& luat) {
      ++made.calls;
      made.instances.clear();
      for (GameObject* go : instances) made.instances.emplace_back(go);
      made.luat = luat;
    };
  }
  // References held on a bundle (0 once given back; -1 when it was never loaded).
  int refs(const std::string& full) {
    // Looks the bundle up by its full name. The difference between 0 and -1 lets a test wait until
    // a bundle has really been loaded and then released.
    auto it = manager->m_LoadedAssetBundles.find(full);
    return it == manager->m_LoadedAssetBundles.end() ? -1 : it->second->m_ReferencedCount;
  }
  Shell::ParticleAutoDestruction* ending(GameObject* go) { return go->getComponent<Shell::ParticleAutoDestruction>(); }

  Shell::ObjectPoolManager* pools = nullptr;
  StubBattle* battle = nullptr;
  Shell::EffectManager* effects = nullptr;
};

TEST_F(EffectManagerTest, TypedBattleEffectsArePooledReusedAndReturnedWhenTheyEnd) {
  Made made;
  // The empty asset name falls back to the effect name. The pool name joins the lower-cased bundle
  // and the asset, giving "fx_hit_Fx_Hit".
  effects->CreateEffectWithType("Battle", "Fx_Hit", "", recorder(made), nullptr, 2);
  ASSERT_TRUE(runUntil([&] { return made.calls == 1; })) << console.str();
  auto pool = pools->GetPoolWithType("Battle", "fx_hit_Fx_Hit");
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->abName, "fx_hit");
  // One instance is left over after two were handed out, so the pool has three in all; the later
  // counts build on that.
  EXPECT_EQ(pool->idleCount(), 1u);
  // One reference for the whole pool, however many instances it has made.
  EXPECT_EQ(refs("effect/fx_hit.abpk"), 1);
  ASSERT_EQ(made.instances.size(), 2u);
  const int battleLayer = platform::layerFromName("Battle");
  for (const auto& h : made.instances) {
    GameObject* go = h.get();
    EXPECT_EQ(go->name(), "Fx_Hit");
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->layer(), battleLayer);
    EXPECT_EQ(go->findChild("Sparks")->layer(), battleLayer);
    ASSERT_NE(ending(go), nullptr);
    EXPECT_EQ(ending(go)->duration, Shell::EffectManager::kBattleLife);
    EXPECT_EQ(ending(go)->poolName, "fx_hit_Fx_Hit");
  }

  // Looping particles never stop: the 10-second life ends them, back into the pool.
  std::vector<GameObject*> first = {made.at(0), made.at(1)};
  // At 9.5 s both effects must still play; ten more frames bring them to 10.5 s, past their life.
  frames(95);
  EXPECT_TRUE(first[0]->activeSelf());
  frames(10);
  for (GameObject* go : first) {
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->parent(), pool->poolRoot());
  }
  // The one left idle plus the two that came back.
  EXPECT_EQ(pool->idleCount(), 3u);

  // The same request again: served at once from the pool, the returned ones first, no load.
  effects->CreateEffectWithType("Battle", "Fx_Hit", "", recorder(made), nullptr, 2);
  // No waiting here: the callback must have run inside the call.
  ASSERT_EQ(made.calls, 2);
  // The instance returned last is handed out first, so the pair comes back in reverse order.
  EXPECT_EQ(made.at(0), first[1]);
  EXPECT_EQ(made.at(1), first[0]);
  // The suffix shows that the object has been through the pool; a freshly made one has the plain
  // template name.
  EXPECT_EQ(made.at(0)->name(), "Fx_Hit-pool");
  EXPECT_TRUE(made.at(0)->activeSelf());
  // The timer is back at the full life and the stopped flag is cleared. Values left over from the
  // first run would send the effect straight back to the pool.
  EXPECT_EQ(ending(made.at(0))->playingTime, Shell::EffectManager::kBattleLife);
  EXPECT_FALSE(ending(made.at(0))->allStopped);
  EXPECT_EQ(pool->idleCount(), 1u);
  EXPECT_EQ(refs("effect/fx_hit.abpk"), 1);
  frames(2);
  EXPECT_GT(made.at(0)->getComponent<ParticleSystem>()->particleCount(), 0);  // playing again

  // The pool holds the bundle's one reference until it is destroyed.
  pools->DestroyTypePool("Battle");
  // The count falls to 0 and not to -1, so the entry for the bundle still exists once its last
  // reference is given back.
  EXPECT_EQ(refs("effect/fx_hit.abpk"), 0);
}

TEST_F(EffectManagerTest, NothingIsMadeWhileTheEffectLayerIsInactiveAndTheBundleIsGivenBack) {
  // The stub creates the layer on this call, so it is already inactive when the requests are made.
  battle->GetEffectLayer()->setActive(false);
  Made typed, plain;
  effects->CreateEffectWithType("Battle", "Fx_Hit", "", recorder(typed), nullptr, 1);
  effects->CreateEffect("Fx_Burst", "Burst", recorder(plain), nullptr, 1);
  // Before loading refs gives -1, so this condition cannot hold too early: it needs both bundles
  // to be loaded and then released.
  ASSERT_TRUE(runUntil([&] { return refs("effect/fx_hit.abpk") == 0 && refs("effect/fx_burst.abpk") == 0; }))
      << console.str();
  // Leaves time for a late callback, which would break the zero counts below.
  frames(2);
  EXPECT_EQ(typed.calls, 0);
  EXPECT_EQ(plain.calls, 0);
  EXPECT_EQ(pools->GetPoolWithType("Battle", "fx_hit_Fx_Hit"), nullptr);
}

TEST_F(EffectManagerTest, PlainEffectsGiveBackExactlyTheReferencesTheyHold) {
  Made made;
  auto table = std::make_shared<assets_test::RecordingFunction>();
  effects->CreateEffect("Fx_Burst", "Burst", recorder(made), table, 3);
  ASSERT_TRUE(runUntil([&] { return made.calls == 1; })) << console.str();
  ASSERT_EQ(made.instances.size(), 3u);
  // The table is handed through untouched, so the same pointer has to come back.
  EXPECT_EQ(made.luat, table);
  for (const auto& h : made.instances) {
    EXPECT_EQ(h.get()->name(), "Burst");
    EXPECT_EQ(h.get()->layer(), platform::layerFromName("Battle"));
    ASSERT_NE(h.get()->getComponent<Shell::ResGCBehaviour>(), nullptr);
    EXPECT_EQ(h.get()->getComponent<Shell::ResGCBehaviour>()->abName, "fx_burst");
    // With no pool type set, the end of the effect destroys it instead of returning it to a pool.
    EXPECT_TRUE(ending(h.get())->poolType.empty());
  }
  frames(1);
  EXPECT_EQ(refs("effect/fx_burst.abpk"), 3);  // one per instance, each given back at its end

  // The burst emits for 0.3 s and its particles live for 0.3 s, so the instances end well within
  // the limit. The handles turn null as they are destroyed.
  ASSERT_TRUE(runUntil([&] { return !made.at(0) && !made.at(1) && !made.at(2); }, 30));
  EXPECT_EQ(refs("effect/fx_burst.abpk"), 0);
  EXPECT_FALSE(logged("UnloadAssetBundleInternal"));  // never below zero

  // Disposing by a mixed-case name releases the lower-cased bundle.
  manager->LoadPrefab("fx_burst", std::vector<std::string>{}, Shell::AssetsAction{});
  // A load with no assets named still takes one reference, which gives DisposeEffect exactly one
  // to release.
  ASSERT_TRUE(runUntil([&] { return refs("effect/fx_burst.abpk") == 1; }));
  const platform::Handle<GameObject> own(engine().scene().createObject("Own"));
  effects->DisposeEffect("FX_Burst", own.get());
  EXPECT_EQ(refs("effect/fx_burst.abpk"), 0);
  // The reference is released at once, but the object itself goes with the next frame.
  frames(1);
  EXPECT_EQ(own.get(), nullptr);
}

TEST_F(EffectManagerTest, UiEffectsTakeTheirParentsLayerSortingAndTheCanvasScale) {
  // The design height of 750 over 1000 gives 0.75, so the template's start size of 2 becomes 1.5.
  Shell::PanelManager::CanvasHeight = 1000;  // a taller screen: particles at 3/4 size
  struct Case {
    const char* parentLayer;  // nullptr: no parent
    const char* expectLayer;
    int expectOrder;
  };
  // UI and Forward parents impose the orders 2 and 4. Under another layer, or with no parent, the
  // template's own order of 9 stays.
  const Case cases[] = {{"UI", "UI", 2}, {"Forward", "Forward", 4}, {"Battle", "Battle", 9}, {nullptr, "Default", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentLayer ? c.parentLayer : "no parent");
    GameObject* parent = nullptr;
    if (c.parentLayer) {
      parent = engine().scene().createObject(std::string("Parent") + c.parentLayer);
      parent->setLayer(platform::layerFromName(c.parentLayer));
    }
    Made made;
    effects->CreateUIEffect("UIGlow", parent, recorder(made), nullptr, 1);
    ASSERT_TRUE(runUntil([&] { return made.calls == 1; })) << console.str();
    ASSERT_EQ(made.instances.size(), 1u);
    GameObject* go = made.at(0);
    EXPECT_EQ(go->name(), "UIGlow");
    EXPECT_EQ(go->parent(), parent);
    EXPECT_EQ(platform::layerToName(go->layer()), c.expectLayer);
    EXPECT_EQ(go->getComponent<platform::ParticleSystemRenderer>()->sortingOrder, c.expectOrder);
    // The template's scale of 3 must not come through.
    EXPECT_EQ(go->transform().localScale(), platform::Vector3::one());
    EXPECT_FLOAT_EQ(go->getComponent<ParticleSystem>()->startSize, 1.5f);
    EXPECT_NE(ending(go), nullptr);
    EXPECT_EQ(go->getComponent<Shell::ResGCBehaviour>()->abName, "uiglow");
  }

  // A sprite sheet ends itself: no particle end detection is added.
  Made sheet;
  effects->CreateUIEffect("UISheet", nullptr, recorder(sheet), nullptr, 1);
  ASSERT_TRUE(runUntil([&] { return sheet.calls == 1; })) << console.str();
  EXPECT_EQ(ending(sheet.at(0)), nullptr);
}

// The effect combines a system that can emit nothing with a looping child of zero duration. The
// first has to stop, and the second has to go on producing finite values.
TEST_F(EffectManagerTest, ParticleSettingsOutOfRangeAreClampedWithoutACrash) {
  Made made;
  effects->CreateEffectWithType("Battle", "Odd", "", recorder(made), nullptr, 1);
  ASSERT_TRUE(runUntil([&] { return made.calls == 1; })) << console.str();
  GameObject* go = made.at(0);
  // The negative values come first and a usable speed last, so the frames that follow run with the
  // effect moving forward at half speed.
  effects->ResetSpeed(go, -1);
  effects->ResetSize(go, -3);
  effects->ResetSpeed(go, 0.5f);
  auto* odd = go->getComponent<ParticleSystem>();
  auto* loop = go->findChild("Loop")->getComponent<ParticleSystem>();
  for (int i = 0; i < 20; ++i) {
    frames(1);
    EXPECT_EQ(odd->particleCount(), 0);
    for (const platform::Particle& p : loop->particles()) {
      // Stops at the first bad particle, since one division by a zero duration would spoil all the
      // later values too.
      ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.size)) << "frame " << i;
      EXPECT_GE(p.size, 0);
    }
  }
  EXPECT_TRUE(odd->isStopped());
  EXPECT_GT(loop->particleCount(), 0);
  // The looping child keeps it alive until its 10-second life, then it is pooled.
  ASSERT_TRUE(runUntil([&] { return !go->activeSelf(); }, 120));
  // The pool name follows the same pattern as elsewhere, the lower-cased bundle plus the asset:
  // "odd_Odd".
  EXPECT_EQ(go->parent(), pools->GetPoolWithType("Battle", "odd_Odd")->poolRoot());
}

TEST_F(EffectManagerTest, AMissingTemplateIsLoggedByNameAndCreatesNothing) {
  Made made;
  // Covers three cases: a plain and a pooled request for a template that its bundle does not hold,
  // and a UI request for a bundle that is not in the manifest.
  effects->CreateEffect("Broken", "Nothing", recorder(made), nullptr, 1);
  effects->CreateEffectWithType("Battle", "Broken", "Gone", recorder(made), nullptr, 1);
  effects->CreateUIEffect("UIMissing", nullptr, recorder(made), nullptr, 1);
  ASSERT_TRUE(runUntil([&] {
    return logged("no effect template 'Nothing' in bundle 'broken'") &&
           logged("no effect template 'Gone' in bundle 'broken'");
  })) << console.str();
  frames(5);
  // A failure means no callback at all, not a callback with an empty list, so callers cannot count
  // on hearing back.
  EXPECT_EQ(made.calls, 0);
  // The bundle was loaded in order to search it, so both failed requests must have given their
  // references back.
  EXPECT_EQ(refs("effect/broken.abpk"), 0);
  EXPECT_EQ(pools->GetPoolWithType("Battle", "broken_Gone"), nullptr);
  // Asking a pool that does not exist returns false and does not start a load in its place.
  EXPECT_FALSE(effects->CreateEffectWithTypeFromPool("Battle", "broken_Gone", "Gone", recorder(made), nullptr, 1));
}

TEST_F(EffectManagerTest, TheScriptsReachItByNameAndGetTheInstancesAndTheirTable) {
  // A new factory, because the fixture has already filled the global one and the check should
  // depend on this registration alone.
  platform::ComponentFactory factory;
  Shell::RegisterShellComponents(factory);
  EXPECT_TRUE(factory.contains("EffectManager"));  // the start-up command adds it by this name

  Made made;
  // Makes the pool from C++ first, as the script below takes its instances from an existing pool
  // by name.
  effects->CreateEffectWithType("Battle", "Fx_Hit", "", recorder(made), nullptr, 1);
  ASSERT_TRUE(runUntil([&] { return made.calls == 1; })) << console.str();

  Shell::Lua::LuaState lua;
  Shell::RegisterScriptApi(lua.binder());
  // The callback reads the delivered list by index and gets its owner table back as the second
  // argument. The second request names an unknown pool with no callback, and must return false
  // without raising an error.
  const std::string result = testing_support::evalLuaString(lua, R"(
    local em = Shell.LuaHelper.GetEffectManager()
    local seen = {}
    local owner = {name = 'hero'}
    local ok = em:CreateEffectWithTypeFromPool('Battle', 'fx_hit_Fx_Hit', 'Fx_Hit', function(list, t)
      for i = 1, #list do seen[#seen + 1] = list[i].name end
      seen[#seen + 1] = t.name
    end, owner, 2)
    local missing = em:CreateEffectWithTypeFromPool('Battle', 'nope', 'Fx_Hit', nil, nil, 1)
    em:SetParticleSystemSortLayer(GameObject.Find('Fx_Hit-pool'), 12)
    return tostring(ok) .. ' ' .. tostring(missing) .. ' ' .. table.concat(seen, ',')
  )");
  EXPECT_EQ(result, "true false Fx_Hit-pool,Fx_Hit-pool,hero");
  GameObject* pooled = engine().scene().find("Fx_Hit-pool");
  ASSERT_NE(pooled, nullptr);
  // The template's order was 7, so 12 shows that the script's call reached the renderer.
  EXPECT_EQ(pooled->getComponent<platform::ParticleSystemRenderer>()->sortingOrder, 12);
}

}  // namespace
