// The demo game end to end, as scripts/demo plays it: shellpack packs examples/demo, devserver
// serves the gateway and the CDN, and gameshell (an Android build, fast-forwarded) starts from
// a fresh data folder through extraction, update, the script bundle, the base data and the
// font set to the scripts' own loading screen. A second start on the same folder downloads
// nothing and plays the same way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/background_process.h"
#include "support/devserver_ready.h"
#include "support/process.h"
#include "support/run_log.h"

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;
using testing_support::ReadyAddress;

namespace {

using testing_support::downloadedNames;

class DemoE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("demo-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const auto packed = testing_support::runProcess(
        {SHELLPACK_PATH, "game", DEMO_DIR, (root_ / "out").string(), "--packaged-exclude", "3dmodel/*"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;

    const fs::path config = root_ / "devserver.json";
    std::ofstream(config) << R"({"seed": 7,
      "gateway": {"status": {"*": {"*": {"r_ver": "10001", "ver": "1.0.0", "res_ver": 1, "cdn_dir": "Norvax"}}}},
      "cdn": {"hosts": [{"name": "main", "root": ")"
                          << (root_ / "out/cdn").string() << R"("}]}})";
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DEVSERVER_PATH, "--config", config.string(), "--host", "127.0.0.1", "--port", "0"});
    const std::string ready = server_->WaitForLine("devserver ready", 20);
    const std::string gateway = ReadyAddress(ready, "gateway");
    // "enableLog" lets the ordinary log lines through: the scripts' Debug.Log and each transfer.
    std::ofstream(root_ / "meta.json") << R"({"address": "http://)" << gateway << R"(/", "web": "http://)"
                                       << ReadyAddress(ready, "cdn") << R"(/assets/Norvax/", "enableLog": 1})";
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(root_);
  }

  // Runs the shell until the scripts report they are ready; returns standard error and
  // standard output together (the log, the loading screen and anything the scripts print).
  std::string play() {
    BackgroundProcess shell({GAMESHELL_PATH, "--content", (root_ / "out/packaged/StreamingAssets").string(), "--data",
                             (root_ / "data").string(), "--platform", "android", "--meta",
                             (root_ / "meta.json").string(), "--speed", "10", "--frame-rate", "100"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline && !shell.Poll()) {
      ready = (shell.Stderr() + shell.Stdout()).find(kReady) != std::string::npos;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    shell.Stop();
    const std::string all = shell.Stderr() + "\n--- standard output ---\n" + shell.Stdout();
    EXPECT_NE(all.find(kReady), std::string::npos) << "the scripts never became ready\n" << tail(all);
    return all;
  }

  // Where each text first appears, in the order given; fails unless they come in that order.
  static void expectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    std::size_t from = 0;
    for (const std::string& text : texts) {
      const std::size_t at = log.find(text, from);
      ASSERT_NE(at, std::string::npos) << "\"" << text << "\" missing or out of order\n" << tail(log);
      from = at + text.size();
    }
  }
  static std::string tail(const std::string& text) {
    return text.size() > 20000 ? text.substr(text.size() - 20000) : text;
  }

  static constexpr const char* kReady = "Game ready: LuaOK = true";
  fs::path root_;
  std::unique_ptr<BackgroundProcess> server_;
};

TEST_F(DemoE2E, TheDemoStartsToItsLoadingScreenAndASecondStartDownloadsNothing) {
  const std::vector<std::string> startOrder = {
      "Main: the script bundle is running",
      "Game.Start",
      "Game.CreateTable hero: 50 bytes, 3 rows, first 101 Knight 1200",
      "Game.CreateTable item: 36 bytes, 2 rows, first 1 Potion 50",
      "Game.CreateTable stage: 44 bytes, 2 rows, first 1 Green Field 3",
      "en__Bold__Regular",  // the font set of "common", one line per language
      "ar__Bold__Regular",
      "Game.ShowLoad",
      "Game.PrepareLoad: 5 loading steps",
      "Game ready: LuaOK = true, tables hero,item,stage",
  };

  const std::string first = play();
  EXPECT_NE(first.find("开始释放资源"), std::string::npos) << "a fresh folder is extracted";
  EXPECT_EQ(downloadedNames(first),
            (std::set<std::string>{"3dmodel/r101.abpk", "3dmodel/h1001.abpk", "3dmodel/h1002.abpk",
                                   "3dmodel/h1003.abpk", "3dmodel/h1004.abpk"}))
      << "the models left out of the package";
  expectInOrder(first, startOrder);
  EXPECT_NE(first.find("[loading] Loading resources...... 60%\n"), std::string::npos)
      << "the scripts' steps reach the loading screen";
  // Stopped, the shell unloads the network scripts before its managers go.
  expectInOrder(first, {"[network] unloaded", "~NetworkManager was destroy", "~GameManager was destroyed"});

  const std::string second = play();
  EXPECT_EQ(second.find("开始释放资源"), std::string::npos) << "no second extraction";
  EXPECT_TRUE(downloadedNames(second).empty());
  EXPECT_EQ(second.find("DoUpdateLoad"), std::string::npos) << "nothing outdated";
  expectInOrder(second, startOrder);
}

}  // namespace
