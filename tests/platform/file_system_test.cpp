/*
 * Runs the desktop file system against real files in a temporary folder: whole-file and streamed
 * access, folders, error texts, injected faults and piecewise copying. Most results are checked by
 * reading the files back, partly through helpers that do not go through the object under test.
 * Expected failures pass through ioErrorOf, which turns a thrown IoError into its text for
 * comparison. Injected faults and the free-space limit are state of the file system object and
 * last until they are lifted.
 */
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/io_error.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/service_test_support.h"

namespace {

using platform::DesktopFileSystem;
using platform::IoError;
using platform_test::readFile;
using platform_test::TempDir;
using platform_test::writeFile;

// Gives the message of the IoError that the action throws. Without one it returns a marker that
// matches no expected message, so an action that wrongly succeeds fails the comparison with a
// readable text. Exceptions of other types pass through to the test.
std::string ioErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const IoError& e) {
    return e.what();
  }
  return "(no error)";
}

// Each test gets its own fixture object, so neither files nor injected faults carry over from one
// test to the next.
class FileSystemTest : public ::testing::Test {
 protected:
  TempDir dir_;
  DesktopFileSystem fs_;
};

TEST_F(FileSystemTest, WholeFileRoundTripKeepsEveryByte) {
  // The explicit length of 7 keeps the zero byte; without it the string would end after the "a".
  std::string bytes("a\0b\r\n\xff\xfe", 7);
  const std::string path = dir_ / "bin.dat";
  fs_.writeText(path, bytes);
  EXPECT_EQ(fs_.readText(path), bytes);
  EXPECT_EQ(fs_.readAll(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(fs_.fileSize(path), 7u);

  fs_.writeText(path, "short");  // truncates
  fs_.appendText(path, "+more");
  // Appending to a file that does not exist creates it.
  fs_.appendText(dir_ / "new.log", "created");
  EXPECT_EQ(readFile(path), "short+more");
  EXPECT_EQ(readFile(dir_ / "new.log"), "created");
  EXPECT_TRUE(fs_.exists(path));
  EXPECT_FALSE(fs_.isDirectory(path));
  EXPECT_TRUE(fs_.isDirectory(dir_.path()));
  EXPECT_FALSE(fs_.exists(dir_ / "nothing"));
}

TEST_F(FileSystemTest, ChunkedReaderAndWriterStreamLargeFiles) {
  std::string big(3 * 1024 * 1024 + 5, '\0');
  // i * 13 alone repeats every 256 bytes. The shifted term changes the pattern from one 1024-byte
  // block to the next, so swapped or repeated chunks show up.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + (i >> 10));
  const std::string path = dir_ / "big.bin";
  {
    auto writer = fs_.openWrite(path);
    // Uneven pieces: small ones collect in the buffer, large ones bypass it.
    std::size_t at = 0;
    // These pieces add up to 1,118,682 bytes; the write after the loop brings the remaining
    // 2,027,051.
    for (std::size_t piece : {1ul, 100ul, 70000ul, 1ul << 20, 5ul}) {
      writer->write(big.data() + at, piece);
      at += piece;
    }
    writer->write(big.data() + at, big.size() - at);
    writer->close();
  }
  auto reader = fs_.openRead(path);
  EXPECT_EQ(reader->size(), big.size());
  std::string back;
  // The file size is no multiple of 50000, so the reading has to end with a short piece; a read of
  // 0 bytes ends the loop.
  char buffer[50000];
  while (std::size_t n = reader->read(buffer, sizeof buffer)) back.append(buffer, n);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes.
  EXPECT_TRUE(back == big);
}

TEST_F(FileSystemTest, FoldersListRemoveAndRename) {
  fs_.createDirectories(dir_ / "root/lua/sub");
  fs_.createDirectories(dir_ / "root/lua/sub");  // already there: fine
  fs_.writeText(dir_ / "root/files.txt", "1");
  fs_.writeText(dir_ / "root/lua/game_lua.abpk", "2");
  fs_.writeText(dir_ / "root/lua/sub/x", "3");

  // Names come sorted and relative to the listed folder, with a trailing slash on folders. The
  // plain form stays at the top level; passing true goes down into subfolders.
  EXPECT_EQ(fs_.list(dir_ / "root"), (std::vector<std::string>{"files.txt", "lua/"}));
  EXPECT_EQ(fs_.list(dir_ / "root", true),
            (std::vector<std::string>{"files.txt", "lua/", "lua/game_lua.abpk", "lua/sub/", "lua/sub/x"}));

  fs_.writeText(dir_ / "root/files.txt.tmp", "new");
  // Renaming replaces a target that already exists.
  fs_.rename(dir_ / "root/files.txt.tmp", dir_ / "root/files.txt");
  EXPECT_EQ(readFile(dir_ / "root/files.txt"), "new");
  EXPECT_FALSE(fs_.exists(dir_ / "root/files.txt.tmp"));

  EXPECT_TRUE(fs_.remove(dir_ / "root/files.txt"));
  // remove() returns false when there is nothing to remove, but throws for a folder that still has
  // contents.
  EXPECT_FALSE(fs_.remove(dir_ / "root/files.txt"));
  EXPECT_EQ(ioErrorOf([&] { fs_.remove(dir_ / "root/lua"); }), "Directory not empty: " + (dir_ / "root/lua"));
  EXPECT_TRUE(fs_.remove(dir_ / "root/lua/sub/x"));
  EXPECT_TRUE(fs_.remove(dir_ / "root/lua/sub"));
  EXPECT_EQ(fs_.removeAll(dir_ / "root"), 3u);  // root, lua, game_lua.abpk
  EXPECT_EQ(fs_.removeAll(dir_ / "root"), 0u);
}

TEST_F(FileSystemTest, FailuresCarryThePlatformTextAndThePath) {
  writeFile(dir_ / "file", "x");
  const std::string missing = dir_ / "missing/x.txt";
  const std::string file = dir_ / "file";
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string error;
  };
  // /dev/full is a Linux device that fails writes with ENOSPC, so those rows test a real system
  // error and not an injected one. A failed copy names the target, a failed rename both paths.
  const std::vector<Case> cases = {
      {"read missing", [&] { fs_.readAll(missing); }, "No such file or directory: " + missing},
      {"write into missing folder", [&] { fs_.writeText(missing, "x"); }, "No such file or directory: " + missing},
      {"size of a folder", [&] { fs_.fileSize(dir_.path()); }, "Is a directory: " + dir_.path()},
      {"open a folder", [&] { fs_.openRead(dir_.path()); }, "Is a directory: " + dir_.path()},
      {"folder through a file", [&] { fs_.createDirectories(file + "/sub"); }, "Not a directory: " + file + "/sub"},
      {"folder over a file", [&] { fs_.createDirectories(file); }, "Not a directory: " + file},
      {"list a file", [&] { fs_.list(file); }, "Not a directory: " + file},
      {"rename missing", [&] { fs_.rename(missing, file); }, "No such file or directory: " + missing + " -> " + file},
      {"full device", [&] { fs_.writeText("/dev/full", "x"); }, "Disk full: /dev/full"},
      {"copy onto a full device", [&] { fs_.copyFile(file, "/dev/full"); }, "Disk full: /dev/full"},
      {"copy into a missing folder", [&] { fs_.copyFile(file, missing); }, "No such file or directory: " + missing},
  };
  for (const auto& c : cases) EXPECT_EQ(ioErrorOf(c.action), c.error) << c.what;

  EXPECT_EQ(platform::ioErrorText(ENOSPC), "Disk full");
  // An exhausted quota reads the same as a full disk.
  EXPECT_EQ(platform::ioErrorText(EDQUOT), "Disk full");
}

TEST_F(FileSystemTest, InjectedFaultsHitEveryWayOfWriting) {
  const std::string path = dir_ / "target.txt";
  struct Way {
    const char* name;
    std::function<void(const std::string&)> write;
  };
  const std::vector<Way> ways = {
      {"writeAll", [&](const std::string& text) { fs_.writeText(path, text); }},
      {"appendText", [&](const std::string& text) { fs_.appendText(path, text); }},
      {"openWrite",
       [&](const std::string& text) {
         auto w = fs_.openWrite(path);
         w->write(text.data(), text.size());
         w->close();
       }},
      {"copyFile",
       [&](const std::string& text) {
         // The source is written by the test helper, not through fs_, so neither the fault nor the
         // space limit touches it and only the copy itself is tested.
         writeFile(dir_ / "source.txt", text);
         fs_.copyFile(dir_ / "source.txt", path);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // The target has to be absent at first, or the check that a refused write creates nothing
    // would mean nothing.
    fs_.remove(path);

    fs_.failWrites([&](const std::string& p) { return p == path; }, "Disk full");
    EXPECT_EQ(ioErrorOf([&] { way.write("x"); }), "Disk full: " + path);
    EXPECT_FALSE(fs_.exists(path)) << "a refused write must not touch the file";
    EXPECT_NO_THROW(fs_.writeText(dir_ / "other.txt", "x")) << "only matching paths fail";
    // An empty predicate lifts the fault.
    fs_.failWrites({}, "");

    // The limit counts bytes written: 6 of 10 leave 4, so the next 5 do not fit. Replacing the
    // file does not give its old 6 bytes back.
    fs_.setFreeSpace(10);
    EXPECT_NO_THROW(way.write("123456"));
    EXPECT_EQ(ioErrorOf([&] { way.write("12345"); }), "Disk full: " + path);
    fs_.setFreeSpace(std::nullopt);
    EXPECT_NO_THROW(way.write("12345"));
  }
}

TEST_F(FileSystemTest, CopyFileKeepsEveryByteAndStopsWhereAsked) {
  const std::size_t piece = DesktopFileSystem::kCopyPiece;
  // Two full pieces and a tail of 5 bytes, so both the piece boundaries and a short last piece are
  // covered.
  std::string big(2 * piece + 5, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 12));
  const std::string from = dir_ / "big.bin", to = dir_ / "copy.bin";
  writeFile(from, big);
  // The old target is longer than the source, so bytes left over from it would show at the end.
  writeFile(to, std::string(5 * piece, 'o'));  // truncated

  std::vector<std::uint64_t> asked;
  EXPECT_EQ(fs_.copyFile(from, to,
                         [&](std::uint64_t copied) {
                           asked.push_back(copied);
                           return true;
                         }),
            big.size());
  EXPECT_EQ(readFile(to), big);
  // The last question, at 2 * piece + 5, comes when everything is copied: the end is found by one
  // more read, not worked out from the file size.
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, piece, 2 * piece, 2 * piece + 5})) << "before each piece";

  // The function agrees at 0 and refuses at one piece, so exactly one piece is copied. Stopping is
  // no error: the count is returned and the partial target stays for the caller to deal with.
  EXPECT_EQ(fs_.copyFile(from, to, [](std::uint64_t copied) { return copied == 0; }), piece);
  EXPECT_EQ(readFile(to), big.substr(0, piece)) << "left as far as it got";

  writeFile(dir_ / "empty", "");
  EXPECT_EQ(fs_.copyFile(dir_ / "empty", to), 0u);
  EXPECT_EQ(readFile(to), "");

  // /proc gives its files size 0; their bytes still arrive.
  const std::uint64_t status = fs_.copyFile("/proc/self/status", to).value_or(0);
  EXPECT_EQ(status, fs_.fileSize(to));
  EXPECT_TRUE(readFile(to).starts_with("Name:")) << readFile(to);

  writeFile(to, "kept");
  // No value means there was no file to copy, which differs from the 0 returned for an empty one.
  // The source is checked before the target is opened, so the target keeps its text.
  EXPECT_EQ(fs_.copyFile(dir_ / "nothing", to), std::nullopt);
  EXPECT_EQ(fs_.copyFile(dir_.path(), to), std::nullopt) << "a folder is no file";
  EXPECT_EQ(readFile(to), "kept") << "no source, no write";
}

}  // namespace
