// The resource list: reading the local and the remote form, writing, and the atomic save.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources_fixture.h"

namespace {

using platform::LogLevel;
using resources_test::readFile;
using resources_test::writeFile;
using Shell::Md5Manager;
using Shell::ResInfoDict;
using Shell::ResourceListError;
using Shell::UpdateResInfo;

// A list entry copied out as plain values. The dictionary hands out shared pointers, and comparing
// those compares addresses, so the tests turn a dictionary into these before checking its
// contents.
struct Entry {
  std::string name, md5;
  std::int32_t size;
  // Compares name, md5 and size, which lets EXPECT_EQ compare whole vectors of entries.
  bool operator==(const Entry&) const = default;
};

// Copies in the dictionary's own iteration order, so a comparison with the result checks the
// positions of entries as well as their values.
std::vector<Entry> entries(const ResInfoDict& dict) {
  std::vector<Entry> out;
  for (const auto& e : dict) out.push_back({e->name, e->md5, e->size});
  return out;
}

// Gives the list tests fresh static maps and a platform over a temporary folder. The
// ResInfoDictTest cases below use plain TEST, since a dictionary on its own needs neither.
class ResourceListTest : public resources_test::ResourcesTest {};

// The same text goes through the in-memory parser and the file reader, which must agree.
TEST_F(ResourceListTest, LocalListReadsEveryLineEndAndSkipsShortLines) {
  // LF, CR LF and a lone CR end lines; empty lines and two-field lines are skipped, a fourth
  // field is ignored, fields stay as they stand and the size may carry white space.
  const std::string text =
      "ui/a.abpk|aaa|10\r\n"
      "\r\n"
      "only|two\n"
      "ui/b.abpk|bbb| 20 |extra|more\r"
      " spaced name |MiXeD|+7\n"
      "lua/game_lua.abpk|ccc|-1";
  // The lone CR after "more" ends the second entry, so the space that follows belongs to the next
  // name. The last line has no line end and still counts.
  const std::vector<Entry> expected = {{"ui/a.abpk", "aaa", 10},
                                       {"ui/b.abpk", "bbb", 20},
                                       {" spaced name ", "MiXeD", 7},
                                       {"lua/game_lua.abpk", "ccc", -1}};
  EXPECT_EQ(entries(UpdateResInfo::ParseLocalList(text, "t")), expected);

  // A list file that does not exist reads as an empty dictionary instead of raising an error,
  // which lets a first start go on without one.
  writeFile(folder.path() + "/list.txt", text);
  EXPECT_EQ(entries(UpdateResInfo::GetAllResInfoDict(folder.path() + "/list.txt")), expected);
  EXPECT_TRUE(UpdateResInfo::GetAllResInfoDict(folder.path() + "/missing.txt").empty());
}

// Duplicate names and bad sizes stop the reading with an error that gives the line. White space
// may surround a size but not split it, one sign is allowed, and the value must fit 32 bits:
// 2147483648 is one more than the largest.
TEST_F(ResourceListTest, LocalListErrorsNameTheLine) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"a|x|1\nb|y|2\na|z|3\n", "list.txt line 3: \"a\" is listed twice"},
      {"a|x|1\nb|y|12ab\n", "list.txt line 2: size \"12ab\" is not a 32-bit decimal number"},
      {"a|x|2147483648\n", "line 1: size \"2147483648\""},
      {"a|x|\n", "line 1: size \"\""},
      {"a|x|1 2\n", "line 1: size \"1 2\""},
      {"a|x|+-1\n", "line 1: size \"+-1\""},
  };
  for (const Case& c : cases) {
    writeFile(folder.path() + "/list.txt", c.text);
    try {
      UpdateResInfo::GetAllResInfoDict(folder.path() + "/list.txt");
      // Reached when the read did not throw. Without this line a list wrongly accepted would pass
      // the test in silence.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ResourceListError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The remote form differs from the local one in two ways seen here: white space around the fields
// is trimmed, and a repeated name is no error.
TEST_F(ResourceListTest, RemoteListWithCrLfGivesTheSameEntriesAsWithLf) {
  const std::string lf = "ui/a.abpk|aaa|10\n\n  lua/game_lua.abpk  | ccc |3145728\nskip|me\nui/a.abpk|ddd|11\n";
  std::string crlf;
  // Derives the second text from the first, so the two differ in their line ends and nothing else.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  // Joins each parsed line into one string, including sizeText, the size as it was written after
  // trimming. A mismatch then prints readably.
  auto flatten = [](const std::vector<Shell::RemoteResLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.name + "|" + l.md5 + "|" + std::to_string(l.size) + "|" + l.sizeText);
    return out;
  };
  // Both ui/a.abpk lines are still here because the parser does not merge names; that happens when
  // the lines are registered. The empty line and "skip|me" are gone.
  const std::vector<std::string> expected = {"ui/a.abpk|aaa|10|10", "lua/game_lua.abpk|ccc|3145728|3145728",
                                             "ui/a.abpk|ddd|11|11"};
  EXPECT_EQ(flatten(UpdateResInfo::ParseRemoteList(lf, "remote")), expected);
  EXPECT_EQ(flatten(UpdateResInfo::ParseRemoteList(crlf, "remote")), expected);

  // Registered in order; a repeated name overwrites the earlier entry.
  EXPECT_EQ(Md5Manager::AddServerList(crlf, "remote"), 3u);
  // The count of 3 above is of lines registered, while the map holds two names. ui/a.abpk keeps
  // its first position but has the values of its last line.
  ASSERT_TRUE(Md5Manager::serverResDict);
  EXPECT_EQ(entries(*Md5Manager::serverResDict),
            (std::vector<Entry>{{"ui/a.abpk", "ddd", 11}, {"lua/game_lua.abpk", "ccc", 3145728}}));

  // Being lenient about repeats does not extend to sizes: a size that is no number throws here
  // too.
  EXPECT_THROW(UpdateResInfo::ParseRemoteList("a|x|big\n", "remote"), ResourceListError);
}

// Editors that mark UTF-8 put EF BB BF before the first name; every reader drops it.
TEST_F(ResourceListTest, ALeadingByteOrderMarkBelongsToNoName) {
  // The name after the mark must not begin with a hex digit, or the compiler would read it as part
  // of the \xBF escape. "u" is none, so the literal can stay in one piece.
  const std::string text = "\xEF\xBB\xBFui/a.abpk|aaa|10\r\nui/b.abpk|bbb|2\n";
  const std::vector<Entry> expected = {{"ui/a.abpk", "aaa", 10}, {"ui/b.abpk", "bbb", 2}};
  // Does for parsed remote lines what entries() does for a dictionary, so one expected value
  // serves the four readers.
  auto remote = [](const std::vector<Shell::RemoteResLine>& lines) {
    std::vector<Entry> out;
    for (const auto& l : lines) out.push_back({l.name, l.md5, l.size});
    return out;
  };
  writeFile(folder.path() + "/list.txt", text);
  // The read is a function, not a ready result, so that it runs inside the loop under the trace
  // that names its reader.
  struct Case {
    const char* reader;
    std::function<std::vector<Entry>()> read;
  };
  const std::vector<Case> cases = {
      {"local list", [&] { return entries(UpdateResInfo::ParseLocalList(text, "t")); }},
      {"local list file", [&] { return entries(UpdateResInfo::GetAllResInfoDict(folder.path() + "/list.txt")); }},
      {"remote list", [&] { return remote(UpdateResInfo::ParseRemoteList(text, "remote")); }},
      {"server list",
       [&] {
         // Starts from no server map, so the result comes from this list alone.
         Md5Manager::Reset();
         Md5Manager::AddServerList(text, "remote");
         return entries(*Md5Manager::serverResDict);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    EXPECT_EQ(c.read(), expected);
  }
  // The packaged list's lines, as the extraction reads them.
  EXPECT_EQ(UpdateResInfo::SplitLines(text), (std::vector<std::string_view>{"ui/a.abpk|aaa|10", "ui/b.abpk|bbb|2"}));
  // A text that is nothing but the mark counts as empty and does not yield one empty line.
  EXPECT_TRUE(UpdateResInfo::SplitLines("\xEF\xBB\xBF").empty());
}

// Takes the local list from memory to disk and back, checking the exact bytes in between.
TEST_F(ResourceListTest, WriteKeepsInsertionOrderAndReadsBack) {
  Md5Manager::UpdateLocalRes("b", "md5b", 2);
  Md5Manager::UpdateLocalRes("a", "md5a", 1);
  Md5Manager::UpdateLocalRes("b", "md5b2", 3);  // overwritten in place, keeps its position
  // Saving does not create the data folder, so the test has to.
  files().createDirectories(dataFolder());
  ASSERT_TRUE(Md5Manager::SaveLocal());

  EXPECT_EQ(readFile(dataFolder() + "files.txt"), "b|md5b2|3\na|md5a|1\n");
  EXPECT_TRUE(loggedWith(LogLevel::Log, "LogOnScreen:save file:" + dataFolder() + "files.txt"));
  // The list is written under this temporary name first; a successful save must not leave it
  // behind.
  EXPECT_FALSE(files().exists(dataFolder() + "files.txt.tmp"));

  // Drops the map in memory, so that what InitLocal gives can only have come from the file.
  Md5Manager::localResDict.reset();
  Md5Manager::InitLocal();
  ASSERT_TRUE(Md5Manager::localResDict);
  EXPECT_EQ(entries(*Md5Manager::localResDict), (std::vector<Entry>{{"b", "md5b2", 3}, {"a", "md5a", 1}}));
  EXPECT_EQ(Md5Manager::GetLocalRes("a")->ToString(), "name = a md5 = md5a size = 1");
}

// A save that fails must leave the previous file readable in full, and must leave the map in
// memory fit for another try.
TEST_F(ResourceListTest, FailedSaveKeepsTheOldListWhole) {
  files().createDirectories(dataFolder());
  const std::string list = dataFolder() + "files.txt";
  const std::string old = "old|0123|4\n";
  writeFile(list, old);
  // Even the shortest line, "ui/file0|md5|0" with its LF, takes 15 bytes, so the 100 bytes allowed
  // below are used up within the seventh of 200 lines.
  for (int i = 0; i < 200; ++i) Md5Manager::UpdateLocalRes("ui/file" + std::to_string(i), "md5", i);

  // Space runs out part-way through the new list, and a write that fails at once.
  files().setFreeSpace(100);
  EXPECT_FALSE(Md5Manager::SaveLocal());
  // The space limit is lifted before the next failure is set up, so each failed save has one
  // cause.
  files().setFreeSpace(std::nullopt);
  files().failWrites([](const std::string&) { return true; }, "Disk full");
  EXPECT_FALSE(Md5Manager::SaveLocal());
  files().failWrites(nullptr, "");

  EXPECT_EQ(readFile(list), old);
  EXPECT_FALSE(files().exists(list + ".tmp")) << "the half-written list is cleaned up";
  // One error line for each of the two failed saves.
  EXPECT_EQ(lines(LogLevel::Error).size(), 2u);
  EXPECT_TRUE(loggedWith(LogLevel::Error, "Disk full")) << "the platform's reason is logged";

  // The same map now saves without being filled again. The old entry is gone from the file because
  // the map never held it.
  ASSERT_TRUE(Md5Manager::SaveLocal());
  EXPECT_EQ(UpdateResInfo::GetAllResInfoDict(list).size(), 200u);
}

TEST_F(ResourceListTest, NoListOrNoFolderIsReportedNotRaised) {
  EXPECT_FALSE(Md5Manager::SaveLocal()) << "nothing to save before a list exists";
  // This creates the local map, so the next save gets past the first reason for failing and meets
  // the second.
  Md5Manager::UpdateLocalRes("a", "x", 1);
  EXPECT_FALSE(Md5Manager::SaveLocal()) << "the data folder does not exist yet";
  EXPECT_TRUE(loggedWith(LogLevel::Error, "No such file or directory"));
}

// A reload replaces the map instead of merging into it: "stale" is gone although no file mentioned
// it.
TEST_F(ResourceListTest, InitLocalReplacesTheMapAndKeepsItOnAFailedRead) {
  files().createDirectories(dataFolder());
  Md5Manager::UpdateLocalRes("stale", "x", 1);
  Md5Manager::InitLocal();  // no list on disk: an empty map
  ASSERT_TRUE(Md5Manager::localResDict);
  EXPECT_TRUE(Md5Manager::localResDict->empty());

  writeFile(dataFolder() + "files.txt", "a|x|1\n");
  Md5Manager::InitLocal();
  writeFile(dataFolder() + "files.txt", "a|x|1\na|y|2\n");
  // The second "a" makes the read throw, and the map from the last good read stays in place.
  EXPECT_THROW(Md5Manager::InitLocal(), ResourceListError);
  EXPECT_EQ(entries(*Md5Manager::localResDict), (std::vector<Entry>{{"a", "x", 1}}));
}

// Pointers handed out earlier stay valid and see later updates, because an update writes into the
// existing entry instead of putting a new one in its place.
TEST_F(ResourceListTest, EntriesAreSharedAndUpdatedInPlace) {
  Shell::UpdateResInfoPtr held = Md5Manager::AddServer("ui/a.abpk", "v1", 10);
  EXPECT_EQ(Md5Manager::AddServer("ui/a.abpk", "v2", 20), held);
  EXPECT_EQ(held->md5, "v2");
  EXPECT_EQ(held->size, 20);

  // Looking up a name does not create the local map as a side effect; the check after it relies on
  // this.
  EXPECT_EQ(Md5Manager::GetLocalRes("ui/a.abpk"), nullptr) << "no local map yet";
  EXPECT_FALSE(Md5Manager::localResDict);
  EXPECT_EQ(Md5Manager::UpdateLocalResFromServer("ui/b.abpk"), nullptr);
  EXPECT_FALSE(Md5Manager::localResDict) << "a name the remote list lacks changes nothing";

  Shell::UpdateResInfoPtr local = Md5Manager::UpdateLocalRes("ui/a.abpk", "old", 1);
  // The return value is the server's entry, not the local one. The local entry gets its values
  // copied in, so "local" changes from old/1 to v2/20 while staying the same object.
  EXPECT_EQ(Md5Manager::UpdateLocalResFromServer("ui/a.abpk"), held);
  EXPECT_EQ(local->md5, "v2");
  EXPECT_EQ(local->size, 20);
  EXPECT_NE(local, held) << "the local list has its own entry";

  EXPECT_TRUE(Md5Manager::RemoveLocalRes("ui/a.abpk"));
  // Removing a name a second time returns false.
  EXPECT_FALSE(Md5Manager::RemoveLocalRes("ui/a.abpk"));
  EXPECT_EQ(Md5Manager::GetLocalRes("ui/a.abpk"), nullptr);
}

// Enough names to make the dictionary grow many times, then holes throughout, to show that order
// and lookup by name still agree.
TEST(ResInfoDictTest, KeepsOrderAndFindsEveryNameThroughGrowthAndErase) {
  ResInfoDict dict;
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(dict.emplace("n" + std::to_string(i), "m", i).second);
  }
  EXPECT_FALSE(dict.emplace("n7", "other", 0).second);
  EXPECT_EQ(dict.find("n7")->md5, "m") << "emplace leaves an existing entry alone";
  // add refuses a known name too, even when it comes in a new object.
  EXPECT_FALSE(dict.add(std::make_shared<UpdateResInfo>("n9", "x", 0)));
  // Erases n0, n3 and so on up to n4998, which is 1667 names.
  for (int i = 0; i < kCount; i += 3) ASSERT_TRUE(dict.erase("n" + std::to_string(i)));
  EXPECT_FALSE(dict.erase("n0"));

  int expected = 0;
  for (const auto& entry : dict) {
    // Steps over the erased multiples of three: the walk must yield sizes 1, 2, 4, 5, 7 and so on.
    if (expected % 3 == 0) ++expected;
    EXPECT_EQ(entry->size, expected++);
  }
  // The walk above proves the order; this proves that lookup still finds what is left and nothing
  // that was erased.
  for (int i = 0; i < kCount; ++i) {
    const auto entry = dict.find("n" + std::to_string(i));
    if (i % 3 == 0) {
      EXPECT_EQ(entry, nullptr) << i;
    } else {
      ASSERT_NE(entry, nullptr) << i;
      EXPECT_EQ(entry->size, i);
    }
  }
  // (5000 + 2) / 3 rounds the third up to 1667, leaving 3333 entries.
  EXPECT_EQ(dict.size(), static_cast<std::size_t>(kCount - (kCount + 2) / 3));
  // A name that is merely the start of others is not found.
  EXPECT_EQ(dict.find("n"), nullptr);
  EXPECT_EQ(ResInfoDict().find("n1"), nullptr);
}

TEST(ResInfoDictTest, HeldEntriesOutliveTheirMapAndCopiesGrowApart) {
  // Declared outside the block, so these pointers are still held after both maps are destroyed.
  Shell::UpdateResInfoPtr held;
  Shell::UpdateResInfoPtr last;
  {
    ResInfoDict dict;
    for (int i = 0; i < 100; ++i) dict.emplace("n" + std::to_string(i), "m", i);
    held = dict.find("n50");
    last = dict.find("n99");
    EXPECT_FALSE(dict.emplace("n3", "other", 0).second);
    EXPECT_EQ(last->name, "n99") << "a name held already leaves the last entry made alone";
    EXPECT_EQ(dict.at(dict.size() - 1), last);

    // The copy has its own set of names over the same entry objects, so adding to or clearing one
    // map leaves the other's names alone.
    ResInfoDict copy = dict;
    EXPECT_EQ(copy.find("n50"), held) << "a copy shares the entries";
    copy.emplace("copy only", "c", 1);
    dict.emplace("dict only", "d", 2);
    EXPECT_EQ(copy.find("dict only"), nullptr);
    EXPECT_EQ(dict.find("copy only"), nullptr);
    EXPECT_EQ(copy.find("copy only")->md5, "c");
    EXPECT_EQ(dict.find("dict only")->md5, "d");
    dict.clear();
    EXPECT_EQ(copy.find("n99"), last);
  }
  // Both maps are gone here, and the held pointers alone keep the entries alive.
  EXPECT_EQ(held->name, "n50");
  EXPECT_EQ(held->size, 50);
  EXPECT_EQ(last->name, "n99");
}

TEST(ResInfoDictTest, IndexOfTriesTheHintThenEveryName) {
  ResInfoDict dict;
  for (const char* name : {"a", "b", "c"}) dict.emplace(name, "m", 0);
  // The hint is the index to try first. A wrong one, one past the end such as 7, or npos itself
  // costs a search but does not change the answer; a name that is absent gives npos.
  struct Case {
    const char* name;
    std::size_t hint;
    std::size_t expected;
  } cases[] = {
      {"b", 1, 1}, {"b", 0, 1}, {"c", 2, 2}, {"a", 2, 0}, {"a", 7, 0}, {"a", ResInfoDict::npos, 0}, {"d", 0, ResInfoDict::npos},
  };
  for (const Case& c : cases) EXPECT_EQ(dict.indexOf(c.name, c.hint), c.expected) << c.name << " at " << c.hint;
  // Index 0 does not exist in an empty dictionary, so even the smallest hint has to be checked
  // against the size.
  EXPECT_EQ(ResInfoDict().indexOf("a", 0), ResInfoDict::npos);
}

// Names that lead out of the data folder are dropped one by one, each with a logged line, while
// the rest of the list is still used.
TEST_F(ResourceListTest, UnsafeNamesInListsAreRefusedAndNeverTouched) {
  files().createDirectories(dataFolder());
  // One level above the data folder, which is exactly where "../victim.txt" leads from there.
  const std::string victim = folder.path() + "/data/victim.txt";
  writeFile(victim, "keep");
  const std::string remote =
      "../victim.txt|x|4\n"
      "ui/ok.abpk|y|1\n"
      "/etc/passwd|z|1\n"
      "ui\\..\\..\\victim.txt|w|1\n"
      "  ../victim.txt  |v|1\n";
  // One of five lines is registered. The backslash form is refused like the slash form, and the
  // last line shows that the check holds for a name padded with spaces.
  EXPECT_EQ(Md5Manager::AddServerList(remote, "remote files.txt"), 1u);
  EXPECT_EQ(Md5Manager::serverResDict->size(), 1u);
  EXPECT_EQ(lines(LogLevel::Error).size(), 4u);
  EXPECT_TRUE(loggedWith(LogLevel::Error, "remote files.txt line 1: resource name refused: \"../victim.txt\""));
  EXPECT_TRUE(loggedWith(LogLevel::Error, "line 3: resource name refused: \"/etc/passwd\""));

  // Emptied so that the next log check cannot be met by a line from the remote list.
  clearLog();
  writeFile(dataFolder() + "files.txt", "../victim.txt|x|4\nui/ok.abpk|y|1\n");
  Md5Manager::InitLocal();
  EXPECT_EQ(Md5Manager::localResDict->size(), 1u);
  EXPECT_TRUE(loggedWith(LogLevel::Error, "files.txt line 1: resource name refused"));

  // The calls that take a single name apply the same rule as the list readers and report a refusal
  // by returning null.
  EXPECT_EQ(Md5Manager::AddServer("../victim.txt", "x", 4), nullptr);
  EXPECT_EQ(Md5Manager::UpdateLocalRes("ui/../../victim.txt", "x", 4), nullptr);
  EXPECT_EQ(Md5Manager::UpdateLocalRes("a\nb|x|1", "x", 4), nullptr) << "a name that would forge list lines";
  // Saving writes the map, so the refused line disappears from the file as well.
  ASSERT_TRUE(Md5Manager::SaveLocal());
  EXPECT_EQ(readFile(dataFolder() + "files.txt"), "ui/ok.abpk|y|1\n");
  EXPECT_EQ(readFile(victim), "keep");
}

// The first kShown refusals are logged one by one and the rest become a single count, so a huge
// bad list cannot fill the log.
TEST_F(ResourceListTest, AFloodOfRefusedNamesIsSummarised) {
  const std::size_t kRefused = 100000;
  std::string list;
  for (std::size_t i = 0; i < kRefused; ++i) list += "../x" + std::to_string(i) + "|m|1\n";
  list += "ui/ok.abpk|y|1\n";
  const std::string more =
      "... " + std::to_string(kRefused - Shell::Util::RefusedNameSummary::kShown) + " more refused names";

  EXPECT_EQ(Md5Manager::AddServerList(list, "remote files.txt"), 1u);
  // The one extra line is the summary, which comes last.
  EXPECT_EQ(lines(LogLevel::Error).size(), Shell::Util::RefusedNameSummary::kShown + 1);
  EXPECT_TRUE(loggedWith(LogLevel::Error, "remote files.txt line 1: resource name refused: \"../x0\""));
  EXPECT_EQ(lines(LogLevel::Error).back(), "remote files.txt: " + more);

  // The local list's reading, also when a later line ends it with an error.
  for (const std::string& tail : {std::string(), std::string("ui/ok.abpk|y|1\n")}) {
    clearLog();
    writeFile(dataFolder() + "files.txt", list + tail);
    try {
      Md5Manager::InitLocal();
    } catch (const Shell::ResourceListError&) {
      // An exception is accepted for the repeated name but not for the list without a tail.
      EXPECT_FALSE(tail.empty());
    }
    // The same count in both rounds: the summary is logged even when the read is left through an
    // exception.
    EXPECT_EQ(lines(LogLevel::Error).size(), Shell::Util::RefusedNameSummary::kShown + 1);
    EXPECT_EQ(lines(LogLevel::Error).back(), dataFolder() + "files.txt: " + more);
  }
}

}  // namespace
