// The parallel downloader on the manual clock, with a fake web client: start order, stalls,
// wrong sizes, request errors and CDN host switches, completion labels, speed, the periodic
// save of the local list and a full disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace flow_test {
namespace {

using Shell::AppConst;
using Shell::DownLoadHelper;
using Shell::UpdateEntry;

// Common ground for the downloader tests. The fake web client leaves a request open until the test
// answers it, and the helper takes results when frames(n) moves the manual clock, so a test
// alternates between answering requests, running frames and checking the state. The counters
// record how often the two callbacks of StartLoad ran.
class DownloaderTest : public FlowTest {
 protected:
  // step is the game time of one frame in seconds. The wall function is empty unless a test needs
  // real time to run apart from game time.
  explicit DownloaderTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer, double step = 0.1,
                          std::function<double()> wall = {})
      : FlowTest(runtime, step, std::move(wall)) {
    useFakeWeb();
  }

  // The default stamp derives from the name, so expected URLs and list lines can be written by
  // hand: ui/a.abpk gets m-ui/a.abpk. The size travels as text, as in a list line.
  UpdateEntry entry(const std::string& name, std::int64_t size, const std::string& md5 = "") {
    return {name, AppConst::WebUrl + "StreamingAssets/" + name, data() + name, md5.empty() ? "m-" + name : md5,
            std::to_string(size)};
  }
  // Starts a run; counts the callbacks.
  DownLoadHelper& start(const std::vector<UpdateEntry>& files) {
    // The callbacks capture the fixture, so they must not run after the test has ended. Both
    // counters go on from their old values if a test starts a second run.
    helper = DownLoadHelper::GetLoadHelper();
    helper->StartLoad(
        files, [this] { ++updates; }, [this] { ++completions; });
    return *helper;
  }
  // The request of the file's latest attempt.
  FakeRequest& request(const std::string& name) { return web.last("StreamingAssets/" + name + "?"); }
  // The question mark closes the name, so a longer name with the same beginning is not counted.
  // Restarts add requests under the same name, which makes this the number of attempts.
  std::size_t attempts(const std::string& name) { return web.matching("StreamingAssets/" + name + "?").size(); }

  DownLoadHelper* helper = nullptr;
  int updates = 0;
  int completions = 0;
};

// The sizes are chosen so that size alone cannot explain the order: the 5 MB model comes after the
// 10 KB ui file. Within a group the larger file goes first, 20 KB before 10 KB and the 5 MB model
// before the 1 MB one.
TEST_F(DownloaderTest, StartsBaseDataAndScriptsFirstAndModelsLast) {
  start({entry("basedata.txt", 1024), entry("lua/game_lua.abpk", 3 << 20), entry("ui/a.abpk", 10 << 10),
         entry("ui/b.abpk", 20 << 10), entry("3dmodel/r102.abpk", 1 << 20), entry("3dmodel/r101.abpk", 5 << 20)});
  frames(1);
  const std::vector<std::string> expected = {"lua/game_lua.abpk", "basedata.txt", "ui/b.abpk", "ui/a.abpk",
                                             "3dmodel/r101.abpk"};
  ASSERT_EQ(web.requests.size(), 5u) << "five in flight";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(web.requests[i]->url(), AppConst::WebUrl + "StreamingAssets/" + expected[i] + "?v=m-" + expected[i]);
    EXPECT_EQ(web.requests[i]->options().saveToFile, data() + expected[i] + ".tmp");
  }
  // The body has exactly the listed 10240 bytes; any other length would lead to a second attempt
  // instead of a finished file.
  request("ui/a.abpk").succeed(std::string(10 << 10, 'a'));
  frames(1);
  ASSERT_EQ(web.requests.size(), 6u) << "a freed slot is filled in the same frame";
  EXPECT_NE(web.requests[5]->url().find("3dmodel/r102.abpk"), std::string::npos);
  EXPECT_EQ(readFile(data() + "ui/a.abpk").size(), 10u << 10);
  EXPECT_FALSE(exists(data() + "ui/a.abpk.tmp"));
}

// The real client reports each end from its I/O thread; the next file then starts at once,
// not a frame later, and a request error holds every start until a frame has seen it.
// A simulated run: frames race ahead of the wall, a second of game time each, while the
// transfers take real time. A stall is 15 seconds of the wall, not of the game.
struct TestWall {
  double wallSeconds = 100;
};

// The wall comes first: the clock reads it while the platform is made.
class SimulatedDownloaderTest : protected TestWall, public DownloaderTest {
 protected:
  SimulatedDownloaderTest()
      : DownloaderTest(platform::RuntimePlatform::LinuxPlayer, 1.0, [this] { return wallSeconds; }) {}
};

// Game time runs ten times faster than the wall here, so a stall timer that read the game clock
// would restart the file within the first twenty frames.
TEST_F(SimulatedDownloaderTest, AStallIsFifteenSecondsOfTheWallNotOfTheGame) {
  start({entry("ui/a.abpk", 10)});
  frames(1);
  request("ui/a.abpk").receive(4);
  for (int i = 0; i < 100; ++i) {
    wallSeconds += 0.1;
    frames(1);
  }
  EXPECT_EQ(attempts("ui/a.abpk"), 1u) << "100 s of game time, 10 s of the wall: no stall";
  // The frame that first sees the four bytes runs at wall 100.1. Ten seconds of frames end at 110,
  // and 5.5 more give 115.5, which is 15.4 s without a byte.
  wallSeconds += 5.5;
  frames(1);
  EXPECT_EQ(attempts("ui/a.abpk"), 2u) << "restarted once the wall passed 15 s without a byte";
  request("ui/a.abpk").succeed(std::string(10, 'a'));
  // The wall stood at 100 when the run began, so the logged duration is 10 + 5.5 + 0.6 = 16.1.
  wallSeconds += 0.6;
  frames(2);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(logged("更新完成:ag_update_res_complete_1.0__16.1")) << "the run took 16.1 s of the wall";
}

TEST_F(DownloaderTest, AnEndStartsTheNextFileAtOnceAndAnErrorHoldsStartsUntilAFrameSawIt) {
  // Must be set before the run starts, because the client copies the flag into a request when it
  // makes it.
  web.reportEnds = true;
  std::vector<UpdateEntry> files;
  // Falling sizes make the start order equal the index order: f100 has 100 bytes, f101 has 99, and
  // so on down to f111 with 89.
  for (int i = 0; i < 12; ++i) files.push_back(entry("ui/f" + std::to_string(100 + i) + ".abpk", 100 - i));
  start(files);
  frames(1);
  ASSERT_EQ(web.requests.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    // The body length must equal the size listed for file i. No frame runs in this loop, so a new
    // request can come only from the end report of the one before it.
    web.requests[i]->succeed(std::string(100 - i, 'x'));
    ASSERT_EQ(web.requests.size(), 6u + i) << "started without a frame";
    EXPECT_NE(web.requests.back()->url().find("ui/f" + std::to_string(105 + i) + ".abpk?"), std::string::npos);
    EXPECT_EQ(web.pending().size(), 5u) << "never more than five in flight";
  }
  // f104 is the last of the first five and still open. Its error must block the start that the
  // success of f105 would otherwise trigger on the next line.
  request("ui/f104.abpk").fail();
  request("ui/f105.abpk").succeed(std::string(95, 'x'));
  EXPECT_EQ(web.requests.size(), 9u) << "no start after an error no frame has seen";
  frames(1);
  // f100 to f103 and f105 are correct; the failed f104 does not count.
  EXPECT_EQ(helper->correctCount, 5);
  for (const char* name : {"ui/f100.abpk", "ui/f103.abpk", "ui/f105.abpk"}) {
    EXPECT_TRUE(Shell::Md5Manager::GetLocalRes(name)) << name << " is in the local list once its frame took it";
  }
  // Taken after the frame that saw the error, since the delay is measured from there.
  const double failedAt = now();
  while (web.requests.size() == 9u) frames(1);
  EXPECT_GT(now() - failedAt, DownLoadHelper::kHostSwitchDelay) << "held until the host switch";
  EXPECT_EQ(web.pending().size(), 5u);
  // The first nine requests took f100 to f108, so f109 is next and the failed f104 does not jump
  // the queue. Three transfers were still open, and two starts bring them back to five.
  EXPECT_NE(web.requests[9]->url().find("ui/f109.abpk?"), std::string::npos) << "the start order goes on";
}

// Each attempt gets 1000 of 5000 bytes and then falls silent. The loop runs frames until a new
// attempt appears or, after the third, until the run completes.
TEST_F(DownloaderTest, AStalledTransferIsRestartedAndItsBytesGrowTheTotal) {
  manager->updateMaxSize = 5000;
  start({entry("ui/a.abpk", 5000)});
  frames(1);

  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    request("ui/a.abpk").receive(1000);
    frames(1);
    // Read after a frame has seen the bytes, because the helper cannot notice them earlier and its
    // silence starts there.
    const double lastByte = now();
    while (attempts("ui/a.abpk") == static_cast<std::size_t>(attempt) && completions == 0) frames(1);
    EXPECT_GT(now() - lastByte, DownLoadHelper::kStallSeconds);
    EXPECT_LT(now() - lastByte, DownLoadHelper::kStallSeconds + 0.15) << "restarted in the first frame past 15 s";
    // Requests count from 0 and attempts from 1, so this is the transfer that has just stalled,
    // not its replacement.
    EXPECT_TRUE(web.requests[attempt - 1]->aborted);
  }
  EXPECT_EQ(attempts("ui/a.abpk"), 3u) << "a file that only stalls gets three attempts";
  EXPECT_EQ(completions, 1);
  // 5000 plus 1000 for each of the two restarts. The third attempt is not followed by another and
  // adds nothing here, though its bytes do count in totalByteLoad, which ends at 3000.
  EXPECT_EQ(manager->updateMaxSize, 7000.0f) << "the bytes of the two restarted attempts";
  EXPECT_TRUE(logged("ui/a.abpk_0______________________22222222222222222222222"));
  EXPECT_TRUE(logged("更新完成:ag_update_res_complete_0.2__"));
  EXPECT_EQ(helper->totalByteLoad, 3000.0);
}

// A short body and one longer than listed (cut off by the transfer at the listed size) follow
// the same wrong-size rule.
class WrongSizeTest : public DownloaderTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(WrongSizeTest, AWrongSizeIsFetchedAgainWithTheAlteredStampThenReported) {
  const std::size_t served = GetParam();
  // The second attempt appends the server version to the stamp, so m1 becomes m1-10007 and the URL
  // differs from the one that gave the wrong body.
  Shell::MainState::serverVersion = "10007";
  writeFile(data() + "ui/a.abpk", "old");
  // The list must be on disk before InitLocal reads it. The second entry shows that starting a run
  // drops just the names it is about to replace.
  writeFile(data() + "files.txt", "ui/a.abpk|old|3\nui/keep.abpk|k|1\n");
  Shell::Md5Manager::InitLocal();

  start({entry("ui/a.abpk", 100, "m1")});
  EXPECT_EQ(localList(), "ui/keep.abpk|k|1\n") << "the entry of a file being replaced goes first";
  frames(1);
  EXPECT_EQ(request("ui/a.abpk").options().maxBodyBytes, 100u) << "the transfer takes no byte past the listed size";
  // With 60 the body is written and found too short. With 300 the fake request fails from the head
  // with no byte received, so the 300 in the log can come only from the announced length.
  request("ui/a.abpk").succeed(std::string(served, 'x'));
  frames(1);
  EXPECT_TRUE(
      logged("更新资源版本size不匹配，url=http://a.test/assets/Norvax/StreamingAssets/ui/a.abpk?v=m1,本地size=" +
                 std::to_string(served) + "，本地md5=； 远程size=100,远程md5=m1,socketType=1,saveFileSuc=False",
             platform::LogLevel::Error));
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "old") << "a wrong file never replaces the target";
  EXPECT_FALSE(exists(data() + "ui/a.abpk.tmp"));
  // A wrong size is fetched again by the next frame, without the two-second wait that follows a
  // request error.
  frames(1);
  ASSERT_EQ(attempts("ui/a.abpk"), 2u);
  EXPECT_EQ(request("ui/a.abpk").url(), "http://b.test/assets/Norvax/StreamingAssets/ui/a.abpk?v=m1-10007")
      << "the next host, with the altered stamp";

  request("ui/a.abpk").succeed(std::string(served, 'x'));
  frames(2);
  EXPECT_TRUE(logged("TrackEvent:ag_load_md5_error"));
  // One report for each of the two attempts; the run still completes although no file is correct.
  EXPECT_EQ(count("file error", platform::LogLevel::Error), 2u);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(localList(), "ui/keep.abpk|k|1\n") << "a failed file is not recorded";
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "old");
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, WrongSizeTest, ::testing::Values(60, 300));

TEST_F(DownloaderTest, AFileRightOnItsSecondAttemptIsRecordedWithTheAlteredStamp) {
  start({entry("lua/game_lua.abpk", 10, "m1")});
  frames(1);
  request("lua/game_lua.abpk").succeed("short");
  // The first frame finds 5 bytes instead of 10, and the second starts the new attempt.
  frames(2);
  request("lua/game_lua.abpk").succeed("0123456789");
  frames(1);
  EXPECT_EQ(completions, 1);
  // The recorded stamp is that of the attempt that succeeded, not the plain m1 of the entry.
  EXPECT_EQ(localList(), "lua/game_lua.abpk|m1-10000|10\n");
  EXPECT_EQ(AppConst::cdnHostErrorCount, 0) << "a correct file resets the host errors";
}

// Every open transfer fails in each round. After an error with a switch pending nothing is in
// flight, so the wait ends with the first new request, and the host in use at that moment is
// noted.
TEST_F(DownloaderTest, RequestErrorsSwitchHostTwoSecondsLaterAtMostThreeTimesInARow) {
  std::vector<UpdateEntry> files;
  for (int i = 0; i < 20; ++i) files.push_back(entry("ui/f" + std::to_string(100 + i) + ".abpk", 100 - i));
  start(files);
  frames(1);

  std::vector<std::string> hosts;
  for (int round = 0; round < 8 && completions == 0; ++round) {
    // pending() returns a copy, so ending requests does not disturb the loop.
    for (const auto& r : web.pending()) r->fail();
    frames(1);
    // Without a pending switch the freed slots are filled at once.
    if (completions || !web.pending().empty()) continue;
    const double failedAt = now();
    const std::size_t made = web.requests.size();
    while (web.requests.size() == made && completions == 0) frames(1);
    const double waited = now() - failedAt;
    EXPECT_GT(waited, DownLoadHelper::kHostSwitchDelay);
    // The margin covers the frames of 0.1 s in which the delay is found to have passed and the
    // next file starts.
    EXPECT_LT(waited, DownLoadHelper::kHostSwitchDelay + 0.25) << "no file starts while a switch is pending";
    hosts.push_back(AppConst::cdnHost);
  }
  // The run begins on a.test, so the third switch wraps round to it. Later errors switch no more
  // and the freed slots fill without a wait.
  EXPECT_EQ(hosts, (std::vector<std::string>{"http://b.test", "http://c.test", "http://a.test"}));
  EXPECT_EQ(count("切换域名："), 3u);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(count("TrackEvent:ag_load_error"), 20u);
  EXPECT_TRUE(logged("__Cannot connect to destination host____ViaLocalAreaNetwork", platform::LogLevel::Error));
  EXPECT_TRUE(logged("更新完成:ag_update_res_complete_0.2__"));
}

TEST_F(DownloaderTest, CompletionLabelFollowsTheShareOfCorrectFiles) {
  struct Case {
    int correct, total;
    const char* label;
  };
  // 1.0 needs every file correct: 9 of 10 already falls to 0.8. At the other end 0.2 is the lowest
  // label, even for 0 of 10.
  for (const Case& c : {Case{10, 10, "1.0"}, Case{9, 10, "0.8"}, Case{8, 10, "0.8"}, Case{7, 10, "0.6"},
                        Case{4, 10, "0.4"}, Case{3, 10, "0.2"}, Case{0, 10, "0.2"}}) {
    EXPECT_EQ(DownLoadHelper::CompletionLabel(c.correct, c.total), std::string("ag_update_res_complete_") + c.label)
        << c.correct << " of " << c.total;
  }

  std::vector<UpdateEntry> files;
  for (int i = 0; i < 10; ++i) files.push_back(entry("ui/f" + std::to_string(i) + ".abpk", 4));
  start(files);
  frames(1);
  // Forty frames of 0.1 s make 4 s, which leaves room for a two-second host switch; the limit
  // keeps a run that never completes from looping forever.
  for (int round = 0; round < 40 && completions == 0; ++round) {
    for (const auto& r : web.pending()) {
      // Three names fail on every attempt, so the run ends with 7 of 10 correct, hence the label
      // 0.6 and seven lines in the local list.
      const bool bad = r->url().find("ui/f7") != std::string::npos || r->url().find("ui/f8") != std::string::npos ||
                       r->url().find("ui/f9") != std::string::npos;
      bad ? r->fail("HTTP/1.1 404 Not Found") : r->succeed("abcd");
    }
    frames(1);
  }
  ASSERT_EQ(completions, 1);
  EXPECT_TRUE(logged("更新完成:ag_update_res_complete_0.6__"));
  EXPECT_TRUE(logged("ag_download_progress5"));
  EXPECT_TRUE(logged("ag_download_progress50"));
  EXPECT_FALSE(logged("ag_download_progress100"));
  EXPECT_FALSE(helper->enabled()) << "no frames after completion";
  EXPECT_EQ(localList().find("ui/f7.abpk"), std::string::npos);
  EXPECT_EQ(Shell::UpdateResInfo::SplitLines(localList()).size(), 7u);
}

// Quarter-second frames keep every sample time exact.
class SpeedTest : public DownloaderTest {
 protected:
  // 0.25 has an exact binary form, so sums of frame times carry no rounding error and the speed
  // can be compared for equality.
  SpeedTest() : DownloaderTest(platform::RuntimePlatform::LinuxPlayer, 0.25) {}
};

TEST_F(SpeedTest, TwoMillionBytesInTwoSecondsAreAThousandKilobytesPerSecond) {
  start({entry("ui/big.abpk", 10 << 20)});
  clock().advance(1.0);
  frames(1);  // t = 1.25: a sample of 0 bytes gives no speed
  request("ui/big.abpk").receive(512);
  clock().advance(1.0);
  frames(1);  // t = 2.5: the sample that holds bytes
  // The first sample that holds bytes is just the baseline; a speed needs a second one to subtract
  // it from.
  EXPECT_EQ(helper->speed, 0);
  request("ui/big.abpk").receive(2048000);
  clock().advance(1.75);
  frames(1);  // t = 4.5
  // The total grows from 512 to 2048512 between t = 2.5 and t = 4.5. That is 2048000 bytes, or
  // 2000 KB, in 2 s.
  EXPECT_EQ(helper->speed, 1000);
  // advance() moves the clock without running a frame, so three frames give three calls.
  EXPECT_EQ(updates, 3) << "the progress callback runs every frame";
}

TEST_F(DownloaderTest, TheLocalListIsSavedEverySixSecondsWhenFilesFinished) {
  start({entry("ui/a.abpk", 1), entry("ui/b.abpk", 1), entry("ui/c.abpk", 1)});
  frames(1);
  // One finished file is waiting to be saved while the other two keep the run open, so the save
  // cannot be the one made at completion.
  request("ui/a.abpk").succeed("a");
  frames(1);
  // The run started at 0.
  while (now() < 5.75) frames(1);
  EXPECT_EQ(localList(), "") << "not before 6 s";
  while (now() < 6.25) frames(1);
  EXPECT_EQ(localList(), "ui/a.abpk|m-ui/a.abpk|1\n");

  const std::size_t saves = count("save file:" + data() + "files.txt");
  runFor(10);
  EXPECT_EQ(count("save file:" + data() + "files.txt"), saves) << "nothing finished, nothing saved";

  // More than 16 s have passed and b and c were silent all along, longer than the stall limit, so
  // request() has to pick their restarted attempts here.
  request("ui/b.abpk").succeed("b");
  request("ui/c.abpk").succeed("c");
  frames(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(localList(), "ui/a.abpk|m-ui/a.abpk|1\nui/b.abpk|m-ui/b.abpk|1\nui/c.abpk|m-ui/c.abpk|1\n")
      << "saved at the end";
}

TEST_F(DownloaderTest, AFullDiskStopsTheRunWithTheBlockingMessage) {
  start({entry("ui/a.abpk", 5000), entry("ui/b.abpk", 5000), entry("ui/c.abpk", 5000)});
  frames(1);
  // The space shrinks after the transfers began. The body of a then fails to write, and its
  // request ends with the platform's disk error rather than a network error.
  desktop->files().setFreeSpace(100);
  request("ui/a.abpk").succeed(std::string(5000, 'a'));
  frames(1);
  EXPECT_EQ(popup(), "Disk full,Please Clear Disk");
  EXPECT_TRUE(helper->isError);
  EXPECT_TRUE(request("ui/b.abpk").aborted) << "transfers in flight go with their partial files";
  EXPECT_TRUE(logged("保存文件" + data() + "ui/a.abpk失败，reason：Disk full", platform::LogLevel::Error));
  // Ten seconds would cover a host switch, so three requests afterwards show that a full disk
  // leads to no retry at all.
  runFor(10);
  EXPECT_EQ(web.requests.size(), 3u);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(exists(data() + "ui/a.abpk"));
  EXPECT_FALSE(exists(data() + "ui/a.abpk.tmp"));
}

TEST_F(DownloaderTest, AFullDiskStopLeavesNoTemporaryFileBehind) {
  start({entry("ui/a.abpk", 5000), entry("ui/b.abpk", 5000), entry("ui/c.abpk", 5000), entry("ui/d.abpk", 5000)});
  frames(1);
  // b and c complete on the I/O thread before the frame that finds the disk full on a.
  request("ui/b.abpk").succeed(std::string(5000, 'b'));
  request("ui/c.abpk").succeed(std::string(5000, 'c'));
  // d stays in flight, so the stop meets all three states in one frame: failed, complete but not
  // yet taken, and still running.
  request("ui/d.abpk").receive(100);
  ASSERT_TRUE(exists(data() + "ui/b.abpk.tmp"));
  // Must come after b and c have written their files, or they would fail as well and leave nothing
  // to clean up.
  desktop->files().setFreeSpace(100);
  request("ui/a.abpk").succeed(std::string(5000, 'a'));
  frames(1);
  ASSERT_TRUE(helper->isError);
  EXPECT_TRUE(request("ui/d.abpk").aborted);
  for (const char* name : {"a", "b", "c", "d"}) {
    EXPECT_FALSE(exists(data() + "ui/" + name + ".abpk.tmp")) << name << ": complete or not, its transfer's file goes";
  }
}

TEST_F(DownloaderTest, RefusedAndRepeatedNamesAreLeftOut) {
  start({entry("../x.abpk", 1), entry("ui/a.abpk", 1), entry("ui/a.abpk", 1), entry("ui/q?.abpk", 1)});
  // Of four entries the one that climbs out of the folder is refused and the repeated a is
  // dropped, which leaves a and q?.
  EXPECT_EQ(helper->totalCount, 2);
  EXPECT_TRUE(logged("\"../x.abpk\"", platform::LogLevel::Error));
  frames(1);
  ASSERT_EQ(web.requests.size(), 2u);
  EXPECT_EQ(web.requests[1]->url(), "http://a.test/assets/Norvax/StreamingAssets/ui/q%3F.abpk?v=m-ui/q%3F.abpk")
      << "a name cannot turn into a query";
}

TEST_F(DownloaderTest, TheTempNameAvoidsAListedName) {
  // With this name in the server list, ui/a.abpk.tmp is a real file of the game, and a transfer
  // writing there would clobber it. A tilde is added until the name is free of the list.
  Shell::Md5Manager::AddServer("ui/a.abpk.tmp", "x", 1);
  start({entry("ui/a.abpk", 1)});
  frames(1);
  EXPECT_EQ(web.requests[0]->options().saveToFile, data() + "ui/a.abpk.tmp~");
}

class AndroidDownloaderTest : public DownloaderTest {
 protected:
  AndroidDownloaderTest() : DownloaderTest(platform::RuntimePlatform::Android) {}
};

TEST_F(AndroidDownloaderTest, QuittingDuringAFirstRunDownloadLogsHowLongItRan) {
  // Marks the run as part of a first start, the case in which quitting logs a duration.
  manager->isExtractRes = true;
  start({entry("ui/a.abpk", 1 << 20)});
  frames(1);
  // A slow transfer, never stalled.
  while (now() < 90) {
    // One byte per frame keeps the stall timer from running out, and about 900 bytes stay far
    // below the listed megabyte, so the run is still open at 90 s.
    request("ui/a.abpk").receive(1);
    frames(1);
  }
  engine().requestQuit();
  EXPECT_TRUE(logged("downloadquit:af_downloadquit1_5"));

  struct Case {
    double seconds;
    const char* bucket;
  };
  // A bucket includes its lower bound and excludes its upper one: 59 s is under a minute, 60 s
  // opens the next bucket, and 1800 s, half an hour, opens the last.
  for (const Case& c :
       {Case{59, "af_downloadquit0_1"}, Case{60, "af_downloadquit1_5"}, Case{599, "af_downloadquit5_10"},
        Case{1799, "af_downloadquit10_30"}, Case{1800, "af_downloadquit30_*"}}) {
    EXPECT_EQ(DownLoadHelper::QuitBucket(c.seconds), c.bucket) << c.seconds;
  }
}

}  // namespace
}  // namespace flow_test
