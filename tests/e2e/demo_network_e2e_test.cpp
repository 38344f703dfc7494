// The demo's network module end to end: shellpack packs examples/demo, devserver serves the
// gateway, the CDN and the game server, and gameshell plays the demo to its loading screen,
// where Logic/Network.lua connects and sends several requests at once. The game server cuts
// its frames into small pieces with pauses, paces some and holds others back to go out
// together, so the client reads replies split across reads and several in one read; every
// reply must still reach the scripts exactly once and in request order.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_fixture.h"
#include "support/devserver_ready.h"

namespace {

constexpr int kRequests = 8;

class DemoNetworkE2E : public e2e::DemoFixture {
 protected:
  DemoNetworkE2E() : DemoFixture("demo-network-e2e") {}

  // Starts devserver with these game faults; fills gameAddress_ and writes the build's meta.
  void startServer(const std::string& gameFaults) {
    DemoFixture::startServer(
        11, "",
        R"(, "game": {"replies": {"*": {"ok": 1, "text": "a reply long enough to be cut into many pieces"}}, "faults": )" +
            gameFaults + "}");
  }

  // Plays the demo until the scripts have every reply (or give up); the log and the output.
  std::string play() {
    BackgroundProcess::Options options;
    options.environment = {"DEMO_GAME_ADDRESS=" + gameAddress_, "DEMO_REQUESTS=" + std::to_string(kRequests)};
    auto shell = startShell({}, options);
    const std::string done = "[network] all " + std::to_string(kRequests) + " replies received";
    waitForOutput(
        *shell,
        [&](const std::string& all) {
          return all.find(done) != std::string::npos || all.find("[network] socket error") != std::string::npos;
        },
        60);
    // A moment more, so a reply delivered twice would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shell->Stop();
    return output(*shell);
  }

  std::string serverLog() const { return readText(root_ / "devserver.log"); }

  // The request number of every "[network] reply i/N" line, in output order, and the lines
  // of replies the module did not expect.
  static std::vector<int> replyOrder(const std::string& log) { return matches(log, R"(\[network\] reply (\d+)/)"); }
  static std::vector<int> unexpected(const std::string& log) { return matches(log, R"(\[network\] message m=(\d+))"); }
  static std::vector<int> matches(const std::string& log, const std::string& pattern) {
    std::vector<int> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back(std::stoi((*it)[1].str()));
    return out;
  }
};

TEST_F(DemoNetworkE2E, EveryReplyArrivesOnceAndInOrderThroughSplitAndHeldFrames) {
  // Each reply gets one of: 3-byte pieces 20 ms apart, a paced write, or held back and sent
  // with the next one (one seed, so the same choices on every run).
  startServer(R"([{"kind": "split", "bytes": 3, "pause_seconds": 0.02, "probability": 0.4},
                  {"kind": "coalesce", "frames": 2, "probability": 0.5},
                  {"kind": "slow", "bytes_per_second": 400}])");
  const std::string log = play();
  std::vector<int> expected;
  for (int i = 1; i <= kRequests; ++i) expected.push_back(i);
  EXPECT_EQ(replyOrder(log), expected) << tail(log);
  EXPECT_TRUE(unexpected(log).empty()) << "a reply the module did not wait for (twice?)\n" << tail(log);
  EXPECT_EQ(log.find("[network] socket error"), std::string::npos) << tail(log);
  EXPECT_NE(log.find("[network] connected"), std::string::npos);
  EXPECT_NE(log.find("[network] reply 1/8 m=1002 {\"m\":1002,\"ok\":1,"), std::string::npos) << tail(log);

  // The faults did fire: otherwise this run proves nothing about split or joined reads.
  const std::string requests = serverLog();
  EXPECT_NE(requests.find("(fault split)"), std::string::npos) << requests;
  EXPECT_NE(requests.find("(fault coalesce)"), std::string::npos) << requests;
}

}  // namespace
