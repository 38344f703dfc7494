/*
 * Checks that a console log sink passes each written line to its stream, its open log file, a
 * history of limited length and its listeners. Stream and file get the line with a level prefix,
 * while history keeps level and bare text apart. Listeners may write to the sink or remove
 * themselves while they are being called, and several threads may write at once.
 */
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/console_log_sink.h"
#include "platform/file_system.h"
#include "platform/service_test_support.h"

namespace {

using platform::ConsoleLogSink;
using platform::LogLevel;
using Entry = ConsoleLogSink::Entry;

TEST(LogSinkTest, LinesReachStreamFileAndBoundedHistory) {
  platform_test::TempDir dir;
  std::ostringstream out;
  ConsoleLogSink sink(out, 2);
  // Written before the file is opened, so it reaches the stream and history but not the file. The
  // plain level adds no prefix.
  sink.write(LogLevel::Log, "12 first");
  sink.openLogFile(dir / "game.log");
  sink.write(LogLevel::Warning, "second");
  sink.write(LogLevel::Error, "third");
  sink.closeLogFile();
  sink.write(LogLevel::Exception, "fourth");

  EXPECT_EQ(out.str(), "12 first\nWarning: second\nError: third\nException: fourth\n");
  EXPECT_EQ(platform_test::readFile(dir / "game.log"), "Warning: second\nError: third\n");
  // With a limit of 2, the oldest entries have made way for the newest two.
  EXPECT_EQ(sink.history(), (std::vector<Entry>{{LogLevel::Error, "third"}, {LogLevel::Exception, "fourth"}}));

  sink.openLogFile(dir / "game.log");  // appends to what is there
  sink.write(LogLevel::Log, "fifth");
  sink.closeLogFile();
  EXPECT_EQ(platform_test::readFile(dir / "game.log"), "Warning: second\nError: third\nfifth\n");
  EXPECT_THROW(sink.openLogFile(dir / "no/such/folder/x.log"), platform::IoError);
}

TEST(LogSinkTest, ListenersComeAndGoSafely) {
  std::ostringstream out;
  ConsoleLogSink sink(out);
  std::vector<std::string> seen;
  platform::LogSink::ListenerId self = 0;
  // The lambda captures self by reference, since the id is known only once addListener has
  // returned. No line may be written before that.
  self = sink.addListener([&](LogLevel, std::string_view line) {
    seen.emplace_back(line);
    sink.write(LogLevel::Log, "echo");  // logged, but not fed back to the listeners
    if (line == "stop") sink.removeListener(self);
  });
  int other = 0;
  auto otherId = sink.addListener([&](LogLevel, std::string_view) { ++other; });

  sink.write(LogLevel::Log, "one");
  sink.write(LogLevel::Log, "stop");
  sink.write(LogLevel::Log, "after");
  sink.removeListener(otherId);
  sink.write(LogLevel::Log, "unheard");

  EXPECT_EQ(seen, (std::vector<std::string>{"one", "stop"}));
  // Counts "one", "stop" and "after". The removal during "stop" does not cost this listener that
  // line, and the nested echoes do not reach it.
  EXPECT_EQ(other, 3);
  EXPECT_EQ(out.str(), "one\necho\nstop\necho\nafter\nunheard\n");
}

TEST(LogSinkTest, ConcurrentWritersLoseNoLine) {
  std::ostringstream out;
  // The limit lies well above the 4 x 500 lines, so a smaller history can only mean a lost line.
  ConsoleLogSink sink(out, 100000);
  int heard = 0;  // listeners are never called concurrently, so no lock is needed here
  sink.addListener([&](LogLevel, std::string_view) { ++heard; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&sink, t] {
      for (int i = 0; i < 500; ++i) sink.write(LogLevel::Log, "thread " + std::to_string(t));
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(sink.history().size(), 2000u);
  EXPECT_EQ(heard, 2000);
}

}  // namespace
