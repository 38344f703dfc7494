// The Arabic display component and SetArabicText on a text control.
#include <gtest/gtest.h>

#include <string>

#include "boot/util_lang.h"
#include "lang_test_support.h"
#include "platform/arabic_text.h"
#include "platform/scene.h"
#include "platform/ui/text.h"

namespace {

using Shell::Util::GetArabicText;

class ArabicTextTest : public lang_test::PlatformTest {
 protected:
  platform::Text* makeText(int charactersPerLine = 0) {
    auto* go = engine().scene().createObject("Label");
    auto* text = go->addComponent<platform::Text>();
    text->setCharactersPerLine(charactersPerLine);
    return text;
  }
};

TEST_F(ArabicTextTest, SetArabicTextShowsTheShapedTextThroughOneDisplayComponent) {
  platform::Text* text = makeText();
  Shell::Util::SetArabicText(text, "مرحبا سلام");
  auto* display = text->gameObject()->getComponent<platform::ArabicText>();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->text(), "مرحبا سلام");
  EXPECT_EQ(text->text(), GetArabicText("مرحبا سلام"));
  EXPECT_EQ(display->shapedText(), text->text());

  Shell::Util::SetArabicText(text, "سلام");
  EXPECT_EQ(text->gameObject()->getComponents<platform::ArabicText>().size(), 1u);
  EXPECT_EQ(text->text(), GetArabicText("سلام"));
}

TEST_F(ArabicTextTest, EachWrappedLineIsShapedOnItsOwnSoTheFirstStaysOnTop) {
  platform::Text* text = makeText(6);
  Shell::Util::SetArabicText(text, "مرحبا سلام");
  // Shaping the whole text and wrapping afterwards would put "سلام" on the first line.
  EXPECT_EQ(text->text(), GetArabicText("مرحبا") + "\n" + GetArabicText("سلام"));
  EXPECT_EQ(text->lines().size(), 2u) << "the shaped lines fit the control's width";
}

TEST_F(ArabicTextTest, ANewWrapWidthIsLaidOutInTheNextFrame) {
  platform::Text* text = makeText(6);
  Shell::Util::SetArabicText(text, "مرحبا سلام");
  text->setCharactersPerLine(0);
  frames(2);
  EXPECT_EQ(text->text(), GetArabicText("مرحبا سلام"));
}

TEST_F(ArabicTextTest, TheControlIsLeftAloneUntilTextIsHandedIn) {
  platform::Text* text = makeText(6);
  text->setText("authored");
  auto* display = text->gameObject()->addComponent<platform::ArabicText>();
  frames(2);
  EXPECT_EQ(text->text(), "authored");
  display->setText("لا");
  EXPECT_EQ(text->text(), GetArabicText("لا"));
}

TEST_F(ArabicTextTest, MissingOrDestroyedControlIsIgnored) {
  Shell::Util::SetArabicText(nullptr, "مرحبا");
  platform::Text* text = makeText();
  auto keep = text->shared_from_this();  // a script's stale handle to the control
  engine().scene().destroyImmediate(text);
  Shell::Util::SetArabicText(text, "مرحبا");
  int warnings = 0;
  for (const auto& entry : plat().log().history())
    if (entry.level == platform::LogLevel::Warning && entry.line.find("SetArabicText") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 2);
}

TEST(Utf, MalformedBytesDecodeAsReplacementAndTextRoundTrips) {
  EXPECT_EQ(platform::utf8ToUtf32("a\xC3(b"), (std::u32string{U'a', 0xFFFD, U'(', U'b'}));
  EXPECT_EQ(platform::utf8ToUtf32("\xE0\x80\x80"), std::u32string{0xFFFD}) << "overlong form";
  const std::string mixed = "abc سلام 😀";
  EXPECT_EQ(platform::utf32ToUtf8(platform::utf8ToUtf32(mixed)), mixed);
}

}  // namespace
