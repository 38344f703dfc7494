// A character and an effect packed by shellpack into a bundle, loaded back and played: the
// animator's clips and events, the model's parts and material, the particle effect that ends
// itself, all from the template's component properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/animation_event.h"
#include "battle/effects.h"
#include "platform/animator.h"
#include "platform/asset_bundle.h"
#include "platform/object_desc.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "scripting/api/bind_battle.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_test_support.h"
#include "shell_components.h"
#include "support/process.h"

namespace {

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the packing tool is started.
void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file without translating line ends. A file that cannot be opened gives an empty
// vector.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CharacterBundleTest : public lua_test::LuaTest {
 protected:
  CharacterBundleTest() {
    Shell::BindEngineApi(lua->binder());
    lua->binder().class_<Shell::ScriptApi::UtilClass>("Shell", "Util");
    Shell::BindBattleApi(lua->binder());
    Shell::RegisterShellComponents(factory);
  }
  // Empties the scene in the destructor body, which runs before the factory member and the base
  // fixture are torn down.
  ~CharacterBundleTest() override { scene().destroyAll(); }
  // A factory of the test's own. It is passed to each instantiate call, so the component names in
  // the templates are looked up here.
  platform::ComponentFactory factory;
};

TEST_F(CharacterBundleTest, APackedCharacterAnimatesAndItsEffectEndsItself) {
  const std::string src = folder() + "/src";
  // Lists one bundle and its template file. The folder in the bundle name carries over to the
  // output, which is why the result is read from out/model/knight.abpk.
  writeFile(src + "/bundles.json", R"({"bundles": [{"name": "model/knight", "templates": ["knight.json"]}]})");
  // The attack events sit at quarter seconds, which four frames of 0.25 s hit exactly. Everything
  // is written as plain properties, so the test covers the way from this text through the packed
  // bundle to live components.
  writeFile(src + "/knight.json", R"({"objects": [
    {"name": "Knight", "layer": "Battle",
     "components": [
       {"type": "Animator", "states": "idle:1.2:loop; attack:0.8", "defaultState": "idle",
        "events": "attack:0.25:OnAttackStart; attack:0.5:OnAttackTrigger; attack:0.75:OnAttackEnd"},
       {"type": "AnimationEvent"},
       {"type": "ModelMgr", "weapon": "Body/Sword"}],
     "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "shader": "Standard", "sortingOrder": 3}],
                   "children": [{"name": "Sword"}]}]},
    {"name": "HitSpark",
     "components": [
       {"type": "ParticleSystem", "loop": false, "duration": 0.25, "startLifetime": 0.5, "rateOverTime": 40, "seed": 7},
       {"type": "ParticleSystemRenderer", "shader": "Particles/Additive", "sortingOrder": 10},
       {"type": "ParticleAutoDestruction"}]}]})");
  // Runs the real packing tool as a separate process. Its error output is attached to the
  // assertion, since a bad description would show up there.
  const auto r = testing_support::runProcess({SHELLPACK_PATH, "bundles", src, folder() + "/out"}, 60);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto bundle = platform::loadAssetBundleFromMemory(readBytes(folder() + "/out/model/knight.abpk"));
  ASSERT_TRUE(bundle);

  platform::GameObject* knight =
      scene().instantiate(bundle->loadAsset<platform::GameObjectTemplate>("Knight")->desc(), nullptr, &factory);
  // The binding captures a raw pointer, which is good as long as the knight lives; the scene keeps
  // it until the destructor.
  lua->binder().function("", "knight", [knight] { return knight; });
  // hits is a global because a later, separate chunk reads it. Each handler stamps the game time,
  // so the final string proves the order of the events and their moments.
  eval(R"(
    local Util = Shell.Util
    hits = {}
    local role = {name = 'knight'}
    function role:AttackStart() hits[#hits + 1] = 'start ' .. Time.time end
    function role:AttackTrigger() hits[#hits + 1] = 'hit ' .. Time.time end
    function role:AttackEnd() hits[#hits + 1] = 'end ' .. Time.time end
    local go = knight()
    Util.AndAnimationEventCharacter(Util.GetAnimationEvent(go), role)
    Util.AnimPlay(Util.getAnimator(go), 'attack')
  )");
  frames(4);
  EXPECT_EQ(evalString("return table.concat(hits, ', ')"), "start 0.25, hit 0.5, end 0.75");
  // The description gives the weapon as the path "Body/Sword"; here it must have become the object
  // at that path.
  EXPECT_EQ(evalString("return knight():GetComponent('ModelMgr').weapon.name"), "Sword");
  auto* skin = knight->findChild("Body")->getComponent<platform::SkinnedMeshRenderer>();
  ASSERT_TRUE(skin && skin->sharedMaterial());
  EXPECT_EQ(skin->sharedMaterial()->shader(), platform::findShader("Standard"));
  EXPECT_EQ(skin->sortingOrder, 3);

  platform::GameObject* spark =
      scene().instantiate(bundle->loadAsset<platform::GameObjectTemplate>("HitSpark")->desc(), nullptr, &factory);
  auto* system = spark->getComponent<platform::ParticleSystem>();
  frames(1);
  // One frame of 0.25 s at a rate of 40 gives 10 particles, and it uses up the whole emission time
  // of this effect, which does not loop.
  EXPECT_EQ(system->particleCount(), 10);
  EXPECT_EQ(spark->getComponent<platform::ParticleSystemRenderer>()->sortingOrder, 10);
  // Taken while the spark is alive, because the raw pointer is of no use once the effect has
  // destroyed itself.
  auto handle = spark->weak();
  frames(4);  // 0.25 s of emission, the last particle dead 0.5 s later: destroyed
  EXPECT_TRUE(handle.expired() || handle.lock()->destroyed());
}

}  // namespace
