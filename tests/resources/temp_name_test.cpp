// Every temporary name the shell writes through in the data folder, listed as a resource of
// its own: the extraction's copies and its list, the downloader's transfers and the saved
// local list, and a whole-file write (the script bundle, the base data and bundles fetched on
// demand go through the same one). No write may destroy the listed file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace flow_test {
namespace {

class TempNameTest : public FlowTest {
 protected:
  TempNameTest() { useFakeWeb(); }
};

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(TempNameTest, NoWriteGoesThroughTheNameOfAListedResource) {
  const std::map<std::string, std::string> packaged = {
      {"files.txt.tmp", "the list's temporary name"},
      {"ui/a.abpk", "a, release 1"},
      {"ui/a.abpk.tmp", "a's temporary name"},
      {"lua/game_lua.abpk", "scripts"},
      {"lua/game_lua.abpk.tmp", "the script bundle's temporary name"},
  };
  std::string list;
  for (const auto& [name, bytes] : packaged) {
    writeFile(content() + name, bytes);
    list += listLine(name, bytes, "p");
  }
  writeFile(content() + "files.txt", list);
  const auto expectFiles = [&](const std::map<std::string, std::string>& expected) {
    for (const auto& [name, bytes] : expected) {
      ASSERT_TRUE(exists(data() + name)) << name << " is gone";
      EXPECT_EQ(readFile(data() + name), bytes) << name;
    }
  };

  // The extraction copies every file and writes its list.
  manager->CheckExtractResource();
  ASSERT_TRUE(framesUntil([&] { return !web.matching("files.txt?v=").empty(); })) << logText();
  expectFiles(packaged);
  EXPECT_EQ(localList(), list);

  // The update replaces ui/a.abpk and saves the local list.
  std::map<std::string, std::string> now = packaged;
  now["ui/a.abpk"] = "a, release 2 (longer)";
  std::string remote;
  for (const auto& [name, bytes] : now) remote += listLine(name, bytes, name == "ui/a.abpk" ? "r" : "p");
  web.last("files.txt?v=").succeed(remote);
  ASSERT_TRUE(framesUntil([&] { return !web.matching("ui/a.abpk?").empty(); })) << logText();
  FakeRequest& download = web.last("ui/a.abpk?");
  EXPECT_EQ(download.options().saveToFile, data() + "ui/a.abpk.tmp~");
  download.succeed(now["ui/a.abpk"]);
  ASSERT_TRUE(framesUntil([&] { return logged("更新完成:ag_update_res_complete_1.0"); })) << logText();
  expectFiles(now);
  EXPECT_EQ(sortedLines(localList()), sortedLines(remote)) << "a replaced file's line moves to the end";

  // A whole-file write of the script bundle.
  const std::string scripts = "scripts, release 2";
  ASSERT_TRUE(manager->SaveFile(data() + "lua/game_lua.abpk",
                                {reinterpret_cast<const std::uint8_t*>(scripts.data()), scripts.size()}));
  now["lua/game_lua.abpk"] = scripts;
  expectFiles(now);
}

}  // namespace
}  // namespace flow_test
