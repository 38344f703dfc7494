// Shell.LuaManager and Shell.Util.CallMethod as a script sees them, from a state of its own
// (the bindings under test) calling into a started Lua manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"
#include "resources/lua_const.h"
#include "resources/util_paths.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_lua_host.h"
#include "scripting/api/bind_registry.h"
#include "scripting/lua/lua_state.h"
#include "scripting/lua_manager.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"

namespace {

using Shell::ScriptValue;
using ::testing::HasSubstr;

// Drives the Lua manager's bindings with two Lua states at work: the fixture's own, which runs the
// test chunks, and the manager's, which holds the game scripts and is reached through the
// bindings. A test starts a manager from a bundle written to a temporary folder, then evaluates
// chunks that call into it. Settings, paths, facade and script host are process-wide, so they are
// reset before each test sets up and again after it tears down.
void resetHostStatics() {
  Shell::AppConst::ResetToDefaults();
  Shell::Util::ResetPaths();
  Shell::AppFacade::Reset();
  Shell::LuaConst::ResetToDefaults();
  Shell::setScriptHost(nullptr);
}

class BindLuaHostTest : public ::testing::Test {
 protected:
  BindLuaHostTest() {
    resetHostStatics();
    // Has to follow the reset, which would put the default back.
    Shell::AppConst::LuaBundleMode = true;
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), console));
    Shell::BindEngineApi(script.binder());
    Shell::BindRegistryApi(script.binder());
    Shell::BindLuaHost(script.binder());
  }
  // The script state closes first, while the engine objects its values may refer to still exist.
  // The desktop and its scene go next, and the statics last, once nothing built on them is left.
  ~BindLuaHostTest() override {
    script.Close();
    desktop.reset();
    resetHostStatics();
  }

  // A manager whose bundle defines Game.Echo and a Main that counts its runs.
  Shell::LuaManager& startedManager() {
    platform::AssetBundleWriter writer("lua/game_lua.abpk");
    // 'mains or 0' keeps the count when the chunk is loaded again into the same state, so a second
    // start yields 2 and not 1.
    writer.addText("Main.lua.bytes", std::string_view("mains = mains or 0 function Main() mains = mains + 1 end"));
    writer.addText("Game.lua.bytes", std::string_view("Game = {} function Game.Echo(...) return ... end"));
    const std::vector<std::uint8_t> bytes = writer.finish();
    const std::string path = folder.path() + "/data/norvax/lua/game_lua.abpk";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes.begin(), bytes.end());
    // The scene owns the component, so the returned reference is good for as long as desktop
    // lives.
    auto* manager = desktop->engine().scene().createObject("GameManager")->addComponent<Shell::LuaManager>();
    // An empty continuation is accepted. Main runs here once, which the count in the last test
    // relies on; Game is loaded separately so that Game.Echo exists before a test calls it.
    manager->InitStart({});
    manager->DoFile("Logic/Game");
    return *manager;
  }

  // Runs in the fixture's state, not the manager's. Further results are dropped, and a chunk that
  // returns nothing reads as nil.
  ScriptValue eval(const std::string& chunk) {
    auto results = script.DoString(chunk, "test");
    return results.empty() ? ScriptValue{} : results.front();
  }
  // The chunk is wrapped in a function under pcall, so it must be statements. A chunk that
  // succeeds gives 'no error', which makes a failed match easy to read.
  std::string error(const std::string& chunk) {
    auto v = eval("local ok, err = pcall(function() " + chunk + " end) return ok and 'no error' or tostring(err)");
    return std::get<std::string>(v);
  }

  // The desktop is configured with this folder's path and with console, so both are declared
  // before it and outlive it.
  testing_support::TempFolder folder{"bind-lua-host"};
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  Shell::Lua::LuaState script;
};

TEST_F(BindLuaHostTest, UtilCallMethodIsNilWithoutAManagerAndReachesTheScriptsOfOne) {
  EXPECT_EQ(eval("return Shell.Util.CallMethod('Game', 'Echo', {1})"), ScriptValue{});
  EXPECT_EQ(eval("return Shell.LuaManager.Instance"), ScriptValue{});

  startedManager();
  // The table goes into the manager's state and the results come back as a new list. Addition
  // binds tighter than '..', so 4 + 1 joined to 'b' is '5b'.
  EXPECT_EQ(eval("local r = Shell.Util.CallMethod('Game', 'Echo', {4, 'b'}) return r[1] + 1 .. r[2]"),
            ScriptValue{std::string("5b")});
  // Without arguments Echo returns nothing, which arrives as an empty table; a function that does
  // not exist gives nil instead, so a script can tell the two apart.
  EXPECT_EQ(eval("return #Shell.Util.CallMethod('Game', 'Echo')"), ScriptValue{std::int64_t{0}});
  EXPECT_EQ(eval("return Shell.Util.CallMethod('Game', 'Missing', {})"), ScriptValue{});
}

TEST_F(BindLuaHostTest, TheManagerOffersItsOperationsAndFieldsToTheScripts) {
  Shell::LuaManager& manager = startedManager();
  script.DoString("lm = Shell.LuaManager.Instance", "test");

  EXPECT_EQ(eval("return lm:CallFunction('Game.Echo', {'x'})[1]"), ScriptValue{std::string("x")});
  EXPECT_EQ(eval("return lm:CallFunction('Game.Nothing')"), ScriptValue{});
  EXPECT_EQ(eval("return #lm:DoFile('UI/Game')"), ScriptValue{std::int64_t{0}});  // the chunk returns nothing
  EXPECT_EQ(eval("return lm.luaFileName"), ScriptValue{std::string("lua/game_lua.abpk")});
  EXPECT_EQ(eval("return lm.pathInited"), ScriptValue{true});
  script.DoString("lm.testLuaBundle = true lm.initFail = true", "test");
  EXPECT_TRUE(manager.testLuaBundle);
  EXPECT_TRUE(manager.initFail);
  EXPECT_THAT(error("Shell.LuaManager.Instance = nil"), HasSubstr("read-only"));
  EXPECT_THAT(error("lm:DoFile('Logic/Missing')"), HasSubstr("cannot open Logic/Missing"));

  // The second Close must do no harm. After it the manager has no state, and CallMethod answers
  // nil just as it did before a manager existed.
  script.DoString("lm:LuaGC() lm:Close() lm:Close()", "test");
  EXPECT_EQ(manager.state(), nullptr);
  EXPECT_EQ(eval("return Shell.Util.CallMethod('Game', 'Echo', {1})"), ScriptValue{});
}

TEST_F(BindLuaHostTest, InitStartFromAScriptCallsItsContinuationAfterMain) {
  Shell::LuaManager& manager = startedManager();
  script.DoString("lm = Shell.LuaManager.Instance", "test");
  // A second start from the scripts runs Main again and then the script's continuation.
  script.DoString("lm:InitStart(function() seen = Shell.Util.CallMethod('Game', 'Echo', {'done'})[1] end)", "test");
  EXPECT_EQ(eval("return seen"), ScriptValue{std::string("done")});
  // One run came from startedManager and one from the script's InitStart. The count lives in the
  // manager's state, whereas seen was set in the fixture's.
  EXPECT_EQ(manager.state()->DoString("return mains", "t").at(0), ScriptValue{std::int64_t{2}});
}

}  // namespace
