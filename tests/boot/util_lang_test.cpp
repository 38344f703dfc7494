// Device language codes and the Arabic text operations of Util.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/util_lang.h"
#include "lang_test_support.h"
#include "platform/arabic_text.h"

namespace {

using platform::SystemLanguage;
using platform::utf32ToUtf8;

// The fixtures add nothing to PlatformTest. Separate classes give each group its own suite name,
// so a group can be run by itself with a filter.
class UtilLangTest : public lang_test::PlatformTest {};
// Shaping goes through the platform's installed shaper.
class ArabicShapingTest : public lang_test::PlatformTest {};
class RichArabicTextTest : public lang_test::PlatformTest {};

TEST_F(UtilLangTest, DeviceLanguageMapsToItsCode) {
  struct Case {
    SystemLanguage language;
    const char* code;
  };
  // Languages without a code of their own fall back to "en", among them Faroese, SerboCroatian,
  // Slovenian and Unknown. Plain Chinese does too, because only the Simplified and Traditional
  // values say which script is meant. Hebrew uses the older code "iw", not "he", so anything keyed
  // by these codes has to match that spelling.
  const std::vector<Case> cases = {
      {SystemLanguage::Afrikaans, "af"},
      {SystemLanguage::Arabic, "ar"},
      {SystemLanguage::Basque, "eu"},
      {SystemLanguage::Belarusian, "be"},
      {SystemLanguage::Bulgarian, "bg"},
      {SystemLanguage::Catalan, "ca"},
      {SystemLanguage::Chinese, "en"},
      {SystemLanguage::Czech, "cs"},
      {SystemLanguage::Danish, "da"},
      {SystemLanguage::Dutch, "nl"},
      {SystemLanguage::English, "en"},
      {SystemLanguage::Estonian, "et"},
      {SystemLanguage::Faroese, "en"},
      {SystemLanguage::Finnish, "fi"},
      {SystemLanguage::French, "fr"},
      {SystemLanguage::German, "de"},
      {SystemLanguage::Greek, "el"},
      {SystemLanguage::Hebrew, "iw"},
      {SystemLanguage::Hungarian, "hu"},
      {SystemLanguage::Icelandic, "is"},
      {SystemLanguage::Indonesian, "id"},
      {SystemLanguage::Italian, "it"},
      {SystemLanguage::Japanese, "ja"},
      {SystemLanguage::Korean, "ko"},
      {SystemLanguage::Latvian, "lv"},
      {SystemLanguage::Lithuanian, "lt"},
      {SystemLanguage::Norwegian, "no"},
      {SystemLanguage::Polish, "pl"},
      {SystemLanguage::Portuguese, "pt"},
      {SystemLanguage::Romanian, "ro"},
      {SystemLanguage::Russian, "ru"},
      {SystemLanguage::SerboCroatian, "en"},
      {SystemLanguage::Slovak, "sk"},
      {SystemLanguage::Slovenian, "en"},
      {SystemLanguage::Spanish, "es"},
      {SystemLanguage::Swedish, "sv"},
      {SystemLanguage::Thai, "th"},
      {SystemLanguage::Turkish, "tr"},
      {SystemLanguage::Ukrainian, "uk"},
      {SystemLanguage::Vietnamese, "vi"},
      {SystemLanguage::ChineseSimplified, "zh-CN"},
      {SystemLanguage::ChineseTraditional, "zh-TW"},
      {SystemLanguage::Unknown, "en"},
  };
  // Guards the table itself: a row dropped by mistake would otherwise just shrink the loop and go
  // unnoticed.
  ASSERT_EQ(cases.size(), 43u) << "every device language has a row";
  for (const Case& c : cases) {
    plat().device().language = c.language;
    EXPECT_EQ(Shell::Util::GetLocalLang(), c.code) << platform::toString(c.language);
  }
}

// Presentation forms of the letters used below.
constexpr char32_t kMeemInitial = 0xFEE3, kMeemIsolated = 0xFEE1, kRehFinal = 0xFEAE, kHahInitial = 0xFEA3,
                   kBehMedial = 0xFE92, kAlefFinal = 0xFE8E, kSeenInitial = 0xFEB3, kLamAlefFinal = 0xFEFC,
                   kLamAlefIsolated = 0xFEFB;

// "مرحبا" and "سلام" as shown: letters joined, right to left.
const std::u32string kMarhabaShown = {kAlefFinal, kBehMedial, kHahInitial, kRehFinal, kMeemInitial};
// Four letters become three code points, because lam and alef merge into one ligature. Alef does
// not join to the letter after it, so the closing meem stands isolated, and it comes first here
// because the string is in left-to-right display order.
const std::u32string kSalamShown = {kMeemIsolated, kLamAlefFinal, kSeenInitial};

TEST_F(ArabicShapingTest, WordBecomesJoinedFormsInVisualOrder) {
  // Reh joins only to the letter before it, so it takes its final form and the following hah
  // starts afresh with an initial form.
  EXPECT_EQ(Shell::Util::GetArabicText("مرحبا"), utf32ToUtf8(kMarhabaShown));
  // Diacritics are dropped and do not break the joining.
  EXPECT_EQ(Shell::Util::GetArabicText("مَرْحَبًا"), utf32ToUtf8(kMarhabaShown));
}

TEST_F(ArabicShapingTest, LamAlefBecomesOneLigatureWithoutFiller) {
  // Seen precedes the pair here, so the ligature takes its final form. The bare pair at the end of
  // the test has nothing before it and takes the isolated form.
  const std::string salam = Shell::Util::GetArabicText("سلام");
  EXPECT_EQ(salam, utf32ToUtf8(kSalamShown));
  EXPECT_EQ(salam.find("\xEF\xBB\xBF"), std::string::npos) << "no U+FEFF left behind";
  EXPECT_EQ(Shell::Util::GetArabicText("لا"), utf32ToUtf8(std::u32string{kLamAlefIsolated}));
}

TEST_F(ArabicShapingTest, WordsLinesAndDigitsKeepTheirPlaces) {
  // The second word moves to the left; each line is reordered on its own and stays put.
  EXPECT_EQ(Shell::Util::GetArabicText("مرحبا سلام"), utf32ToUtf8(kSalamShown + U" " + kMarhabaShown));
  // Marhaba stays before the line break although the text is right to left. Reversing the whole
  // string at once would swap the two lines.
  EXPECT_EQ(Shell::Util::GetArabicText("مرحبا\nسلام"), utf32ToUtf8(kMarhabaShown + U"\n" + kSalamShown));
  // Western digits stay Western and read left to right inside the right-to-left line.
  EXPECT_EQ(Shell::Util::GetArabicText("مرحبا 2024"), utf32ToUtf8(U"2024 " + kMarhabaShown));
  EXPECT_EQ(Shell::Util::GetArabicText(""), "");
}

// True when every closing tag closes the innermost open tag of the same name.
bool wellFormed(const std::string& text) {
  // Stack of open tag names. For "<b><color=#ff0000>x</color></b>" it grows to b, color; the first
  // closing tag pops color, the second pops b, and the empty stack at the end means well formed.
  std::vector<std::string> open;
  for (std::size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
    const std::size_t end = text.find('>', i);
    // A "<" without a later ">" counts as malformed, so the check suits only text that has no
    // literal "<".
    if (end == std::string::npos) return false;
    std::string tag = text.substr(i + 1, end - i - 1);
    if (!tag.empty() && tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return false;
      open.pop_back();
    } else {
      // Cuts the name at "=" or a space, so "color=#ff0000" is stored as "color" and matches
      // "</color>". Without either character the search gives npos and the whole name is kept.
      open.push_back(tag.substr(0, tag.find_first_of("= ")));
    }
  }
  // Names left on the stack are tags that were opened but not closed.
  return open.empty();
}

TEST_F(RichArabicTextTest, TagsStayAroundTheirLettersAndWellFormed) {
  struct Case {
    const char* name;
    std::string input;
    std::u32string expected;
  };
  // Reordering moves the first word to the right, and a plain reversal would carry the closing tag
  // to the left of its opening tag. The expected strings therefore keep the opening tag on the
  // left of the letters it covers. In the size case, reh keeps its final form and meem its initial
  // form, so a tag between two letters must not break their joining.
  const std::vector<Case> cases = {
      {"one colour pair", "<color=#ff0000>مرحبا</color> سلام",
       kSalamShown + U" <color=#ff0000>" + kMarhabaShown + U"</color>"},
      {"nested pairs", "<b><color=#ff0000>مرحبا</color> سلام</b>",
       U"<b>" + kSalamShown + U" <color=#ff0000>" + kMarhabaShown + U"</color></b>"},
      {"inside a word, letters still joined", "م<size=20>ر</size>حبا",
       std::u32string{kAlefFinal, kBehMedial, kHahInitial} + U"<size=20>" + kRehFinal + U"</size>" + kMeemInitial},
      {"a left-to-right run keeps its own order", "<b>VIP</b> مرحبا", kMarhabaShown + U" <b>VIP</b>"},
      {"across lines", "<color=#00ff00>مرحبا\nسلام</color>",
       U"<color=#00ff00>" + kMarhabaShown + U"\n" + kSalamShown + U"</color>"},
  };
  for (const Case& c : cases) {
    const std::string out = Shell::Util::GetRichArabicText(c.input);
    EXPECT_EQ(out, utf32ToUtf8(c.expected)) << c.name;
    // Checked apart from the exact text, so a failure also tells whether the tags were broken or
    // only the letters differ.
    EXPECT_TRUE(wellFormed(out)) << c.name << ": " << out;
  }
}

TEST_F(RichArabicTextTest, TextWithoutUsablePairsIsShapedAsPlainText) {
  // The inputs are no tag at all, a good pair followed by an unclosed one, a mismatched pair and a
  // crossed pair. One bad tag is enough to send the whole string, tags included, through the plain
  // path, even where another pair was usable.
  for (const std::string input : {"مرحبا", "<b>مرحبا</b><i>", "<b>مرحبا</i>", "<b><i>مرحبا</b></i>"})
    EXPECT_EQ(Shell::Util::GetRichArabicText(input), Shell::Util::GetArabicText(input)) << input;
}

}  // namespace
