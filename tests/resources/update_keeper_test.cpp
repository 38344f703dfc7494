// The way back from an update: keeping the replaced files and the old list, restoring and
// committing them, and the repair at the next start after a run died at any step.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "platform/file_system.h"
#include "resources/update_keeper.h"
#include "resources/util_files.h"
#include "resources_fixture.h"

namespace resources_test {
namespace {

using Shell::UpdateKeeper;
namespace fs = std::filesystem;

// These tests take an update from Keep through applyUpdate to Restore, Commit or Repair and
// compare the files on disk with the old or new version. The fixture first lays out an old version
// that agrees with this list. Keep has to run before applyUpdate, because it copies the files that
// are about to be overwritten. The keep folder inside the data folder carries the state between
// steps, and its "pending" file marks an update that is not yet decided.
const std::string kOldList = "ui/a.abpk|a1|5\nui/b.abpk|b1|5\nlua/game_lua.abpk|l1|5\n";
const std::string kNewList = "ui/a.abpk|a2|5\nui/b.abpk|b1|5\nlua/game_lua.abpk|l2|5\nui/new.abpk|n2|5\n";

class UpdateKeeperTest : public ResourcesTest {
 public:
  // Each test starts from a complete old version. The repair test writes these files again for
  // each round, except ui/b.abpk, which none of its cuts touch.
  UpdateKeeperTest() {
    writeFile(data() + "files.txt", kOldList);
    writeFile(data() + "ui/a.abpk", "old-a");
    writeFile(data() + "ui/b.abpk", "old-b");
    writeFile(data() + "lua/game_lua.abpk", "old-l");
  }
  std::string data() const { return dataFolder(); }
  // Callers append "files/..." or "list" directly, so kFolderName has to end with a slash.
  std::string keep() const { return data() + UpdateKeeper::kFolderName; }

  // What the update's download leaves: new versions of a and the script bundle, a new file,
  // the new list.
  void applyUpdate() {
    // ui/b.abpk is left alone because both lists give it the same entry, b1.
    writeFile(data() + "ui/a.abpk", "new-a");
    writeFile(data() + "lua/game_lua.abpk", "new-l");
    writeFile(data() + "ui/new.abpk", "new-n");
    writeFile(data() + "files.txt", kNewList);
  }
  // Old means the old list and the files it names. ui/new.abpk is not in that list and is not
  // looked at here.
  void expectOld() {
    EXPECT_EQ(readFile(data() + "files.txt"), kOldList);
    EXPECT_EQ(readFile(data() + "ui/a.abpk"), "old-a");
    EXPECT_EQ(readFile(data() + "ui/b.abpk"), "old-b");
    EXPECT_EQ(readFile(data() + "lua/game_lua.abpk"), "old-l");
    EXPECT_FALSE(fs::exists(keep()));
  }
  UpdateKeeper::Pending keepUpdate() {
    // ui/new.abpk has no old copy at this point, so Keep must accept a name with nothing to keep.
    // The old digest is not supplied here; Keep works it out and returns it.
    return UpdateKeeper::Keep({"ui/a.abpk", "lua/game_lua.abpk", "ui/new.abpk"}, {"newdigest", "", 7});
  }
};

TEST_F(UpdateKeeperTest, KeepsOnlyTheReplacedFilesAndRestoresThemWithTheOldList) {
  const UpdateKeeper::Pending pending = keepUpdate();
  // The digest covers the whole text of files.txt, so it has to be taken before the update writes
  // the new list.
  EXPECT_EQ(pending.oldDigest, Shell::Util::md5(kOldList));
  const std::optional<UpdateKeeper::Pending> read = UpdateKeeper::ReadPending();
  // ASSERT ends the test here if nothing was read, since the lines below dereference the optional.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->newDigest, "newdigest");
  EXPECT_EQ(read->oldDigest, pending.oldDigest);
  EXPECT_EQ(read->version, 7u);
  EXPECT_EQ(readFile(keep() + "files/ui/a.abpk"), "old-a");
  EXPECT_FALSE(fs::exists(keep() + "files/ui/b.abpk")) << "a file the update does not replace is not kept";
  EXPECT_FALSE(fs::exists(keep() + "files/ui/new.abpk"));

  applyUpdate();
  UpdateKeeper::Restore();
  expectOld();
  EXPECT_FALSE(UpdateKeeper::ReadPending());
}

TEST_F(UpdateKeeperTest, ACommittedUpdateStaysAndItsKeptFilesGo) {
  keepUpdate();
  applyUpdate();
  UpdateKeeper::Commit();
  EXPECT_FALSE(fs::exists(keep()));
  EXPECT_EQ(readFile(data() + "files.txt"), kNewList);
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "new-a");
  // With the keep folder gone there is nothing to undo, so Repair returns false and must leave the
  // new files alone.
  EXPECT_FALSE(UpdateKeeper::Repair());
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "new-a");
}

// A run that dies at each step leaves one of these folders; the repair at the next start
// makes each one complete version.
TEST_F(UpdateKeeperTest, TheRepairMakesOneCompleteVersionOfEveryCutOffStep) {
  struct Case {
    const char* moment;
    std::function<void(UpdateKeeperTest&)> cut;
    bool restores;  // false: the new version was committed (or nothing was replaced)
  };
  const std::vector<Case> cases = {
      {"while keeping (no marker yet)",
       [](UpdateKeeperTest& t) {
         // Without "pending" the data folder is still untouched. The cut-off copy "ol" must be
         // thrown away and not restored over "old-a".
         writeFile(t.keep() + "list", kOldList);
         writeFile(t.keep() + "files/ui/a.abpk.tmp", "ol");
       },
       false},
      {"during the download",
       [](UpdateKeeperTest& t) {
         t.keepUpdate();
         // Only one file was replaced and the list is still the old one, so an unchanged list does
         // not prove that the files are old.
         writeFile(t.data() + "ui/a.abpk", "new-a");
       },
       true},
      {"before the scripts reported ready",
       [](UpdateKeeperTest& t) {
         t.keepUpdate();
         t.applyUpdate();
       },
       true},
      {"half way through restoring",
       [](UpdateKeeperTest& t) {
         t.keepUpdate();
         t.applyUpdate();
         // The rename takes the kept copy away. Repair must treat the missing copy as already
         // restored and go on with the script bundle.
         fs::rename(t.keep() + "files/ui/a.abpk", t.data() + "ui/a.abpk");
       },
       true},
      {"after restoring, before the marker went",
       [](UpdateKeeperTest& t) {
         t.keepUpdate();
         t.applyUpdate();
         fs::rename(t.keep() + "files/ui/a.abpk", t.data() + "ui/a.abpk");
         fs::rename(t.keep() + "files/lua/game_lua.abpk", t.data() + "lua/game_lua.abpk");
         writeFile(t.data() + "files.txt", kOldList);
       },
       true},
      {"committing, after the marker went",
       [](UpdateKeeperTest& t) {
         t.keepUpdate();
         t.applyUpdate();
         // Removing the marker is what decides the commit. The kept copies are still there, but
         // they must no longer come back.
         fs::remove(t.keep() + "pending");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    // Each round starts from the old version, so nothing left by the previous cut can affect the
    // next one.
    fs::remove_all(keep());
    writeFile(data() + "files.txt", kOldList);
    writeFile(data() + "ui/a.abpk", "old-a");
    writeFile(data() + "lua/game_lua.abpk", "old-l");
    c.cut(*this);
    // Read after the cut, so these hold what the dead run left: the old list in the first case,
    // the new one in the last.
    const std::string listBefore = readFile(data() + "files.txt");
    const std::string aBefore = readFile(data() + "ui/a.abpk");
    EXPECT_EQ(UpdateKeeper::Repair(), c.restores);
    EXPECT_FALSE(fs::exists(keep()));
    if (c.restores) {
      expectOld();
    } else {
      EXPECT_EQ(readFile(data() + "files.txt"), listBefore);
      EXPECT_EQ(readFile(data() + "ui/a.abpk"), aBefore);
    }
  }
}

TEST_F(UpdateKeeperTest, AFullDiskWhileKeepingMarksNothing) {
  // A free space of 3 is less than the five bytes of "old-a", so keeping cannot finish.
  files().setFreeSpace(3);
  EXPECT_THROW(keepUpdate(), platform::IoError);
  files().setFreeSpace(std::nullopt);
  // Keep clears its own partial folder when it fails; no Repair has run in between.
  EXPECT_FALSE(fs::exists(keep()));
  EXPECT_FALSE(UpdateKeeper::ReadPending());
  expectOld();
}

}  // namespace
}  // namespace resources_test
