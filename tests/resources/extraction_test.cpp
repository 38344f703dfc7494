// First-run extraction: the decision, the desktop copy (a task on the manual clock), the
// Android copy through package reads (a fake web client), the wipe of the data folder, and a
// full disk through the file interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace flow_test {
namespace {

namespace fs = std::filesystem;
using Shell::StartLoading;

// Tests write the package into content(), call CheckExtractResource and look at what arrives in
// data(). The file list written to the data folder is the sign of a finished extraction, and the
// request for the server's list is the sign that the update has begun.
class ExtractionTest : public FlowTest {
 protected:
  // Packages the files with a list naming them, plus extra list lines.
  void package(const std::vector<std::pair<std::string, std::string>>& files, const std::string& extraLines = "") {
    // The list is built from the bytes written, so its sizes and stamps match the files. Extra
    // lines go last and may name files that are absent, wrong or refused.
    std::string list;
    for (const auto& [name, bytes] : files) {
      writeFile(content() + name, bytes);
      list += listLine(name, bytes);
    }
    writeFile(content() + "files.txt", list + extraLines);
  }
  // The query sets the server's list apart from the package's own list, which is read without one.
  bool updateStarted() const { return !web.matching("files.txt?v=").empty(); }
};

TEST_F(ExtractionTest, ADataFolderWithAListIsNeverWiped) {
  useFakeWeb();
  writeFile(data() + "files.txt", "ui/a.abpk|m|1\n");
  writeFile(data() + "ui/a.abpk", "a");
  package({{"ui/b.abpk", "bb"}});

  // No frame runs before the checks below, so the decision and the first update request both
  // happen inside this call.
  manager->CheckExtractResource();

  EXPECT_TRUE(logged("ForceLog:gamelog:检测本地是否有路径True"));
  EXPECT_TRUE(logged("ForceLog:files.txt exist:True,Application.version = 1.0.0"));
  EXPECT_FALSE(manager->isExtractRes);
  EXPECT_TRUE(updateStarted()) << "the update starts at once";
  // Later frames must not begin an extraction either: the packaged b never arrives and a stays as
  // it was.
  frames(20);
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "a");
  EXPECT_FALSE(exists(data() + "ui/b.abpk"));
}

TEST_F(ExtractionTest, CopiesThePackageIntoAnEmptiedFolderAndListsOnlyWhatArrivedWhole) {
  useFakeWeb();
  writeFile(data() + "stale.abpk", "old");             // wiped
  writeFile(folder.path() + "/data/prefs.keep", "p");  // outside the data folder: kept
  const std::string big(20u << 20, 'x');
  package({{"basedata.txt", "tables"}, {"lua/game_lua.abpk", "lua"}, {"ui/a.abpk", "aaaa"}, {"ui/big.abpk", big}},
          "ui/missing.abpk|m|5\n"  // no such packaged file: skipped
          "ui/short.abpk|m|99\n"   // packaged with 3 bytes: copied, not listed
          "../escape.txt|m|3\n");  // refused
  writeFile(content() + "ui/short.abpk", "abc");
  // Real bytes for the refused name, so that its absence at the destination comes from the refusal
  // and not from a missing source.
  writeFile(folder.path() + "/install/escape.txt", "abc");
  // The three small files add up to 13 bytes, so the first megabyte ends inside the fourth.
  desktop->copier().holdAfter(1u << 20);  // within the big file

  manager->CheckExtractResource();
  EXPECT_TRUE(manager->isExtractRes);
  EXPECT_TRUE(logged("ForceLog:files.txt exist:False"));
  EXPECT_EQ(status(), StartLoading::Release_Tips);
  // The wipe is already done when the call returns, before any copying.
  EXPECT_FALSE(exists(data() + "stale.abpk"));
  EXPECT_TRUE(exists(folder.path() + "/data/prefs.keep"));

  // While the big file is on its way it exists only under its temporary name, and the
  // list is not there yet: a kill now leaves a folder that the next start extracts again.
  ASSERT_TRUE(framesUntil([&] { return desktop->copier().holding(); }));
  frames(2);  // the main thread takes what finished before the hold
  EXPECT_TRUE(exists(data() + "ui/big.abpk.tmp"));
  EXPECT_FALSE(exists(data() + "ui/big.abpk"));
  EXPECT_FALSE(exists(data() + "files.txt"));
  // Seven lines are the four packaged files and the three extra ones. Skipped and refused lines
  // count as done too, or the bar could not reach 100%.
  EXPECT_EQ(sliderMax(), 7.0f) << "the range is the list's lines";
  // 3 of 7 is 42.86%, cut to 42 and not rounded to 43.
  EXPECT_EQ(status(), StartLoading::Release_Tips + "42%") << "the three files before it are counted";
  EXPECT_FALSE(updateStarted());
  desktop->copier().release();
  ASSERT_TRUE(framesUntil([&] { return exists(data() + "files.txt"); })) << logText();
  EXPECT_EQ(status(), StartLoading::Release_Tips + "100%") << "the full bar is shown for a frame";
  EXPECT_FALSE(updateStarted());
  // The list is on disk one frame before the update starts, which gives the full bar its frame on
  // screen.
  frames(1);
  EXPECT_TRUE(updateStarted());

  EXPECT_EQ(readFile(data() + "ui/big.abpk").size(), big.size());
  EXPECT_EQ(readFile(data() + "ui/short.abpk"), "abc");
  EXPECT_FALSE(exists(data() + "ui/missing.abpk"));
  EXPECT_FALSE(exists(folder.path() + "/data/escape.txt"));
  EXPECT_TRUE(logged("\"../escape.txt\"", platform::LogLevel::Error));
  EXPECT_FALSE(exists(data() + "ui/big.abpk.tmp"));
  // The short file was copied but stays out of the list, so the update sees it as not yet held and
  // can replace it.
  EXPECT_EQ(localList(), listLine("basedata.txt", "tables") + listLine("lua/game_lua.abpk", "lua") +
                             listLine("ui/a.abpk", "aaaa") + listLine("ui/big.abpk", big));
}

TEST_F(ExtractionTest, ProgressShowsTheTruncatedPercentage) {
  struct Case {
    int done, total;
    const char* percent;
  };
  for (const Case& c : {Case{3, 7, "42%"}, Case{7, 7, "100%"}, Case{0, 5, "0%"}, Case{1, 3, "33%"}}) {
    Shell::ExtractHelper::ShowProgress(c.done, c.total, true);
    EXPECT_EQ(status(), StartLoading::Release_Tips + c.percent);
    EXPECT_EQ(percentText(), c.percent);
    // The slider works in files, not in percent: its value is the number done and its range the
    // total.
    EXPECT_EQ(sliderValue(), static_cast<float>(c.done));
    EXPECT_EQ(sliderMax(), static_cast<float>(c.total));
  }
}

TEST_F(ExtractionTest, AnEmptyOrMissingPackagedListCompletesAtOnce) {
  useFakeWeb();
  for (const bool listExists : {true, false}) {
    SCOPED_TRACE(listExists ? "empty list" : "no list");
    // The second pass must meet a fresh start. Without the cleanup the list written by the first
    // pass would count as a finished extraction, and its recorded requests would make
    // updateStarted() true at once.
    fs::remove_all(data());
    fs::remove_all(content());
    if (listExists) writeFile(content() + "files.txt", "");
    web.requests.clear();
    manager->isUpdateRes = false;
    manager->updateResCount = 0;

    manager->CheckExtractResource();
    int framesRun = 0;
    for (; framesRun < 10 && !exists(data() + "files.txt"); ++framesRun) {
      EXPECT_FALSE(updateStarted()) << "the update waits for the list";
      frames(1);
    }
    EXPECT_LE(framesRun, 2) << "nothing to copy is done at once";
    // A list without lines gives a total of 0, so no percentage is appended to the text.
    EXPECT_EQ(status(), StartLoading::Release_Tips) << "nothing to count";
    EXPECT_FALSE(updateStarted()) << "the loading screen keeps the extraction for a frame";
    frames(1);
    EXPECT_TRUE(updateStarted()) << "the update starts in the next frame";
    EXPECT_EQ(localList(), "");
  }
}

TEST_F(ExtractionTest, AFullDiskShowsTheBlockingMessageAndStopsTheStart) {
  useFakeWeb();
  package({{"ui/a.abpk", std::string(3000, 'a')}, {"ui/b.abpk", std::string(3000, 'b')}});
  // The first file of 3000 bytes fits and leaves 1000, so the second one fails.
  desktop->files().setFreeSpace(4000);

  manager->CheckExtractResource();
  ASSERT_TRUE(framesUntil([&] { return !popup().empty(); }));
  // Enough further frames to show that the stop is final and no update begins behind the message.
  frames(50);

  EXPECT_EQ(popup(), "Disk is full,Please Clear Disk");
  EXPECT_TRUE(logged("Disk full", platform::LogLevel::Error));
  EXPECT_FALSE(updateStarted());
  EXPECT_FALSE(exists(data() + "files.txt")) << "the next start extracts again";
  EXPECT_FALSE(exists(data() + "ui/b.abpk"));
  EXPECT_FALSE(exists(data() + "ui/b.abpk.tmp"));
}

// The answer tells the caller whether to stop. A missing folder is a failure too, but it returns
// true and shows no message.
TEST_F(ExtractionTest, SaveFileAnswersFalseOnlyForAFullDisk) {
  const std::vector<std::uint8_t> bytes(100, 7);
  EXPECT_TRUE(manager->SaveFile(folder.path() + "/saved.bin", bytes));
  EXPECT_EQ(readFile(folder.path() + "/saved.bin").size(), 100u);

  EXPECT_TRUE(manager->SaveFile(folder.path() + "/no/such/folder/x.bin", bytes)) << "other failures are only logged";
  EXPECT_EQ(popup(), "");

  // 10 bytes free for a body of 100. The earlier file of the same name must survive the failed
  // write.
  desktop->files().setFreeSpace(10);
  EXPECT_FALSE(manager->SaveFile(folder.path() + "/saved.bin", bytes));
  EXPECT_EQ(popup(), "Disk is full,Please Clear Disk");
  EXPECT_EQ(readFile(folder.path() + "/saved.bin").size(), 100u) << "the old content stays whole";
}

TEST_F(ExtractionTest, TheWipeRemovesOnlyTheDataFolderContent) {
  writeFile(folder.path() + "/outside/precious.txt", "keep");
  writeFile(data() + "ui/a.abpk", "a");
  // A link inside the data folder that leads to a folder outside; a wipe that walked through it
  // would delete the file there.
  fs::create_directory_symlink(folder.path() + "/outside", data() + "link");
  ASSERT_TRUE(Shell::GameManager::WipeDataFolder());
  // The folder itself must remain, since the extraction copies into it next.
  EXPECT_TRUE(fs::is_directory(data()));
  EXPECT_TRUE(fs::is_empty(data()));
  EXPECT_EQ(readFile(folder.path() + "/outside/precious.txt"), "keep") << "a link is removed, not followed";
}

// The wipe checks its target before deleting. In both cases it returns false and leaves the files
// in place.
TEST_F(ExtractionTest, TheWipeRefusesAFolderThatIsNotTheConfiguredDataFolder) {
  writeFile(content() + "files.txt", "");
  writeFile(folder.path() + "/data/prefs.keep", "p");

  // In the editor the data folder is the packaged content itself.
  desktop->device().platform = platform::RuntimePlatform::LinuxEditor;
  EXPECT_FALSE(Shell::GameManager::WipeDataFolder());
  EXPECT_TRUE(exists(content() + "files.txt"));

  // A data folder moved to the persistent root would take the preferences with it.
  desktop->device().platform = platform::RuntimePlatform::Android;
  Shell::Util::dataPath = folder.path() + "/data/";
  EXPECT_FALSE(Shell::GameManager::WipeDataFolder());
  EXPECT_TRUE(exists(folder.path() + "/data/prefs.keep"));
  EXPECT_TRUE(logged("is not wiped", platform::LogLevel::Error));
}

// ---- Android: package reads through the web client ----

class AndroidExtractionTest : public ExtractionTest {
 protected:
  AndroidExtractionTest() : ExtractionTest() {
    desktop->device().platform = platform::RuntimePlatform::Android;
    // Needed before the responder is set, and it means the Android tests do not call it
    // themselves.
    useFakeWeb();
    // The package's list answers at once; the file reads wait for the test.
    web.responder = [this](FakeRequest& request) {
      // This marker belongs to paths inside the package, so the server's list is not answered here
      // and its request stays open. The answer comes while the request is being made, so it is
      // complete before the caller receives it.
      if (request.url().find("!/assets/files.txt") != std::string::npos)
        request.succeed(readFile(content() + "files.txt"));
    };
  }
  // Matches packaged files but neither of the two lists.
  std::vector<std::shared_ptr<FakeRequest>> reads() const { return web.matching(".abpk"); }
  std::string bytesOf(const FakeRequest& read) const {
    const std::string& url = read.url();
    // The marker is 9 characters long, so what follows it is the name relative to the package,
    // such as ui/f0.abpk.
    return readFile(content() + url.substr(url.find("!/assets/") + 9));
  }
};

TEST_F(AndroidExtractionTest, ReadsEightAtATimeSkipsJumpedFoldersAndLeavesFailedReadsToTheUpdate) {
  // Folder prefixes separated by a bar; files under them are neither read nor counted.
  desktop->meta().setString("jump_extract", "3dmodel/|scenemap/");
  std::vector<std::pair<std::string, std::string>> files = {{"3dmodel/r101.abpk", "model"},
                                                            {"scenemap/m1.abpk", "map"}};
  // The bodies are 1 to 10 bytes long, so a mix-up between two reads would show in the sizes.
  for (int i = 0; i < 10; ++i) files.push_back({"ui/f" + std::to_string(i) + ".abpk", std::string(i + 1, 'f')});
  package(files);

  manager->CheckExtractResource();
  ASSERT_EQ(web.matching("jar:file://").size(), 1u);
  frames(4);
  ASSERT_EQ(reads().size(), 8u) << "at most 8 reads run at once";
  for (const auto& read : reads()) {
    EXPECT_EQ(read->url().find("3dmodel/"), std::string::npos);
    EXPECT_EQ(read->url().find("scenemap/"), std::string::npos);
    EXPECT_FALSE(read->options().saveToFile.empty()) << "the I/O thread writes the bytes";
  }

  reads()[0]->succeed(bytesOf(*reads()[0]));
  // A failed read does not stop the copy: f1 is left out of the written list, which leaves it to
  // the update.
  reads()[1]->fail("No such file or directory");
  reads()[2]->succeed(bytesOf(*reads()[2]));
  frames(1);
  // Three reads have ended, the failed one included, and the total is the ten files left after the
  // jumped folders. Counting all twelve lines would give 25%.
  EXPECT_EQ(status(), StartLoading::Release_Tips + "30%");
  EXPECT_EQ(percentText(), "30%");
  EXPECT_EQ(reads().size(), 10u) << "finished reads make room for the last two in the same frame";

  // Answers the seven reads still open; the three that have ended must not end twice.
  for (const auto& read : reads())
    if (!read->isDone()) read->succeed(bytesOf(*read));
  for (int i = 0; i < 10 && web.matching("files.txt?v=").empty(); ++i) frames(1);
  ASSERT_FALSE(web.matching("files.txt?v=").empty()) << logText();

  EXPECT_FALSE(exists(data() + "3dmodel/r101.abpk"));
  EXPECT_FALSE(exists(data() + "ui/f1.abpk"));
  EXPECT_EQ(readFile(data() + "ui/f9.abpk"), std::string(10, 'f'));
  std::string expected;
  for (int i = 0; i < 10; ++i)
    if (i != 1) expected += listLine("ui/f" + std::to_string(i) + ".abpk", std::string(i + 1, 'f'));
  EXPECT_EQ(localList(), expected);
}

TEST_F(AndroidExtractionTest, AFullDiskStopsTheCopyForGood) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 12; ++i) files.push_back({"ui/f" + std::to_string(i) + ".abpk", std::string(1000, 'f')});
  package(files);
  // Two bodies of 1000 bytes fit and leave 500, so the third write finds the disk full.
  desktop->files().setFreeSpace(2500);

  manager->CheckExtractResource();
  frames(3);
  // All eight reads end before a frame runs. That one frame then sees successes and disk errors
  // together and must start none of the four remaining files.
  for (const auto& read : reads()) read->succeed(bytesOf(*read));
  frames(20);

  EXPECT_EQ(popup(), "Disk is full,Please Clear Disk");
  EXPECT_EQ(reads().size(), 8u) << "no read starts after the disk filled";
  EXPECT_TRUE(web.matching("files.txt?v=").empty());
  EXPECT_FALSE(exists(data() + "files.txt"));
}

// The real client reports each end from its I/O thread: the next read starts at once, and a
// read that found the disk full holds every further one until a frame stops the copy.
TEST_F(AndroidExtractionTest, ReadsStartAsOthersEndUntilOneFindsTheDiskFull) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 12; ++i) files.push_back({"ui/f" + std::to_string(i) + ".abpk", std::string(1000, 'f')});
  package(files);
  desktop->files().setFreeSpace(2500);
  // Set before the copy starts, because a request takes the flag when it is made.
  web.reportEnds = true;

  manager->CheckExtractResource();
  frames(3);
  ASSERT_EQ(reads().size(), 8u);
  // reads() returns a copy of the eight, so the reads started during the loop are not answered by
  // it. The first two fit into 2500 bytes and start one more each; from the third on the writes
  // fail and start nothing.
  for (const auto& read : reads()) read->succeed(bytesOf(*read));
  EXPECT_EQ(reads().size(), 10u) << "two reads ended whole and each started the next; the third found the disk full";
  frames(5);
  EXPECT_EQ(popup(), "Disk is full,Please Clear Disk");
  EXPECT_EQ(reads().size(), 10u);
  EXPECT_FALSE(exists(data() + "files.txt"));
}

}  // namespace
}  // namespace flow_test
