/*
 * Drives the task-mode loader through the manager and LoadManager, against files on disk and an
 * in-memory CDN. Requests for one bundle share a task, which holds a unit for each dependency and
 * one for the bundle itself, and is answered when these have finished. A release lowers the task's
 * use count; at zero the task waits until a flush disposes of it and lets go of its units. Tasks,
 * units and the key are static state that the fixture resets around each test, and startTaskMode
 * has to run before the first request. Further tests cover the XOR unscrambling of bundle bytes.
 */
#include <gtest/gtest.h>

#include "assets/load_pipeline_fixture.h"
#include "assets/util_bundles.h"

namespace pipeline_test {
namespace {

using Shell::LoadManager;

// The graph behind the counts below: panel and other share base, so its unit serves two tasks, and
// broken depends on missing. SetUp writes no file for missing, fresh and secret, so requests for
// these go to the CDN.
const std::vector<std::pair<std::string, std::vector<std::string>>> kBundles = {
    {"ui/base.abpk", {}},
    {"ui/missing.abpk", {}},
    {"ui/fresh.abpk", {}},
    {"ui/secret.abpk", {}},
    {"ui/shared.abpk", {}},
    {"ui/panel.abpk", {"ui/base.abpk"}},
    {"ui/other.abpk", {"ui/base.abpk", "ui/shared.abpk"}},
    {"ui/broken.abpk", {"ui/missing.abpk"}},
};

class LoadPipeline : public PipelineTest {
 protected:
  void SetUp() override {
    putBundle("ui/base.abpk", {"Base"});
    putBundle("ui/shared.abpk", {"Shared"});
    putBundle("ui/panel.abpk", {"Panel", "Extra"});
    putBundle("ui/other.abpk", {"Other"});
    putBundle("ui/broken.abpk", {"Broken"});
    startTaskMode(kBundles);
  }
};

TEST_F(LoadPipeline, RequestsOfOneBundleShareOneTaskAndAnswerInOrder) {
  std::vector<std::string> seen;
  manager->LoadPrefab("panel", std::vector<std::string>{"Panel", "Nope"}, recordInto(seen, "first"));
  manager->LoadPrefab("panel.abpk", "Extra", recordInto(seen, "second"));

  ASSERT_EQ(LoadManager::loadTaskDict.size(), 1u);
  auto panel = task("ui/panel.abpk");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->useCount, 2);
  ASSERT_EQ(panel->units.size(), 2u);  // the dependency first, its own unit last
  EXPECT_EQ(panel->units[0]->unitName, "ui/base.abpk");
  EXPECT_EQ(panel->units[1]->unitName, "ui/panel.abpk");
  // A unit counts the tasks that use it, not the requests: two requests for the panel give its
  // task a count of 2, but base a count of 1.
  EXPECT_EQ(unit("ui/base.abpk")->useCount, 1);
  EXPECT_TRUE(seen.empty());

  ASSERT_TRUE(runUntil([&] { return seen.size() == 2; })) << console.str();
  EXPECT_EQ(seen, (std::vector<std::string>{"first:Panel,<nil>,", "second:Extra,"}));
  EXPECT_TRUE(logged("Load Asset 'Nope' from AssetBundle 'panel' failed!"));
  // A finished task leaves loadTaskList but stays in loadTaskDict, where the next request finds
  // it.
  EXPECT_TRUE(LoadManager::loadTaskList.empty());
  EXPECT_TRUE(unit("ui/panel.abpk")->isloadFromLocal);

  // A finished task answers inside the call; an empty name list still takes a reference.
  manager->LoadPrefab("panel", "", recordInto(seen, "third"));
  EXPECT_EQ(seen.back(), "third:");
  EXPECT_EQ(panel->useCount, 3);
  // GetPrefab hands out an asset of the loaded bundle without taking a reference, so the count is
  // still 3 afterwards.
  EXPECT_TRUE(manager->GetPrefab("panel", "Panel"));
  EXPECT_EQ(panel->useCount, 3);
  EXPECT_EQ(manager->GetLoadUnit("ui/panel.abpk"), unit("ui/panel.abpk").get());
  EXPECT_EQ(web.matching("panel.abpk").size(), 1u);  // read once
}

TEST_F(LoadPipeline, AsynchronousRequestAndLoadAssetForLua) {
  std::vector<std::string> seen;
  manager->LoadAssetAsync("other", {"Other", "Gone"}, platform::AssetType::GameObject, recordInto(seen, "async"));
  std::string forLua;
  // The template is found when asked for as the general type Object too. Both requests join one
  // task, which gives the use count of 2.
  LoadManager::LoadAssetForLua("other", "Other", platform::AssetType::Object,
                               [&](std::shared_ptr<platform::Asset> a) { forLua = a ? a->name() : "null"; });
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << console.str();
  EXPECT_EQ(seen[0], "async:Other,<nil>,");
  EXPECT_EQ(forLua, "Other");
  EXPECT_EQ(task("ui/other.abpk")->useCount, 2);
}

// The bundle itself is on disk and its dependency is nowhere. One failed unit fails the whole
// task: the asset action gets a null list, and CreateTask calls its error callback and not its
// success callback.
TEST_F(LoadPipeline, AFailedDependencyFailsTheTaskWithItsError) {
  std::vector<std::string> seen;
  std::string errorText;
  manager->LoadPrefab("broken", "Broken", recordInto(seen, "action"));
  LoadManager::CreateTask(
      "broken", [&] { seen.push_back("success"); }, [&](const std::string& e) { errorText = e; });
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << console.str();
  EXPECT_EQ(seen, std::vector<std::string>{"action:null"});
  EXPECT_EQ(errorText, "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(logged(
      "load assetbundle 'http://cdn.test/StreamingAssets/ui/missing.abpk' faild.reason = HTTP/1.1 404 Not Found"));
  EXPECT_TRUE(logged("cnd load.http://cdn.test/StreamingAssets/ui/missing.abpk"));
  EXPECT_TRUE(unit("ui/broken.abpk")->m_AssetBundle);  // its own unit still opened

  // The failed unit keeps failing later requests at once, without a new download.
  std::string again;
  // The failure is remembered, so the error callback runs inside this call, and the count of
  // requests for missing.abpk stays at 1.
  LoadManager::CreateTask("broken", nullptr, [&](const std::string& e) { again = e; });
  EXPECT_EQ(again, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(web.matching("missing.abpk").size(), 1u);
}

TEST_F(LoadPipeline, BytesThatAreNoBundleFailTheUnit) {
  // Replaces the good file after the pipeline has started, which works because the file is read
  // when it is requested. The read succeeds, so the error names the bundle and the opening step
  // and not a transfer.
  assets_test::writeFile(dataFolder() + "ui/shared.abpk", {'n', 'o', 'p', 'e'});
  std::string errorText;
  LoadManager::CreateTask("shared", nullptr, [&](const std::string& e) { errorText = e; });
  ASSERT_TRUE(runUntil([&] { return !errorText.empty(); }));
  EXPECT_EQ(errorText, "load assetbundle 'ui/shared.abpk' faild.abCreateRequest");
}

TEST_F(LoadPipeline, ReleasesWaitUntilTheScriptsFlush) {
  bool done = false;
  manager->LoadPrefab("panel", "Panel", [&](const Shell::AssetList*) { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  auto panel = task("ui/panel.abpk");
  // Holding the template lets the test ask after the flush whether the asset was destroyed along
  // with its bundle.
  auto template_ = manager->GetPrefab("panel", "Panel");

  // The one request is released, so the count falls to 0 and the task goes on the wait list. With
  // -1 the dispose time is now() + 10, the same as UnloadAssetBundle sets further down.
  LoadManager::RemoveTask("panel", -1);
  EXPECT_TRUE(waiting(panel));
  EXPECT_FLOAT_EQ(panel->DisposeTime, now() + 10);
  // A new request takes it off the wait list again.
  manager->LoadPrefab("panel", "", [](const Shell::AssetList*) {});
  EXPECT_FALSE(waiting(panel));
  EXPECT_EQ(panel->DisposeTime, 0);

  manager->UnloadAssetBundle("panel");
  EXPECT_TRUE(waiting(panel));
  EXPECT_FLOAT_EQ(panel->DisposeTime, now() + 10);
  // The count is already 0. The surplus release is logged and the count stays at 0, so the next
  // request still raises it to 1.
  LoadManager::RemoveTask("panel", 10);  // one release too many
  EXPECT_EQ(panel->useCount, 0);
  EXPECT_TRUE(logged("loadtask use count less then zero!ui/panel.abpk"));
  LoadManager::RemoveTask("nothing", 10);
  EXPECT_TRUE(logged("remove task not found. taskName = nothing"));

  // The flush goes by the wait list and doesn't look at DisposeTime. It takes the unit of base
  // along with the panel's, as no other task uses it.
  manager->UnLoadUnUsedBundleCount(1);  // long before DisposeTime
  EXPECT_TRUE(logged("UnloadUnusedTask 1"));
  EXPECT_FALSE(task("ui/panel.abpk"));
  EXPECT_TRUE(LoadManager::WaitForUnLoads.empty());
  EXPECT_TRUE(LoadManager::unitDict.empty());
  EXPECT_TRUE(template_->destroyed());  // the bundle went with its assets
  // The test's own pointer keeps the task object alive after it has left the registry, so a second
  // disposal can be tried; it is logged and changes nothing.
  LoadManager::DisposeTaskInternal(panel);
  EXPECT_TRUE(logged("ui/panel.abpk is already disposed."));
}

TEST_F(LoadPipeline, SharedUnitsLastAsLongAsTheirTasksAndForeverUnitsStay) {
  int answered = 0;
  auto count = [&](const Shell::AssetList*) { ++answered; };
  manager->LoadPrefab("panel", "Panel", count);
  manager->LoadPrefab("other", "Other", count);
  ASSERT_TRUE(runUntil([&] { return answered == 2; }));
  EXPECT_EQ(unit("ui/base.abpk")->useCount, 2);
  manager->SetAbForever("shared");
  EXPECT_TRUE(unit("ui/shared.abpk")->isForever);

  // Disposes of the task at once, without the wait list. The count of base falls from 2 to 1, so
  // its unit stays for the other task, while the panel's own unit goes.
  LoadManager::DisposeTaskInternal(task("ui/panel.abpk"));
  ASSERT_TRUE(unit("ui/base.abpk"));
  EXPECT_EQ(unit("ui/base.abpk")->useCount, 1);
  EXPECT_FALSE(unit("ui/panel.abpk"));

  LoadManager::DisposeTaskInternal(task("ui/other.abpk"));
  EXPECT_FALSE(unit("ui/base.abpk"));
  // Other was the last task using both dependencies. Base is dropped, but shared carries the
  // forever mark and keeps its unit and its open bundle.
  ASSERT_TRUE(unit("ui/shared.abpk"));
  EXPECT_TRUE(unit("ui/shared.abpk")->m_AssetBundle);
  EXPECT_FALSE(unit("ui/shared.abpk")->m_AssetBundle->unloaded());
}

TEST_F(LoadPipeline, DisposingWhileLoadingAbortsAndCallsNothing) {
  // Without the local file the unit has to ask the CDN, and holdCdn leaves that request
  // unanswered, so the task is still loading when it is released and flushed.
  std::filesystem::remove(dataFolder() + "ui/other.abpk");
  holdCdn = true;
  bool called = false;
  manager->LoadPrefab("other", "Other", [&](const Shell::AssetList*) { called = true; });
  auto pending = web.matching("cdn.test/StreamingAssets/ui/other.abpk");
  ASSERT_EQ(pending.size(), 1u);
  manager->UnloadAssetBundle("other");
  manager->UnLoadUnUsedBundle();
  EXPECT_TRUE(pending[0]->aborted);
  // These frames give a late answer the chance to arrive; the action of a disposed task must not
  // be called any more.
  frames(3);
  EXPECT_FALSE(called);
  EXPECT_TRUE(LoadManager::unitDict.empty());
}

// A CDN download keeps its served bytes on disk, records the server's entry locally, and is
// read from the data folder the next time.
TEST_F(LoadPipeline, CdnDownloadIsSavedAsServedAndReadLocallyNextTime) {
  Shell::Main::bundleKey = 0x3C;
  Shell::AppConst::IsEncryptAb = true;
  std::vector<std::uint8_t> served = assets_test::templateBundle("ui/fresh.abpk", {"Fresh"});
  // XOR with the same key is its own inverse, so the function that unscrambles also produces the
  // scrambled bytes that the CDN serves.
  Shell::LoadUnit::DoSthCrazy(served, true);
  onCdn("ui/fresh.abpk", served);
  Shell::Md5Manager::AddServer("ui/fresh.abpk", "d41d8c", static_cast<std::int32_t>(served.size()));

  std::vector<std::string> seen;
  manager->LoadPrefab("fresh", "Fresh", recordInto(seen, "cdn"));
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << console.str();
  EXPECT_EQ(seen[0], "cdn:Fresh,");
  EXPECT_TRUE(logged("cnd load.http://cdn.test/StreamingAssets/ui/fresh.abpk?v=d41d8c"));
  std::ifstream in(dataFolder() + "ui/fresh.abpk", std::ios::binary);
  // The file has to match the served bytes, still scrambled, and not the opened ones: the second
  // load unscrambles what it reads, and a plain file would be spoilt by that.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), asText(served));
  auto local = Shell::Md5Manager::GetLocalRes("ui/fresh.abpk");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->md5, "d41d8c");
  EXPECT_TRUE(LoadManager::appendingToLocalResInfoList);

  // Release and flush together drop the unit; without them the next request would be answered from
  // the loaded bundle and would read no file.
  manager->UnloadAssetBundle("fresh");
  manager->UnLoadUnUsedBundle();
  seen.clear();
  manager->LoadPrefab("fresh", "Fresh", recordInto(seen, "local"));
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << console.str();
  EXPECT_EQ(seen[0], "local:Fresh,");
  EXPECT_EQ(web.requests.back()->url(), "file://" + dataFolder() + "ui/fresh.abpk");
  EXPECT_EQ(web.matching("cdn.test").size(), 1u);
}

// A full storage: the bundle still opens from memory, no torn file is left behind and the
// local list keeps no entry for it.
TEST_F(LoadPipeline, ACdnDownloadThatCannotBeSavedStillOpensAndLeavesNoFile) {
  std::vector<std::uint8_t> served = assets_test::templateBundle("ui/fresh.abpk", {"Fresh"});
  onCdn("ui/fresh.abpk", served);
  Shell::Md5Manager::AddServer("ui/fresh.abpk", "d41d8c", static_cast<std::int32_t>(served.size()));
  // Room for half of the bundle, so the save fails although the download is complete. The bundle
  // opens from the bytes in memory, and neither the file nor its .tmp may remain.
  desktop->files().setFreeSpace(served.size() / 2);

  std::vector<std::string> seen;
  manager->LoadPrefab("fresh", "Fresh", recordInto(seen, "cdn"));
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << console.str();
  EXPECT_EQ(seen[0], "cdn:Fresh,");
  EXPECT_TRUE(logged("保存文件" + dataFolder() + "ui/fresh.abpk失败，磁盘满了，reason：")) << console.str();
  EXPECT_FALSE(std::filesystem::exists(dataFolder() + "ui/fresh.abpk"));
  EXPECT_FALSE(std::filesystem::exists(dataFolder() + "ui/fresh.abpk.tmp"));
  EXPECT_FALSE(Shell::Md5Manager::GetLocalRes("ui/fresh.abpk"));
  EXPECT_FALSE(LoadManager::appendingToLocalResInfoList);
}

TEST_F(LoadPipeline, LocalListIsWrittenAtMostEveryTwentySeconds) {
  // The interval runs from the time noted here, so a frame has to pass before the download adds an
  // entry to the list.
  frames(1);  // the first tick notes the time
  const float start = LoadManager::_lastResInfoTime;
  ASSERT_GT(start, 0);
  onCdn("ui/fresh.abpk", assets_test::templateBundle("ui/fresh.abpk", {"Fresh"}));
  Shell::Md5Manager::AddServer("ui/fresh.abpk", "abc", 10);
  bool done = false;
  manager->LoadPrefab("fresh", "Fresh", [&](const Shell::AssetList*) { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  const std::string list = dataFolder() + "files.txt";

  // Checks before each frame that no list exists yet. The loop stops just short of twenty seconds,
  // and the frames after it carry the clock over the limit.
  while (now() - start <= 19.9f) {
    ASSERT_FALSE(std::filesystem::exists(list)) << "written early, at " << now();
    frames(1);
  }
  frames(3);
  ASSERT_TRUE(std::filesystem::exists(list));
  EXPECT_FALSE(LoadManager::appendingToLocalResInfoList);
  std::ifstream in(list);
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find("ui/fresh.abpk|abc|10"), std::string::npos);
}

TEST_F(LoadPipeline, ResetUninstallsAndForgetsEverything) {
  manager->LoadPrefab("panel", "Panel", [](const Shell::AssetList*) {});
  // The request is still running at this point, so Reset also has to cope with unfinished tasks.
  // GetUnit with false then finds no unit and creates none.
  LoadManager::Reset();
  EXPECT_FALSE(Shell::InstalledTaskPipeline());
  EXPECT_EQ(Shell::TickManager::Count(), 0u);
  EXPECT_TRUE(LoadManager::unitDict.empty());
  EXPECT_FALSE(LoadManager::GetUnit("panel", false));
}

// ---- unscrambling ----

class Unscramble : public PipelineTest {};

TEST_F(Unscramble, OnlyTheLowEightBitsOfTheKeyCount) {
  struct Case {
    std::int32_t key;
    bool encrypt;
    bool force;
    std::uint8_t expectFirst;  // of {0x55, 0x0F}
  };
  // 0x7A5 and -0x5B both have 0xA5 as their low byte, so they act like the first key: 0x55 ^ 0xA5
  // = 0xF0. The low byte of 0x100 is zero, so nothing changes. The last two rows show that without
  // IsEncryptAb the bytes change when forced and not otherwise.
  const Case cases[] = {
      {0xA5, true, false, 0x55 ^ 0xA5},
      {0x7A5, true, false, 0x55 ^ 0xA5},
      {-0x5B, true, false, 0x55 ^ 0xA5},
      {0x100, true, false, 0x55},
      {0, true, true, 0x55},
      {0xA5, false, false, 0x55},
      {0xA5, false, true, 0x55 ^ 0xA5},
  };
  for (const Case& c : cases) {
    Shell::Main::bundleKey = c.key;
    Shell::AppConst::IsEncryptAb = c.encrypt;
    std::vector<std::uint8_t> bytes = {0x55, 0x0F};
    Shell::LoadUnit::DoSthCrazy(bytes, c.force);
    EXPECT_EQ(bytes[0], c.expectFirst) << "key " << c.key << " encrypt " << c.encrypt << " force " << c.force;
    // The mask is the same for both bytes: with 0xA5 they become 0xF0 and 0xAA, and XOR with the
    // original values gives 0xA5 each time.
    EXPECT_EQ(bytes[1] ^ 0x0F, bytes[0] ^ 0x55);
  }
  // Equal addresses mean one variable under two names, so a key set through either is seen through
  // the other.
  EXPECT_EQ(&Shell::LoadUnit::key, &Shell::Main::bundleKey);
}

// The first byte decides: 0x55 marks a plain bundle, which is left alone. The second input starts
// with 0x55 ^ 0x33 = 0x66, so all its bytes are unscrambled.
TEST_F(Unscramble, NewDoSthCrazyLeavesPlainBundles) {
  Shell::Main::bundleKey = 0x33;
  std::vector<std::uint8_t> plain = {0x55, 1, 2};
  Shell::LoadUnit::NewDoSthCrazy(plain);
  EXPECT_EQ(plain, (std::vector<std::uint8_t>{0x55, 1, 2}));
  std::vector<std::uint8_t> scrambled = {0x55 ^ 0x33, 1 ^ 0x33};
  Shell::LoadUnit::NewDoSthCrazy(scrambled);
  EXPECT_EQ(scrambled, (std::vector<std::uint8_t>{0x55, 1}));
}

TEST_F(Unscramble, NothingInTheEditorUnlessForced) {
  desktop->device().platform = platform::RuntimePlatform::LinuxEditor;
  Shell::Main::bundleKey = 0x11;
  std::vector<std::uint8_t> bytes = {0x55};
  Shell::LoadUnit::DoSthCrazy(bytes, false);
  EXPECT_EQ(bytes[0], 0x55);
  Shell::LoadUnit::DoSthCrazy(bytes, true);
  EXPECT_EQ(bytes[0], 0x55 ^ 0x11);
}

TEST_F(Unscramble, GetEncryptAbBytesAlwaysUnscrambles) {
  Shell::Main::bundleKey = 0x42;
  Shell::AppConst::IsEncryptAb = false;
  // IsEncryptAb is off, yet both bytes change: 0x17 becomes 0x55 and 0x00 becomes 0x42. Another
  // extension or a missing file gives no bytes and a log line.
  putFile("lua/game_lua.abpk", {0x55 ^ 0x42, 0x00});
  auto bytes = Shell::Util::GetEncryptAbBytes(dataFolder() + "lua/game_lua.abpk");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x55, 0x42}));

  putFile("lua/notes.txt", {1});
  EXPECT_FALSE(Shell::Util::GetEncryptAbBytes(dataFolder() + "lua/notes.txt"));
  EXPECT_TRUE(logged("file is not assetbundle." + dataFolder() + "lua/notes.txt"));
  EXPECT_FALSE(Shell::Util::GetEncryptAbBytes(dataFolder() + "lua/absent.abpk"));
  EXPECT_TRUE(logged("absent.abpk"));
}

// A scrambled bundle on the CDN opens once the key has arrived.
TEST_F(LoadPipeline, ScrambledBundlesOpenWithTheServersKey) {
  Shell::Main::bundleKey = 0x1F7;
  std::vector<std::uint8_t> served = assets_test::templateBundle("ui/secret.abpk", {"Secret"});
  // Scrambled by hand with 0xF7, the low byte of the key 0x1F7, so the bundle opens only if the
  // loader cuts the key down the same way.
  for (auto& b : served) b ^= 0xF7;
  onCdn("ui/secret.abpk", served);
  std::vector<std::string> seen;
  manager->LoadPrefab("secret", "Secret", recordInto(seen, "s"));
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << console.str();
  EXPECT_EQ(seen[0], "s:Secret,");
}

}  // namespace
}  // namespace pipeline_test
