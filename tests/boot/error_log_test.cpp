/*
 * Exercises the on-screen error list and the error file beside it. Log joins its arguments into a
 * line of a static, bounded list, which the component draws as overlay labels while it is enabled.
 * Attaching the component also removes the previous run's file, and from then on lines sent
 * through Util::LogError are appended to a new one until the component is destroyed. The file
 * tests write through Util and read the result back from the persistent data folder, so the
 * component has to be attached before the first error is logged.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boot/config_fixture.h"
#include "boot/error_log.h"
#include "boot/util_log.h"
#include "platform/overlay.h"
#include "platform/scene.h"

namespace {

using Shell::ErrorLog;

class ErrorLogTest : public shell_test::ConfigTest {
 protected:
  // Reads the overlay as the last frame left it, so a frame has to run between a change and this
  // call.
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& item : engine().overlay().items()) {
      if (item.kind == platform::OverlayItem::Kind::Label) out.push_back(item.text);
    }
    return out;
  }
  // A file that cannot be opened yields an empty string, the same as an empty file.
  std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(ErrorLogTest, JoinsTheTextFormsOfItsArguments) {
  ErrorLog::Log("a", "b", "c");
  ErrorLog::Log(std::string("count"), 3, true, 2.5, false);
  ErrorLog::Log("single");
  ErrorLog::Log();
  // Arguments are joined with a comma and a space, and booleans are written with a capital letter.
  // A call without arguments still adds a line, an empty one.
  EXPECT_EQ(ErrorLog::mLines, (std::vector<std::string>{"a, b, c", "count, 3, True, 2.5, False", "single", ""}));
}

TEST_F(ErrorLogTest, KeepsTheLatestTwentyOneLines) {
  // Of the 25 lines the first four are dropped, leaving 5 to 25, which makes 21.
  for (int i = 1; i <= 25; ++i) ErrorLog::Log("line", i);
  ASSERT_EQ(ErrorLog::mLines.size(), 21u);
  EXPECT_EQ(ErrorLog::mLines.front(), "line, 5");
  EXPECT_EQ(ErrorLog::mLines.back(), "line, 25");
  ErrorLog::Clear();
  EXPECT_TRUE(ErrorLog::mLines.empty());
}

TEST_F(ErrorLogTest, DrawsTheLinesFromTheTopLeftWhileEnabled) {
  auto* list = engine().scene().createObject("ErrorLog")->addComponent<ErrorLog>();
  EXPECT_EQ(ErrorLog::Instance, list);
  ErrorLog::Log("first");
  ErrorLog::Log("second");
  frames(1);
  EXPECT_EQ(labels(), (std::vector<std::string>{"first", "second"}));
  const auto& items = engine().overlay().items();
  EXPECT_EQ(items[0].rect.x, 0);
  EXPECT_EQ(items[0].rect.y, 0);
  EXPECT_GT(items[1].rect.y, items[0].rect.y);

  list->SetEnable(false);
  frames(1);
  EXPECT_TRUE(labels().empty());

  // The lines outlive the component.
  engine().scene().destroy(list->gameObject());
  // A frame runs before the checks so that the destruction has taken effect.
  frames(1);
  EXPECT_EQ(ErrorLog::Instance, nullptr);
  EXPECT_EQ(ErrorLog::mLines.size(), 2u);
}

TEST_F(ErrorLogTest, StartsAFreshErrorFileAndCopiesErrorLinesIntoIt) {
  const std::string path = device().persistentDataPath + "/errorLog.txt";
  std::ofstream(path) << "from the last run\n";
  auto* list = engine().scene().createObject("ErrorLog")->addComponent<ErrorLog>();
  EXPECT_EQ(list->outpath, path);
  // Attaching the component deletes the old file but creates no new one; the file appears with the
  // first error.
  EXPECT_FALSE(std::filesystem::exists(path));

  Shell::Util::Log("ordinary");
  Shell::Util::LogWarning("warning");
  Shell::Util::LogError("first error");
  Shell::Util::LogError("second error");
  EXPECT_EQ(readFile(path), "first error\nsecond error\n");

  engine().scene().destroy(list->gameObject());
  frames(1);
  Shell::Util::LogError("after");
  EXPECT_EQ(readFile(path), "first error\nsecond error\n");
}

TEST_F(ErrorLogTest, TheErrorFileKeepsItsNewestLinesUnderTheCap) {
  const std::string path = device().persistentDataPath + "/errorLog.txt";
  engine().scene().createObject("ErrorLog")->addComponent<ErrorLog>();
  // Some 3 MiB of errors, numbered.
  const std::string pad(90, '.');
  // A line takes 98 bytes plus its digits, so 35000 lines come to 3593890 bytes, and a line never
  // exceeds 103 bytes.
  const int total = 35000;
  for (int i = 0; i < total; ++i) Shell::Util::LogError("error " + std::to_string(i) + " " + pad);
  const std::string text = readFile(path);
  EXPECT_LE(text.size(), ErrorLog::kMaxFileBytes);
  // The 200 bytes of slack exceed one 103-byte line, which leaves room for a cut that drops a
  // partial line to start at a whole one.
  EXPECT_GE(text.size(), ErrorLog::kMaxFileBytes / 2 - 200) << "a cut keeps about half the cap";
  std::istringstream in(text);
  std::vector<int> numbers;
  for (std::string line; std::getline(in, line);) {
    ASSERT_TRUE(line.starts_with("error ")) << "whole lines only: " << line.substr(0, 40);
    // Skips the six characters of the prefix; stoi then stops at the space before the padding.
    numbers.push_back(std::stoi(line.substr(6)));
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), total - 1) << "the newest line survives";
  // Consecutive numbers show that cuts remove lines only from the front.
  for (std::size_t i = 1; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "no line lost in between";

  // One line longer than the whole cap keeps its start.
  Shell::Util::LogError("huge " + std::string(3 * ErrorLog::kMaxFileBytes, 'x'));
  const std::string after = readFile(path);
  EXPECT_LE(after.size(), ErrorLog::kMaxFileBytes);
  EXPECT_TRUE(after.starts_with("huge xxx")) << after.substr(0, 40);
  Shell::Util::LogError("next");
  EXPECT_EQ(readFile(path), "next\n") << "the oversized line goes at the next cut";
}

}  // namespace
