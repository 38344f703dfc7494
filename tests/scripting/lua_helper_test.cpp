// Shell.LuaHelper and LuaDebugTool through Lua: manager look-ups and their misses, class
// look-up by name, the two callback helpers with their warnings, and value descriptions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/thread_manager.h"
#include "lua_test_support.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_registry.h"
#include "scripting/api/bind_script_classes.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Binds three API groups to the state of the base fixture and empties the manager registry before
// and after each test, so a manager registered in one test cannot answer a look-up in the next.
class LuaHelperTest : public lua_test::LuaTest {
 protected:
  LuaHelperTest() {
    Shell::AppFacade::Reset();
    Shell::BindEngineApi(lua->binder());
    Shell::BindRegistryApi(lua->binder());
    Shell::BindScriptClassesApi(lua->binder());
  }
  // Objects are destroyed before the registry is reset, and both steps run while the base fixture
  // still holds its scene and state.
  ~LuaHelperTest() override {
    scene().destroyAll();
    Shell::AppFacade::Reset();
  }
  // Passes only on a real Lua boolean: a chunk that returns 1 is truthy in Lua but counts as false
  // here, so a chunk has to end in a comparison or another boolean.
  bool check(const std::string& chunk) {
    Shell::ScriptValue v = eval(chunk);
    return std::holds_alternative<bool>(v) && std::get<bool>(v);
  }
};

TEST_F(LuaHelperTest, ManagerLookupsAnswerTheRegisteredManagerOrNil) {
  // Every getter misses on an empty registry.
  EXPECT_TRUE(check(R"(
    for _, name in ipairs({'GetGameManager', 'GetPanelManager', 'GetResManager', 'GetNetManager',
        'GetSoundManager', 'GetBattleManager', 'GetTweenManager', 'GetObjectPoolManager',
        'GetEffectManager', 'GetSingletonManager', 'GetSDKManager', 'GetTranslateManager',
        'GetAppsFlyerManager', 'GetUIEventManager'}) do
      if Shell.LuaHelper[name]() ~= nil then return false end
    end
    return true)"));
  // A manager registered under a getter's name is found; under another name it is not.
  auto* tm = Shell::AppFacade::Instance().AddManager<Shell::ThreadManager>(Shell::ManagerName::Battle);
  // The component is a ThreadManager, yet the battle getter answers it: the name it was added
  // under decides, not its type.
  EXPECT_TRUE(check("return Shell.LuaHelper.GetBattleManager() ~= nil and Shell.LuaHelper.GetGameManager() == nil"));
  EXPECT_TRUE(check("return Shell.LuaHelper.GetBattleManager() == AppFacade.Instance:GetManager('BattleManager')"));
  // Once destroyed it reads as missing again.
  scene().destroyImmediate(tm);
  // No call takes the manager out of the registry; destroying it is enough for the getter to
  // answer nil.
  EXPECT_TRUE(check("return Shell.LuaHelper.GetBattleManager() == nil"));
}

// A class is found by its global name, by its bare name inside Shell, or by its dotted path.
// NotAClass prints like a class through __tostring, so printed text alone must not make a table
// pass.
TEST_F(LuaHelperTest, GetTypeFindsRegisteredClassesOnly) {
  EXPECT_TRUE(check("return Shell.LuaHelper.GetType('ByteBuffer') == Shell.ByteBuffer"));
  EXPECT_TRUE(check("return Shell.LuaHelper.GetType('GameObject') == GameObject"));
  EXPECT_TRUE(check("return Shell.LuaHelper.GetType('Shell.ThreadManager') == Shell.ThreadManager"));
  // Plain tables and missing names are no classes.
  EXPECT_TRUE(
      check("NotAClass = setmetatable({}, {__tostring = function() return 'class X' end}) "
            "return Shell.LuaHelper.GetType('NotAClass') == nil and Shell.LuaHelper.GetType('string') == nil "
            "and Shell.LuaHelper.GetType('Nope') == nil and Shell.LuaHelper.GetType('') == nil"));
}

TEST_F(LuaHelperTest, CallbackHelpersCallAndWarn) {
  // The first string starts with a zero byte, so a count of 3 shows that the data is not cut
  // there. The last call has no callback and must still log its warning without raising an error.
  eval(R"(
    Shell.LuaHelper.OnCallLuaFunc('\0\1\2', function(bytes) got = #bytes end)
    Shell.LuaHelper.OnJsonCallFunc('{"a":"é"}', function(text) json = text end)
    Shell.LuaHelper.OnJsonCallFunc('x', nil)
  )");
  EXPECT_TRUE(check("return got == 3 and json == '{\"a\":\"é\"}'"));
  const auto warnings = logLines(platform::LogLevel::Warning);
  auto has = [&](const std::string& text) {
    for (const auto& w : warnings)
      if (w.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("OnCallLuaFunc length:>>3"));
  // The text has nine characters but ten UTF-8 bytes, as é takes two, so the logged length is not
  // the byte count.
  EXPECT_TRUE(has("OnJsonCallback data:>>{\"a\":\"é\"} lenght:>>9"));  // é is one unit
  EXPECT_TRUE(has("OnJsonCallback data:>>x lenght:>>1"));
  // A script error in the callback reaches the caller.
  EXPECT_THAT(luaError("Shell.LuaHelper.OnJsonCallFunc('x', function() error('boom') end)"), HasSubstr("boom"));
}

TEST_F(LuaHelperTest, DebugToolDescribesArraysTablesAndObjects) {
  // Flattens each entry to name=type:value:isValue. The flag goes through tostring because Lua
  // cannot concatenate a boolean.
  eval(R"(
    function describe(v)
      local out = {}
      for _, info in ipairs(LuaDebugTool.getUserDataInfo(v)) do
        out[#out + 1] = info.name .. '=' .. info.valueType .. ':' .. info.valueStr .. ':' .. tostring(info.isValue)
      end
      return table.concat(out, ' ')
    end
  )");
  // A table prints with its address, which differs from run to run, so gsub replaces it with T
  // before the comparison.
  EXPECT_EQ(evalString("return describe({10, 'a', {}} ):gsub('table: 0x%x+', 'T')"),
            "[1]=number:10:true [2]=string:a:true [3]=table:T:false");
  // The keys are written b, a but expected a, b: entries come out ordered by name, which plain
  // pairs would not guarantee.
  EXPECT_EQ(evalString("return describe({b = true, a = 1.5})"), "a=number:1.5:true b=boolean:true:true");
  EXPECT_EQ(evalString("return describe(nil) .. describe(5)"), "");
  // An object lists its readable members, its bases' too.
  eval("v = Vector3.New(1, 2, 3) go = GameObject.New('Inspected')");
  // The magnitude is the root of 1 + 4 + 9 = 14 in single precision, printed with 14 digits; in
  // double precision the digits would differ from the eighth on.
  EXPECT_EQ(evalString("return describe(v)"),
            "magnitude=number:3.7416574954987:true x=number:1:true y=number:2:true z=number:3:true");
  EXPECT_THAT(evalString("return describe(go)"), HasSubstr("name=string:Inspected:true"));
  EXPECT_THAT(evalString("return describe(go)"), HasSubstr("transform=Transform:"));
  // The check takes a type name as text, not a value.
  EXPECT_TRUE(
      check("return LuaDebugTool.checkIsValue('Int32') and LuaDebugTool.checkIsValue('Enum') "
            "and not LuaDebugTool.checkIsValue('table') and not LuaDebugTool.checkIsValue('GameObject')"));
  EXPECT_TRUE(check("local i = LuaValueInfo.New() i.name = 'n' return i.name == 'n' and i.isValue == false"));
}

}  // namespace
