// The runner as a user starts it: options, exit codes and plain runs of frames.
#include "support/process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing_support::runProcess;

namespace {

// Starts the runner directly on a content folder and a data folder, with no game project around
// them, and compares exit codes and output. The fixture makes an empty content folder and base
// names both folders; each test appends its options, with small JSON files from write where it
// needs them. Most longer runs use simulated time, so game seconds cost little real time.
class GameshellCli : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "content"); }

  // Returns the full path, so a call can stand right inside an option list. The file is closed
  // before the return and complete when the runner starts.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
    return (root_ / name).string();
  }
  // Names the data folder without creating it: the runner has to do that itself, which the one
  // second run checks.
  std::vector<std::string> base() const {
    return {GAMESHELL_PATH, "--content", (root_ / "content").string(), "--data", (root_ / "data").string()};
  }

  testing_support::TempFolder folder_{"gameshell-cli"};
  const fs::path root_ = folder_.path();
};

TEST_F(GameshellCli, HelpListsEveryOption) {
  auto r = runProcess({GAMESHELL_PATH, "--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* option : {"--content", "--data", "--meta", "--platform", "--lang", "--network", "--app-version",
                             "--frame-rate", "--seconds", "--log", "--simulated", "--speed"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(GameshellCli, RunsTheShippedSceneForOneSecondAndExitsZero) {
  auto args = base();
  args.insert(args.end(), {"--seconds", "1"});
  auto r = runProcess(args, 30);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(root_ / "data")) << "the data folder is created";
}

TEST_F(GameshellCli, SimulatedTimeRunsLongGameTimesAtOnce) {
  auto args = base();
  // 600 seconds of game time have to fit into the limit of 30 given to runProcess, which works
  // only if the frames do not wait for the clock.
  args.insert(args.end(), {"--seconds", "600", "--simulated", "--log", (root_ / "log.txt").string()});
  auto r = runProcess(args, 30);
  EXPECT_FALSE(r.timedOut);
  // The built-in test gateway does not answer here: the run ends when the status check gives up.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.out.find("stopped at Detecting Server: 4 attempts failed"), std::string::npos) << r.out;
}

TEST_F(GameshellCli, UsageErrorsExitTwoWithOneLine) {
  // The same key twice: the reader must refuse the file as unparsable rather than let one of the
  // two values win.
  const std::string meta = write("meta.json", "{\"apptype\": 4, \"apptype\": 2}");
  const std::string notObject = write("list.json", "[1, 2]");
  const std::string badScene = write("scene.json", "{\"objects\": [{\"tag\": \"x\"}]}");
  struct Case {
    std::vector<std::string> extra;
    std::string expected;
  };
  // The write calls inside the table run while it is built, so all files exist before the first
  // case starts.
  const std::vector<Case> cases = {
      {{"--platform", "android", "--meta", meta}, "do not parse"},
      {{"--platform", "android", "--meta", notObject}, "must be a JSON object"},
      {{"--meta", (root_ / "missing.json").string()}, "missing.json"},
      // The default platform reads no build meta data: refused rather than ignored.
      {{"--meta", write("ok.json", "{\"apptype\": 4}")}, "--meta takes effect only with --platform android"},
      {{"--platform", "android", "--meta", write("typo.json", "{\"enableLog\": true}")},
       "\"enableLog\" must be a whole number"},
      {{"--scene", badScene}, "needs a \"name\""},
      {{"--platform", "wii"}, "--platform"},
      {{"--lang", "Klingon"}, "Klingon"},
  };
  for (const auto& c : cases) {
    auto args = base();
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = runProcess(args, 30);
    EXPECT_EQ(r.exitCode, 2) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // Exactly one newline means one complete line: a usage text or a second message would fail
    // here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Outside the table because base() already passes a content folder that exists; here the folder
  // itself is the mistake.
  auto r = runProcess({GAMESHELL_PATH, "--content", (root_ / "nowhere").string(), "--data", (root_ / "d").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
}

TEST_F(GameshellCli, BootShowsTheTestPanelOrTheNoNetworkPopupOrStartsTheCheck) {
  const std::string testBuild = write("test.json", "{\"isTest\": 1}");
  const std::string production = write("prod.json", "{\"apptype\": 4}");
  // Three simulated seconds on android for each boot below; extra brings the build meta data and
  // the network state.
  auto run = [&](std::vector<std::string> extra) {
    auto args = base();
    args.insert(args.end(), {"--simulated", "--seconds", "3", "--platform", "android"});
    args.insert(args.end(), extra.begin(), extra.end());
    return runProcess(args, 30);
  };

  auto panel = run({"--meta", testBuild});
  // Nobody answers the panel, so the run lasts until its three seconds are over and ends with 0.
  EXPECT_EQ(panel.exitCode, 0) << panel.err;
  EXPECT_NE(panel.out.find("[overlay] field: "), std::string::npos) << panel.out;
  EXPECT_NE(panel.out.find("button: \u5f00 \u59cb"), std::string::npos) << panel.out;
  EXPECT_EQ(panel.err.find("StartLoadServerVer"), std::string::npos) << "a test build waits for the panel";

  auto offline = run({"--meta", production, "--network", "none"});
  // The popup blocks the boot, which ends with 6 instead of 0, although the time limit is the same
  // as for the panel.
  EXPECT_EQ(offline.exitCode, 6) << offline.err;
  EXPECT_NE(offline.out.find("[popup] No networks detected, unable to access the game"), std::string::npos)
      << offline.out;
  EXPECT_NE(offline.out.find("blocking message: No networks detected"), std::string::npos) << offline.out;
  // An input script answers the popup as the key 1 would.
  auto answered = run({"--meta", production, "--network", "none", "--input", write("popup.txt", "0.5 popup 1\n")});
  EXPECT_NE(answered.out.find("blocking message: No networks detected"), std::string::npos) << answered.out;
  // The last number of the script line, 1, is the button named here. The blocking message is still
  // printed when the popup is answered.
  EXPECT_NE(answered.out.find("(button 1 pressed"), std::string::npos) << answered.out;

  auto plain = run({});
  // Three seconds are over before the status check gives up, so the code is 0 and not the 4 of the
  // 600 second run.
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.err.find("ForceLog:Main.Start"), std::string::npos) << plain.err;
}

}  // namespace
