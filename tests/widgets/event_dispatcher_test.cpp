// Bases.EventDispatcher as the scripts use it: listeners are Lua functions, compared by
// identity, called in registration order.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "platform/desktop/desktop_platform.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_state.h"
#include "support/desktop_config.h"
#include "support/lua_eval.h"
#include "support/temp_folder.h"
#include "widgets/event_dispatcher.h"

namespace {

class EventDispatcherTest : public ::testing::Test {
 protected:
  EventDispatcherTest() : folder("dispatcher") {
    Bases::EventDispatcher::RemoveEventListeners(std::nullopt);
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), console));
    lua = std::make_unique<Shell::Lua::LuaState>();
    Shell::RegisterScriptApi(lua->binder());
    run("calls = {} "
        "function rec(name) return function() calls[#calls + 1] = name end end "
        "function trace() return table.concat(calls, ',') end "
        "D = Bases.EventDispatcher");
  }
  ~EventDispatcherTest() override {
    Bases::EventDispatcher::RemoveEventListeners(std::nullopt);
    lua.reset();
  }
  void run(const std::string& chunk) { testing_support::evalLua(*lua, chunk); }
  std::string str(const std::string& chunk) { return testing_support::evalLuaString(*lua, chunk); }

  testing_support::TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  std::unique_ptr<Shell::Lua::LuaState> lua;
};

TEST_F(EventDispatcherTest, ListenersRunOnceEachInOrderAndTheArgumentIsNotPassed) {
  run("a = rec('a') b = function(...) calls[#calls + 1] = 'b' .. select('#', ...) end "
      "D.AddEventListener('open', a) D.RegisterEventListener('open', b) D.AddEventListener('open', a) "
      "D.AddEventListener('other', rec('x')) "
      "D.Dispatch('open', 42) D.Dispatch('never')");
  EXPECT_EQ(str("return trace()"), "a,b0");
  EXPECT_EQ(str("return tostring(D.HasEventListener('open')) .. tostring(D.HasEventListener('never'))"), "truefalse");
}

TEST_F(EventDispatcherTest, RemovingKeepsTheOthersAndAnUnknownListenerChangesNothing) {
  run("a, b, c = rec('a'), rec('b'), rec('c') "
      "D.AddEventListener('e', a) D.AddEventListener('e', b) D.AddEventListener('e', c) "
      "D.RemoveEventListener('e', b) D.DeleteEventListener('e', rec('z')) D.DeleteEventListener('none', a) "
      "D.Dispatch('e')");
  EXPECT_EQ(str("return trace()"), "a,c");
  run("calls = {} D.RemoveEventListener('e', a) D.DeleteEventListener('e', c) D.Dispatch('e')");
  EXPECT_EQ(str("return trace() .. tostring(D.HasEventListener('e'))"), "false");
}

TEST_F(EventDispatcherTest, ChangesDuringADispatchTakeEffectFromTheNextOne) {
  // a removes b and adds c; this dispatch still calls b and not c.
  run("b, c = rec('b'), rec('c') "
      "a = function() calls[#calls + 1] = 'a' D.RemoveEventListener('e', b) D.AddEventListener('e', c) end "
      "D.AddEventListener('e', a) D.AddEventListener('e', b) D.Dispatch('e')");
  EXPECT_EQ(str("return trace()"), "a,b");
  run("calls = {} D.Dispatch('e')");
  EXPECT_EQ(str("return trace()"), "a,c");
}

TEST_F(EventDispatcherTest, RemoveEventListenersDropsOneEventOrAll) {
  run("D.AddEventListener('x', rec('x')) D.AddEventListener('y', rec('y')) D.RemoveEventListeners('x') "
      "D.Dispatch('x') D.Dispatch('y')");
  EXPECT_EQ(str("return trace()"), "y");
  EXPECT_TRUE(Bases::EventDispatcher::HasMap());
  run("D.RemoveEventListeners(nil) D.Dispatch('y')");
  EXPECT_EQ(str("return trace() .. tostring(D.HasEventListener('y'))"), "yfalse");
  EXPECT_FALSE(Bases::EventDispatcher::HasMap());
}

TEST_F(EventDispatcherTest, AListenerErrorReachesTheDispatcher) {
  run("D.AddEventListener('e', function() error('boom') end) D.AddEventListener('e', rec('after'))");
  EXPECT_NE(testing_support::luaErrorOf(*lua, "D.Dispatch('e')").find("boom"), std::string::npos);
}

}  // namespace
