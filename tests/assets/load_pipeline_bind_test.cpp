// The pipeline's script classes, checked through Lua.
#include <gtest/gtest.h>

#include "assets/load_pipeline_fixture.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_load_pipeline.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_state.h"

namespace pipeline_test {
namespace {

class PipelineScripts : public PipelineTest {
 protected:
  void SetUp() override {
    putBundle("ui/panel.abpk", {"Panel"});
    startTaskMode({{"ui/panel.abpk", {}}});
    lua = std::make_unique<Shell::Lua::LuaState>();
    Shell::Lua::LuaBinder& bind = lua->binder();
    bind.class_<Shell::ScriptApi::UtilClass>("Shell", "Util").constructor<>();
    Shell::BindEngineApi(bind);
    Shell::BindLoadPipeline(bind);
  }
  // Runs before the base class destructor, so the Lua state is closed first and the pipeline's
  // statics are reset after it.
  void TearDown() override { lua.reset(); }

  // Looks at the first result alone. Numbers, booleans and nil come back as "<not a string>",
  // which is why the chunks wrap such values in tostring.
  std::string run(const std::string& chunk) {
    auto results = lua->DoString(chunk, "test");
    if (results.empty()) return "<none>";
    if (auto* s = std::get_if<std::string>(&results.front())) return *s;
    return "<not a string>";
  }
  std::string luaError(const std::string& chunk) {
    return run("local ok, err = pcall(function() " + chunk + " end) return ok and 'no error' or tostring(err)");
  }

  std::unique_ptr<Shell::Lua::LuaState> lua;
};

TEST_F(PipelineScripts, ScriptsLoadReleaseAndFlushThroughLoadManager) {
  run(R"(
    seen = {}
    LoadManager.CreateTask("panel", function() seen[#seen + 1] = "done" end, nil)
    LoadManager.LoadAssetForLua("panel", "Panel", AssetType.GameObject, function(a) seen[#seen + 1] = a.name end)
  )");
  ASSERT_TRUE(runUntil([&] { return run("return tostring(#seen)") == "2"; })) << console.str();
  // The task is used twice, by CreateTask and by LoadAssetForLua. It has one unit because the
  // panel has no dependencies, and the load list is empty because the task has finished, although
  // loadTaskDict still holds it.
  EXPECT_EQ(run(R"(
    local t = LoadManager.loadTaskDict["ui/panel.abpk"]
    local u = LoadManager.GetUnit("panel", false)
    return table.concat(seen, ",") .. "|" .. t.useCount .. "|" .. #t.units .. "|" .. u.unitName .. "|" ..
           u:LoadPrefab("Panel").name .. "|" .. tostring(u.isloadFromLocal) .. "|" .. tostring(#LoadManager.loadTaskList) ..
           "|" .. tostring(LoadManager.unitDict["ui/panel.abpk"] == u))"),
            "done,Panel|2|1|ui/panel.abpk|Panel|true|0|true");

  // Two releases bring the use count from 2 to 0, and the task enters the wait list once. After
  // the flush GetUnit with false finds nothing and doesn't create a unit.
  EXPECT_EQ(run(R"(
    LoadManager.RemoveTask("panel", -1)
    LoadManager.RemoveTask("panel", -1)
    local waiting = #LoadManager.WaitForUnLoads
    LoadManager.UnloadUnusedTask()
    return waiting .. "|" .. tostring(LoadManager.GetUnit("panel", false)))"),
            "1|nil");
}

TEST_F(PipelineScripts, ErrorsReachTheErrorCallbackAndRegistriesAreReadOnly) {
  run(R"(LoadManager.CreateTask("absent", nil, function(e) failure = e end))");
  // The global failure is nil until the callback sets it, and run() reports nil as "<not a
  // string>".
  ASSERT_TRUE(runUntil([&] { return run("return failure") != "<not a string>"; })) << console.str();
  EXPECT_EQ(run("return failure"), "HTTP/1.1 404 Not Found");
  EXPECT_NE(luaError("LoadManager.unitDict = {}").find("read-only"), std::string::npos);
  EXPECT_NE(luaError("LoadUnit.New('x.abpk').unitName = 'y'").find("read-only"), std::string::npos);
  EXPECT_EQ(
      run("LoadManager.appendingToLocalResInfoList = true return tostring(LoadManager.appendingToLocalResInfoList)"),
      "true");
}

TEST_F(PipelineScripts, UnscramblersAndEncryptedBytesCrossAsStrings) {
  putFile("lua/game_lua.abpk", {0x55 ^ 0x21, 'a' ^ 0x21});
  lua->DoString("LoadUnit.key = 0x121", "test");
  EXPECT_EQ(Shell::Main::bundleKey, 0x121);
  EXPECT_EQ(run("return Shell.Util.GetEncryptAbBytes('" + dataFolder() + "lua/game_lua.abpk')"), "Ua");
  EXPECT_EQ(run("return tostring(Shell.Util.GetEncryptAbBytes('" + dataFolder() + "lua/x.txt'))"), "nil");
  // The key 0x121 counts as 0x21. 'Ua' begins with 0x55 and is left as it is, while the forced
  // call turns 116, which is 0x74, into 0x74 ^ 0x21 = 0x55, the letter U. Joined, they give "UaU".
  EXPECT_EQ(run("return LoadUnit.NewDoSthCrazy('Ua') .. LoadUnit.DoSthCrazy('\\116', true)"), "UaU");
}

}  // namespace
}  // namespace pipeline_test
