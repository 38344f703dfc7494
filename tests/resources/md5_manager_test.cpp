// The update decision: which files must be downloaded.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "resources/md5_manager.h"
#include "resources_fixture.h"

namespace {

using platform::LogLevel;
using resources_test::writeFile;
using Shell::Md5Manager;

class CanUpdateTest : public resources_test::ResourcesTest {};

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
    Md5Manager::Reset();
    std::filesystem::remove_all(dataFolder() + "ui");
    Md5Manager::AddServer("ui/a.abpk", "v2", 5);
    Md5Manager::InitLocal();
    if (c.onDisk) writeFile(dataFolder() + "ui/a.abpk", *c.onDisk);
    if (c.localMd5) Md5Manager::UpdateLocalRes("ui/a.abpk", *c.localMd5, c.localSize);
    EXPECT_EQ(Md5Manager::CanUpdate("ui/a.abpk"), c.expected) << c.what;
  }
}

TEST_F(CanUpdateTest, NoLocalListMakesEveryRemoteFileOutdated) {
  files().createDirectories(dataFolder());
  Md5Manager::AddServerList("a|x|1\nb|y|1\nc|z|1\n", "remote");
  writeFile(dataFolder() + "a", "1");
  Md5Manager::InitLocal();
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(Md5Manager::CanUpdate(name)) << name;
}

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

TEST_F(CanUpdateTest, SurroundingWhiteSpaceIsTrimmedForThePathOnly) {
  files().createDirectories(dataFolder());
  writeFile(dataFolder() + "ui/a.abpk", "12345");
  Md5Manager::AddServer(" ui/a.abpk ", "v2", 5);
  Md5Manager::UpdateLocalRes(" ui/a.abpk ", "v2", 5);
  EXPECT_FALSE(Md5Manager::CanUpdate(" ui/a.abpk "));
}

TEST_F(CanUpdateTest, AFolderInPlaceOfTheFileIsOutdated) {
  files().createDirectories(dataFolder() + "ui/a.abpk");
  Md5Manager::AddServer("ui/a.abpk", "v2", 0);
  Md5Manager::UpdateLocalRes("ui/a.abpk", "v2", 0);
  EXPECT_TRUE(Md5Manager::CanUpdate("ui/a.abpk"));
}

TEST_F(CanUpdateTest, UnregisteredNameIsACallerError) {
  EXPECT_THROW(Md5Manager::CanUpdate("ui/a.abpk"), std::logic_error);
  Md5Manager::AddServer("ui/b.abpk", "v2", 5);
  EXPECT_THROW(Md5Manager::CanUpdate("ui/a.abpk"), std::logic_error);
}

class CanUpdateInEditorTest : public resources_test::ResourcesTest {
 protected:
  CanUpdateInEditorTest() : ResourcesTest(platform::RuntimePlatform::LinuxEditor) {}
};

TEST_F(CanUpdateInEditorTest, EditorNeverDownloads) {
  Md5Manager::AddServer("ui/a.abpk", "v2", 5);
  EXPECT_FALSE(Md5Manager::CanUpdate("ui/a.abpk"));
}

}  // namespace
