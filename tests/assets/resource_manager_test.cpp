// The asset bundle manager: names, the manifest, classic counting and the wait list on the
// manual clock, the forever rules, every unload policy, and the hand-over to the task
// pipeline in task mode.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets_fixture.h"
#include "boot/app_facade.h"

namespace {

using assets_test::AnsweringScriptHost;
using assets_test::AssetsTest;
using assets_test::RecordingFunction;
using assets_test::RecordingPipeline;
using Shell::AppConst;

// Tests drive the manager in two ways: through a manifest and real loading, or by placing records
// straight into the registry with addRecord and giving names through useNames. The second way
// allows any starting count without a load.
class ResourceManagerTest : public AssetsTest {
 protected:
  // Short names resolve to these full names, as after a manifest.
  void useNames(const std::vector<std::string>& fullNames) {
    std::map<std::string, std::string> paths;
    for (const std::string& full : fullNames) {
      // Cuts the folder off. Without a slash rfind gives npos, and npos + 1 wraps to 0, so the
      // whole name is kept.
      std::string key = full.substr(full.rfind('/') + 1);
      // "ui/a.abpk" is stored under "a". Each name must end in ExtName, since its length is cut
      // without a check.
      paths[key.substr(0, key.size() - AppConst::ExtName.size())] = full;
    }
    manager->realPaths = paths;
  }
  // Runs frames until the game time has passed t.
  void runPast(float t) {
    while (now() <= t) frames(1);
  }
};

// Resolving has two stages. Without a manifest the extension is stripped, even when repeated, but
// just at the end of the name. With one, the stripped name is looked up, and a miss is logged and
// answered with the name plus extension.
TEST_F(ResourceManagerTest, ShortNamesResolveThroughTheManifest) {
  struct Case {
    const char* name;
    const char* full;
    bool error;
  };
  // Before the manifest a name loses its extension and nothing else.
  for (const Case& c : std::vector<Case>{{"r101.abpk", "r101", false},
                                         {"r101", "r101", false},
                                         {"a.abpk.abpk", "a", false},
                                         {"x.abpk/y", "x.abpk/y", false}}) {
    EXPECT_EQ(manager->GetRealAssetPath(c.name), c.full) << c.name;
  }
  putManifest({{"3dmodel/r101.abpk", {}}, {"ui/dup.abpk", {}}, {"effect/dup.abpk", {}}});
  initializeClassic();
  clearLog();
  // The last row is a full name: it is not a key of the lookup, so an error is logged, yet
  // stripping and re-adding the extension gives the right answer all the same.
  for (const Case& c : std::vector<Case>{{"r101", "3dmodel/r101.abpk", false},
                                         {"r101.abpk", "3dmodel/r101.abpk", false},
                                         {"dup", "effect/dup.abpk", false},  // the later bundle wins
                                         {"missing", "missing.abpk", true},
                                         {"3dmodel/r101.abpk", "3dmodel/r101.abpk", true}}) {
    SCOPED_TRACE(c.name);
    clearLog();
    EXPECT_EQ(manager->GetRealAssetPath(c.name), c.full);
    EXPECT_EQ(logged("GetRealAssetPath Failed:", platform::LogLevel::Error), c.error);
  }
  // Reads the log of the last row, as each row clears it first. The name is logged without its
  // extension.
  EXPECT_TRUE(logged("GetRealAssetPath Failed:3dmodel/r101"));
}

TEST_F(ResourceManagerTest, InitializeLoadsTheManifestThenSwitchesToTaskMode) {
  // Without a manifest there is no answer at all, unlike the empty list given for an unknown
  // bundle once the manifest is loaded.
  EXPECT_FALSE(manager->GetDependencies("ui/common.abpk"));
  putManifest({{"shaders/shader.abpk", {}}, {"ui/atlas.abpk", {}}, {"ui/common.abpk", {"ui/atlas.abpk"}}});
  int called = 0;
  manager->Initialize("StreamingAssets", [&] { ++called; });
  EXPECT_EQ(manager->m_BaseDownloadingURL, "file://" + dataFolder());
  EXPECT_EQ(manager->m_FileURL, dataFolder());
  ASSERT_TRUE(runUntil([&] { return called > 0; }));
  // Extra frames after the first callback, to catch a second one.
  frames(3);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(manager->newLoad);
  ASSERT_TRUE(manager->m_AssetBundleManifest);
  EXPECT_EQ(manager->m_AllManifest,
            (std::vector<std::string>{"shaders/shader.abpk", "ui/atlas.abpk", "ui/common.abpk"}));
  EXPECT_EQ(*manager->GetDependencies("ui/common.abpk"), (std::vector<std::string>{"ui/atlas.abpk"}));
  EXPECT_TRUE(manager->GetDependencies("ui/other.abpk")->empty());
  // The seven forever names, resolved (those the manifest lacks keep their own name).
  EXPECT_EQ(manager->forerverList,
            (std::vector<std::string>{"shaders/shader.abpk", "ui/common.abpk", "chat_asset.abpk", "friend_asset.abpk",
                                      "icon_skill.abpk", "mainui_asset.abpk", "shared_asset.abpk"}));
  // The manifest bundle stays in the classic registry with the one reference of its request.
  ASSERT_EQ(loaded(), std::vector<std::string>{"StreamingAssets"});
  EXPECT_EQ(manager->m_LoadedAssetBundles["StreamingAssets"]->m_ReferencedCount, 1);
  EXPECT_FALSE(manager->m_LoadedAssetBundles["StreamingAssets"]->m_forever);
  EXPECT_EQ(manager->count, 0) << "the manifest is not counted";

  // Unloading every classic record takes the manifest object with it; the dependency lists
  // survive, or no later load could find its dependencies.
  manager->UnLoadAllBundle();
  // The object is marked destroyed while the manager still holds the pointer, so the dependency
  // lists must not be read from it.
  EXPECT_TRUE(manager->m_AssetBundleManifest->destroyed());
  EXPECT_EQ(*manager->GetDependencies("ui/common.abpk"), (std::vector<std::string>{"ui/atlas.abpk"}));
}

TEST_F(ResourceManagerTest, AManifestThatCannotLoadLeavesClassicModeAndNoCallback) {
  // A folder below the test's own that holds no bundle, so the remote attempt fails without
  // touching a network.
  AppConst::WebUrl = "file://" + folder.path() + "/cdn/";
  bool called = false;
  manager->Initialize("StreamingAssets", [&] { called = true; });
  ASSERT_TRUE(runUntil([&] { return logged("OnLoadAsset--->>>StreamingAssets"); }, 5000)) << console.str();
  EXPECT_TRUE(
      logged("gamelog   加载错误 .............file://" + folder.path() + "/cdn/StreamingAssets/StreamingAssets_",
             platform::LogLevel::Error));
  // A failed manifest leaves all three as they were before Initialize: no callback, classic mode,
  // and no name table.
  EXPECT_FALSE(called);
  EXPECT_FALSE(manager->newLoad);
  EXPECT_FALSE(manager->realPaths);
}

// Releases count down, and the one that reaches zero puts the record on the wait list with a due
// time. A flush before that time leaves it alone; one after it unloads the bundle and the assets
// taken from it.
TEST_F(ResourceManagerTest, ARecordWaitsForItsSurvivalTimeOnceItsCountReachesZero) {
  struct Case {
    float timeScale;
    float survival;  // 0: GC_TIME
    float delay;     // what the due time adds to the time of the release
  };
  // The delay is the survival time, or 5 when none is set, multiplied by the time scale: 5 * 2 =
  // 10 and 3 * 0.5 = 1.5.
  for (const Case& c : std::vector<Case>{{1, 0, 5}, {2, 0, 10}, {1, 15, 15}, {0.5f, 3, 1.5f}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << ", survival " << c.survival);
    engine().setTimeScale(c.timeScale);
    useNames({"3dmodel/r101.abpk"});
    auto record = addRecord("3dmodel/r101.abpk", 2);
    auto asset = record->m_AssetBundle->loadAsset("Main", platform::AssetType::GameObject);
    if (c.survival > 0) manager->SetAbSurvivalTime("r101", c.survival);

    manager->UnloadAssetBundle("r101");
    EXPECT_EQ(record->m_ReferencedCount, 1);
    EXPECT_TRUE(waiting().empty()) << "still in use";
    // Moves the clock between the two releases, so the due time is seen to count from the release
    // that reached zero and not from the first.
    frames(2);
    const float released = now();
    manager->UnloadAssetBundle("r101.abpk");
    EXPECT_EQ(record->m_ReferencedCount, 0);
    ASSERT_EQ(waiting(), std::vector<std::string>{"3dmodel/r101.abpk"});
    EXPECT_NEAR(record->unLoadTime, released + c.delay, 1e-4);
    manager->UnloadAssetBundle("r101");  // a count below zero keeps it waiting, once
    EXPECT_EQ(waiting().size(), 1u);

    while (now() < record->unLoadTime - 0.25f) frames(1);
    // The clock stands up to a quarter second short of the due time here, so the flush must find
    // nothing.
    manager->UnLoadUnUsedBundle();
    EXPECT_EQ(loaded(), std::vector<std::string>{"3dmodel/r101.abpk"}) << "not due yet";
    runPast(record->unLoadTime);
    manager->UnLoadUnUsedBundle();
    EXPECT_TRUE(loaded().empty());
    EXPECT_TRUE(waiting().empty());
    // The test still holds the record, but its bundle pointer has been cleared by the unload.
    EXPECT_FALSE(record->m_AssetBundle);
    EXPECT_TRUE(asset->destroyed()) << "gc_type unloads the assets taken from it";
  }
}

TEST_F(ResourceManagerTest, AReferenceTakenWhileWaitingKeepsTheBundle) {
  useNames({"ui/a.abpk"});
  auto record = addRecord("ui/a.abpk", 1);
  manager->UnloadAssetBundle("a");
  ASSERT_EQ(waiting().size(), 1u);
  // Takes the record off the list and sets its due time back to 0, not just the count back to 1.
  manager->AddReferencedCount("ui/a.abpk");
  EXPECT_TRUE(waiting().empty());
  EXPECT_EQ(record->unLoadTime, 0);
  EXPECT_EQ(record->m_ReferencedCount, 1);
  // Well past the 5 seconds after which the bundle would have gone had it stayed on the list.
  runPast(10);
  manager->UnLoadUnUsedBundle();
  EXPECT_EQ(loaded(), std::vector<std::string>{"ui/a.abpk"});

  // A pending request for the bundle keeps it off the wait list as well.
  manager->m_LoadRequests["ui/a.abpk"].push_back({});
  manager->UnloadAssetBundle("a");
  // The count did fall to zero, so it is the pending request and not a remaining reference that
  // keeps the list empty.
  EXPECT_EQ(record->m_ReferencedCount, 0);
  EXPECT_TRUE(waiting().empty());
}

// The count is not clamped at zero. A release too many is remembered, so a later reference cancels
// it out instead of counting as a new one.
TEST_F(ResourceManagerTest, ExtraReleasesGoNegativeAndAreLogged) {
  useNames({"ui/a.abpk"});
  auto record = addRecord("ui/a.abpk", 0);
  manager->UnloadAssetBundle("a");
  EXPECT_EQ(record->m_ReferencedCount, -1);
  // The line ends in the count after the release.
  EXPECT_TRUE(logged("UnloadAssetBundleInternal..ui/a.abpk_-1", platform::LogLevel::Warning));
  EXPECT_EQ(waiting().size(), 1u);
  manager->AddReferencedCount("ui/a.abpk");
  EXPECT_EQ(record->m_ReferencedCount, 0);
  // Taking a reference clears the wait even though the count has just come up to 0, not above it.
  EXPECT_TRUE(waiting().empty());
}

TEST_F(ResourceManagerTest, ARecordWhoseRecordedDependencyIsMissingIsNotFound) {
  useNames({"ui/a.abpk", "ui/dep.abpk"});
  auto record = addRecord("ui/a.abpk", 2);
  // Written straight into the table of recorded dependencies, while the dependency itself has no
  // record yet.
  manager->m_Dependencies["ui/a.abpk"] = {"ui/dep.abpk"};
  // A bundle counts as loaded once its recorded dependencies are loaded too. Releasing and
  // referencing use the same test, so both calls below leave the count at 2.
  EXPECT_FALSE(manager->GetLoadedAssetBundle("ui/a.abpk"));
  manager->UnloadAssetBundle("a");
  manager->AddReferencedCount("ui/a.abpk");
  EXPECT_EQ(record->m_ReferencedCount, 2);
  auto dep = addRecord("ui/dep.abpk", 1);
  EXPECT_EQ(manager->GetLoadedAssetBundle("ui/a.abpk"), record);
  // A release gives back one reference of the bundle and one of each recorded dependency.
  manager->UnloadAssetBundle("a");
  EXPECT_EQ(record->m_ReferencedCount, 1);
  EXPECT_EQ(dep->m_ReferencedCount, 0);
  // The dependency fell from 1 to 0 and waits; the bundle itself went from 2 to 1 and does not.
  EXPECT_EQ(waiting(), std::vector<std::string>{"ui/dep.abpk"});
}

// Here the dependencies come from the manifest, with nothing in the table of recorded ones.
TEST_F(ResourceManagerTest, AReferenceAlsoTakesOneOfEachManifestDependency) {
  putManifest({{"ui/dep.abpk", {}}, {"ui/forever.abpk", {}}, {"ui/top.abpk", {"ui/dep.abpk", "ui/forever.abpk"}}});
  initializeClassic();
  auto dep = addRecord("ui/dep.abpk", 1);
  auto forever = addRecord("ui/forever.abpk", 0);
  forever->m_forever = true;
  // Puts the dependency on the wait list first, so that the reference taken through its dependent
  // has to fetch it back.
  manager->UnloadAssetBundle("dep");
  ASSERT_EQ(waiting(), std::vector<std::string>{"ui/dep.abpk"});
  auto top = addRecord("ui/top.abpk", 0);
  manager->AddReferencedCount("ui/top.abpk");
  EXPECT_EQ(top->m_ReferencedCount, 1);
  EXPECT_EQ(dep->m_ReferencedCount, 1);
  EXPECT_EQ(dep->unLoadTime, 0);
  EXPECT_TRUE(waiting().empty());
  // A forever dependency is passed over by the counting and stays at 0.
  EXPECT_EQ(forever->m_ReferencedCount, 0);
}

TEST_F(ResourceManagerTest, FlushingUnloadsAtMostCountDueRecordsInListOrder) {
  const std::vector<std::string> names = {"ui/a.abpk", "ui/late.abpk", "ui/b.abpk",
                                          "ui/c.abpk", "ui/d.abpk",    "ui/e.abpk"};
  useNames(names);
  for (const std::string& name : names) addRecord(name, 1);
  // Released with the others but due long after them, to stand in the middle of the list as an
  // entry that must be stepped over.
  manager->SetAbSurvivalTime("late", 100);
  for (const std::string& name : names) manager->UnloadAssetBundle(name);
  ASSERT_EQ(waiting(), names);
  runPast(5.05f);
  clearLog();
  // The limit counts unloaded records, not visited ones: a goes, late is skipped as not due, b
  // goes, and the walk ends there.
  manager->UnLoadUnUsedBundleCount(2);
  EXPECT_TRUE(logged("UnLoadUnUsedBundle:2", platform::LogLevel::Warning));
  EXPECT_EQ(unloadOrder(), (std::vector<std::string>{"ui/a.abpk", "ui/b.abpk"}));
  EXPECT_EQ(waiting(), (std::vector<std::string>{"ui/late.abpk", "ui/c.abpk", "ui/d.abpk", "ui/e.abpk"}));
  manager->UnLoadUnUsedBundle();
  EXPECT_EQ(waiting(), std::vector<std::string>{"ui/late.abpk"});
  EXPECT_EQ(loaded(), std::vector<std::string>{"ui/late.abpk"});
}

// DependRoot maps a bundle to those that depend on it. Unloading walks it depth first, so a
// dependent is gone before the bundle it needs, and counts are not asked.
TEST_F(ResourceManagerTest, UnloadingADependencyUnloadsItsDependentsFirst) {
  useNames({"ui/atlas.abpk", "ui/a.abpk", "ui/b.abpk", "ui/c.abpk", "ui/keep.abpk"});
  for (const char* name : {"ui/atlas.abpk", "ui/a.abpk", "ui/b.abpk", "ui/c.abpk", "ui/keep.abpk"}) addRecord(name, 1);
  manager->m_LoadedAssetBundles["ui/keep.abpk"]->m_forever = true;
  // The last two entries are to be skipped: keep is a forever bundle, and gone has no record.
  manager->DependRoot["ui/atlas.abpk"] = {"ui/a.abpk", "ui/b.abpk", "ui/keep.abpk", "ui/gone.abpk"};
  manager->DependRoot["ui/b.abpk"] = {"ui/c.abpk"};
  manager->UnLoadByAbImmediately("atlas");
  // a has no dependents and goes first; b has c, so c goes before b; atlas comes last.
  EXPECT_EQ(unloadOrder(), (std::vector<std::string>{"ui/a.abpk", "ui/c.abpk", "ui/b.abpk", "ui/atlas.abpk"}));
  EXPECT_TRUE(logged("ui/atlas.abpk has been unloaded successfully True"));
  EXPECT_EQ(loaded(), std::vector<std::string>{"ui/keep.abpk"});
  EXPECT_EQ(manager->DependRoot.size(), 2u) << "the lists outlive the unloading";

  // gc_type decides whether an unload also destroys the assets already taken from the bundle. The
  // log line ends in that flag.
  AppConst::gc_type = false;
  auto record = addRecord("ui/a.abpk", 1);
  auto asset = record->m_AssetBundle->loadAsset("Main", platform::AssetType::Object);
  manager->UnLoadByAbImmediately("a");
  EXPECT_TRUE(logged("ui/a.abpk has been unloaded successfully False"));
  EXPECT_FALSE(asset->destroyed()) << "without gc_type the assets taken out stay";
}

// Both policies choose by name and unload even records with references, 3 on r101 and 2 on
// eff_fire. A forever record stays although its count is 0.
TEST_F(ResourceManagerTest, ModelAndEffectPoliciesIgnoreCountsButNotForever) {
  struct Case {
    const char* policy;
    std::function<void(Shell::ResourceManager&)> run;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {"UnLoadAllModel",
       [](Shell::ResourceManager& m) { m.UnLoadAllModel(); },
       {"3dmodel/r102.abpk", "effect/eff_fire.abpk", "effect/hit.abpk", "ui/main.abpk"}},
      {"UnLoadAllBattleEff",
       [](Shell::ResourceManager& m) { m.UnLoadAllBattleEff(); },
       {"3dmodel/r101.abpk", "3dmodel/r102.abpk", "effect/hit.abpk", "ui/main.abpk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    // What the previous policy left behind is dropped, so both start from the same five records.
    manager->m_LoadedAssetBundles.clear();
    addRecord("3dmodel/r101.abpk", 3);
    addRecord("3dmodel/r102.abpk", 0)->m_forever = true;
    addRecord("effect/eff_fire.abpk", 2);
    addRecord("effect/hit.abpk", 0);
    addRecord("ui/main.abpk", 0);
    c.run(*manager);
    EXPECT_EQ(loaded(), c.left);
  }
}

// Unlike the model and effect policies this one does not spare forever bundles, and it goes by no
// due time: a was released a moment ago and is unloaded too.
TEST_F(ResourceManagerTest, UnLoadAllBundleTakesForeverBundlesAndEmptiesTheWaitList) {
  useNames({"ui/common.abpk", "ui/a.abpk"});
  addRecord("ui/common.abpk", 0)->m_forever = true;
  addRecord("ui/a.abpk", 1);
  manager->UnloadAssetBundle("a");
  ASSERT_EQ(waiting().size(), 1u);
  manager->UnLoadAllBundle();
  EXPECT_TRUE(loaded().empty());
  EXPECT_TRUE(waiting().empty());
  EXPECT_TRUE(logged("UnLoadAllBundle:ui/common.abpk_False"));
}

// Each call takes one bundle in name order, with no regard to the forever flag of alpha or the 4
// references of beta. With just the two exempt bundles left, a call changes nothing.
TEST_F(ResourceManagerTest, UnLoadOneSkipsSharedAndChatBundles) {
  addRecord("chat/chat_asset.abpk", 1);
  addRecord("ui/shared_asset.abpk", 1);
  addRecord("ui/alpha.abpk", 0)->m_forever = true;
  addRecord("ui/beta.abpk", 4);
  manager->UnLoadOne();
  EXPECT_TRUE(logged("UnLoadOne:ui/alpha.abpk"));
  manager->UnLoadOne();
  EXPECT_TRUE(logged("UnLoadOne:ui/beta.abpk"));
  manager->UnLoadOne();
  EXPECT_EQ(loaded(), (std::vector<std::string>{"chat/chat_asset.abpk", "ui/shared_asset.abpk"}));
}

TEST_F(ResourceManagerTest, ForeverRecordsAreNeitherCountedNorFlushed) {
  // The bundle's own name decides at construction; a folder in front of it does not match.
  EXPECT_TRUE(addRecord("ui/common.abpk", 0, "common.abpk")->m_forever);
  // The third argument is the name the bundle itself carries, apart from the key it is registered
  // under. Neither the key nor the folder name in front makes it match.
  EXPECT_FALSE(addRecord("ui/common2.abpk", 0, "ui/common.abpk")->m_forever);
  // Without a third argument the key serves as the bundle's name.
  EXPECT_TRUE(addRecord("alert.abpk", 0)->m_forever);

  useNames({"ui/a.abpk"});
  auto record = addRecord("ui/a.abpk", 1);
  manager->SetAbForever("a");
  // The same bundle with its extension: both resolve to one full name, which is listed once.
  manager->SetAbForever("a.abpk");
  EXPECT_TRUE(record->m_forever);
  EXPECT_EQ(manager->forerverList, std::vector<std::string>{"ui/a.abpk"});
  manager->AddReferencedCount("ui/a.abpk");
  manager->UnloadAssetBundle("a");
  manager->UnloadAssetBundle("a");
  // One reference and two releases later the count is unchanged, so a forever record cannot drift
  // below zero or reach the wait list.
  EXPECT_EQ(record->m_ReferencedCount, 1);
  EXPECT_TRUE(waiting().empty());
  manager->UnLoadAllModel();
  // Even a direct unload of the record is refused while the flag is set.
  manager->DoUnLoad(record);
  EXPECT_TRUE(manager->m_LoadedAssetBundles.contains("ui/a.abpk"));
  // Asking for this bundle by name does override the flag and clears it, whereas a forever bundle
  // met as a dependent is skipped.
  manager->UnLoadByAbImmediately("a");
  EXPECT_FALSE(manager->m_LoadedAssetBundles.contains("ui/a.abpk"));
  EXPECT_FALSE(record->m_forever);
}

TEST_F(ResourceManagerTest, GetPrefabTakesAReferenceOfALoadedBundle) {
  useNames({"ui/a.abpk"});
  // Nothing is loaded on demand: a bundle without a record gives no prefab.
  EXPECT_FALSE(manager->GetPrefab("a", "Main"));
  auto record = addRecord("ui/a.abpk", 0);
  auto prefab = manager->GetPrefab("a", "Main");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->desc().name, "Main");
  EXPECT_EQ(record->m_ReferencedCount, 1);
  EXPECT_FALSE(manager->GetPrefab("a", "Other"));
  // The reference is taken for the bundle, whether or not the asset is found in it, so a caller
  // owes a release in both cases.
  EXPECT_EQ(record->m_ReferencedCount, 2);
}

// With newLoad set the same public calls go to the installed pipeline, and the recorder writes
// down what arrives, in order.
TEST_F(ResourceManagerTest, TaskModeHandsTheCallsToThePipeline) {
  RecordingPipeline pipeline;
  pipeline.units = {{"ui/a.abpk", 2}};
  Shell::SetTaskPipeline(&pipeline);
  auto record = addRecord("x.abpk", 3);
  // Switched on after the record was added, so the classic registry holds a record that the calls
  // below must leave alone.
  manager->newLoad = true;

  manager->UnloadAssetBundle("x");
  manager->UnLoadUnUsedBundleCount(1);
  manager->UnLoadUnUsedBundle();
  manager->SetAbForever("x");
  EXPECT_EQ(manager->GetLoadUnit("ui/a.abpk"), nullptr);
  manager->LoadPrefab("x", "A", Shell::AssetsAction{});
  manager->LoadAssetAsync("x", {"A"}, platform::AssetType::Sprite, nullptr);
  EXPECT_FALSE(manager->GetPrefab("x", "A"));
  manager->ShowAllBundle();
  // Both flush calls arrive as the same call, the limit of the first not passed on. Names arrive
  // as given, since no name table is set.
  EXPECT_EQ(pipeline.calls,
            (std::vector<std::string>{"RemoveTask x 10", "UnloadUnusedTask", "UnloadUnusedTask", "SetUnitForever x",
                                      "GetUnit ui/a.abpk", "LoadAsset x", "LoadAssetAsync x", "GetUnitAsset x A"}));
  EXPECT_TRUE(logged("ui/a.abpk 2"));
  EXPECT_EQ(record->m_ReferencedCount, 3) << "classic records are not released in task mode";
  // The forever name is also kept on the manager's own list, besides being passed on.
  EXPECT_EQ(manager->forerverList, std::vector<std::string>{"x"});

  // With no pipeline a load fails at once and the rest is an error line.
  Shell::SetTaskPipeline(nullptr);
  int failures = 0;
  auto func = std::make_shared<RecordingFunction>();
  // Adds one when the callback gets a null list. No frame is run before the check, so the failure
  // is reported inside the call.
  manager->LoadPrefab("x", std::vector<std::string>{"A"}, [&](const Shell::AssetList* assets) { failures += !assets; });
  manager->LoadPrefab("x", std::vector<std::string>{"A"}, func);
  EXPECT_EQ(failures, 1);
  ASSERT_EQ(func->calls.size(), 1u);
  // The script callback is called with no arguments at all, which is how a script learns of the
  // failure.
  EXPECT_TRUE(func->calls[0].empty());
  clearLog();
  manager->UnloadAssetBundle("x");
  EXPECT_TRUE(logged("ResourceManager.UnloadAssetBundle: newLoad is true but no task load pipeline is installed",
                     platform::LogLevel::Error));
}

// A pipeline is installed but newLoad is off, and the mode decides: the unit query is refused with
// an error, and the listing shows the classic records with their counts.
TEST_F(ResourceManagerTest, ClassicModeAnswersUnitAndDiagnosticCallsItself) {
  RecordingPipeline pipeline;
  Shell::SetTaskPipeline(&pipeline);
  addRecord("ui/a.abpk", 3);
  EXPECT_EQ(manager->GetLoadUnit("ui/a.abpk"), nullptr);
  EXPECT_TRUE(logged("非newLoad,请调用GetLoadedAssetBundle接口", platform::LogLevel::Error));
  manager->ShowAllBundle();
  EXPECT_TRUE(logged("ui/a.abpk_3"));
  EXPECT_TRUE(pipeline.calls.empty());
}

TEST_F(ResourceManagerTest, RemoteCdnSwitchComesFromTheScripts) {
  using Shell::ScriptValue;
  // An answer of nullopt means the script function does not exist, which is not the same as an
  // empty list, a function that returned nothing. Both end in an error.
  struct Case {
    std::optional<std::vector<ScriptValue>> answer;
    std::optional<std::int32_t> value;  // nullopt: an error for the calling script
  };
  // Numbers and numeric text are accepted: 2.0 becomes 2 and "-7" becomes -7. Text that is no
  // number is refused, and so is 1 << 40, which does not fit in 32 bits.
  const std::vector<Case> cases = {
      {std::vector<ScriptValue>{std::string("1")}, 1},
      {std::vector<ScriptValue>{std::int64_t{0}}, 0},
      {std::vector<ScriptValue>{2.0}, 2},
      {std::vector<ScriptValue>{std::string("-7")}, -7},
      {std::vector<ScriptValue>{std::string("yes")}, std::nullopt},
      {std::vector<ScriptValue>{std::int64_t{1} << 40}, std::nullopt},
      {std::vector<ScriptValue>{}, std::nullopt},
      {std::nullopt, std::nullopt},  // no GlobalData.GetValue
  };
  AnsweringScriptHost host;
  Shell::setScriptHost(&host);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    host.answer = cases[i].answer;
    // A value that no row answers with, so it can be seen whether the call wrote the field. After
    // an error it must still be 5.
    manager->remoteCdnOpen = 5;
    if (cases[i].value) {
      EXPECT_EQ(manager->isRemoteCdnOpen(), *cases[i].value);
      EXPECT_EQ(manager->remoteCdnOpen, *cases[i].value);
      EXPECT_TRUE(logged("isRemoteCdnOpen:" + std::to_string(*cases[i].value)));
    } else {
      EXPECT_THROW(manager->isRemoteCdnOpen(), std::runtime_error);
      EXPECT_EQ(manager->remoteCdnOpen, 5);
    }
  }
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls[0].first, "GlobalData.GetValue");
  // The switch is asked for by name, passed as the first argument.
  EXPECT_TRUE(Shell::sameValue(host.calls[0].second.at(0), ScriptValue{std::string("remoteCdnOpen")}));
}

TEST_F(ResourceManagerTest, OtherManagersReachItThroughTheRegistry) {
  // Starts from an empty registry, so the manager found below is the one registered here and not
  // the fixture's.
  Shell::AppFacade::Reset();
  auto* registered = Shell::AppFacade::Instance().AddManager<Shell::ResourceManager>(Shell::ManagerName::Resource);
  ASSERT_TRUE(registered);
  // A plain Manager on an unrelated object, with no pointer given to it: it has to find the
  // resource manager by itself.
  auto* other = engine().scene().createObject("Other")->addComponent<Shell::Manager>();
  EXPECT_EQ(other->ResManager(), registered);
  // Leaves no registered manager behind for the next test.
  Shell::AppFacade::Reset();
}

}  // namespace
