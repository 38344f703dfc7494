// The Lua host on the manual clock: where the script bundle comes from (data folder, CDN,
// one retry), the start order, the reader in bundle and development mode, the named calls,
// Close and the remote-debugger switch. The CDN is a FakeWebClient the tests answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/asset_callbacks.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/main.h"
#include "boot/util_log.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"
#include "resources/fake_web_client.h"
#include "resources/lua_const.h"
#include "resources/md5_manager.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"
#include "scripting/lua/lua_state.h"
#include "scripting/lua_loader.h"
#include "scripting/lua_manager.h"
#include "scripting/script_calls.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"

namespace {

using Shell::LuaManager;
using Shell::ScriptValue;
using ::testing::HasSubstr;

using Scripts = std::vector<std::pair<std::string, std::string>>;

// A script bundle holding each script as the text asset "<file>.lua.bytes".
std::vector<std::uint8_t> scriptBundle(const Scripts& scripts) {
  // Assets are stored under exactly the names given, so callers must include the .lua.bytes ending
  // that the reader looks for.
  platform::AssetBundleWriter writer("lua/game_lua.abpk");
  for (const auto& [asset, text] : scripts) writer.addText(asset, std::string_view(text));
  return writer.finish();
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Creates the parent folders first, since opening a stream does not. The temporary stream closes
// at the end of its statement, so the bytes are on disk before the manager reads them.
void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Main records that it ran; the continuation loads "Logic/Network", which defines the
// network entry, so the start order shows in `order`.
const Scripts kGoodScripts = {
    {"Main.lua.bytes", "order = { 'chunk' } function Main() order[#order + 1] = 'Main' end"},
    {"Network.lua.bytes",
     "Network = {} function Network.OnSocket(code, text) return 'got ' .. code .. ' ' .. text end"},
    {"Game.lua.bytes", "Game = {} function Game.Echo(...) return ... end Game.notAFunction = 3"},
};

// These values are static and outlive a test, so the fixture resets them both before and after
// each one. A bundle key of 0 lets the plain bundles of the other tests load as they are.
void resetManagerStatics() {
  Shell::AppConst::ResetToDefaults();
  Shell::Util::ResetPaths();
  Shell::Md5Manager::Reset();
  Shell::AppFacade::Reset();
  Shell::LuaConst::ResetToDefaults();
  Shell::Main::bundleKey = 0;
  Shell::setScriptHost(nullptr);
}

// Gives each test its own data folder, desktop platform and fake CDN. A test first prepares files,
// statics and the CDN's answer, then calls makeManager and start, and steps frames when an answer
// from the CDN is needed.
class LuaManagerTest : public ::testing::Test {
 protected:
  LuaManagerTest() {
    resetManagerStatics();
    Shell::AppConst::LuaBundleMode = true;
    Shell::AppConst::WebUrl = "http://cdn.test/assets/";
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), console));
    // The desktop platform has to exist first: its services are copied, the web client alone is
    // swapped for the fake, and the set is installed again.
    platform::Services services = platform::services();
    services.web = &web;
    platform::install(services);
  }
  // The object goes while its engine still exists, and the platform is released by hand while web,
  // whose address the services hold, is still alive; member order alone would destroy web first.
  ~LuaManagerTest() override {
    if (object) engine().scene().destroyImmediate(object);
    desktop.reset();
    resetManagerStatics();
  }

  // Kept out of the constructor so that a test can change modes and files first; the loader takes
  // its mode when the manager is made. The object owns the component, so the manager pointer is
  // valid only as long as the object.
  LuaManager& makeManager() {
    object = engine().scene().createObject("GameManager");
    manager = object->addComponent<LuaManager>();
    return *manager;
  }
  // Starts the scripts; the continuation counts its calls and records whether Main ran.
  void start() {
    // With a good local bundle the continuation runs inside InitStart; after a fetch it runs in a
    // later frame. It therefore works on the fixture's members, not on locals of the caller.
    manager->InitStart([this] {
      ++continued;
      // The guard on order gives nil instead of an error when Main.lua was not run, as in
      // development mode. The value is taken before the continuation script can change anything.
      orderAtContinuation = manager->state()->DoString("return order and table.concat(order, ' ')", "test");
      if (!continuationScript.empty()) manager->DoFile(continuationScript);
    });
  }
  // The name is placed in a chunk as an expression, so it may also be a path. An unset variable
  // compares equal to an empty ScriptValue.
  ScriptValue global(const std::string& name) {
    auto results = manager->state()->DoString("return " + name, "test");
    return results.empty() ? ScriptValue{} : results.front();
  }

  platform::Engine& engine() { return desktop->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  std::string bundlePath() const { return folder.path() + "/data/norvax/lua/game_lua.abpk"; }
  // Counts requests for the bundle's CDN address, answered or not, which is how the tests tell a
  // first fetch from a retry.
  std::size_t cdnFetches() const {
    return web.matching("http://cdn.test/assets/StreamingAssets/lua/game_lua.abpk").size();
  }
  // Matches part of a line at one exact level, so the same text logged at another level is not
  // counted.
  std::size_t logCount(const std::string& part, platform::LogLevel level) const {
    std::size_t n = 0;
    for (const auto& e : desktop->log().history())
      if (e.level == level && e.line.find(part) != std::string::npos) ++n;
    return n;
  }
  // The CDN answers every fetch with these bytes.
  void cdnServes(const std::vector<std::uint8_t>& bytes) {
    // The lambda holds its own copy of the bytes, so the caller's vector may go before a request
    // is answered.
    web.responder = [text = asText(bytes)](flow_test::FakeRequest& r) { r.succeed(text); };
  }

  // The folder and console are declared before the platform that is built on them, so they outlive
  // it.
  testing_support::TempFolder folder{"lua-manager"};
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  flow_test::FakeWebClient web;
  platform::GameObject* object = nullptr;
  LuaManager* manager = nullptr;
  // What the continuation runs, as the game manager runs its game script there.
  std::string continuationScript = "Logic/Network";
  int continued = 0;
  // Stays empty until the continuation runs, which keeps a start that never continued apart from
  // one where order was nil.
  std::optional<std::vector<ScriptValue>> orderAtContinuation;
};

TEST_F(LuaManagerTest, ALocalBundleStartsInOrderAndTheScriptsAreReachable) {
  writeFile(bundlePath(), asText(scriptBundle(kGoodScripts)));
  makeManager();
  EXPECT_EQ(Shell::scriptHost(), nullptr);  // not before the state starts
  start();

  EXPECT_EQ(continued, 1);
  EXPECT_EQ(cdnFetches(), 0u);
  ASSERT_TRUE(orderAtContinuation);
  EXPECT_EQ(orderAtContinuation->at(0), ScriptValue{std::string("chunk Main")});  // Main ran before the continuation
  // The network entry was looked up after the continuation defined it.
  auto reply = manager->CallLuaNetwork({std::int64_t{101}, std::string("hello")});
  ASSERT_TRUE(reply);
  // The code arrives as an integer: a float would have been joined into the text as 101.0.
  EXPECT_EQ(reply->at(0), ScriptValue{std::string("got 101 hello")});
  // Named calls of the shell reach the scripts.
  manager->DoFile("Logic/Game");
  auto echoed = Shell::Util::CallMethod("Game", "Echo", {std::int64_t{7}, std::string("x")});
  ASSERT_TRUE(echoed);
  // Arguments and results keep their types on the way through Lua: the integer comes back as an
  // integer, the text as text.
  EXPECT_EQ(*echoed, (std::vector<ScriptValue>{std::int64_t{7}, std::string("x")}));
  // The looper runs: a coroutine wait resumes on game time.
  manager->state()->DoString("StartCoroutine(function() WaitForSeconds(0.25) waited = true end)", "test");
  // One frame is not enough for the wait of 0.25 seconds; after four in all it is over.
  frames(1);
  EXPECT_EQ(global("waited"), ScriptValue{});
  frames(3);
  EXPECT_EQ(global("waited"), ScriptValue{true});
  EXPECT_EQ(logCount("LuaInitStart", platform::LogLevel::Log), 1u);
}

// The broken file makes the first load fail, so the start turns to the CDN. The answer must match
// the resource list in size and md5 before it replaces the local file and is loaded as the second
// attempt.
TEST_F(LuaManagerTest, ACorruptLocalBundleIsDeletedFetchedOnceFromTheCdnAndLoaded) {
  writeFile(bundlePath(), "not a bundle at all");
  const std::vector<std::uint8_t> good = scriptBundle(kGoodScripts);
  cdnServes(good);
  const std::string md5 = Shell::Util::md5file(std::span<const std::uint8_t>(good));
  Shell::Md5Manager::AddServer("lua/game_lua.abpk", md5, static_cast<std::int32_t>(good.size()));
  makeManager();
  start();
  // The failed load has only sent the request so far; the answer is handled while frames run.
  EXPECT_EQ(continued, 0);
  frames(5);

  EXPECT_EQ(cdnFetches(), 1u);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(readFile(bundlePath()), asText(good));
  // The finished download must not leave its temporary neighbour behind.
  EXPECT_FALSE(std::filesystem::exists(bundlePath() + ".tmp"));
  ASSERT_TRUE(Shell::Md5Manager::GetLocalRes("lua/game_lua.abpk"));
  // Saving the bundle also records its md5 as the local one, so the local entry now equals the
  // server's.
  EXPECT_EQ(Shell::Md5Manager::GetLocalRes("lua/game_lua.abpk")->md5, md5);
  EXPECT_EQ(logCount("load lua from cdn success.len=" + std::to_string(good.size()), platform::LogLevel::Log), 1u);
  // The flag records that a load failed at some point; it stays set although the second attempt
  // succeeded.
  EXPECT_TRUE(manager->initFail);
  // More frames show that the start is over: neither the continuation nor the fetch is repeated.
  frames(5);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(cdnFetches(), 1u);
}

// Code the resource list does not vouch for is neither saved nor run.
TEST_F(LuaManagerTest, ACdnBundleThatIsNotTheListedFileIsRefused) {
  const std::vector<std::uint8_t> good = scriptBundle(kGoodScripts);
  cdnServes(good);
  // The listed size is right, so the md5 alone makes the downloaded file differ from the list.
  Shell::Md5Manager::AddServer("lua/game_lua.abpk", "0123456789abcdef0123456789abcdef",
                               static_cast<std::int32_t>(good.size()));
  makeManager();
  start();
  frames(10);

  EXPECT_EQ(continued, 0);
  EXPECT_EQ(cdnFetches(), 2u) << "the one retry fetches again";
  EXPECT_FALSE(std::filesystem::exists(bundlePath()));
  EXPECT_EQ(logCount("is not the file of the resource list", platform::LogLevel::Error), 2u);
  EXPECT_EQ(logCount("load lua from cdn success", platform::LogLevel::Log), 0u);
}

TEST_F(LuaManagerTest, ABundleWithoutMainAndABadCdnBundleStopTheStartAfterOneFetch) {
  // The bundle is well formed and opens, but has no Main script, so the failure comes after
  // loading and not from the file format.
  const std::vector<std::uint8_t> noMain = scriptBundle({{"Other.lua.bytes", "x = 1"}});
  writeFile(bundlePath(), asText(noMain));
  cdnServes(noMain);
  makeManager();
  start();
  frames(10);

  EXPECT_EQ(logCount("LoadLuaBundle", platform::LogLevel::Log), 2u);  // two loads
  // The failed local load already used up the one retry. The fetched bundle is the second attempt,
  // so its failure ends the start, whereas a start without any local file may fetch twice.
  EXPECT_EQ(cdnFetches(), 1u);
  EXPECT_EQ(continued, 0);
  EXPECT_TRUE(manager->initFail);
  // The second failure removes the file again, so the next start does not meet the same bundle.
  EXPECT_FALSE(std::filesystem::exists(bundlePath()));
  // The host is installed only by a start that succeeds, so shell calls find no scripts here.
  EXPECT_EQ(Shell::scriptHost(), nullptr);
  EXPECT_EQ(manager->CallLuaNetwork({}), std::nullopt);
}

TEST_F(LuaManagerTest, NoLocalBundleAndAFailingCdnMeanTwoFetchesThenTheStartStops) {
  web.responder = [](flow_test::FakeRequest& r) { r.fail("HTTP/1.1 404 Not Found"); };
  makeManager();
  start();
  frames(10);

  // With no local file the first fetch is the first attempt and the second is its retry. Each
  // failure logs one error with the status text.
  EXPECT_EQ(cdnFetches(), 2u);
  EXPECT_EQ(logCount("load lua from cdn fail.HTTP/1.1 404 Not Found", platform::LogLevel::Error), 2u);
  EXPECT_EQ(continued, 0);
  EXPECT_TRUE(manager->initFail);
  // Without this the manager could look busy forever after giving up.
  EXPECT_FALSE(manager->fetching());
}

TEST_F(LuaManagerTest, AScrambledBundleIsUnscrambledWithTheBundleKey) {
  Shell::Main::bundleKey = 0x5A;
  std::vector<std::uint8_t> bytes = scriptBundle(kGoodScripts);
  // XOR with the same key undoes itself: 0x41 becomes 0x1B, and 0x1B becomes 0x41 again. The
  // manager can therefore apply the same step when reading.
  for (std::uint8_t& b : bytes) b ^= 0x5A;
  writeFile(bundlePath(), asText(bytes));
  makeManager();
  start();
  EXPECT_EQ(continued, 1);
  // No fetch means that the local file was accepted as it stood; an unreadable one would have been
  // deleted and requested again.
  EXPECT_EQ(cdnFetches(), 0u);
}

TEST_F(LuaManagerTest, TheReaderKeysBundleScriptsByFileNameAndReportsWhatItTried) {
  // The asset name is what follows the last slash, with .lua added if it is not there and .bytes
  // after it. A slash in first place does not count as a folder, so /Top keeps it.
  const struct {
    std::string name;
    std::string asset;
  } cases[] = {
      {"Logic/Game", "Game.lua.bytes"}, {"UI/Game", "Game.lua.bytes"}, {"Main.lua", "Main.lua.bytes"},
      {"a/b/c.lua", "c.lua.bytes"},     {"/Top", "/Top.lua.bytes"},    {"Plain", "Plain.lua.bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shell::LuaLoader::BundleAssetName(c.name), c.asset) << c.name;

  // The bundle below has no Network script, so the default continuation would fail.
  continuationScript.clear();
  makeManager();
  Shell::LuaLoader& reader = *manager->loader();
  EXPECT_EQ(Shell::LuaLoader::Instance(), &reader);
  EXPECT_EQ(reader.ReadFile("Main.lua"), std::nullopt);  // no bundle open yet

  writeFile(bundlePath(), asText(scriptBundle({
                              {"Main.lua.bytes", "function Main() end"},
                              {"Game.lua.bytes", "return 'the one Game'"},
                              {"Helper.lua.bytes", "return { twice = function(n) return 2 * n end }"},
                          })));
  start();
  // Folders are dropped from the key, so both names run the same asset. Script file names must
  // therefore be unique across the whole bundle.
  EXPECT_EQ(manager->DoFile("Logic/Game"), manager->DoFile("UI/Game"));
  EXPECT_EQ(manager->DoFile("UI/Game").at(0), ScriptValue{std::string("the one Game")});
  // The dots of a require name act as folders, so only Helper is left for the look-up.
  EXPECT_EQ(manager->state()->DoString("return require('Common.Helper').twice(21)", "test").at(0),
            ScriptValue{std::int64_t{42}});
  try {
    manager->DoFile("Logic/Missing");
    ADD_FAILURE() << "a missing script ran";
  } catch (const Shell::Lua::LuaError& e) {
    // The message has to carry both the name asked for and the asset name tried, as the two
    // differ.
    EXPECT_THAT(e.what(), HasSubstr("cannot open Logic/Missing"));
    EXPECT_THAT(e.what(), HasSubstr("Missing.lua.bytes"));
  }
}

TEST_F(LuaManagerTest, CallFunctionOnAPathNamingNoFunctionGivesNullopt) {
  writeFile(bundlePath(), asText(scriptBundle(kGoodScripts)));
  makeManager();
  start();
  manager->DoFile("Logic/Game");
  // The paths break at different points: a missing table, a missing field, a field holding the
  // number 3, and a step into a function as if it were a table.
  for (const char* path : {"Nope.Nothing", "Game.Missing", "Game.notAFunction", "Game.Echo.deeper"}) {
    EXPECT_EQ(manager->CallFunction(path, {}), std::nullopt) << path;
  }
  EXPECT_EQ(Shell::Util::CallMethod("Game", "Missing"), std::nullopt);
  // A script error is not a miss: it reaches the caller.
  manager->state()->DoString("function Game.Fail() error('boom') end", "test");
  EXPECT_THROW(manager->CallFunction("Game.Fail", {}), Shell::Lua::LuaError);
}

TEST_F(LuaManagerTest, AScriptFunctionGivenToABundleLoadGetsTheAssetsAsOneArray) {
  // No start is needed: the state exists as soon as the manager is made.
  makeManager();
  // The function reads the length, then the name of the first asset and the text of the second, so
  // the expected result proves the count, the order and the element type. A nil list gives none.
  manager->state()->DoString(
      "function Got(list) got = list and (#list .. ' ' .. list[1].name .. ' ' .. list[2].text) or 'none' end", "test");
  auto got = manager->state()->GetFunction("Got");
  ASSERT_TRUE(got);
  const Shell::AssetList assets = {std::make_shared<platform::TextAsset>("a", std::vector<std::uint8_t>{'x'}),
                                   std::make_shared<platform::TextAsset>("b", std::vector<std::uint8_t>{'y', 'z'})};
  Shell::CallScriptWithAssets(*got, &assets);
  EXPECT_EQ(global("got"), ScriptValue{std::string("2 a yz")});
  // A null list reaches the script as nil, not as an empty table, so a script can tell a failed
  // load from one without assets.
  Shell::CallScriptWithAssets(*got, nullptr);
  EXPECT_EQ(global("got"), ScriptValue{std::string("none")});
}

TEST_F(LuaManagerTest, DevelopmentModeReadsTheFoldersAndSkipsMainButContinues) {
  // Has to be set before makeManager, because the loader picks up the mode when it is made.
  Shell::AppConst::LuaBundleMode = false;
  const std::string scripts = folder.path() + "/install/NorVax/Lua/";
  writeFile(scripts + "Main.lua", "function Main() mainRan = true end");
  writeFile(scripts + "Logic/Network.lua", "Network = {} function Network.OnSocket(code) return 'dev ' .. code end");
  makeManager();
  EXPECT_FALSE(manager->loader()->beZip);
  start();

  EXPECT_EQ(continued, 1);
  // Main.lua is there and would set the variable, so nil shows that Main was not called, although
  // the continuation ran.
  EXPECT_EQ(global("mainRan"), ScriptValue{});
  EXPECT_TRUE(manager->pathInited);
  auto reply = manager->CallLuaNetwork({std::int64_t{102}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->at(0), ScriptValue{std::string("dev 102")});
  EXPECT_TRUE(web.requests.empty());
  try {
    manager->DoFile("Nowhere");
    ADD_FAILURE() << "a missing script ran";
  } catch (const Shell::Lua::LuaError& e) {
    // In this mode the error names the full path tried, folder included.
    EXPECT_THAT(e.what(), HasSubstr(scripts + "Nowhere.lua"));
  }
}

TEST_F(LuaManagerTest, CloseReleasesEverythingOnceAndASecondCloseDoesNothing) {
  writeFile(bundlePath(), asText(scriptBundle(kGoodScripts)));
  makeManager();
  start();
  // Leaves a live handler behind, so that the frames after Close would fail if the looper still
  // called into the state.
  manager->state()->DoString("UpdateBeat:Add(function() beats = (beats or 0) + 1 end)", "test");
  ASSERT_EQ(Shell::scriptHost(), manager);

  manager->Close();
  EXPECT_EQ(manager->state(), nullptr);
  EXPECT_EQ(manager->loader(), nullptr);
  EXPECT_EQ(Shell::LuaLoader::Instance(), nullptr);
  EXPECT_EQ(Shell::scriptHost(), nullptr);
  EXPECT_EQ(Shell::Util::CallMethod("Game", "Echo"), std::nullopt);
  EXPECT_EQ(manager->CallFunction("Game.Echo", {}), std::nullopt);
  EXPECT_EQ(manager->CallLuaNetwork({}), std::nullopt);
  // Running a file on a closed manager is an error, while the named calls above just report a
  // miss.
  EXPECT_THROW(manager->DoFile("Logic/Game"), std::logic_error);
  EXPECT_NO_THROW(manager->Close());
  EXPECT_NO_THROW(manager->LuaGC());
  frames(2);  // the looper is gone with the state
  // A start after Close logs one error and goes no further; the empty continuation is never
  // called.
  manager->InitStart({});
  EXPECT_EQ(logCount("the Lua state is closed", platform::LogLevel::Error), 1u);
}

// What a named call kept belongs to its state: a new state answers with its own functions.
TEST_F(LuaManagerTest, NamedCallsReachTheStateThatReplacedAClosedOne) {
  std::vector<ScriptValue> results;
  for (std::int64_t generation : {1, 2}) {
    // Each round makes a new host on the stack, perhaps at the same address as the last, so a
    // remembered function must not be matched by address alone. InitStart is not used, hence the
    // host is installed by hand.
    LuaManager host;
    host.state()->DoString("Game = { Which = function() return " + std::to_string(generation) + " end }", "test");
    Shell::setScriptHost(&host);
    ASSERT_TRUE(Shell::Util::CallMethod("Game", "Which", {}, results));
    EXPECT_EQ(results, std::vector<ScriptValue>{generation});
    EXPECT_EQ(Shell::Util::CallMethod("Game", "Which"), std::vector<ScriptValue>{generation});
    host.Close();
    EXPECT_FALSE(Shell::Util::CallMethod("Game", "Which", {}, results));
    // A miss also clears the caller's vector, so the answer of the previous call cannot be taken
    // for a new one.
    EXPECT_TRUE(results.empty());
  }
}

TEST_F(LuaManagerTest, CallsQueuedForTheCloseReachTheScriptsOnceAndInOrder) {
  writeFile(bundlePath(), asText(scriptBundle(kGoodScripts)));
  makeManager();
  start();
  manager->state()->DoString("Game = {} function Game.Echo(...) return ... end", "test");
  std::vector<std::string> made;
  // Builds a queued call that goes through the scripts and records what came back. The name is
  // copied because the call runs long after this function has returned; if the host were
  // uninstalled too early, the list would show no scripts.
  const auto call = [&](const std::string& name) {
    return [&made, name] {
      auto echoed = Shell::Util::CallMethod("Game", "Echo", {std::string(name)});
      made.push_back(echoed && !echoed->empty() ? std::get<std::string>(echoed->front()) : "no scripts");
    };
  };
  manager->BeforeClose(call("first"));
  // An exception from one queued call is logged and must not keep the later ones from running.
  manager->BeforeClose([] { throw std::runtime_error("the scripts are broken"); });
  manager->BeforeClose(call("last"));
  manager->Close();
  EXPECT_EQ(made, (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(logCount("a last call failed: the scripts are broken", platform::LogLevel::Error), 1u);
  EXPECT_EQ(Shell::scriptHost(), nullptr);
  // Nothing is queued on a closed host, and nothing runs twice.
  manager->BeforeClose(call("late"));
  manager->Close();
  EXPECT_EQ(made.size(), 2u);
}

TEST_F(LuaManagerTest, DestroyingTheManagerDuringAFetchStopsItAndUninstallsTheHost) {
  makeManager();  // no local bundle; the CDN never answers
  start();
  ASSERT_TRUE(manager->fetching());
  // Unlike destroyImmediate, this destruction is carried out while the following frames run.
  engine().scene().destroy(object);
  frames(2);
  // Cleared so that the fixture's destructor does not destroy the object a second time.
  object = nullptr;
  EXPECT_EQ(Shell::scriptHost(), nullptr);
  EXPECT_EQ(LuaManager::Instance, nullptr);
  // The request outlives the manager in the fake client, and its late answer must neither reach
  // the destroyed manager nor run the continuation.
  web.requests.front()->succeed(asText(scriptBundle(kGoodScripts)));
  frames(2);
  EXPECT_EQ(continued, 0);
}

TEST_F(LuaManagerTest, TheDebuggerAddressIsSetAsAValueOnlyWhenTheDebuggerFolderExists) {
  makeManager();
  // The text closes a Lua string and adds a statement of its own. Were it pasted into a chunk,
  // injected would become true; passed as a value, it stays plain text.
  const std::string ip = "10.0.0.1'; injected = true; --";
  manager->OpenZbsDebugger(ip);
  EXPECT_EQ(logCount("ZeroBraneStudio not install or LuaConst.zbsDir not right", platform::LogLevel::Warning), 1u);
  // Without the folder the call only warns and leaves the variable unset.
  EXPECT_EQ(global("DebugServerIp"), ScriptValue{});

  std::filesystem::create_directories(Shell::LuaConst::zbsDir);
  manager->OpenZbsDebugger(ip);
  EXPECT_EQ(global("DebugServerIp"), ScriptValue{ip});
  EXPECT_EQ(global("injected"), ScriptValue{});
}

}  // namespace
