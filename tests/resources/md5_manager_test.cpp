// The update decision: which files must be downloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "resources/md5_manager.h"
#include "resources/update_collector.h"
#include "resources_fixture.h"

namespace {

using platform::LogLevel;
using resources_test::writeFile;
using Shell::Md5Manager;
using Shell::UpdateCollector;

// The names of the files a Collect result wants, in its order.
std::vector<std::string> wantedNames(const UpdateCollector::Result& result) {
  std::vector<std::string> out;
  // wanted holds positions in Md5Manager::serverResDict, not names, so a result has to be read
  // while the list that Collect registered is still in place.
  for (const std::uint32_t position : result.wanted) out.push_back(Md5Manager::serverResDict->at(position)->name);
  return out;
}

class CanUpdateTest : public resources_test::ResourcesTest {};

// The remote entry is always v2 with 5 bytes, and each case varies the file and the local record.
// The digest compared is the recorded one, not one computed from the file: v2 is no md5 of
// "12345", yet that case is up to date. The size is the opposite: it is taken from the disk, so a
// recorded 999 does no harm while a 3-byte file is outdated.
TEST_F(CanUpdateTest, DecidesFromDigestAndSizeOnDisk) {
  struct Case {
    const char* what;
    std::optional<std::string> onDisk;    // file content, or no file
    std::optional<std::string> localMd5;  // local entry, or none
    std::int32_t localSize;
    bool expected;
  } cases[] = {
      {"up to date", "12345", "v2", 5, false},
      {"recorded size is not consulted", "12345", "v2", 999, false},
      {"truncated file with the remote digest", "123", "v2", 5, true},
      {"right size, other digest", "12345", "v1", 5, true},
      {"digest compared case-sensitively", "12345", "V2", 5, true},
      {"listed but missing on disk", std::nullopt, "v2", 5, true},
      {"on disk but not listed", "12345", std::nullopt, 0, true},
  };
  files().createDirectories(dataFolder());
  for (const Case& c : cases) {
    // Md5Manager's lists are static and the folder outlives an iteration, so both are cleared to
    // keep one case from deciding the next.
    Md5Manager::Reset();
    std::filesystem::remove_all(dataFolder() + "ui");
    Md5Manager::AddServer("ui/a.abpk", "v2", 5);
    // Sets up the local list before a case adds its entry; a case without localMd5 leaves the file
    // unlisted.
    Md5Manager::InitLocal();
    if (c.onDisk) writeFile(dataFolder() + "ui/a.abpk", *c.onDisk);
    if (c.localMd5) Md5Manager::UpdateLocalRes("ui/a.abpk", *c.localMd5, c.localSize);
    EXPECT_EQ(Md5Manager::CanUpdate("ui/a.abpk"), c.expected) << c.what;
  }
}

// File a exists with its listed size of 1, but with no local record of its digest it counts as
// outdated, just like the two missing files.
TEST_F(CanUpdateTest, NoLocalListMakesEveryRemoteFileOutdated) {
  files().createDirectories(dataFolder());
  Md5Manager::AddServerList("a|x|1\nb|y|1\nc|z|1\n", "remote");
  writeFile(dataFolder() + "a", "1");
  Md5Manager::InitLocal();
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(Md5Manager::CanUpdate(name)) << name;
}

// The log line tells the recorded size from the measured one: size = 5 is the local entry,
// localSize = 3 is the file on disk.
TEST_F(CanUpdateTest, MismatchIsLoggedWithBothEntries) {
  files().createDirectories(dataFolder());
  writeFile(dataFolder() + "ui/a.abpk", "123");
  Md5Manager::AddServer("ui/a.abpk", "v2", 5);
  Md5Manager::UpdateLocalRes("ui/a.abpk", "v2", 5);
  EXPECT_TRUE(Md5Manager::CanUpdate("ui/a.abpk"));
  EXPECT_TRUE(loggedWith(LogLevel::Log,
                         "local:name = ui/a.abpk md5 = v2 size = 5 localSize = 3 remote:name = ui/a.abpk md5 = v2 "
                         "size = 5"));
}

// The entries are registered and looked up with their spaces, while the file lies at the trimmed
// path. Without trimming the file would not be found and the answer would be true.
TEST_F(CanUpdateTest, SurroundingWhiteSpaceIsTrimmedForThePathOnly) {
  files().createDirectories(dataFolder());
  writeFile(dataFolder() + "ui/a.abpk", "12345");
  Md5Manager::AddServer(" ui/a.abpk ", "v2", 5);
  Md5Manager::UpdateLocalRes(" ui/a.abpk ", "v2", 5);
  EXPECT_FALSE(Md5Manager::CanUpdate(" ui/a.abpk "));
}

// Digests match and the listed size is 0, so the entry is outdated only because a folder is not a
// file.
TEST_F(CanUpdateTest, AFolderInPlaceOfTheFileIsOutdated) {
  files().createDirectories(dataFolder() + "ui/a.abpk");
  Md5Manager::AddServer("ui/a.abpk", "v2", 0);
  Md5Manager::UpdateLocalRes("ui/a.abpk", "v2", 0);
  EXPECT_TRUE(Md5Manager::CanUpdate("ui/a.abpk"));
}

// Asking about a name the remote list lacks throws std::logic_error, both with no remote list at
// all and with one that holds other names.
TEST_F(CanUpdateTest, UnregisteredNameIsACallerError) {
  EXPECT_THROW(Md5Manager::CanUpdate("ui/a.abpk"), std::logic_error);
  Md5Manager::AddServer("ui/b.abpk", "v2", 5);
  EXPECT_THROW(Md5Manager::CanUpdate("ui/a.abpk"), std::logic_error);
}

TEST_F(CanUpdateTest, CollectDecidesEveryLineAsCanUpdateDoes) {
  // The local list is out of the remote list's order (its entries are looked for where the
  // previous one was found first), names one file the remote list lacks and lacks one the
  // remote list names; the remote list repeats a name, whose last line counts at its first
  // place.
  files().createDirectories(dataFolder());
  writeFile(dataFolder() + "ui/same.abpk", "12345");
  writeFile(dataFolder() + "ui/short.abpk", "123");
  writeFile(dataFolder() + "ui/moved.abpk", "12");
  writeFile(dataFolder() + "ui/repeated.abpk", "1234");
  writeFile(dataFolder() + "ui/new.abpk", "1");
  writeFile(dataFolder() + "ui/digest.abpk", "1");
  std::filesystem::create_directories(dataFolder() + "ui/folder.abpk");
  // Sets the local list directly instead of loading it from disk. ui/gone.abpk exists only here
  // and must not turn up in the result, because Collect walks the remote list.
  Md5Manager::localResDict = Shell::UpdateResInfo::ParseLocalList(
      "ui/moved.abpk|m|2\n"
      "ui/gone.abpk|g|1\n"
      "ui/same.abpk|s|5\n"
      "ui/short.abpk|t|5\n"
      "ui/folder.abpk|f|0\n"
      "ui/digest.abpk|old|1\n"
      "ui/repeated.abpk|r2|4\n"
      "ui/missing.abpk|x|1\n",
      "files.txt");
  const std::string remote =
      "ui/same.abpk|s|5\n"
      "ui/repeated.abpk|r1|9\n"
      "ui/short.abpk|t|5\n"
      "ui/new.abpk|n|1\n"
      "ui/moved.abpk|m|2\n"
      "files.txt|z|1\n"
      "ui/folder.abpk|f|0\n"
      "ui/missing.abpk|x|1\n"
      "ui/digest.abpk|new|1\n"
      "ui/repeated.abpk|r2|4\n";
  const UpdateCollector::Result result = UpdateCollector::Collect(remote, "remote", dataFolder(), false, {});
  // The order is that of the remote list. ui/repeated.abpk is absent because its last line, r2
  // with 4 bytes, matches both the local entry and the file "1234"; its first line, r1 with 9,
  // would have made it wanted. files.txt is left out by name.
  EXPECT_EQ(wantedNames(result), (std::vector<std::string>{"ui/short.abpk", "ui/new.abpk", "ui/folder.abpk",
                                                           "ui/missing.abpk", "ui/digest.abpk"}));
  // Sums the remote sizes of the wanted files: 5 + 1 + 0 + 1 + 1 = 8. The truncated file counts
  // with its full 5 bytes, not with the 2 it lacks.
  EXPECT_EQ(result.totalBytes, 8.0f);
  EXPECT_TRUE(loggedWith(LogLevel::Error, "files.txt, a file of the shell's own"));
  // The single-entry rule agrees on every registered name.
  for (const auto& entry : *Md5Manager::serverResDict) {
    // Collect leaves this name out as the shell's own, a separate rule from the digest and size
    // decision compared here.
    if (entry->name == "files.txt") continue;
    const std::vector<std::string> names = wantedNames(result);
    const bool wanted = std::find(names.begin(), names.end(), entry->name) != names.end();
    EXPECT_EQ(Md5Manager::CanUpdate(entry->name), wanted) << entry->name;
  }
}

// With the fourth argument true, files under 3dmodel/ are held back unless the last argument names
// them, so a is missing and c is wanted. The remote order is kept.
TEST_F(CanUpdateTest, CollectHoldsBackModelsButThePriorityOnes) {
  const std::string remote = "3dmodel/a.abpk|a|1\nui/b.abpk|b|1\n3dmodel/c.abpk|c|1\n";
  const UpdateCollector::Result result =
      UpdateCollector::Collect(remote, "remote", dataFolder(), true, {"3dmodel/c.abpk"});
  EXPECT_EQ(wantedNames(result), (std::vector<std::string>{"ui/b.abpk", "3dmodel/c.abpk"}));
  EXPECT_TRUE(std::filesystem::is_directory(dataFolder() + "3dmodel")) << "folders are made for every file";
}

// Runs the same rules as a Linux editor, where the platform alone settles the answer.
class CanUpdateInEditorTest : public resources_test::ResourcesTest {
 protected:
  CanUpdateInEditorTest() : ResourcesTest(platform::RuntimePlatform::LinuxEditor) {}
};

// The file is neither on disk nor in a local list, which elsewhere makes it outdated. In the
// editor CanUpdate still says false and Collect wants nothing, so the two agree here as well.
TEST_F(CanUpdateInEditorTest, EditorNeverDownloads) {
  Md5Manager::AddServer("ui/a.abpk", "v2", 5);
  EXPECT_FALSE(Md5Manager::CanUpdate("ui/a.abpk"));
  EXPECT_TRUE(UpdateCollector::Collect("ui/b.abpk|b|1\n", "remote", dataFolder(), false, {}).wanted.empty());
}

}  // namespace
