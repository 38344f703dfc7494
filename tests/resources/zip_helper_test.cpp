// The base data reader: tables in archive order, names, the empty-entry rule, damaged and
// hostile archives, encrypted entries. Archives are written with libzip in the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop_platform.h"
#include "resources/zip_helper.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"
#include "zip_fixture.h"

namespace zip_test {
namespace {

using Shell::ZipHelper;

// Binary mode keeps every byte, so offsets found in the string are offsets in the file. A file
// that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// The stream is a temporary, so the file is flushed and closed before the next statement opens the
// archive.
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ZipHelperTest : public ::testing::Test {
 protected:
  // The name switch and the script host are process-wide, so each test sets both before it starts.
  ZipHelperTest() {
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), console));
    ZipHelper::utf8Names = false;
    Shell::setScriptHost(&host);
  }
  // This body runs before the members are destroyed, so the host pointer is cleared while host
  // still exists.
  ~ZipHelperTest() override {
    Shell::setScriptHost(nullptr);
    ZipHelper::utf8Names = false;
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& e : desktop->log().history())
      if (e.level == platform::LogLevel::Error) out.push_back(e.line);
    return out;
  }
  bool loggedError(const std::string& part) const {
    for (const std::string& line : errors())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // Declaration order matters: archive is built from folder, and desktop is given folder's path
  // and console, so both must come before it and outlive it.
  testing_support::TempFolder folder{"zip-helper"};
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  TableHost host;
  std::string archive = folder.path() + "/basedata.txt";
};

TEST_F(ZipHelperTest, EveryTableGoesToTheScriptsInArchiveOrder) {
  // The explicit length 5 keeps the zero byte in the middle; taken as a C string the entry would
  // end after "IT".
  writeZip(archive, {{"hero.dat", "HERO\x01\x02"}, {"item.dat", std::string("IT\0EM", 5)}, {"a.dat.dat", "A"}});
  EXPECT_TRUE(ZipHelper::UnZipBaseData(archive));
  ASSERT_EQ(host.names(), (std::vector<std::string>{"hero", "item", "a"}));
  EXPECT_EQ(host.tables[0].bytes, "HERO\x01\x02");
  EXPECT_EQ(host.tables[1].bytes, std::string("IT\0EM", 5));
  EXPECT_TRUE(errors().empty()) << console.str();
}

TEST_F(ZipHelperTest, TableNamesLoseEveryDatSuffix) {
  // The text ".dat" is removed wherever it stands, not just at the end: "x.datafile" loses four
  // characters from its middle and becomes "xafile". Folder parts stay.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"hero.dat", "hero"}, {"a.dat.dat", "a"}, {"x.datafile", "xafile"}, {"sub/t.dat", "sub/t"}, {"plain", "plain"}};
  for (const auto& [entry, table] : cases) EXPECT_EQ(ZipHelper::TableName(entry), table);
}

TEST_F(ZipHelperTest, AnEmptyEntryEndsTheReadingWithSuccess) {
  writeZip(archive, {{"hero.dat", "H"}, {"empty.dat", ""}, {"item.dat", "I"}});
  EXPECT_TRUE(ZipHelper::UnZipBaseData(archive));
  // item.dat comes after the empty entry and is never reached. One table was handed over, so no
  // zero-count line is logged either.
  EXPECT_EQ(host.names(), std::vector<std::string>{"hero"});
  EXPECT_TRUE(errors().empty()) << console.str();
}

TEST_F(ZipHelperTest, AnArchiveWithoutTablesSucceedsWithAnErrorLine) {
  writeZip(archive, {});
  EXPECT_TRUE(ZipHelper::UnZipBaseData(archive));
  EXPECT_TRUE(host.tables.empty());
  EXPECT_EQ(errors(), std::vector<std::string>{"成功解压table数量为0"});
}

TEST_F(ZipHelperTest, AMissingArchiveFails) {
  EXPECT_FALSE(ZipHelper::UnZipBaseData(archive));
  EXPECT_TRUE(loggedError("basedata不存在，路径:" + archive)) << console.str();
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ZipHelperTest, DamagedArchivesFailAndKeepWhatWasHandedOver) {
  // damage receives the whole archive as bytes and returns what is written back; handedOver names
  // the tables that still reach the host before the failure.
  struct Case {
    std::string name;
    std::function<std::string(std::string)> damage;
    std::vector<std::string> handedOver;
  };
  const std::vector<Case> cases = {
      {"not a zip", [](std::string) { return std::string("just some text, no archive"); }, {}},
      {"cut short", [](std::string z) { return z.substr(0, z.size() / 2); }, {}},
      // The second entry's stored bytes changed: its checksum no longer matches.
      {"bad entry data",
       [](std::string z) {
         // The search needs the entry's text to stand uncompressed in the file. One byte is
         // swapped for another, so all sizes and offsets still hold.
         z[z.find("SECOND-TABLE")] = 'X';
         return z;
       },
       {"first"}},
      // 0xFFFFFFFF in the central directory means "see the ZIP64 field", which is absent:
      // the entry records no size.
      {"no recorded size",
       [](std::string z) {
         // The first central record belongs to first.dat, and its uncompressed size sits 24 bytes
         // in. The broken entry is the first one, so no table is handed over.
         const std::size_t central = z.find("PK\x01\x02");
         z.replace(central + 24, 4, "\xFF\xFF\xFF\xFF");
         return z;
       },
       {}},
  };
  for (const Case& c : cases) {
    // The archive is written anew for each case, so damage does not add up.
    writeZip(archive, {{"first.dat", "FIRST-TABLE", ZIP_FL_ENC_GUESS, true},
                       {"second.dat", "SECOND-TABLE", ZIP_FL_ENC_GUESS, true}});
    writeAll(archive, c.damage(readAll(archive)));
    host.tables.clear();
    // Without this, error lines of an earlier case would satisfy the checks below.
    desktop->log().clearHistory();
    EXPECT_FALSE(ZipHelper::UnZipBaseData(archive)) << c.name;
    EXPECT_EQ(host.names(), c.handedOver) << c.name;
    EXPECT_TRUE(loggedError("解压basedata.txt出错.原因:")) << c.name << "\n" << console.str();
    // Two booleans are compared: the zero-count line must appear when nothing was handed over and
    // must be absent when "first" was.
    EXPECT_EQ(loggedError("成功解压table数量为0"), c.handedOver.empty()) << c.name;
  }
}

TEST_F(ZipHelperTest, AnEntryAboveTheSizeLimitIsRefusedBeforeItIsRead) {
  writeZip(archive, {{"small.dat", "S"}, {"huge.dat", std::string(ZipHelper::kMaxEntrySize + 1, '\0')}});
  EXPECT_FALSE(ZipHelper::UnZipBaseData(archive));
  // The size of an entry is checked when its turn comes, so the small table before it has already
  // gone out.
  EXPECT_EQ(host.names(), std::vector<std::string>{"small"});
  EXPECT_TRUE(loggedError("is larger than the limit of 64 MiB")) << console.str();
}

TEST_F(ZipHelperTest, AnArchiveWhoseEntriesAddUpPastTheTotalLimitHandsOverNothing) {
  // Five one-byte entries whose headers (local and central, so the archive stays
  // consistent) claim 60 MiB each: 300 MiB in all. Nothing is read or allocated for them.
  writeZip(archive, {{"a.dat", "A"}, {"b.dat", "B"}, {"c.dat", "C"}, {"d.dat", "D"}, {"e.dat", "E"}});
  std::string zip = readAll(archive);
  // The bytes read as 0x03C00000, which is 60 MiB. That is under the 64 MiB limit for one entry,
  // so only the total can refuse the archive. The length 4 is needed because the first byte is
  // zero.
  const std::string claimed("\x00\x00\xC0\x03", 4);  // 60 MiB, little-endian
  // The uncompressed size is 22 bytes into a local header and 24 into a central one. Each
  // replacement keeps the length, so later positions stay valid.
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
    zip.replace(at + 22, 4, claimed);
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
    zip.replace(at + 24, 4, claimed);
  writeAll(archive, zip);

  EXPECT_FALSE(ZipHelper::UnZipBaseData(archive));
  EXPECT_TRUE(host.tables.empty());
  EXPECT_TRUE(loggedError("the entries hold more than the limit of 256 MiB in all")) << console.str();
  EXPECT_TRUE(loggedError("成功解压table数量为0"));
}

TEST_F(ZipHelperTest, NamesFollowTheLegacyCodePageUnlessUtf8IsSwitchedOn) {
  // "h" 0x82 "ro": é in code page 437, not valid UTF-8.
  writeZip(archive, {{"h\x82ro.dat", "1", ZIP_FL_ENC_CP437}, {"英雄.dat", "2", ZIP_FL_ENC_UTF_8}});
  EXPECT_TRUE(ZipHelper::UnZipBaseData(archive));
  ZipHelper::utf8Names = true;
  EXPECT_TRUE(ZipHelper::UnZipBaseData(archive));
  // The host is not cleared between the two readings, so the list holds both passes. In the
  // second, the invalid byte 0x82 becomes U+FFFD, while the entry marked as UTF-8 reads the same
  // both times.
  EXPECT_EQ(host.names(), (std::vector<std::string>{"héro", "英雄", "h\xEF\xBF\xBDro", "英雄"}));
}

TEST_F(ZipHelperTest, EncryptedEntriesNeedThePassword) {
  writeZip(archive, {{"secret.dat", "S", ZIP_FL_ENC_GUESS, false, "pw"}});
  EXPECT_FALSE(ZipHelper::UnZipBaseData(archive));
  EXPECT_FALSE(ZipHelper::UnZipData(archive, "wrong"));
  // Checked before the right password is tried, so it covers both refusals.
  EXPECT_TRUE(host.tables.empty());
  EXPECT_TRUE(ZipHelper::UnZipData(archive, "pw"));
  EXPECT_EQ(host.names(), std::vector<std::string>{"secret"});
}

}  // namespace
}  // namespace zip_test
