// The demo's services end to end against devserver.
//
// A purchase: gameshell plays the demo with the stand-in host's scripted store
// (--host-script) and devserver's purchase verification. The demo's shop buys a product; the
// first run is killed after the store reported the purchase and before the server verified
// it; the second run gets the purchase again from the store, verifies it and consumes it
// once. The pending list "GoogleOrder" holds the order exactly once throughout.
//
// An on-demand batch: the demo's Logic/Cdn.lua fetches files the update never fetched, with
// progress lines and one completion.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_fixture.h"
#include "platform/desktop/file_preferences.h"
#include "support/devserver_ready.h"

namespace fs = std::filesystem;
using testing_support::ReadyAddress;

namespace {

class DemoServicesE2E : public e2e::DemoFixture {
 protected:
  DemoServicesE2E() : DemoFixture("demo-services-e2e") {}
  void SetUp() override {
    DemoFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::string ready =
        startServer(3, R"(, "store": {"signing_key": "k-e2e"})", R"(, "game": {"replies": {"*": {"ok": 1}}})");
    gateway_ = ReadyAddress(ready, "gateway");
    game_ = ReadyAddress(ready, "game");
    std::ofstream(root_ / "store.json") << R"({"signingKey": "k-e2e"})";
  }

  // Runs the demo until every text of `until` shows up in its output, then ends it with
  // `signal`; the log.
  std::string play(const std::vector<std::string>& environment, const std::vector<std::string>& until, int signal) {
    BackgroundProcess::Options options;
    options.environment = environment;
    options.environment.push_back("DEMO_GAME_ADDRESS=" + game_);
    options.environment.push_back("DEMO_SHOP_VERIFY=http://" + gateway_ + "/api/v1/store/verify");
    auto shell = startShell({"--host-script", (root_ / "store.json").string()}, options);
    waitForOutput(
        *shell,
        [&](const std::string& all) {
          for (const std::string& text : until)
            if (all.find(text) == std::string::npos) return false;
          return true;
        },
        60);
    if (signal == SIGKILL) {
      shell->Signal(SIGKILL);
      shell->Wait(10);
    } else {
      // A moment more, so a second consumption would show.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      shell->Stop();
    }
    return output(*shell);
  }
  std::string pendingOrders() const {
    return platform::FilePreferences((root_ / "data/prefs.dat").string()).getString("GoogleOrder");
  }

  std::string gateway_;
  std::string game_;
};

TEST_F(DemoServicesE2E, APurchaseKilledBeforeVerificationIsVerifiedAndConsumedOnceInTheNextRun) {
  const std::string first = play({"DEMO_SHOP_HOLD=1"}, {"[shop] holding GPA.0001"}, SIGKILL);
  ASSERT_NE(first.find("[shop] holding GPA.0001"), std::string::npos) << first;
  EXPECT_NE(first.find("[shop] signed in as stand-in-player"), std::string::npos) << first;
  EXPECT_NE(first.find("[shop] buying gems_100"), std::string::npos);
  EXPECT_NE(first.find("c# GoogleOrder Save:"), std::string::npos);
  const std::string kept = pendingOrders();
  EXPECT_EQ(count(kept, R"("orderId":"GPA.0001")"), 1u) << kept;

  const std::string second = play({}, {"[shop] consumed GPA.0001", "nothing new is bought"}, SIGTERM);
  EXPECT_NE(second.find("[shop] an earlier purchase came back; nothing new is bought"), std::string::npos) << second;
  EXPECT_EQ(count(second, "[shop] purchase reported GPA.0001"), 1u) << second;
  EXPECT_EQ(count(second, "[shop] verified GPA.0001"), 1u);
  EXPECT_EQ(count(second, "[shop] consumed GPA.0001"), 1u);
  EXPECT_EQ(second.find("GPA.0002"), std::string::npos) << "nothing else was bought";
  EXPECT_EQ(pendingOrders(), kept);  // the shell only appends; removing is the scripts' part

  const std::string state = readText(root_ / "data/stand-in-store.json");
  EXPECT_NE(state.find(R"("consumed": true)"), std::string::npos) << state;
}

TEST_F(DemoServicesE2E, AnOnDemandBatchFetchesItsFilesWithProgressAndOneCompletion) {
  const fs::path cdn = root_ / "out/cdn/StreamingAssets/ondemand";
  fs::create_directories(cdn);
  std::ofstream(cdn / "a.txt") << "first file";
  std::ofstream(cdn / "b.txt") << std::string(200000, 'b');
  std::ofstream(cdn / "c.txt") << "third file";
  const std::string log =
      play({"DEMO_CDN_BATCH=ondemand/a.txt,ondemand/b.txt,ondemand/a.txt,ondemand/c.txt,ondemand/gone.txt"},
           {"[cdn] batch done"}, SIGTERM);
  EXPECT_NE(log.find("[cdn] 4 file(s) in the batch"), std::string::npos) << log;
  // Progress lines come each time the tenth changes, rising (how far the transfers got by a
  // frame depends on the machine, so no particular value is promised).
  std::vector<int> percents;
  const std::regex progressLine(R"(\[cdn\] progress (\d+)%)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), progressLine); it != std::sregex_iterator(); ++it)
    percents.push_back(std::stoi((*it)[1].str()));
  ASSERT_FALSE(percents.empty()) << log;
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]) << log;
  EXPECT_LE(percents.back(), 100);
  EXPECT_EQ(count(log, "[cdn] batch done"), 1u) << log;
  EXPECT_NE(log.find("[cdn] batch done: ondemand/a.txt here, ondemand/b.txt here, ondemand/c.txt here, "
                     "ondemand/gone.txt missing"),
            std::string::npos)
      << log;
  // Progress is reported before the files advance, so the frame in which the last one ends
  // completes the batch without a further progress line.
  EXPECT_LT(log.rfind("[cdn] progress"), log.find("[cdn] batch done"));
  // The data folder of the build (persistent data + the game's folder).
  const fs::path data = root_ / "data/norvax/ondemand";
  const std::string bytes = readText(data / "b.txt");
  EXPECT_TRUE(bytes == std::string(200000, 'b')) << bytes.size() << " bytes";
  EXPECT_TRUE(fs::exists(data / "a.txt"));
  EXPECT_FALSE(fs::exists(data / "gone.txt"));
}

}  // namespace
