// The demo game end to end, as scripts/demo plays it: shellpack packs examples/demo, devserver
// serves the gateway and the CDN, and gameshell (an Android build, fast-forwarded) starts from
// a fresh data folder through extraction, update, the script bundle, the base data and the
// font set to the scripts' own loading screen. A second start on the same folder downloads
// nothing and plays the same way.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/demo_fixture.h"
#include "support/run_log.h"

namespace {

using testing_support::downloadedNames;

class DemoE2E : public e2e::DemoFixture {
 protected:
  DemoE2E() : DemoFixture("demo-e2e") {}
  void SetUp() override {
    DemoFixture::SetUp();
    if (!HasFatalFailure()) startServer(7);
  }

  // Runs the shell until the scripts report they are ready; returns standard error and
  // standard output together (the log, the loading screen and anything the scripts print).
  std::string play() {
    auto shell = startShell();
    waitForOutput(
        *shell, [](const std::string& all) { return all.find(kReady) != std::string::npos; }, 90);
    shell->Stop();
    const std::string all = output(*shell);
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

  static constexpr const char* kReady = "Game ready: LuaOK = true";
};

TEST_F(DemoE2E, TheDemoStartsToItsLoadingScreenAndASecondStartDownloadsNothing) {
  const std::vector<std::string> startOrder = {
      "Main: the script bundle is running",
      "Game.Start (language en)",  // the language the font set is looked up by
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

// The device's language becomes the scripts' AppConst.lang, the code the font set is keyed by.
TEST_F(DemoE2E, TheScriptsTakeTheLanguageTheShellSettled) {
  auto shell = startShell({"--lang", "Arabic"});
  waitForOutput(
      *shell, [](const std::string& all) { return all.find("Game.Start") != std::string::npos; }, 60);
  shell->Stop();
  const std::string all = output(*shell);
  EXPECT_NE(all.find("Game.Start (language ar)"), std::string::npos) << tail(all);
}

}  // namespace
