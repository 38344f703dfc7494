// The shared colour table and TextSetting, which colours a text control from it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "boot/text_setting.h"
#include "lang_test_support.h"
#include "platform/scene.h"
#include "platform/ui/text.h"
#include "widgets/colors.h"

namespace {

using Shell::Colors;
using CT = Shell::Colors::ColorType;

// Scales channels of 0 to 255 down to 0 to 1 with full opacity, for example 0x33, which is 51,
// becomes 0.2.
platform::Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

TEST(Colors, TableHoldsEachTypesColourAndTag) {
  struct Case {
    CT type;
    platform::Color color;
    const char* tag;
  };
  // Each row checks the colour and the rich text tag of one type together, so the two lookups
  // cannot drift apart for these types.
  for (const Case& c : std::initializer_list<Case>{
           {CT::Default, rgb(0xa9, 0xb2, 0xbc), "<color=#a9b2bc>"},
           {CT::DarkGrey, rgb(0x8c, 0x91, 0x99), "<color=#8c9199>"},
           {CT::QualityBlue, rgb(0x36, 0x9b, 0xcf), "<color=#369bcf>"},
           {CT::QualityRed, rgb(0xff, 0x3b, 0x3b), "<color=#ff3b3b>"},
       }) {
    EXPECT_EQ(Colors::GetColorByColorType(c.type), c.color) << static_cast<int>(c.type);
    EXPECT_EQ(Colors::GetColorStrByColorType(c.type), c.tag);
  }
  EXPECT_TRUE(Colors::s_has_init);
  // The two lookups fall back differently outside the table: the colour is fully transparent,
  // while the tag is white.
  for (CT outside : {CT::None, CT::Count}) {
    EXPECT_EQ(Colors::GetColorByColorType(outside), platform::Color::clear());
    EXPECT_EQ(Colors::GetColorStrByColorType(outside), "<color=#ffffff>");
  }
  EXPECT_EQ(Colors::s_colorEnd, "</color>");
}

TEST(Colors, ConversionsFromTextAndChannels) {
  EXPECT_EQ(Colors::GetColorByOxStr(""), platform::Color::white());
  // Upper and lower case digits may be mixed.
  EXPECT_EQ(Colors::GetColorByOxStr("F0db2B"), rgb(0xf0, 0xdb, 0x2b));
  // Apart from the empty text, exactly six hex digits are accepted. These rows break that with a
  // leading #, too few digits, a letter that is not hex, and seven digits.
  for (const char* bad : {"#ff0000", "ff00", "gg0000", "ff00001"})
    EXPECT_THROW(Colors::GetColorByOxStr(bad), std::invalid_argument) << bad;
  // Channels are divided by 255, so 51 becomes 0.2.
  EXPECT_EQ(Colors::GetColorByFloat(255, 0, 51, 255), (platform::Color{1.0f, 0.0f, 0.2f, 1.0f}));
}

class TextSettingTest : public lang_test::PlatformTest {};

TEST_F(TextSettingTest, ColoursTheTextAtCreationAndWhenTheTypeChanges) {
  auto* go = engine().scene().createObject("Label");
  // The object stays inactive while it is put together, so the colour type is already set when
  // activation lets the component start and colour the text.
  go->setActive(false);
  auto* text = go->addComponent<platform::Text>();
  auto* setting = go->addComponent<Shell::TextSetting>();
  setting->m_text_colorType = CT::QualityGreen;  // as authored with the panel
  go->setActive(true);
  EXPECT_EQ(setting->textControl(), text);
  EXPECT_EQ(text->color(), rgb(0x8d, 0xb7, 0x3a));

  // The setter recolours the text at once; no frame has to run before the check.
  setting->TEXT_COLOR_TYPE(CT::Wheat);
  EXPECT_EQ(setting->TEXT_COLOR_TYPE(), CT::Wheat);
  EXPECT_EQ(text->color(), rgb(0xf3, 0xe5, 0xbd));
}

// The setter must cope with a missing text control: the type is kept and can be read back, and
// nothing is coloured.
TEST_F(TextSettingTest, WithoutATextControlTheTypeIsOnlyStored) {
  auto* setting = engine().scene().createObject("Empty")->addComponent<Shell::TextSetting>();
  setting->TEXT_COLOR_TYPE(CT::QualityRed);
  EXPECT_EQ(setting->TEXT_COLOR_TYPE(), CT::QualityRed);
  EXPECT_EQ(setting->textControl(), nullptr);
}

}  // namespace
