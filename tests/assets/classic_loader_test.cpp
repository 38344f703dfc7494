// The classic loader: coalesced requests, results in order, dependencies, failures, the
// CDN fallback, and a record whose bundle went away while requests waited.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets_fixture.h"
#include "platform/ui/image.h"

namespace {

using assets_test::AssetsTest;
using assets_test::RecordingFunction;
using assets_test::templateBundle;
using Shell::AppConst;
using Shell::AssetList;
using Shell::ResourceManager;

std::vector<std::string> names(const AssetList& assets) {
  std::vector<std::string> out;
  for (const auto& a : assets) out.push_back(a ? a->name() : "<null>");
  return out;
}

std::vector<std::string> scriptNames(const RecordingFunction& f, std::size_t call = 0) {
  std::vector<std::string> out;
  for (const auto& v : f.calls.at(call)) out.push_back(std::get<std::string>(v));
  return out;
}

class ClassicLoaderTest : public AssetsTest {
 protected:
  // The usual content: a panel that needs an atlas and a font, and a model.
  void SetUp() override {
    // The panel lists the atlas before the font, and later checks of m_Dependencies and of the
    // unload order rely on that order. Manifest and bundles are written first, because
    // initializeClassic starts the manager on them.
    putManifest({{"ui/atlas.abpk", {}},
                 {"ui/font.abpk", {}},
                 {"ui/panel.abpk", {"ui/atlas.abpk", "ui/font.abpk"}},
                 {"3dmodel/r101.abpk", {}}});
    putBundle("ui/atlas.abpk", {"Atlas"});
    putBundle("ui/font.abpk", {"Font"});
    putBundle("ui/panel.abpk", {"A", "B"});
    putBundle("3dmodel/r101.abpk", {"Model"});
    initializeClassic();
    // Taken after the manager has started, so that anything the start itself added to count drops
    // out of later differences.
    loadsBefore = manager->count;
  }
  // A second manager for content of its own (a manager initialises once: afterwards even
  // "StreamingAssets" resolves through the first manifest).
  void initializeAnew(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
    // The new manifest has to be on disk before the new manager starts. The old manager's object
    // stays in the scene and just the pointer moves on. loadsBefore still belongs to the old
    // manager, so differences against it mean nothing after this call.
    putManifest(bundles);
    manager = engine().scene().createObject("GameManager")->addComponent<Shell::ResourceManager>();
    initializeClassic();
  }
  std::int32_t refs(const std::string& full) { return manager->m_LoadedAssetBundles.at(full)->m_ReferencedCount; }

  std::int32_t loadsBefore = 0;
};

// Both requests are made before a frame has run, so they queue under the panel's full name and
// share one load. Their answers then come in the order of the calls. The third request takes the
// path for a bundle that is already loaded.
TEST_F(ClassicLoaderTest, RequestsForALoadingBundleAreAnsweredTogetherInOrder) {
  std::vector<std::string> order;
  AssetList first, second;
  auto func = std::make_shared<RecordingFunction>();
  manager->LoadPrefab("panel", std::vector<std::string>{"A", "B"}, [&](const AssetList* a) {
    order.push_back("first");
    first = *a;
  });
  // This request writes the extension where the first wrote just "panel", yet both must end under
  // "ui/panel.abpk". It passes a shell action and a script function together, and both must see
  // the same result.
  manager->LoadAsset<platform::GameObjectTemplate>(
      "panel.abpk", {"B", "Missing"},
      [&](const AssetList* a) {
        order.push_back("second");
        second = *a;
      },
      func);
  ASSERT_EQ(manager->m_LoadRequests.at("ui/panel.abpk").size(), 2u) << "the second request waits with the first";

  ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(names(first), (std::vector<std::string>{"A", "B"}));
  // A name the bundle lacks keeps its place as a null: {"B", "Missing"} gives two entries, the
  // second empty, so results can be matched to names by position.
  EXPECT_EQ(names(second), (std::vector<std::string>{"B", "<null>"}));
  EXPECT_EQ(first[1], second[0]) << "both hold the same asset";
  ASSERT_EQ(func->calls.size(), 1u);
  EXPECT_EQ(scriptNames(*func), (std::vector<std::string>{"B", "<null>"}));
  EXPECT_EQ(manager->count - loadsBefore, 3) << "one read each of the panel and its two dependencies";
  EXPECT_EQ(refs("ui/panel.abpk"), 2);
  EXPECT_TRUE(manager->m_LoadRequests.empty());

  // A later request of the loaded bundle reads nothing again.
  bool third = false;
  // The callback runs inside the call, so no runUntil is needed before the check. Even without a
  // name to load the request takes a reference, which raises the count from 2 to 3.
  manager->LoadPrefab("panel", "", [&](const AssetList* a) { third = a && a->empty(); });
  EXPECT_TRUE(third) << "no names to load: answered at once, with an empty array";
  EXPECT_EQ(refs("ui/panel.abpk"), 3);
  EXPECT_EQ(manager->count - loadsBefore, 3);
}

TEST_F(ClassicLoaderTest, DependenciesAreRecordedCountedAndReleasedWithTheBundle) {
  bool done = false;
  manager->LoadPrefab("panel", "A", [&](const AssetList*) { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  // m_Dependencies leads from a bundle to what it needs, in manifest order. DependRoot is the
  // reverse map, from a dependency to the bundles that need it.
  EXPECT_EQ(manager->m_Dependencies.at("ui/panel.abpk"), (std::vector<std::string>{"ui/atlas.abpk", "ui/font.abpk"}));
  EXPECT_EQ(manager->DependRoot.at("ui/atlas.abpk"), std::vector<std::string>{"ui/panel.abpk"});
  EXPECT_EQ(manager->DependRoot.at("ui/font.abpk"), std::vector<std::string>{"ui/panel.abpk"});
  EXPECT_EQ(refs("ui/panel.abpk"), 1);
  EXPECT_EQ(refs("ui/atlas.abpk"), 1);
  EXPECT_EQ(refs("ui/font.abpk"), 1);

  manager->UnloadAssetBundle("panel");
  // A count of zero unloads nothing yet: the three bundles wait for a flush, the panel ahead of
  // its dependencies.
  EXPECT_EQ(waiting(), (std::vector<std::string>{"ui/panel.abpk", "ui/atlas.abpk", "ui/font.abpk"}));

  // A reference before the flush keeps all three; unloading a dependency takes its dependent.
  manager->AddReferencedCount("ui/panel.abpk");
  EXPECT_TRUE(waiting().empty());
  // The panel goes first and the atlas after it, so no loaded bundle is left with its dependency
  // gone. The font stays, although the panel was its one dependent.
  manager->UnLoadByAbImmediately("atlas");
  EXPECT_EQ(unloadOrder(), (std::vector<std::string>{"ui/panel.abpk", "ui/atlas.abpk"}));
  EXPECT_EQ(loaded(), (std::vector<std::string>{"StreamingAssets", "ui/font.abpk"}));
}

// The atlas is still loading when the panel asks for it as a dependency. The panel has to wait for
// that load and not start a second one, so the 3 reads are atlas, font and panel.
TEST_F(ClassicLoaderTest, ADependencyPendingForAnotherRequestIsNotLoadedTwice) {
  int answered = 0;
  manager->LoadPrefab("atlas", "", [&](const AssetList*) { ++answered; });
  manager->LoadPrefab("panel", "A", [&](const AssetList*) { ++answered; });
  ASSERT_TRUE(runUntil([&] { return answered == 2; }));
  EXPECT_EQ(manager->count - loadsBefore, 3);
  EXPECT_FALSE(logged("已经加载了资源：ui/atlas.abpk"));
  EXPECT_EQ(refs("ui/atlas.abpk"), 2) << "its own request and the panel's";
}

// Each case sends two requests, one with a shell action and one with a script function. On failure
// the action isn't called at all, while the script function is called with no arguments. The wait
// therefore goes by a log line and not by the action.
TEST_F(ClassicLoaderTest, AFailedLoadAnswersScriptsWithoutArgumentsAndDropsADamagedModel) {
  initializeAnew({{"3dmodel/r9.abpk", {}}, {"ui/bad.abpk", {}}, {"ui/none.abpk", {}}});
  AppConst::WebUrl = "file://" + folder.path() + "/cdn/";
  const std::vector<std::uint8_t> garbage = {0x55, 'B', 'N', 'D', 1, 0, 0, 0, 3};
  putFile("3dmodel/r9.abpk", garbage);
  putFile("ui/bad.abpk", garbage);

  struct Case {
    const char* shortName;
    std::string full;
    std::string url;
    const char* why;
    bool fileLeft;
  };
  // The expected URL shows where the loader looked: in the data folder when the file is there, as
  // for r9 and bad, else under WebUrl plus "StreamingAssets/", as for none. Of the two damaged
  // files the one in 3dmodel/ is deleted and the one in ui/ stays. For none, false means that no
  // file has appeared.
  const std::vector<Case> cases = {
      {"r9", "3dmodel/r9.abpk", "file://" + dataFolder() + "3dmodel/r9.abpk", "16-byte header", false},
      {"bad", "ui/bad.abpk", "file://" + dataFolder() + "ui/bad.abpk", "16-byte header", true},
      {"none", "ui/none.abpk", "file://" + folder.path() + "/cdn/StreamingAssets/ui/none.abpk", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortName);
    clearLog();
    bool actionCalled = false;
    auto func = std::make_shared<RecordingFunction>();
    manager->LoadPrefab(c.shortName, "X", [&](const AssetList*) { actionCalled = true; });
    manager->LoadPrefab(c.shortName, std::vector<std::string>{"X"}, func);
    ASSERT_TRUE(runUntil([&] { return logged("OnLoadAsset--->>>" + c.full); }));
    EXPECT_TRUE(logged("gamelog   加载错误 ............." + c.url + "_", platform::LogLevel::Error));
    EXPECT_TRUE(logged(c.why, platform::LogLevel::Error)) << "the reason is in the line";
    EXPECT_FALSE(actionCalled);
    ASSERT_EQ(func->calls.size(), 1u);
    EXPECT_TRUE(func->calls[0].empty());
    EXPECT_EQ(std::filesystem::exists(dataFolder() + c.full), c.fileLeft);
    EXPECT_FALSE(manager->m_LoadedAssetBundles.contains(c.full));
    EXPECT_FALSE(manager->m_LoadRequests.contains(c.full));
  }
}

TEST_F(ClassicLoaderTest, ABundleOnlyOnTheCdnIsReadFromThere) {
  AppConst::WebUrl = "file://" + folder.path() + "/cdn/";
  // The CDN copy holds "FromCdn" where the local bundle from SetUp holds "Model", so the asset's
  // name tells which copy was read. Removing the local file is what sends the loader to WebUrl.
  assets_test::writeFile(folder.path() + "/cdn/StreamingAssets/3dmodel/r101.abpk",
                         templateBundle("3dmodel/r101.abpk", {"FromCdn"}));
  std::filesystem::remove(dataFolder() + "3dmodel/r101.abpk");
  AssetList got;
  manager->LoadPrefab("r101", "FromCdn", [&](const AssetList* a) { got = *a; });
  ASSERT_TRUE(runUntil([&] { return !got.empty(); })) << console.str();
  EXPECT_EQ(names(got), std::vector<std::string>{"FromCdn"});
  EXPECT_FALSE(std::filesystem::exists(dataFolder() + "3dmodel/r101.abpk")) << "the classic loader keeps no copy";
}

TEST_F(ClassicLoaderTest, ARecordWhoseBundleWentAwayIsLoadedAfresh) {
  for (bool forever : {false, true}) {
    SCOPED_TRACE(forever);
    // Called before the load, so the mark has to be kept by name and applied when a record is
    // made, both for the first load and for the reload.
    if (forever) manager->SetAbForever("r101");
    bool done = false;
    manager->LoadPrefab("r101", "Model", [&](const AssetList*) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    auto old = manager->m_LoadedAssetBundles.at("3dmodel/r101.abpk");
    EXPECT_EQ(old->m_forever, forever);
    auto oldBundle = old->m_AssetBundle;
    // Unloads the bundle without telling the manager: the record stays in m_LoadedAssetBundles,
    // but the next request can't use its bundle and has to read it again.
    oldBundle->unload(false);

    AssetList got;
    const std::int32_t loads = manager->count;
    manager->LoadPrefab("r101", "Model", [&](const AssetList* a) { got = *a; });
    ASSERT_TRUE(runUntil([&] { return !got.empty(); }));
    ASSERT_TRUE(got[0]);
    auto fresh = manager->m_LoadedAssetBundles.at("3dmodel/r101.abpk");
    EXPECT_NE(fresh, old);
    EXPECT_NE(fresh->m_AssetBundle, oldBundle);
    EXPECT_EQ(fresh->m_forever, forever) << "the forever list marks the new record again";
    EXPECT_EQ(manager->count, loads + 1);
    // References to a forever record aren't counted: it stays at 0 after a request, where an
    // ordinary record goes to 1.
    EXPECT_EQ(fresh->m_ReferencedCount, forever ? 0 : 1);
    manager->UnLoadByAbImmediately("r101");
  }
}

TEST_F(ClassicLoaderTest, ANameLeadingOutOfTheDataFolderIsRefused) {
  initializeAnew({{"../outside.abpk", {}}});
  // The file is a well-formed bundle, so the failure below comes from its name and not from its
  // content. The refusal ends like a failed load, with a script call that has no arguments, and
  // leaves the file in place.
  assets_test::writeFile(folder.path() + "/data/outside.abpk", templateBundle("outside.abpk", {"Main"}));
  auto func = std::make_shared<RecordingFunction>();
  manager->LoadPrefab("outside", std::vector<std::string>{"Main"}, func);
  ASSERT_TRUE(runUntil([&] { return !func->calls.empty(); }));
  EXPECT_TRUE(func->calls[0].empty());
  EXPECT_FALSE(manager->m_LoadedAssetBundles.contains("../outside.abpk"));
  EXPECT_TRUE(logged("../outside.abpk", platform::LogLevel::Error));
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/data/outside.abpk"));
}

TEST_F(ClassicLoaderTest, CallbacksThatFailDoNotStopTheOthers) {
  bool second = false;
  // The exception is caught and logged for this one callback, so the next request of the same load
  // is still answered. The request that threw keeps its reference, hence the count of 2.
  manager->LoadPrefab("atlas", "Atlas", [](const AssetList*) { throw std::runtime_error("boom"); });
  manager->LoadPrefab("atlas", "Atlas", [&](const AssetList*) { second = true; });
  ASSERT_TRUE(runUntil([&] { return second; }));
  EXPECT_TRUE(logged("the callback failed: boom", platform::LogLevel::Error));
  EXPECT_EQ(refs("ui/atlas.abpk"), 2);

  // Without the Lua host's binding a script callback cannot take the array: an error line,
  // and the shell's own callback still runs.
  Shell::SetScriptAssetsCaller({});
  auto func = std::make_shared<RecordingFunction>();
  bool action = false;
  manager->LoadAsset<platform::GameObjectTemplate>(
      "font", {"Font"}, [&](const AssetList*) { action = true; }, func);
  ASSERT_TRUE(runUntil([&] { return action; }));
  // After a failed load the script function is called without arguments; here the load succeeds
  // but the array can't be handed over, so the function isn't called at all.
  EXPECT_TRUE(func->calls.empty());
  EXPECT_TRUE(logged("no script binding for asset arrays", platform::LogLevel::Error));
}

// ---- sprites onto images ----

class ImageSourceTest : public AssetsTest {
 protected:
  void SetUp() override {
    putManifest({{"ui/icons.abpk", {}}});
    platform::AssetBundleWriter writer("ui/icons.abpk");
    writer.addTexture("sheet", assets_test::fakePng());
    writer.addSprite("gem", "sheet", platform::Rect{0, 0, 16, 16});
    putFile("ui/icons.abpk", writer.finish());
    initializeClassic();
    image = engine().scene().createObject("Icon")->addComponent<platform::Image>();
    // Disabled at the start, so that an enabled image later proves that the loader switched it on.
    image->setEnabled(false);
  }
  ResourceManager::ImageCallback recorder() {
    return [this](platform::Image* img) { shown.push_back(img); };
  }
  // The sprite "gem" is the 16-pixel square of its sheet.
  std::string spriteName() const { return image->sprite() && image->sprite()->rect().width == 16 ? "gem" : ""; }

  platform::Image* image = nullptr;
  std::vector<platform::Image*> shown;
};

TEST_F(ImageSourceTest, ClassicModeLoadsTheBundleFirstThenTakesTheSpriteWithoutAReference) {
  manager->SetSourceForImage(image, "icons", "gem", recorder());
  ASSERT_TRUE(runUntil([&] { return !shown.empty(); })) << console.str();
  EXPECT_EQ(shown, std::vector<platform::Image*>{image});
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(spriteName(), "gem");
  // This count is the baseline: taking a sprite from a loaded bundle must leave it unchanged, with
  // a callback or without one.
  const std::int32_t refs = manager->m_LoadedAssetBundles.at("ui/icons.abpk")->m_ReferencedCount;

  // Loaded now: the sprite is taken at once and no reference is added.
  image->setSprite(nullptr);
  manager->LoadSourceForImage(image, "icons", "gem", recorder());
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(spriteName(), "gem");
  manager->LoadSourceForImage(image, "icons", "gem");
  EXPECT_EQ(manager->m_LoadedAssetBundles.at("ui/icons.abpk")->m_ReferencedCount, refs);

  // Two failures that are logged and don't reach the callback: a sprite the bundle lacks, logged
  // with the full bundle name, and a null image, logged with the short name as it was passed.
  manager->SetSourceForImage(image, "icons", "missing", recorder());
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_TRUE(logged("加载图片失败：abname=ui/icons.abpk,asset=missing"));
  manager->SetSourceForImage(nullptr, "icons", "gem", recorder());
  EXPECT_TRUE(logged("Image Component is Null! abName = icons, assetName = gem"));
  EXPECT_EQ(shown.size(), 2u);
}

// The pipeline as SetSourceForImage uses it: keeps the request's action for the test to answer.
struct HeldPipeline : assets_test::RecordingPipeline {
  std::vector<Shell::AssetsAction> actions;
  // Starts no load; the test ends each request itself by running the stored action. names.at(0)
  // throws on an empty list, so a request has to name an asset.
  void LoadAsset(const std::string& abName, const std::vector<std::string>& names, platform::AssetType type,
                 Shell::AssetsAction action, std::shared_ptr<Shell::ScriptFunction>) override {
    calls.push_back("LoadAsset " + abName + " " + names.at(0) + " " + std::to_string(static_cast<int>(type)));
    actions.push_back(std::move(action));
  }
};

TEST_F(ImageSourceTest, TaskModeLoadsTheSpriteThroughThePipeline) {
  HeldPipeline pipeline;
  Shell::SetTaskPipeline(&pipeline);
  manager->newLoad = true;
  // The held pipeline opens nothing, so the answers are taken from a bundle built in memory. The
  // template "Panel" serves as a result of the wrong type.
  platform::AssetBundleWriter writer("ui/icons.abpk");
  writer.addTexture("sheet", assets_test::fakePng());
  writer.addSprite("gem", "sheet", platform::Rect{0, 0, 16, 16});
  writer.addTemplate("Panel", platform::ObjectDesc{});
  auto bundle = platform::loadAssetBundleFromMemory(writer.finish());
  const AssetList gem{bundle->loadAsset("gem", platform::AssetType::Sprite)};
  const AssetList notSprite{bundle->loadAsset("Panel", platform::AssetType::GameObject)};

  platform::Image* other = engine().scene().createObject("Other")->addComponent<platform::Image>();
  for (platform::Image* img : {image, image, image, other}) manager->SetSourceForImage(img, "icons", "gem", recorder());
  ASSERT_EQ(pipeline.actions.size(), 4u);
  EXPECT_EQ(pipeline.calls.front(), "LoadAsset icons gem 3");
  pipeline.actions[0](nullptr);  // a failed load
  // A null list and an asset that is no sprite end alike: no callback, and the image stays
  // disabled.
  pipeline.actions[1](&notSprite);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(image->enabled());
  pipeline.actions[2](&gem);
  EXPECT_EQ(shown, std::vector<platform::Image*>{image});
  EXPECT_EQ(spriteName(), "gem");
  EXPECT_TRUE(image->enabled());

  // An image destroyed while its sprite loads is left alone.
  engine().scene().destroyImmediate(other->gameObject());
  // The action still runs after its image is gone, so it has to notice that before it touches the
  // image.
  pipeline.actions[3](&gem);
  EXPECT_EQ(shown.size(), 1u);
  // The manager reaches this local object through a pointer, so it is uninstalled before it goes
  // out of scope.
  Shell::SetTaskPipeline(nullptr);
}
}  // namespace
