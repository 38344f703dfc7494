// LangManager: the key|text table the scripts load.
#include <gtest/gtest.h>

#include <algorithm>

#include "boot/lang_manager.h"
#include "lang_test_support.h"

namespace {

using Shell::LangManager;

class LangManagerTest : public lang_test::PlatformTest {
 protected:
  // The table is static and Init adds to it without emptying it, so entries of an earlier test
  // would otherwise show up here and upset the size check.
  LangManagerTest() { LangManager::langDict.clear(); }
  ~LangManagerTest() override { LangManager::langDict.clear(); }
};

TEST_F(LangManagerTest, LinesBecomeKeysAndTexts) {
  LangManager::Init({
      "OK|Accept",
      "",
      "TITLE|first",
      "broken line",
      "TITLE|second",
      "PIPE|a|b",
      "EMPTY|",
  });
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"OK", "Accept"},
           {"TITLE", "second"},  // a later line wins
           {"PIPE", "a|b"},      // only the first bar separates
           {"EMPTY", ""},
           {"broken line", ""},  // not stored
           {"missing", ""},
       })
    EXPECT_EQ(LangManager::getLang(c.key), c.text) << c.key;
  // getLang gives an empty text both for a stored empty value and for an unknown key; only the
  // size tells them apart. Of the seven input lines, OK, TITLE, PIPE and EMPTY remain, with TITLE
  // counted once.
  EXPECT_EQ(LangManager::langDict.size(), 4u);
  const auto lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("broken line") != std::string::npos;
  })) << "the skipped line is reported";
}

TEST_F(LangManagerTest, ALaterFileAddsAndReplaces) {
  LangManager::Init({"A|1", "B|2"});
  // B is in both calls and takes the later text, while A survives from the first.
  LangManager::Init({"B|3", "C|4"});
  EXPECT_EQ(LangManager::getLang("A"), "1");
  EXPECT_EQ(LangManager::getLang("B"), "3");
  EXPECT_EQ(LangManager::getLang("C"), "4");
}

}  // namespace
