// The update flow on the manual clock, with a fake web client: the watchdog and its four
// attempts, the comparison with the local list, holding back model bundles on a first run,
// the loading-screen texts, and the hand-over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"

namespace flow_test {
namespace {

using Shell::AppConst;
using Shell::GameManager;
using Shell::StartLoading;

// Drives the game manager's update by hand: StartUpdateResource sends the request for the remote
// list, the test answers it through the fake web client, and running frames lets the manager
// compare lists, start downloads and hand over. Time moves only with the frames a test runs, so
// the order is always start, answer, frames, then expectations. Results are read from the recorded
// requests, the log, the loading screen and the data folder. The settings in AppConst and the
// manager's flags steer the flow and must be set before the start.
class UpdateFlowTest : public FlowTest {
 protected:
  // The platform is a parameter so that a derived fixture can run the same flow as another build.
  // The fake client must be in place before a test starts the update, or its requests would not be
  // recorded.
  explicit UpdateFlowTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer)
      : FlowTest(runtime) {
    useFakeWeb();
  }

  std::vector<std::shared_ptr<FakeRequest>> listRequests() const { return web.matching("files.txt?v="); }
  // Whatever is not a list request counts as a file request, so an unexpected download shows up
  // here as well.
  std::vector<std::shared_ptr<FakeRequest>> fileRequests() const {
    std::vector<std::shared_ptr<FakeRequest>> out;
    for (const auto& r : web.requests)
      if (r->url().find("files.txt?v=") == std::string::npos) out.push_back(r);
    return out;
  }
  // The hand-over is recognized by its log line.
  bool handedOver() const { return logged("ForceLog:LogOnScreen:OnResourceInited"); }
  // Answers every file request with the right number of bytes.
  void serveFiles(const std::map<std::string, std::size_t>& sizes) {
    // Only unanswered requests are served, and names missing from `sizes` stay pending. The folder
    // before the name and the question mark after it make the match cover the whole name.
    for (const auto& r : web.pending()) {
      for (const auto& [name, size] : sizes)
        if (r->url().find("StreamingAssets/" + name + "?") != std::string::npos) r->succeed(std::string(size, 'x'));
    }
  }
};

TEST_F(UpdateFlowTest, TheWatchdogRetriesOnTheNextHostAndGivesUpAfterFourAttempts) {
  manager->StartUpdateResource();
  EXPECT_EQ(status(), StartLoading::Check_Loading);
  EXPECT_EQ(percentText(), "");

  // The first request is already out when StartUpdateResource returns, so its time is entered by
  // hand; the loop notes only later ones.
  std::vector<double> startedAt{now()};
  // Runs well past 48 s, where a fifth attempt would fall if the 12-second rhythm went on.
  while (now() < 70) {
    const std::size_t before = listRequests().size();
    frames(1);
    if (listRequests().size() > before) startedAt.push_back(now());
  }
  ASSERT_EQ(startedAt.size(), 4u);
  // Attempts are due at 0, 12, 24 and 36 seconds; the tolerance absorbs the frame step.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(startedAt[i] - startedAt[0], 12.0 * i, 0.15) << "attempt " << i + 1;
  // There are three hosts, so the fourth attempt wraps round to the first.
  const std::vector<std::string> hosts = {"http://a.test", "http://b.test", "http://c.test", "http://a.test"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(listRequests()[i]->url(), hosts[i] + "/assets/Norvax/StreamingAssets/files.txt?v=10000");
  }
  EXPECT_EQ(status(), StartLoading::Check_Loading + " Fail");
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:启动更新流程，下载远程files.txt：http://a.test/"));
  EXPECT_FALSE(handedOver());
}

TEST_F(UpdateFlowTest, TheFailureTextAppearsAfterAboutSixtySixSeconds) {
  manager->StartUpdateResource();
  // The time limit ends the loop if the text never appears.
  while (status() != StartLoading::Check_Loading + " Fail" && now() < 100) {
    frames(1);
    // Just after the fourth attempt starts at 36 s, the status carries its number.
    if (now() > 36.2 && now() < 36.4) {
      EXPECT_EQ(status(), StartLoading::Check_Loading + "  4");
    }
  }
  // The last attempt gets 30 seconds instead of 12: 36 + 30 = 66.
  EXPECT_NEAR(now(), 66.0, 0.15);
}

TEST_F(UpdateFlowTest, AFailedListRequestWaitsForTheWatchdogAndALateListIsIgnored) {
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->fail("HTTP/1.1 503 Service Unavailable");
  frames(1);
  EXPECT_TRUE(
      logged("下载files.txt失败:http://a.test/assets/Norvax/StreamingAssets/files.txt?v=10000,HTTP/1.1 503 "
             "Service Unavailable",
             platform::LogLevel::Error));
  // The failure alone sends nothing new; the second request comes from the watchdog.
  runFor(12);
  ASSERT_EQ(listRequests().size(), 2u);
  manager->StartUpdateResource();  // a third attempt that answers late
  ASSERT_EQ(listRequests().size(), 3u);

  // Two attempts are now open. The second answers first and wins, so the third's list must neither
  // start another update nor enter the server list.
  listRequests()[1]->succeed("ui/a.abpk|m1|3\n");
  frames(1);
  listRequests()[2]->succeed("ui/b.abpk|m2|3\n");
  frames(1);
  ASSERT_EQ(fileRequests().size(), 1u);
  EXPECT_NE(fileRequests()[0]->url().find("ui/a.abpk"), std::string::npos);
  EXPECT_EQ(count("DoUpdateLoad"), 1u);
  EXPECT_FALSE(Shell::Md5Manager::GetServerRes("ui/b.abpk"));
}

TEST_F(UpdateFlowTest, AListThatCannotBeReadCountsAsAFailedAttempt) {
  manager->StartUpdateResource();
  frames(1);
  // The size field is not a number, which spoils the whole list although the request itself
  // succeeded.
  listRequests()[0]->succeed("ui/a.abpk|m1|big\n");
  frames(1);
  // With this flag still false the watchdog goes on to the next attempt.
  EXPECT_FALSE(manager->isUpdateRes);
  EXPECT_TRUE(logged("is not a 32-bit decimal number", platform::LogLevel::Error));
  runFor(12);
  EXPECT_EQ(listRequests().size(), 2u);
}

TEST_F(UpdateFlowTest, AnUpToDateFolderHandsOverWithoutDownloading) {
  writeFile(data() + "ui/a.abpk", "aaa");
  // The local line equals the remote one, so there is nothing to fetch.
  writeFile(data() + "files.txt", "ui/a.abpk|m1|3\n");
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->succeed("ui/a.abpk|m1|3\n");
  frames(1);
  EXPECT_TRUE(handedOver());
  EXPECT_TRUE(fileRequests().empty());
  // No downloader object is in the scene when nothing is outdated.
  EXPECT_EQ(scene().find("DownLoadHelper"), nullptr);
}

TEST_F(UpdateFlowTest, ANameListedTwiceIsFetchedOnceWithItsLastValuesAtItsFirstPlace) {
  manager->StartUpdateResource();
  frames(1);
  // The second line for ui/a.abpk replaces the values of the first but keeps its place ahead of
  // ui/b.abpk; the blank line is skipped.
  listRequests()[0]->succeed("ui/a.abpk|m1|3\nui/b.abpk|m2|3\n\nui/a.abpk|m3|3\n");
  frames(2);
  ASSERT_EQ(fileRequests().size(), 2u);
  EXPECT_NE(fileRequests()[0]->url().find("StreamingAssets/ui/a.abpk?v=m3"), std::string::npos);
  EXPECT_NE(fileRequests()[1]->url().find("StreamingAssets/ui/b.abpk?v=m2"), std::string::npos);
  // The repeated name counts once: 3 + 3, not 9.
  EXPECT_EQ(manager->updateMaxSize, 6);
  EXPECT_EQ(Shell::Md5Manager::GetServerRes("ui/a.abpk")->md5, "m3");
}

TEST_F(UpdateFlowTest, WithUpdateModeOffOutdatedFilesAreIgnored) {
  // ui/a.abpk is missing locally and would otherwise be downloaded.
  AppConst::UpdateMode = false;
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->succeed("ui/a.abpk|m1|3\n");
  frames(3);
  EXPECT_TRUE(handedOver());
  EXPECT_TRUE(fileRequests().empty());
}

TEST_F(UpdateFlowTest, AFirstRunHoldsBackModelBundlesButThePriorityOnes) {
  AppConst::open_gameload = 1;
  // Holding back needs both the list of priority models and the mark of a run that extracted
  // resources, set here without a real extraction.
  manager->BuildPriorityModels();
  manager->isExtractRes = true;
  const std::string remote = "3dmodel/r999.abpk|n1|4\n3dmodel/r101.abpk|n2|4\nui/x.abpk|n3|4\n";
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->succeed(remote);
  frames(2);
  std::vector<std::string> fetched;
  // 16 is the length of "StreamingAssets/", so name and stamp remain.
  for (const auto& r : fileRequests()) fetched.push_back(r->url().substr(r->url().find("StreamingAssets/") + 16));
  // r999 is left out, and r101 is fetched after ui/x.abpk although the remote list has it first.
  EXPECT_EQ(fetched, (std::vector<std::string>{"ui/x.abpk?v=n3", "3dmodel/r101.abpk?v=n2"}));
  EXPECT_TRUE(exists(data() + "3dmodel")) << "folders are made for files not downloaded too";
  serveFiles({{"ui/x.abpk", 4}, {"3dmodel/r101.abpk", 4}});
  frames(2);
  ASSERT_TRUE(handedOver());

  // The next start ran no extraction: the held-back bundle comes now.
  manager->isExtractRes = false;
  // The same manager plays the next start, so its state is put back by hand. The recorded requests
  // are cleared so that index 0 is the new list request.
  manager->isUpdateRes = false;
  manager->updateResCount = 0;
  web.requests.clear();
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->succeed(remote);
  frames(2);
  // The other two files were recorded locally by the first run and are not fetched again.
  ASSERT_EQ(fileRequests().size(), 1u);
  EXPECT_NE(fileRequests()[0]->url().find("3dmodel/r999.abpk"), std::string::npos);
}

TEST_F(UpdateFlowTest, TheLoadingScreenFollowsTheDownloadAndTheHandOver) {
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->succeed("basedata.txt|b1|1048576\nui/a.abpk|a1|524288\n");
  frames(2);  // the list's frame, then the downloader's first
  EXPECT_TRUE(logged("maxSize:1572864_count:2"));
  ASSERT_EQ(fileRequests().size(), 2u);
  // The slider counts in hundredths of the byte total: 1048576 + 524288 = 1572864, divided by 100.
  EXPECT_EQ(StartLoading::Instance->slider.get()->maxValue(), 15728.64f);

  // Part of a body, without completing the request: 786432 of 1572864 bytes is half of the whole
  // download.
  web.last("basedata.txt?").receive(786432);
  frames(1);
  EXPECT_EQ(status(), StartLoading::UpdateRes_Tips + "50.00%  1.5M    0KB/S");
  EXPECT_FLOAT_EQ(sliderValue(), 7864.32f);

  // Both requests are still open, and each body must have the listed size to be accepted.
  serveFiles({{"basedata.txt", 1048576}, {"ui/a.abpk", 524288}});
  frames(1);
  EXPECT_EQ(status(), StartLoading::Loading_Tips + "0%");
  // For the loading stage the slider switches from bytes to a range of 0 to 1.
  EXPECT_EQ(sliderMax(), 1.0f);
  EXPECT_TRUE(handedOver());
  EXPECT_EQ(localList(), "basedata.txt|b1|1048576\nui/a.abpk|a1|524288\n");
  EXPECT_EQ(scene().find("DownLoadHelper"), nullptr) << "destroyed at the end of the frame";
  EXPECT_EQ(platform::prefs().getInt("UserStartLoadCount"), 1);
}

TEST_F(UpdateFlowTest, ARemoteNameThatLeavesTheDataFolderIsNeverTouched) {
  manager->StartUpdateResource();
  frames(1);
  listRequests()[0]->succeed("../../escape.abpk|x|3\nui/ok.abpk|y|2\n");
  frames(2);
  EXPECT_TRUE(logged("\"../../escape.abpk\"", platform::LogLevel::Error));
  // Only the offending entry is dropped; the rest of the list is still downloaded.
  ASSERT_EQ(fileRequests().size(), 1u);
  EXPECT_NE(fileRequests()[0]->url().find("ui/ok.abpk"), std::string::npos);
  EXPECT_FALSE(exists(folder.path() + "/escape.abpk"));
}

TEST_F(UpdateFlowTest, ReviewAndTrialBuildsSkipTheUpdate) {
  AppConst::betaVer = "1.0.0";  // the build's own version: a trial build
  manager->StartUpdateResource();
  // The hand-over happens inside the call, before a frame has run.
  EXPECT_TRUE(handedOver());
  EXPECT_TRUE(web.requests.empty());
}

TEST_F(UpdateFlowTest, TextsOfTheLoadingScreen) {
  struct Size {
    double bytes;
    const char* text;
  };
  // Sizes are rounded to two decimals and trailing zeros are dropped, so 0.004 gives "0". 2.125
  // and 2.375 are exact ties in binary and go to the even digit: 2.12 and 2.38.
  for (const Size& c : {Size{3145728, "3"}, Size{1572864, "1.5"}, Size{0, "0"}, Size{1048576 * 2.125, "2.12"},
                        Size{1048576 * 2.375, "2.38"}, Size{1048576 * 0.004, "0"}, Size{1048576 * 10.256, "10.26"}}) {
    EXPECT_EQ(GameManager::SizeInMegabytes(c.bytes), c.text) << c.bytes;
  }
  // Unlike the sizes, percentages keep both decimals.
  EXPECT_EQ(GameManager::ProgressPercent(1, 3), "33.33");
  EXPECT_EQ(GameManager::ProgressPercent(0, 10), "0.00");
  EXPECT_EQ(GameManager::ProgressPercent(12, 10), "100.00") << "bytes of repeated attempts do not pass 100";

  std::tm t{};
  t.tm_year = 2024 - 1900;
  // Months count from 0, so this is March. The minute is 4 so that the stamp's "04" after the year
  // can be told from a month, which would be "03".
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 15;
  t.tm_min = 4;
  t.tm_sec = 9;
  EXPECT_EQ(GameManager::ListStamp(t), "20240407030409") << "year, minutes, day, 12-hour clock, minutes, seconds";
  t.tm_hour = 0;
  // Midnight is 12 on the 12-hour clock, not 00.
  EXPECT_EQ(GameManager::ListStamp(t), "20240407120409");

  manager->SetPreLoadTips(45, 90);
  EXPECT_EQ(status(), StartLoading::Loading_Tips + "50%");
}

TEST_F(UpdateFlowTest, InitBuildsThePriorityModelsAndMovesAnOldPlainToken) {
  platform::prefs().setString("AUTH_TOKEN", "secret-1");
  // An existing list, even an empty one, makes Init go to the update instead of the extraction.
  writeFile(data() + "files.txt", "");
  manager->Init();
  EXPECT_EQ(GameManager::Instance, manager);
  ASSERT_EQ(manager->priorityModels.size(), 84u);
  EXPECT_EQ(manager->priorityModels.front(), "3dmodel/r101.abpk");
  // Checks in the middle and at both ends pin the order of the list as well as its length.
  EXPECT_EQ(manager->priorityModels[48], "3dmodel/r445.abpk");
  EXPECT_EQ(manager->priorityModels.back(), "3dmodel/dimian.abpk");
  EXPECT_EQ(AppConst::auth_token, "secret-1");
  EXPECT_EQ(platform::credentials().read("AUTH_TOKEN"), "secret-1");
  // The token must be in the credential store before this copy goes, or it would be lost.
  EXPECT_FALSE(platform::prefs().hasKey("AUTH_TOKEN")) << "the plain copy is gone";
  EXPECT_FALSE(logged("secret-1")) << "a token never reaches the log";
  EXPECT_EQ(listRequests().size(), 1u) << "a folder with a list goes straight to the update";

  // An empty token is refused with an exception, and the stored one must survive the attempt.
  EXPECT_THROW(manager->SaveAuthTokenToLocal(""), std::invalid_argument);
  EXPECT_EQ(platform::credentials().read("AUTH_TOKEN"), "secret-1");
}

class AndroidUpdateFlowTest : public UpdateFlowTest {
 protected:
  // The platform goes through the base constructor, so it is set before the test body runs.
  AndroidUpdateFlowTest() : UpdateFlowTest(platform::RuntimePlatform::Android) {}
};

TEST_F(AndroidUpdateFlowTest, TheBuildCanCloseTheUpdate) {
  // Set before the start, because the decision is taken within the call and no list is requested.
  desktop->meta().setInt("update_close", 1);
  manager->StartUpdateResource();
  EXPECT_TRUE(handedOver());
  EXPECT_TRUE(web.requests.empty());
}

}  // namespace
}  // namespace flow_test
