// The registry's classes as the scripts see them: manager look-ups through AppFacade and
// Base, access rules, and thread-manager reports delivered to a script on the main thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/thread_manager.h"
#include "lua_test_support.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_registry.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class RegistryApiTest : public lua_test::LuaTest {
 protected:
  RegistryApiTest() {
    Shell::AppFacade::Reset();
    Shell::ThreadManager::ClearEvents();
    Shell::BindEngineApi(lua->binder());
    Shell::BindRegistryApi(lua->binder());
  }
  ~RegistryApiTest() override {
    scene().destroyAll();
    Shell::ThreadManager::ClearEvents();
    Shell::AppFacade::Reset();
  }
};

TEST_F(RegistryApiTest, ManagersAreFoundByNameOrNil) {
  Shell::ThreadManager* tm = Shell::AppFacade::Instance().AddManager<Shell::ThreadManager>(Shell::ManagerName::Thread);
  ASSERT_NE(tm, nullptr);
  eval("tm = AppFacade.Instance:GetManager('ThreadManager')");
  EXPECT_THAT(evalString("return tostring(tm)"), StartsWith("Shell.ThreadManager"));
  EXPECT_EQ(std::get<bool>(eval("return tm.ThreadManager == tm and tm.facade:HasManager('ThreadManager')")), true);
  // Managers that are not registered read as nil, through the facade and through Base.
  EXPECT_EQ(std::get<bool>(eval("return AppFacade.Instance:GetManager('NoSuchManager') == nil and "
                                "tm.ResManager == nil and tm.LuaManager == nil")),
            true);
  // The registry bases are globals and a manager passes where they are expected.
  EXPECT_EQ(std::get<bool>(eval("return Base ~= nil and Manager ~= nil and View ~= nil and "
                                "tm.gameObject.name == 'GameManager'")),
            true);
  EXPECT_THAT(luaError("AppFacade.isStarted = true"), HasSubstr("read-only"));
  EXPECT_THAT(luaError("tm.ThreadManager = nil"), HasSubstr("read-only"));
}

TEST_F(RegistryApiTest, ThreadReportsReachTheScriptOnTheMainThread) {
  Shell::AppFacade::Instance().AddManager<Shell::ThreadManager>(Shell::ManagerName::Thread);
  frames(1);  // the worker starts before the manager's first frame
  eval(R"(
    reports = {}
    local ev = Shell.ThreadEvent.New()
    ev.Key = 'UpdateExtract'
    ev:AddParam('a')
    AppFacade.Instance:GetManager('ThreadManager'):AddEvent(ev, function(data)
      reports[#reports + 1] = data.evName .. ':' .. data.evParam
    end)
  )");
  // The worker is a real thread: give it real time, while frames deliver what it posted.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::get<std::int64_t>(eval("return #reports")) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    frames(1);
  }
  EXPECT_EQ(evalString("return reports[1]"), "UpdateDownload:null");
}

}  // namespace
