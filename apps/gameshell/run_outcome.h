// How a run of the shell ended, told on one line and by the exit code.
//
// The monitor watches what a player would see and what the log says:
//  - ready: the scripts set AppConst.LuaOK;
//  - script error: before the scripts are ready, an error line that carries a Lua position
//    ("Main.lua:3: ...") or says the scripts cannot start; the run stops at once, since the
//    loading screen would wait for ever (a script update that was rolled back clears it:
//    the scripts start again on the version before);
//  - status check failed: the status line shows "Detecting Server Fail" after the last
//    attempt; the cause is the last attempt's error;
//  - a popup: the package-update popup and the maintenance notice ("update required"), any
//    other blocking message (disk full, the server's own text, no network);
//  - otherwise the run ran its time or was interrupted.
// Exit codes (also listed by gameshell --help):
//   0 ready, or ran its time with the scripts running; 2 bad option or input;
//   3 script error; 4 status check failed; 5 maintenance or package update required;
//   6 blocking message; 7 --until-ready ran out of time before the scripts were ready (a
//   timed run without --until-ready that met no stop ran its time: 0); 130 interrupted.
// onLog may be called from any thread; the rest on the main thread.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log_sink.h"
#include "terminal_view.h"

namespace gameshell {

enum class ExitCode : int {
  Ready = 0,
  BadInput = 2,
  ScriptError = 3,
  StatusCheckFailed = 4,
  UpdateRequired = 5,
  BlockingMessage = 6,
  NotReady = 7,
  Interrupted = 130,
};

// The exit codes as --help lists them.
const char* exitCodeHelp();

class RunMonitor {
 public:
  RunMonitor();

  void onLog(platform::LogLevel level, std::string_view line);
  // Once a frame, after the frame ran. True when the run must stop now (a script error or a
  // failed status check; a popup or readiness only when stopAtReady is set).
  bool onFrame(const ScreenState& screen, bool luaOk, bool stopAtReady);
  // Seconds since the monitor was made, of the wall clock.
  double elapsed() const;

  bool ready() const { return readyAfter_.has_value(); }
  bool stopped() const { return stop_.has_value(); }
  // The one line that ends the run and its exit code; `ranSeconds` is the game time run.
  std::string resultLine(bool interrupted, double ranSeconds) const;
  // "ready: scripts running (LuaOK) after 0.41 s"; empty before.
  std::string readyLine() const;
  ExitCode exitCode(bool interrupted, bool untilReady) const;

  // The stage a status line names: "Loading scripts...... 0%" -> "Loading scripts".
  static std::string stageOf(const std::string& status);

 private:
  struct Stop {
    ExitCode code;
    std::string line;
  };

  std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;  // guards the log-fed fields below
  std::optional<std::string> scriptError_;
  std::string lastStatusError_;
  int statusAttempts_ = 0;
  bool luaOkSeen_ = false;  // copy for the log thread

  std::optional<double> readyAfter_;
  std::optional<Stop> stop_;   // a stop that ends the run at once
  std::optional<Stop> popup_;  // the first popup before the scripts were ready
  bool stopAtReady_ = false;
  std::string stage_ = "start";
  int percent_ = 0;
};

}  // namespace gameshell
