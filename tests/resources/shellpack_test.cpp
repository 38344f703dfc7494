// shellpack end to end: the program's lists and trees, read back with the shell's own code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_files.h"
#include "resources_fixture.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using resources_test::readFile;
using resources_test::writeFile;
using Shell::Md5Manager;
using Shell::UpdateResInfo;
using testing_support::runProcess;

// Runs the packing tool as a child process over small trees built in the fixture's folder, then
// checks the exit code, the printed text and the files left on disk. Releases are generated so
// that two of them share names and differ in a known number of files, which lets the expectations
// be plain counts. The update test carries the result further: it loads the packaged list as the
// local side and the CDN list as the server side of Md5Manager's static state, in that order, and
// counts what would be fetched.
class ShellpackTest : public resources_test::ResourcesTest {
 protected:
  std::string path(const std::string& rel) const { return folder.path() + "/" + rel; }
  // The arguments are taken by value because the program path is inserted in front; callers pass
  // only what follows it, and an empty vector runs the tool bare.
  testing_support::ProcessResult shellpack(std::vector<std::string> args) {
    args.insert(args.begin(), SHELLPACK_PATH);
    return runProcess(args, 60);
  }
  // Relative names of the regular files below dir, sorted.
  static std::vector<std::string> tree(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).generic_string());
    // Directory iteration has no defined order, so comparisons with literal lists need the sort.
    std::sort(out.begin(), out.end());
    return out;
  }
  // A release of n files spread over a few folders; version changes the content of the
  // first `changed` files.
  void makeRelease(const std::string& dir, int n, int changed, const std::string& version) {
    // The folder depends only on the index: f0 and f4 go to ui/, f1 and f5 to 3dmodel/, f2 and f6
    // to music/, f3 and f7 to the top. Releases of different lengths therefore agree on the names
    // they share.
    static const char* folders[] = {"ui/", "3dmodel/", "music/", ""};
    for (int i = 0; i < n; ++i) {
      std::string name = std::string(folders[i % 4]) + "f" + std::to_string(i) + ".abpk";
      // With `changed` at 0 the version is unused and each file starts with "base". For i = 1 that
      // gives "base 3dmodel/f1.abpk" and seven x's, so a changed file differs in its bytes while
      // keeping its name.
      writeFile(dir + "/" + name, std::string(i < changed ? version : "base") + " " + name + std::string(i * 7, 'x'));
    }
  }
};

TEST_F(ShellpackTest, FilesWritesTheShellsListSortedAndWithoutItself) {
  writeFile(path("rel/ui/b.abpk"), "bb");
  // An empty file still gets a line, with size 0 and the digest of no bytes.
  writeFile(path("rel/basedata.txt"), "");
  writeFile(path("rel/lua/game_lua.abpk"), std::string(3 << 20, 'l'));
  // Only the list at the root is left out of its own listing. The file of the same name under ui/
  // is an ordinary resource and must appear.
  writeFile(path("rel/files.txt"), "stale|x|1\n");
  writeFile(path("rel/ui/files.txt"), "a resource that happens to share the name");
  // A folder without files adds no line.
  fs::create_directories(path("rel/empty"));

  auto r = shellpack({"files", path("rel")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string expected =
      "basedata.txt|d41d8cd98f00b204e9800998ecf8427e|0\n"
      "lua/game_lua.abpk|" +
      Shell::Util::md5file(path("rel/lua/game_lua.abpk")) +
      "|3145728\n"
      "ui/b.abpk|" +
      Shell::Util::md5("bb") +
      "|2\n"
      "ui/files.txt|" +
      Shell::Util::md5file(path("rel/ui/files.txt")) + "|41\n";
  EXPECT_EQ(readFile(path("rel/files.txt")), expected);

  // Running it again over its own output gives the same list.
  ASSERT_EQ(shellpack({"files", path("rel")}).exitCode, 0);
  EXPECT_EQ(readFile(path("rel/files.txt")), expected);
}

TEST_F(ShellpackTest, CdnAndPackagedTreesDriveTheUpdateDecision) {
  // Packaged: the previous release, 50 files. CDN: 80 files, the 50 old names with 30 of
  // them changed, plus 30 new ones.
  makeRelease(path("v1"), 50, 0, "v1");
  // Files 0 to 29 carry "v2", 30 to 49 are identical to v1, and 50 to 79 exist only here.
  makeRelease(path("v2"), 80, 30, "v2");
  auto r = shellpack({"cdn", path("v2"), path("out"), "--packaged-src", path("v1")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string cdn = path("out/cdn/StreamingAssets");
  const std::string packaged = path("out/packaged/StreamingAssets");
  // Each tree holds its resources and one files.txt: 80 + 1 here and 50 + 1 in the packaged one.
  EXPECT_EQ(tree(cdn).size(), 81u);
  EXPECT_EQ(tree(packaged).size(), 51u);
  EXPECT_EQ(UpdateResInfo::GetAllResInfoDict(cdn + "/files.txt").size(), 80u);
  EXPECT_EQ(UpdateResInfo::GetAllResInfoDict(packaged + "/files.txt").size(), 50u);
  EXPECT_EQ(readFile(cdn + "/3dmodel/f1.abpk"), readFile(path("v2/3dmodel/f1.abpk")));

  // A first run: the packaged tree copied into the data folder, then the CDN's list.
  fs::copy(packaged, dataFolder(), fs::copy_options::recursive);
  // The copy has to be in place first, since the packaged files.txt now serves as the local list.
  Md5Manager::InitLocal();
  Md5Manager::AddServerList(readFile(cdn + "/files.txt"), "cdn files.txt");
  int outdated = 0;
  // Files 0 to 29 differ from the local list and 50 to 79 are absent from it, while 30 to 49
  // match: 30 + 30 = 60.
  for (const auto& entry : *Md5Manager::serverResDict) outdated += Md5Manager::CanUpdate(entry->name);
  EXPECT_EQ(outdated, 60) << "30 changed and 30 new files";
}

TEST_F(ShellpackTest, PackagedSubsetByGlobAndByList) {
  makeRelease(path("rel"), 8, 0, "");
  // The selection file may hold a comment, a blank line, bare names and whole list lines. The
  // digest and size after ui/f0.abpk do not match the file, yet it is still selected, so only the
  // name counts.
  writeFile(path("only.txt"), "# first-run content\nui/f0.abpk|old md5|1\n\n3dmodel/f1.abpk\nui/f4.abpk\n");
  auto r =
      shellpack({"cdn", path("rel"), path("out"), "--packaged-only", path("only.txt"), "--packaged-exclude", "ui/*4*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(tree(path("out/packaged/StreamingAssets")),
            (std::vector<std::string>{"3dmodel/f1.abpk", "files.txt", "ui/f0.abpk"}));

  // A rebuild replaces both trees: nothing stale survives.
  r = shellpack({"cdn", path("rel"), path("out"), "--packaged-exclude", "*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The star also matches across slashes, so files in folders go too. The list itself is still
  // written, empty.
  EXPECT_EQ(tree(path("out/packaged/StreamingAssets")), (std::vector<std::string>{"files.txt"}));
  EXPECT_EQ(readFile(path("out/packaged/StreamingAssets/files.txt")), "");
  // The exclusion touches the packaged side only: 8 files and the list remain here.
  EXPECT_EQ(tree(path("out/cdn/StreamingAssets")).size(), 9u);
}

TEST_F(ShellpackTest, ErrorsExitWithTwoAndNameTheCause) {
  makeRelease(path("rel"), 2, 0, "");
  // A regular file used as a parent folder below, so the output folder cannot be created.
  writeFile(path("plain-file"), "x");
  writeFile(path("list.txt"), "ui/missing.abpk\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"files", path("nowhere")}, path("nowhere") + ": no such folder"},
      {{"cdn", path("nowhere"), path("out")}, path("nowhere") + ": no such folder"},
      {{"cdn", path("rel"), path("plain-file/out")}, "cannot create the output folder"},
      {{"cdn", path("rel"), path("rel")}, "overlap"},
      {{"cdn", path("rel"), path("o2"), "--packaged-only", path("list.txt")}, "first \"ui/missing.abpk\""},
      {{"md5", path("nothing.bin")}, path("nothing.bin") + ": no such file"},
      {{"cdn", path("rel")}, "OUT is required"},
      {{}, "A subcommand is required"},
  };
  for (const Case& c : cases) {
    auto r = shellpack(c.args);
    // Usage mistakes, such as a missing OUT, share the exit code of file errors.
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The listed names must be checked before the first output folder is made.
  EXPECT_FALSE(fs::exists(path("o2"))) << "a bad option leaves no half-built output";

  // On Linux a backslash is a legal character in a file name, so this makes one file in odd/, not
  // a nested folder.
  writeFile(path("odd/a\\b.abpk"), "x");
  auto r = shellpack({"files", path("odd")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("a\\b.abpk"), std::string::npos) << r.err;
  // A refused name must stop the run before the list is written, not leave a partial one.
  EXPECT_FALSE(fs::exists(path("odd/files.txt")));
}

TEST_F(ShellpackTest, Md5AndHelp) {
  writeFile(path("f.bin"), "abc");
  auto r = shellpack({"md5", path("f.bin")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The digest, two spaces, then the path exactly as it was passed.
  EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72  " + path("f.bin") + "\n");

  r = shellpack({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* command : {"files", "cdn", "md5"}) EXPECT_NE(r.out.find(command), std::string::npos);
  r = shellpack({"cdn", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--packaged-exclude"), std::string::npos);
}

}  // namespace
