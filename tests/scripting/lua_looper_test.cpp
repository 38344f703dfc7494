// The looper on the manual clock: the three beats with their frame times, the coroutine
// waits, their cancellation and the reporting of script failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lua_test_support.h"
#include "scripting/lua/lua_looper.h"

namespace {

using Shell::ScriptValue;
using ::testing::HasSubstr;

// Runs a looper over the state and engine of the base fixture. Scripts report through note(), and
// tests step frames by hand and compare the collected words, so both the order and the frame of
// each call are visible.
class LuaLooperTest : public lua_test::LuaTest {
 protected:
  LuaLooperTest() {
    lua->DoString("log = {} function note(s) log[#log + 1] = s end", "setup");
    looper = std::make_unique<Shell::Lua::LuaLooper>(*lua, engine());
  }
  // The looper was built on the state and engine of the base fixture, so it is released before
  // they go. Resetting a pointer that a test has already emptied does nothing.
  ~LuaLooperTest() override { looper.reset(); }
  // Reading also empties the list, so each expectation sees just what was noted since the previous
  // read.
  std::string log() { return evalString("local s = table.concat(log, ' ') log = {} return s"); }

  std::unique_ptr<Shell::Lua::LuaLooper> looper;
};

TEST_F(LuaLooperTest, BeatsCarryTheFrameTimesInPhaseOrder) {
  lua->DoString(R"(
    UpdateBeat:Add(function(dt, udt) note('U' .. dt .. '/' .. udt) end)
    LateUpdateBeat:Add(function(dt, udt) note('L' .. dt) end)
    FixedUpdateBeat:Add(function(fdt) note('F' .. fdt) end)
  )",
                "test");
  frames(1);
  // A frame lasts 0.25 and a fixed step 0.125, so two fixed steps come before the update. At half
  // speed the frame's game time is 0.125, which leaves one fixed step, while the unscaled time
  // stays 0.25.
  EXPECT_EQ(log(), "F0.125 F0.125 U0.25/0.25 L0.25");
  engine().setTimeScale(0.5);
  frames(1);
  EXPECT_EQ(log(), "F0.125 U0.125/0.25 L0.125");
}

// Additions wait for the next raise, but a removal counts at once: second takes obj.Update out
// before its turn, so obj is never noted.
TEST_F(LuaLooperTest, EventsKeepOrderAndTakeChangesDuringARaiseFromTheNextOne) {
  lua->DoString(R"(
    local obj = { name = 'obj' }
    function obj.Update(self) note(self.name) end
    local function second() note('second') UpdateBeat:Remove(obj.Update, obj) end
    local function late() note('late') end
    UpdateBeat:Add(function() note('first') UpdateBeat:Add(late) end)
    UpdateBeat:Add(second)
    UpdateBeat:Add(obj.Update, obj)
    count = function() return UpdateBeat:Count() end
  )",
                "test");
  frames(1);
  EXPECT_EQ(log(), "first second");
  frames(1);
  EXPECT_EQ(log(), "first second late");  // the 'late' added in this raise runs from the next one
  // The four are first, second and late twice: first adds late again in every raise, and
  // duplicates are kept.
  EXPECT_EQ(eval("return count()"), ScriptValue{std::int64_t{4}});
  lua->DoString("UpdateBeat:Clear()", "test");
  frames(1);
  EXPECT_EQ(log(), "");
}

TEST_F(LuaLooperTest, AFailingHandlerIsLoggedWithItsTracebackAndTheOthersStillRun) {
  lua->DoString(R"(
    UpdateBeat:Add(function() error('handler broke') end)
    UpdateBeat:Add(function() note('next') end)
  )",
                "beats");
  // Two frames give two errors, so a handler that fails stays registered and is called again.
  frames(2);
  EXPECT_EQ(log(), "next next");
  auto errors = logLines(platform::LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr("UpdateBeat: beats:2: handler broke"));
  EXPECT_THAT(errors[0], HasSubstr("stack traceback:"));
}

TEST_F(LuaLooperTest, WaitsResumeAtTheirFrame) {
  // The counter goes up in the update beat, so each note tells whether its coroutine resumed
  // before or after that beat of the frame.
  lua->DoString(R"(
    frame = 0
    UpdateBeat:Add(function() frame = frame + 1 end)
    StartCoroutine(function()
      note('start')
      WaitForSeconds(1)
      note('seconds@' .. frame)
      coroutine.step(2)
      note('steps@' .. frame)
      WaitForFixedUpdate()
      note('fixed@' .. frame)
      Yield(nil)
      note('yield@' .. frame)
      coroutine.wait(0)
      note('wait0@' .. frame)
    end)
  )",
                "test");
  EXPECT_EQ(log(), "start");
  // Game time is 0.25 per frame: one second is over in frame 4.
  frames(3);
  EXPECT_EQ(log(), "");
  frames(1);
  EXPECT_EQ(log(), "seconds@4");
  frames(2);
  EXPECT_EQ(log(), "steps@6");
  frames(1);
  EXPECT_EQ(log(), "fixed@6");  // the fixed steps come before the update of frame 7
  frames(1);
  // The yield began in the fixed steps of frame 7 and is not over in that frame's update; it
  // resumes in frame 8.
  EXPECT_EQ(log(), "yield@8");
  frames(1);
  // Even a wait of zero seconds gives up the rest of the current frame.
  EXPECT_EQ(log(), "wait0@9");
  EXPECT_EQ(looper->WaitingCount(), 0);
}

TEST_F(LuaLooperTest, SecondsAreGameTime) {
  engine().setTimeScale(0.5);
  lua->DoString("StartCoroutine(function() WaitForSeconds(0.5) note('done') end)", "test");
  // At half speed a frame adds 0.125, so three frames reach 0.375 and the fourth reaches 0.5.
  frames(3);
  EXPECT_EQ(log(), "");
  frames(1);
  EXPECT_EQ(log(), "done");
}

// The coroutine starts inside the update beat, so its first wait ends in that same frame. The
// second wait begins at the end of a frame and must last until the end of the next one, or both
// notes would appear together.
TEST_F(LuaLooperTest, EndOfFrameComesAfterTheLateBeatOfTheSameFrame) {
  lua->DoString(R"(
    LateUpdateBeat:Add(function() note('late') end)
    UpdateBeat:Add(function()
      if started then return end
      started = true
      StartCoroutine(function()
        note('wait')
        WaitForEndOfFrame()
        note('end')
        WaitForEndOfFrame()
        note('end again')
      end)
    end)
  )",
                "test");
  frames(1);
  EXPECT_EQ(log(), "wait late end");
  frames(1);
  EXPECT_EQ(log(), "late end again");
}

TEST_F(LuaLooperTest, YieldWaitsForThePendingOperation) {
  // Yield takes either a table polled for isDone or a function polled for a true result; ready is
  // still nil here, which counts as not done.
  lua->DoString(R"(
    op = { isDone = false }
    StartCoroutine(function(o) Yield(o) note('op done') Yield(function() return ready end) note('ready') end, op)
  )",
                "test");
  frames(3);
  EXPECT_EQ(log(), "");
  lua->DoString("op.isDone = true", "test");
  frames(1);
  EXPECT_EQ(log(), "op done");
  frames(2);
  lua->DoString("ready = true", "test");
  frames(1);
  EXPECT_EQ(log(), "ready");
}

TEST_F(LuaLooperTest, AStoppedCoroutineIsNeverResumed) {
  // One coroutine is stopped from outside while it waits. The other stops itself while running,
  // which does not interrupt it: it goes on to its next wait and is not resumed from there.
  lua->DoString(R"(
    co = StartCoroutine(function() WaitForSeconds(0.5) note('resumed') end)
    self_stop = StartCoroutine(function() StopCoroutine(coroutine.running()) WaitForFixedUpdate() note('self') end)
    StopCoroutine(co)
  )",
                "test");
  // Stopped coroutines still count as waiting until their wait comes due; they are then dropped
  // without being resumed.
  EXPECT_EQ(looper->WaitingCount(), 2);
  frames(4);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(looper->WaitingCount(), 0);
}

TEST_F(LuaLooperTest, FailingCoroutinesAreReportedWithTheirTraceback) {
  // An error before the first wait reaches the caller of StartCoroutine. After a wait that caller
  // is gone, so the error is logged instead.
  EXPECT_THAT([&] { lua->DoString("StartCoroutine(function() error('at once') end)", "co"); },
              testing::ThrowsMessage<Shell::Lua::LuaError>(HasSubstr("co:1: at once\nstack traceback:")));
  lua->DoString(R"(
    StartCoroutine(function()
      WaitForSeconds(0.25)
      local function deep() error('later') end
      deep()
    end)
    StartCoroutine(function() Yield({}) end)   -- a table without isDone never finishes
    StartCoroutine(function() Yield(true) end) -- not an operation: reported, not resumed
  )",
                "co");
  frames(2);
  auto errors = logLines(platform::LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr("co:4: later"));
  EXPECT_THAT(errors[0], HasSubstr("in function 'deep'"));
  EXPECT_THAT(errors[1], HasSubstr("attempt to index"));
  // The one left is the coroutine polling the empty table, whose isDone stays nil.
  EXPECT_EQ(looper->WaitingCount(), 1);

  EXPECT_THAT(luaError("WaitForSeconds(1)"),
              HasSubstr("WaitForSeconds must be called inside a coroutine (start one with StartCoroutine)"));
  EXPECT_THAT(luaError("StartCoroutine(function() WaitForSeconds('soon') end)"),
              HasSubstr("WaitForSeconds expects a number of seconds, got string"));
}

TEST_F(LuaLooperTest, DestroyingTheLooperStopsBeatsAndWaits) {
  lua->DoString(R"(
    UpdateBeat:Add(function() note('U') end)
    FixedUpdateBeat:Add(function() note('F') end)
    StartCoroutine(function() WaitForEndOfFrame() note('E') end)
  )",
                "test");
  // Handlers and waits live in the Lua state, not in the looper, so they fall silent here but are
  // not lost.
  looper.reset();
  frames(3);
  EXPECT_EQ(log(), "");
  // A new looper takes over the pending waits.
  looper = std::make_unique<Shell::Lua::LuaLooper>(*lua, engine());
  frames(1);
  EXPECT_EQ(log(), "F F U E");
}

// The usual order of release is turned round: the engine still runs frames with the looper in
// place after its state has gone. Reaching the end without a crash is the result.
TEST_F(LuaLooperTest, ALooperOutlivingItsStateDoesNothing) {
  lua->DoString("UpdateBeat:Add(function() note('U') end)", "test");
  lua.reset();
  frames(2);
  looper.reset();
  SUCCEED();
}

}  // namespace
