/*
 * Runs small shell scripts through BackgroundProcess and checks reading, waiting and stopping
 * against real processes. Output is read line by line with a time limit in seconds, and the end of
 * a program is reported as its exit code, or as 128 plus the signal number. The scripts sleep far
 * longer than the tests wait, so a test that passes quickly shows that the program was really
 * stopped.
 */
#include "support/background_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "devserver/devserver_test_util.h"

namespace testing_support {
namespace {

BackgroundProcess Shell(const std::string& script, BackgroundProcess::Options options = {}) {
  // Returned as a temporary, so the object is built directly in the caller's variable and the
  // process has one owner throughout.
  return BackgroundProcess({"/bin/sh", "-c", script}, std::move(options));
}

// Gone or a zombie waiting for its new parent: either way no longer running.
bool Running(pid_t pid) {
  // A process that is gone has no status file, so the read fails at once and the answer is false.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
  }
  return false;
}

TEST(BackgroundProcess, ReadsLinesInOrderThenReportsTheEnd) {
  auto p = Shell("printf 'one\\r\\ntwo\\nlast'; exit 3");
  EXPECT_EQ(p.ReadLine(10), "one");  // CR LF ends a line too
  EXPECT_EQ(p.ReadLine(10), "two");
  EXPECT_EQ(p.ReadLine(10), "last");  // unterminated, delivered once the output closes
  EXPECT_EQ(p.ReadLine(10), std::nullopt);
  EXPECT_EQ(p.Wait(10), 3);
  // ReadLine strips the line endings, while Stdout keeps the raw bytes, including the carriage
  // return.
  EXPECT_EQ(p.Stdout(), "one\r\ntwo\nlast");
}

TEST(BackgroundProcess, ReadLineTimesOutWhileTheProgramIsSilent) {
  auto p = Shell("sleep 30");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.ReadLine(0.2), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  // ReadLine gives nullopt both on timeout and at the end of the output. Poll tells them apart: no
  // exit code yet means the program still runs.
  EXPECT_EQ(p.Poll(), std::nullopt);
  EXPECT_EQ(p.Stop(), 128 + SIGTERM);
}

TEST(BackgroundProcess, WaitForLineSkipsOtherLinesAndQuotesStderrOnFailure) {
  auto ok = Shell("echo starting; echo 'devserver ready gateway=x'; sleep 30");
  EXPECT_EQ(ok.WaitForLine("devserver ready", 10), "devserver ready gateway=x");

  auto failing = Shell("echo 'cfg.json: gateway: bad' >&2; exit 2");
  try {
    failing.WaitForLine("devserver ready", 10);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cfg.json: gateway: bad"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("before its output closed"), std::string::npos) << e.what();
  }
}

TEST(BackgroundProcess, WaitForStderrFindsALogLine) {
  auto p = Shell("sleep 0.1; echo '  0.100 gateway GET /x: holding' >&2; sleep 30");
  EXPECT_TRUE(p.WaitForStderr("gateway GET /x", 10));
  EXPECT_FALSE(p.WaitForStderr("never written", 0.1));
  // Once the program has ended, the answer comes without waiting out the time.
  auto ended = Shell("exit 0");
  const auto start = std::chrono::steady_clock::now();
  // The limit is 30 seconds, so returning within 10 shows that the end of the program cut the wait
  // short.
  EXPECT_FALSE(ended.WaitForStderr("anything", 30));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A full pipe would block the program before its ready line if nobody drained it.
TEST(BackgroundProcess, ChattyOutputDoesNotBlockTheProgram) {
  // Both amounts exceed the usual 64 KiB pipe buffer on Linux, so stderr has to be drained even
  // while the test waits on stdout.
  auto p = Shell(
      "head -c 1000000 /dev/zero | tr '\\0' x >&2; head -c 300000 /dev/zero | tr '\\0' y; echo; echo ready; sleep 30");
  EXPECT_EQ(p.WaitForLine("ready", 20), "ready");
  EXPECT_EQ(p.Stderr().size(), 1000000u);
}

TEST(BackgroundProcess, DestructorStopsTheWholeGroup) {
  pid_t child = 0;
  {
    // The shell prints the id of its own child, so killing the shell alone would leave that sleep
    // running.
    auto p = Shell("sleep 300 & echo $!; wait");
    const auto line = p.ReadLine(10);
    ASSERT_TRUE(line);
    child = std::stoi(*line);
    ASSERT_TRUE(Running(child));
  }
  for (int i = 0; i < 500 && Running(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Running(child));
}

TEST(BackgroundProcess, StopEscalatesToSigkill) {
  auto p = Shell("trap '' TERM; echo ready; sleep 300");
  // Waiting for "ready" makes sure the trap is set before the signal is sent; otherwise SIGTERM
  // could still end the shell.
  ASSERT_EQ(p.WaitForLine("ready", 10), "ready");
  EXPECT_EQ(p.Stop(0.2), 128 + SIGKILL);
}

TEST(BackgroundProcess, EnvironmentAndWorkingDirectory) {
  devserver_test::TempDir tmp;
  auto p = Shell("echo \"$DEVSERVER_TEST_VALUE\"; pwd", {tmp.path().string(), {"DEVSERVER_TEST_VALUE=forty two"}});
  EXPECT_EQ(p.ReadLine(10), "forty two");
  EXPECT_EQ(p.ReadLine(10), std::filesystem::canonical(tmp.path()).string());
  // A program that cannot be started is reported by the constructor, not as an exit code later.
  EXPECT_THROW(BackgroundProcess({"/nonexistent/program"}), std::runtime_error);
}

}  // namespace
}  // namespace testing_support
