// How the runner tells where a run stopped: the log lines and loading-screen states that mean
// a script error, a failed status check or a popup, and the exit codes they give.
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <functional>

using gameshell::ExitCode;
using gameshell::RunMonitor;
using gameshell::ScreenState;
using platform::LogLevel;

namespace {

// The percentage is a field of its own: a status text containing "0%" or "42%" does not set it.
ScreenState loading(const std::string& status, int percent = 0) {
  ScreenState s;
  s.loading = true;
  s.status = status;
  s.percent = percent;
  return s;
}

// A popup lies over the loading screen, so the state keeps a loading status as well as the popup's
// text.
ScreenState popup(const std::string& text) {
  ScreenState s = loading("check loading......");
  s.popup = true;
  s.popupText = text;
  return s;
}

TEST(RunMonitor, EachKindOfStopGivesItsLineAndCode) {
  struct Case {
    const char* name;
    std::function<void(RunMonitor&)> feed;
    bool stopsAtOnce;  // without --until-ready
    ExitCode code;
    std::string line;
  };
  // Three parts separated by commas: the URL, the reason and the network. The expected result line
  // quotes the reason alone.
  const std::string statusError =
      "LoadServerVersion_url=http://127.0.0.1:1//api/v1/server/status/?cc=2&lang=en,Cannot connect to destination "
      "host,网络：ViaLocalAreaNetwork";
  const Case cases[] = {
      {"syntax error",
       [](RunMonitor& m) {
         // The frame comes before the error because the result line takes its "stopped at" stage
         // from the status seen last.
         m.onFrame(loading("Loading scripts...... 0%"), false, false);
         // The result starts at "Main.lua:3:", so the wording in front of the script position is
         // dropped.
         m.onLog(LogLevel::Error,
                 "OnLoadAsset StreamingAssets: the callback failed: Main.lua:3: ')' expected near 'end'\n\tstack");
       },
       true, ExitCode::ScriptError, "stopped at Loading scripts: Main.lua:3: ')' expected near 'end'"},
      {"bundle without Main.lua",
       [](RunMonitor& m) {
         m.onFrame(loading("Loading scripts...... 0%"), false, false);
         // No script position appears here, yet the failed bundle still counts as a script error,
         // and the result quotes the message from its beginning.
         m.onLog(LogLevel::Error, "LoadLuaBundle: the script bundle failed again; the scripts do not start");
       },
       true, ExitCode::ScriptError, "stopped at Loading scripts: LoadLuaBundle: the script bundle failed again"},
      {"status check",
       [&](RunMonitor& m) {
         // Four rounds, i from 0 to 3, show "Detecting Server... 1" to "... 4" with one error
         // each, which gives the "4 attempts" of the result.
         for (int i = 0; i < 4; ++i) {
           m.onLog(LogLevel::Log, "ForceLog:http://127.0.0.1:1//api/v1/server/status/?cc=2&lang=en");
           m.onLog(LogLevel::Error, statusError);
           m.onFrame(loading("Detecting Server... " + std::to_string(i + 1)), false, false);
         }
         // This status ends the check. The result still names the stage "Detecting Server",
         // without the "Fail".
         m.onFrame(loading("Detecting Server Fail"), false, false);
       },
       true, ExitCode::StatusCheckFailed,
       "stopped at Detecting Server: 4 attempts failed (Cannot connect to destination host)"},
      {"disk full", [](RunMonitor& m) { m.onFrame(popup("Disk full,Please Clear Disk"), false, false); }, false,
       ExitCode::BlockingMessage, "blocking message: Disk full,Please Clear Disk"},
      {"package",
       [](RunMonitor& m) {
         m.onFrame(popup("The installation package has been updated, please update it_1.0.0_1.1.0"), false, false);
       },
       false, ExitCode::UpdateRequired, "package update required: The installation package"},
      {"maintenance", [](RunMonitor& m) { m.onFrame(popup("The game is under maintenance"), false, false); }, false,
       ExitCode::UpdateRequired, "maintenance: The game is under maintenance"},
      {"ready",
       [](RunMonitor& m) {
         m.onFrame(loading("Loading resources......", 40), false, false);
         m.onFrame(loading("Loading resources......", 100), true, false);
         // A script error the game meets once it runs does not undo the start.
         m.onLog(LogLevel::Error, "Logic/Game.lua:9: attempt to call a nil value");
       },
       false, ExitCode::Ready, "ready: scripts running (LuaOK) after "},
      {"a rolled-back update",
       [](RunMonitor& m) {
         m.onFrame(loading("Loading scripts...... 0%"), false, false);
         // A script error by itself ends a run, as in the syntax error row. Here the rollback line
         // arrives before the next onFrame and takes the error back, so the run goes on and ends
         // as merely not ready.
         m.onLog(LogLevel::Error, "OnInitialize: the scripts failed to start: Logic/Game.lua:3: boom");
         // The same frame: the update goes back and its scripts start again on the old version.
         m.onLog(LogLevel::Error,
                 "rollback: the update to list md5 x failed to start (Logic/Game.lua:3: boom); back to "
                 "the list it replaced (md5 y)");
       },
       false, ExitCode::Ready, "not ready: ran 5.0 s of game time and stopped at Loading scripts (0%)"},
      {"harmless errors",
       [](RunMonitor& m) {
         // An error that names no script, and a script position logged as a mere warning: neither
         // one stops the run.
         m.onLog(LogLevel::Error, "GetRealAssetPath Failed:shader");
         m.onLog(LogLevel::Warning, "Logic/Game.lua:3: a warning is not a stop");
         m.onFrame(loading("check loading......"), false, false);
       },
       false, ExitCode::Ready, "not ready: ran 5.0 s of game time and stopped at check loading (0%)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunMonitor monitor;
    c.feed(monitor);
    // The empty state carries no news, so the answer rests on what the monitor remembers from
    // feed. Passing ready() back keeps a run that was ready in that state.
    EXPECT_EQ(monitor.onFrame(ScreenState{}, monitor.ready(), false), c.stopsAtOnce);
    // With neither an interruption nor the until-ready goal, a run that never became ready still
    // exits with the Ready code; the result line alone says "not ready".
    EXPECT_EQ(monitor.exitCode(false, false), c.code);
    // Expected lines are prefixes, which leaves out changing endings such as the time after
    // "LuaOK) after".
    EXPECT_EQ(monitor.resultLine(false, 5).rfind(c.line, 0), 0u) << monitor.resultLine(false, 5);
  }
}

TEST(RunMonitor, UntilReadyStopsAtReadinessOrAPopupAndCountsAMissedGoal) {
  RunMonitor ready;
  EXPECT_FALSE(ready.onFrame(loading("Loading resources......"), false, true));
  EXPECT_TRUE(ready.onFrame(loading("Loading resources......"), true, true));
  EXPECT_EQ(ready.exitCode(false, true), ExitCode::Ready);

  RunMonitor blocked;
  // The same popup lets the run continue in the table above, where until-ready is off; with it on,
  // a popup stops the run at once.
  EXPECT_TRUE(blocked.onFrame(popup("Disk full,Please Clear Disk"), false, true));

  RunMonitor slow;
  slow.onFrame(loading("Update resources......42%  3.2M"), false, true);
  // The goal was asked for and missed, so the code is NotReady here; an interruption takes
  // precedence over that on the next line.
  EXPECT_EQ(slow.exitCode(false, true), ExitCode::NotReady);
  EXPECT_EQ(slow.exitCode(true, true), ExitCode::Interrupted);
  // The 42% in the status text is cut off with the rest of the progress text, and the 0% shown
  // comes from the percent field, which loading() left at 0.
  EXPECT_EQ(slow.resultLine(false, 60), "not ready: ran 60.0 s of game time and stopped at Update resources (0%)");
}

TEST(RunMonitor, StageNamesDropDotsCountsAndPercentages) {
  EXPECT_EQ(RunMonitor::stageOf("Loading scripts...... 0%"), "Loading scripts");
  EXPECT_EQ(RunMonitor::stageOf("Detecting Server... 3"), "Detecting Server");
  EXPECT_EQ(RunMonitor::stageOf("Update resources......42%"), "Update resources");
  // Stripping would leave nothing of this text, so it is returned as it is.
  EXPECT_EQ(RunMonitor::stageOf("..."), "...");
}

}  // namespace
