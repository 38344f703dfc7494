/*
 * Checks a preferences store that keeps typed values under string keys in one file. Values live in
 * the object and reach the file on save() or at destruction, so most tests write through one
 * object and read back through a new one on the same path. Problems found while loading go to a
 * callback and leave the store empty, whereas a failed save throws.
 */
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/file_preferences.h"
#include "platform/file_system.h"
#include "platform/service_test_support.h"

namespace {

using platform::FilePreferences;
using platform_test::readFile;
using platform_test::TempDir;
using platform_test::writeFile;

class PreferencesTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of declaration, so the folder must come before the path
  // built from it.
  TempDir dir_;
  std::string path_ = dir_ / "prefs.dat";
  std::vector<std::string> problems_;
  FilePreferences::ProblemCallback record_ = [this](const std::string& m) { problems_.push_back(m); };
};

TEST_F(PreferencesTest, ValuesWithAnyBytesSurviveARestart) {
  // The length is given because the text holds a zero byte, at which a plain C string would end. A
  // backslash followed by n stands beside a real line break, so the file format must keep the two
  // apart.
  const std::string odd("line1\nline2\ttab\\n\\\r\0end\xff", 24);
  {
    FilePreferences prefs(path_, record_);
    prefs.setString(odd, odd);
    prefs.setString("", "empty key");
    prefs.setString("GoogleOrder", R"([{"orderId":"a|b"}])");
    prefs.setInt("Music", -1);
    prefs.setInt("max", std::numeric_limits<int>::max());
    prefs.setFloat("volume", 0.1f);
    prefs.setFloat("tiny", -1e-30f);
    prefs.setFloat("inf", std::numeric_limits<float>::infinity());
    prefs.setString("gone", "x");
    prefs.deleteKey("gone");
    prefs.save();
  }
  FilePreferences prefs(path_, record_);
  EXPECT_EQ(prefs.getString(odd), odd);
  EXPECT_EQ(prefs.getString(""), "empty key");
  EXPECT_EQ(prefs.getString("GoogleOrder"), R"([{"orderId":"a|b"}])");
  EXPECT_EQ(prefs.getInt("Music"), -1);
  EXPECT_EQ(prefs.getInt("max"), std::numeric_limits<int>::max());
  // Compared exactly: the stored form must give back the same float, not a near one.
  EXPECT_EQ(prefs.getFloat("volume"), 0.1f);
  EXPECT_EQ(prefs.getFloat("tiny"), -1e-30f);
  EXPECT_TRUE(std::isinf(prefs.getFloat("inf")));
  EXPECT_FALSE(prefs.hasKey("gone"));
  // The first object found no file at all, and that is not reported as a problem.
  EXPECT_TRUE(problems_.empty());
}

TEST_F(PreferencesTest, TypesAndDefaultsBehaveLikeTheEngineStore) {
  FilePreferences prefs(path_, record_);
  EXPECT_EQ(prefs.getInt("Music"), 0);  // never written
  EXPECT_EQ(prefs.getInt("Music", 7), 7);
  prefs.setInt("k", 5);
  EXPECT_EQ(prefs.getString("k", "def"), "def");  // wrong type reads as the default
  EXPECT_EQ(prefs.getFloat("k", 2.5f), 2.5f);
  prefs.setString("k", "now text");  // replaces value and type
  EXPECT_EQ(prefs.getInt("k", -3), -3);
  EXPECT_EQ(prefs.getString("k"), "now text");
  prefs.deleteAll();
  EXPECT_FALSE(prefs.hasKey("k"));
}

TEST_F(PreferencesTest, UnsavedChangesAreSavedAtShutdown) {
  { FilePreferences(path_, record_).setInt("UserStartLoadCount", 3); }
  // The temporary above was destroyed at the end of its statement without save(), so its
  // destructor must have written the value.
  EXPECT_EQ(FilePreferences(path_, record_).getInt("UserStartLoadCount"), 3);
}

TEST_F(PreferencesTest, DamagedFileIsReportedAndReadsAsEmpty) {
  std::string good;
  {
    FilePreferences prefs(path_);
    prefs.setString("Language", "en");
    prefs.setInt("Sound", 1);
    prefs.save();
    good = readFile(path_);
  }
  std::string flipped = good;
  // Turns "en" into "fn", which keeps length and layout intact, so the entry still looks well
  // formed.
  flipped[flipped.find("en")] = 'f';
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 5)},
      {"no trailer", good.substr(0, good.find("end "))},
      {"flipped byte", flipped},
      {"garbage", "\x01\x02 not a preferences file\n"},
      {"wrong checksum", "shell-prefs 1\ns k\tv\nend 1 0000000000000000\n"},
  };
  for (const auto& [what, text] : damages) {
    SCOPED_TRACE(what);
    writeFile(path_, text);
    problems_.clear();
    FilePreferences prefs(path_, record_);
    EXPECT_FALSE(prefs.hasKey("Language"));
    // An assertion that stops the test, because the next line reads the first element. Each damage
    // is reported once, not once per bad line.
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find(path_), std::string::npos) << problems_[0];
    // A later save replaces the damage with a good file.
    prefs.setString("Language", "ar");
    prefs.save();
    EXPECT_EQ(FilePreferences(path_, record_).getString("Language"), "ar");
    EXPECT_EQ(problems_.size(), 1u);
  }
}

TEST_F(PreferencesTest, SaveReplacesTheFileAtomically) {
  {
    FilePreferences prefs(path_, record_);
    prefs.setString("Language", "en");
    prefs.save();
  }
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A temporary file left by a crash mid-save does not count.
  writeFile(path_ + ".tmp", "shell-prefs 1\ns Language\thalf");
  EXPECT_EQ(FilePreferences(path_, record_).getString("Language"), "en");

  // When the new file cannot be written, the old one stays whole.
  std::filesystem::remove(path_ + ".tmp");
  // A directory in the temporary file's place makes opening it for writing fail, whatever rights
  // the user running the test has.
  std::filesystem::create_directory(path_ + ".tmp");
  FilePreferences prefs(path_, record_);
  prefs.setString("Language", "ko");
  EXPECT_THROW(prefs.save(), platform::IoError);
  EXPECT_EQ(FilePreferences(path_, record_).getString("Language"), "en");
  std::filesystem::remove(path_ + ".tmp");
  // The failed save kept "ko" in memory, so saving again is enough once the obstacle is gone.
  prefs.save();
  EXPECT_EQ(FilePreferences(path_, record_).getString("Language"), "ko");
  EXPECT_TRUE(problems_.empty());
}

}  // namespace
