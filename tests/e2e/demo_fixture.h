// The demo game packed and served for end-to-end tests: shellpack packs examples/demo into a
// scratch folder (the models left out of the package, so the first run has an update to
// fetch), devserver serves the gateway and that CDN, and gameshell plays it as an Android
// build, fast-forwarded. Tests derive from DemoFixture and add what their run needs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/background_process.h"
#include "support/devserver_ready.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace e2e {

class DemoFixture : public ::testing::Test {
 protected:
  using BackgroundProcess = testing_support::BackgroundProcess;

  // `name` starts the name of the test's scratch folder.
  explicit DemoFixture(const std::string& name) : folder_(name), root_(folder_.path()) {}

  void SetUp() override {
    const auto packed = testing_support::runProcess(
        {SHELLPACK_PATH, "game", DEMO_DIR, (root_ / "out").string(), "--packaged-exclude", "3dmodel/*"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }
  void TearDown() override { server_.reset(); }

  // Starts devserver with the demo's gateway status and out/cdn as its one CDN host, and writes
  // the build's meta.json pointing at it. `gatewayMore` and `more` are further members of the
  // "gateway" object and of the whole configuration (each starting with a comma). Its request
  // log goes to devserver.log. Returns the ready line.
  std::string startServer(int seed, const std::string& gatewayMore = "", const std::string& more = "") {
    const std::filesystem::path config = root_ / "devserver.json";
    std::ofstream(config) << R"({"seed": )" << seed << R"(,
      "gateway": {"status": {"*": {"*": {"r_ver": "10001", "ver": "1.0.0", "res_ver": 1, "cdn_dir": "Norvax"}}})"
                          << gatewayMore << R"(},
      "cdn": {"hosts": [{"name": "main", "root": ")"
                          << (root_ / "out/cdn").string() << R"("}]})" << more << "}";
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DEVSERVER_PATH, "--config", config.string(), "--host", "127.0.0.1", "--port", "0",
                                 "--log", (root_ / "devserver.log").string()});
    const std::string ready = server_->WaitForLine("devserver ready", 20);
    if (ready.find(" game=") != std::string::npos) gameAddress_ = testing_support::ReadyAddress(ready, "game");
    // "enableLog" lets the ordinary log lines through: the scripts' Debug.Log and each transfer.
    std::ofstream(root_ / "meta.json") << R"({"address": "http://)" << testing_support::ReadyAddress(ready, "gateway")
                                       << R"(/", "web": "http://)" << testing_support::ReadyAddress(ready, "cdn")
                                       << R"(/assets/Norvax/", "enableLog": 1})";
    return ready;
  }

  // Starts gameshell on the packed demo and the test's data folder; `more` are further arguments.
  std::unique_ptr<BackgroundProcess> startShell(const std::vector<std::string>& more = {},
                                                BackgroundProcess::Options options = {}) const {
    std::vector<std::string> argv = {GAMESHELL_PATH,
                                     "--content",
                                     (root_ / "out/packaged/StreamingAssets").string(),
                                     "--data",
                                     (root_ / "data").string(),
                                     "--platform",
                                     "android",
                                     "--meta",
                                     (root_ / "meta.json").string(),
                                     "--speed",
                                     "10",
                                     "--frame-rate",
                                     "100"};
    argv.insert(argv.end(), more.begin(), more.end());
    // The demo connects to DEMO_GAME_ADDRESS; without one it would try the build's own address,
    // off this machine. A run with no local game server gets a port that refuses at once.
    const bool named = std::any_of(options.environment.begin(), options.environment.end(),
                                   [](const std::string& entry) { return entry.starts_with("DEMO_GAME_ADDRESS="); });
    if (!named) options.environment.push_back("DEMO_GAME_ADDRESS=" + (gameAddress_.empty() ? "127.0.0.1:1" : gameAddress_));
    return std::make_unique<BackgroundProcess>(argv, options);
  }

  // Polls the run's output (standard error, then standard output) until `done` holds, the run
  // ends or the time is up; whether `done` held.
  static bool waitForOutput(BackgroundProcess& shell, const std::function<bool(const std::string&)>& done,
                            double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline && !shell.Poll()) {
      if (done(shell.Stderr() + shell.Stdout())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done(shell.Stderr() + shell.Stdout());
  }

  // The log and what the run printed, in one text.
  static std::string output(const BackgroundProcess& shell) {
    return shell.Stderr() + "\n--- standard output ---\n" + shell.Stdout();
  }

  // The end of a long log, for failure messages.
  static std::string tail(const std::string& text) {
    return text.size() > 20000 ? text.substr(text.size() - 20000) : text;
  }

  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  static std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing_support::TempFolder folder_;
  const std::filesystem::path root_;
  std::unique_ptr<BackgroundProcess> server_;
  std::string gameAddress_;  // devserver's game server, when its configuration has one
};

}  // namespace e2e
