/*
 * Checks what the Util logging calls write to the platform log and when the in-game viewer is
 * attached. Tests make a call and then read the recorded history back, comparing level, exact text
 * and number of lines. The switches are global atomics shared by the calls, so the gate test turns
 * each one back on before trying the next. The viewer tests work on the engine's scene and count
 * root objects to catch duplicates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "boot/app_const.h"
#include "boot/config_fixture.h"
#include "boot/error_log.h"
#include "boot/util_log.h"
#include "platform/scene.h"
#include "services/log_viewer.h"

namespace {

using platform::LogLevel;
namespace Util = Shell::Util;

class UtilLog : public shell_test::ConfigTest {};

TEST_F(UtilLog, EachOperationHasItsGateLevelAndForm) {
  struct Case {
    const char* name;
    std::function<void()> call;
    LogLevel level;
    std::string line;
    // Which switch silences it (nullptr: none).
    std::atomic<bool>* gate;
  };
  const std::vector<Case> cases = {
      {"Log", [] { Util::Log("hello"); }, LogLevel::Log, "0 hello", &Util::EnableLog},
      {"LogWarning", [] { Util::LogWarning("careful"); }, LogLevel::Warning, "careful", &Util::EnableLogWarning},
      {"LogError", [] { Util::LogError("broken"); }, LogLevel::Error, "broken", &Util::EnableLogError},
      {"LogFormat",
       [] {
         Util::LogFormat("{0}+{1}", {"a", "b"});
       },
       LogLevel::Log, "a+b", &Util::EnableLogWarning},
      {"LogWarningFormat", [] { Util::LogWarningFormat("w{0}", {"1"}); }, LogLevel::Warning, "w1",
       &Util::EnableLogWarning},
      {"LogErrorFormat", [] { Util::LogErrorFormat("e{0}", {"2"}); }, LogLevel::Error, "e2", &Util::EnableLogError},
      {"ForceLog", [] { Util::ForceLog("always"); }, LogLevel::Log, "ForceLog:always", nullptr},
      {"LogOnScreen", [] { Util::LogOnScreen("shown"); }, LogLevel::Log, "ForceLog:LogOnScreen:shown", nullptr},
  };
  std::atomic<bool>* switches[] = {&Util::EnableLog, &Util::EnableLogWarning, &Util::EnableLogError};
  for (const Case& c : cases) {
    // Adds the case name to failures inside the loop, where the line number alone would not tell
    // which operation failed.
    SCOPED_TRACE(c.name);
    // All switches on: written once at its level.
    clearLog();
    c.call();
    auto history = desktop->log().history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].level, c.level);
    EXPECT_EQ(history[0].line, c.line);
    // Each switch off in turn: only its own gate silences it.
    for (std::atomic<bool>* off : switches) {
      clearLog();
      *off = false;
      c.call();
      // Compares switch addresses. A case with a nullptr gate matches no switch, so its line is
      // expected with each of them off.
      const bool expectWritten = off != c.gate;
      EXPECT_EQ(desktop->log().history().size(), expectWritten ? 1u : 0u);
      *off = true;
    }
  }
}

TEST_F(UtilLog, LogFormatFollowsTheWarningSwitchNotTheLogSwitch) {
  Util::EnableLog = false;
  Util::LogFormat("{0}", {"still"});
  Util::Log("not");
  EXPECT_EQ(allLines(), std::vector<std::string>{"still"});
}

TEST_F(UtilLog, OrdinaryLinesCarryTheFrameNumber) {
  // Three frames have run, so the ordinary line starts with "3". ForceLog carries its own label in
  // place of the number.
  frames(3);
  Util::Log("after three");
  Util::ForceLog("forced");
  EXPECT_EQ(allLines(), (std::vector<std::string>{"3 after three", "ForceLog:forced"}));
}

TEST_F(UtilLog, LinesFromOtherThreadsCarryTheLatestMainThreadFrame) {
  frames(5);
  Util::Log("main");
  // Joining at once makes sure the worker's line is in the history before it is looked up.
  std::thread([] { Util::Log("worker"); }).join();
  EXPECT_TRUE(logged("5 worker"));

  // Many threads at once: every line arrives whole.
  clearLog();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        Util::LogWarning("t" + std::to_string(t) + "-" + std::to_string(i));
        Util::Log("x");
      }
    });
  }
  // The main thread advances frames while the workers log, so the frame number changes while
  // Util::Log on other threads is using it.
  for (int i = 0; i < 20; ++i) engine().runFrame();
  for (auto& th : threads) th.join();
  const auto warnings = lines(LogLevel::Warning);
  // 4 threads times 50 lines gives 200 distinct texts. The set drops repeats, so a lost line
  // cannot be hidden by another that was written twice.
  EXPECT_EQ(std::set<std::string>(warnings.begin(), warnings.end()).size(), 200u);
}

TEST(UtilLogWithoutPlatform, LinesAreDroppedQuietly) {
  // Stops the test if a platform is still installed, since the calls below would then reach a real
  // log and prove nothing.
  ASSERT_FALSE(platform::installed());
  Util::Log("nobody listens");
  Util::LogError("nobody listens");
  Util::ForceLog("nobody listens");
}

TEST(UtilLogFormat, CompositeFormat) {
  struct Case {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
  };
  // Doubled braces stand for literal ones. A width of 4 pads "ab" on the left to "  ab", and -4
  // pads it on the right to "ab  ". The arguments are already strings, so the numeric pattern 0.00
  // leaves "1.5" as it is.
  const std::vector<Case> cases = {
      {"{0} and {1}", {"a", "b"}, "a and b"},
      {"{1}{0}{1}", {"x", "y"}, "yxy"},
      {"no placeholders", {"unused"}, "no placeholders"},
      {"{{0}} is {0}", {"v"}, "{0} is v"},
      {"[{0,4}] [{0,-4}]", {"ab"}, "[  ab] [ab  ]"},
      {"{0:0.00}", {"1.5"}, "1.5"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::FormatComposite(c.format, c.args), c.expected) << c.format;
  }
  // With one argument, index 1 is out of range. The others are an unclosed brace, a stray closing
  // brace, a non-numeric index, no index and a non-numeric width.
  for (const std::string bad : {"{1}", "{0", "x}", "{a}", "{}", "{0,x}"}) {
    EXPECT_THROW(Util::FormatComposite(bad, {"only"}), std::invalid_argument) << bad;
  }
}

TEST_F(UtilLog, BadFormatIsLoggedInsteadOfThrown) {
  EXPECT_NO_THROW(Util::LogErrorFormat("value {2}", {"a"}));
  const auto errors = lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // raw format has to lead the line, so that the faulty call can be found from the log.
  EXPECT_EQ(errors[0].rfind("value {2} [format error:", 0), 0u) << errors[0];
}

TEST_F(UtilLog, LogEnableSwitchesTheOnScreenList) {
  Util::LogEnable(false);  // no list yet: nothing happens
  auto* object = engine().scene().createObject("ErrorLog");
  auto* list = object->addComponent<Shell::ErrorLog>();
  Util::LogEnable(false);
  EXPECT_FALSE(list->enabled());
  Util::LogEnable(true);
  EXPECT_TRUE(list->enabled());
}

// ---- the in-game log viewer ----

class ShowReport : public shell_test::ConfigTest {
 protected:
  // Counts root objects in the scene instead of asking ReporterObject, which returns one pointer
  // and could not reveal a second viewer.
  std::size_t reporters() {
    std::size_t n = 0;
    for (auto* root : engine().scene().roots()) n += root->name() == "Reporter" ? 1 : 0;
    return n;
  }
};

TEST_F(ShowReport, AttachesOneViewerWhenTheScriptsAsk) {
  // With no reason to attach, the call still logs its trace line but creates nothing and reports
  // no success.
  Util::CheckShowReport();
  EXPECT_EQ(reporters(), 0u);
  EXPECT_TRUE(logged("0 in CheckShowReport"));
  EXPECT_FALSE(logged("ForceLog:load reporter success."));

  Shell::AppConst::enableReporter = true;
  Util::CheckShowReport();
  // The repeated call must find the existing viewer, so there is one root object and one success
  // line.
  Util::CheckShowReport();
  EXPECT_EQ(reporters(), 1u);
  const auto all = allLines();
  EXPECT_EQ(std::count(all.begin(), all.end(), std::string("ForceLog:load reporter success.")), 1);

  platform::GameObject* reporter = Util::ReporterObject();
  ASSERT_NE(reporter, nullptr);
  EXPECT_TRUE(reporter->activeInHierarchy());
  auto* viewer = reporter->getComponent<Shell::LogViewer>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->dontDestroyOnLoad);

  // It hears the log from then on, whatever thread writes it.
  Util::LogError("seen by the viewer");
  std::thread([] { Util::LogWarning("from a worker"); }).join();
  const auto seen = viewer->lines();
  EXPECT_NE(std::find(seen.begin(), seen.end(), Shell::LogViewer::Line{LogLevel::Error, "seen by the viewer"}),
            seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), Shell::LogViewer::Line{LogLevel::Warning, "from a worker"}),
            seen.end());
}

TEST_F(ShowReport, BuildMetaOnAndroidAttachesIt) {
  desktop->device().platform = platform::RuntimePlatform::Android;
  // AppConst::enableReporter is not set here; the build meta entry alone has to be enough on
  // Android.
  desktop->meta().setInt("enableReporter", 1);
  Util::CheckShowReport();
  EXPECT_EQ(reporters(), 1u);
}

TEST_F(ShowReport, EditorAlwaysAttachesIt) {
  desktop->device().platform = platform::RuntimePlatform::LinuxEditor;
  Util::CheckShowReport();
  EXPECT_EQ(reporters(), 1u);
}

TEST_F(ShowReport, MissingTemplateIsLoggedAndLeavesNothing) {
  // Without a template the attach fails after it was asked for. It must log the failure and leave
  // neither a half-built root object nor a stale pointer.
  Shell::LogViewer::SetTemplate(std::nullopt);
  Shell::AppConst::enableReporter = true;
  Util::CheckShowReport();
  EXPECT_TRUE(logged("ForceLog:load reporter failed."));
  EXPECT_EQ(reporters(), 0u);
  EXPECT_EQ(Util::ReporterObject(), nullptr);
}

TEST_F(ShowReport, DestroyedViewerCanBeAttachedAgain) {
  Shell::AppConst::enableReporter = true;
  Util::CheckShowReport();
  ASSERT_NE(Util::ReporterObject(), nullptr);
  engine().scene().destroy(Util::ReporterObject());
  // One frame runs after the destroy before the result is read. ReporterObject must then give null
  // instead of the old address, or the next call would take the viewer for still attached.
  frames(1);
  EXPECT_EQ(Util::ReporterObject(), nullptr);
  Util::CheckShowReport();
  EXPECT_EQ(reporters(), 1u);
}

}  // namespace
