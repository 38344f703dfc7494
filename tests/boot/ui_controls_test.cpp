// The UI controls: slider range rules, events, button presses by path, picture sizes, text
// wrapping and authoring the controls from a scene description.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/texture2d.h"
#include "platform/ui/ui_components.h"

namespace {

using namespace platform;

// Gives each UI test its own engine and scene. The component factory is global and is registered
// again for each test, so registration has to tolerate being repeated. Without it the authoring
// test could not create controls from type names such as "Text".
class UiTest : public ::testing::Test {
 protected:
  UiTest() : engine(std::make_unique<ManualClock>(0.1), 10) { registerUiComponents(ComponentFactory::global()); }
  Scene& scene() { return engine.scene(); }
  Engine engine;
};

// ---- Slider ----

TEST_F(UiTest, SliderKeepsItsValueInsideTheRangeAndReportsEachChange) {
  auto* slider = scene().createObject("S")->addComponent<Slider>();
  std::vector<float> changes;
  slider->onValueChanged.addListener([&](float v) { changes.push_back(v); });

  // The value is set before the range: it keeps what the old range allowed.
  slider->setValue(50);
  slider->setMinValue(0);
  slider->setMaxValue(100);
  // The range ended at 1 when 50 was set, so the value became 1. Widening the range later does not
  // bring the 50 back.
  EXPECT_EQ(slider->value(), 1);

  slider->setValue(40);
  slider->setValue(40);     // unchanged: no event
  slider->setMaxValue(30);  // clamps the current value down
  // The range is now 35 to 30, and the value moves from 30 to 35 with an event of its own.
  slider->setMinValue(35);  // an inverted range: the minimum wins
  EXPECT_EQ(slider->value(), 35);
  EXPECT_EQ(changes, (std::vector<float>{1, 40, 30, 35}));
  // The span here is -5, and the result is 0 instead of a division by it.
  EXPECT_EQ(slider->normalizedValue(), 0);  // empty range

  slider->setMinValue(0);
  slider->setMaxValue(10);
  slider->setWholeNumbers(true);
  // 2.5 lies halfway between 2 and 3 and goes to the even 2, while 7.5 below goes to 8. Rounding
  // halves up would give 3 here.
  slider->setValueWithoutNotify(2.5f);  // halves go to even
  EXPECT_EQ(slider->value(), 2);
  slider->setValue(7.5f);
  EXPECT_EQ(slider->value(), 8);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.8f);
  EXPECT_EQ(changes.back(), 8);
  EXPECT_EQ(changes.size(), 7u);  // 30 and 10 from narrowing to 0..10, then 8; nothing for 2.5
}

// ---- Event ----

TEST(UiEvent, ListenersRunInOrderOnASnapshotAndCanBeRemoved) {
  Event<int> event;
  std::vector<std::string> calls;
  // Declared before the first listener because that listener captures it by reference. It holds
  // the real id by the time the event fires.
  Event<int>::ListenerId second = 0;
  event.addListener([&](int v) {
    calls.push_back("a" + std::to_string(v));
    // Changes made during a call take effect from the next call.
    event.removeListener(second);
    // Each run of the first listener adds one more of these. The one added during invoke(1) first
    // runs in invoke(2), and the one added during invoke(2) is removed before it ever runs.
    event.addListener([&](int w) { calls.push_back("c" + std::to_string(w)); });
  });
  second = event.addListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
  // An empty function is not registered, and 0 is returned in place of an id.
  EXPECT_EQ(event.addListener({}), 0u);

  event.invoke(1);
  // The second listener still runs although the first has just removed it, because the call works
  // on the list as it was at the start.
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  event.invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "c2"}));
  // The listener was already removed during the first call, so there is nothing left to remove.
  EXPECT_FALSE(event.removeListener(second));

  event.removeAllListeners();
  calls.clear();
  event.invoke(3);
  EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, ACopiedButtonStartsWithoutTheOriginalsListeners) {
  GameObject* original = scene().createObject("Btn");
  auto* button = original->addComponent<Button>();
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });

  GameObject* copy = scene().instantiate(*original);
  Button* copied = copy->getComponent<Button>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->onClick.listenerCount(), 0u);
  // click() reports that the button accepted the press, which is true even with no listener
  // attached.
  EXPECT_TRUE(copied->click());
  EXPECT_EQ(clicks, 0);
}

// ---- Button ----

TEST_F(UiTest, ClickButtonPressesTheButtonAtAPathAndNamesThePathWhenItCannot) {
  GameObject* root = scene().createObject("Root");
  GameObject* actions = scene().createObject("Actions", root);
  auto* btn1 = scene().createObject("Btn1", actions)->addComponent<Button>();
  scene().createObject("Plain", actions);
  int clicks = 0;
  btn1->onClick.addListener([&] { ++clicks; });

  // clickButton returns the button it pressed, so comparing addresses shows that the path led to
  // the right one.
  EXPECT_EQ(&ui::clickButton(scene(), "Root/Actions/Btn1"), btn1);
  EXPECT_EQ(clicks, 1);

  // Expects an error that names both the quoted path and the cause. ADD_FAILURE catches the case
  // where nothing is thrown.
  auto expectError = [&](const std::string& path, const std::string& cause) {
    try {
      ui::clickButton(scene(), path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("'" + path + "'"), std::string::npos) << what;
      EXPECT_NE(what.find(cause), std::string::npos) << what;
    }
  };
  expectError("Root/Actions/Nope", "no active object");
  expectError("Root/Actions/Plain", "has no Button");
  // From here one condition is broken at a time and restored before the next, so each message has
  // a single possible cause.
  btn1->setInteractable(false);
  expectError("Root/Actions/Btn1", "not interactable");
  btn1->setInteractable(true);
  btn1->setEnabled(false);
  expectError("Root/Actions/Btn1", "disabled");
  EXPECT_FALSE(btn1->click());
  btn1->setEnabled(true);
  // Only the parent is switched off. The button itself stays enabled, but the path no longer leads
  // to an active object and a direct click is refused as well.
  actions->setActive(false);
  expectError("Root/Actions/Btn1", "no active object");
  EXPECT_FALSE(btn1->click());
  // Still the one press from the start: none of the refused presses reached the listener.
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, AListenerMayDestroyItsOwnButton) {
  GameObject* object = scene().createObject("Btn");
  auto* button = object->addComponent<Button>();
  bool ran = false;
  // The listener goes on using its captures after the button is gone, so the running function must
  // not live in the destroyed button. click() likewise must not touch the button once the
  // listeners have run.
  button->onClick.addListener([&] {
    scene().destroyImmediate(object);
    ran = true;
  });
  EXPECT_TRUE(button->click());
  EXPECT_TRUE(ran);
}

// ---- pictures ----

std::vector<std::uint8_t> pngHeader(std::uint32_t w, std::uint32_t h) {
  // The PNG signature, then the IHDR chunk with its data length of 13. Width and height follow
  // with the high byte first, so 1334 becomes 00 00 05 36.
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  // The checksum is left at zero and the size is still expected to be read, so the reader must not
  // insist on a valid one.
  for (std::uint8_t x : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(x);  // depth, colour, ..., CRC
  return b;
}

// SOI, an APP0 segment, optional fill bytes, then a frame header of the given marker.
std::vector<std::uint8_t> jpegHeader(std::uint8_t sof, std::uint16_t w, std::uint16_t h) {
  // The APP0 length of 0x0010 counts its own two bytes plus 14 of content, so the segment ends at
  // offset 20, where the next marker begins.
  std::vector<std::uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  // The two FF bytes are one fill byte and the start of the marker. The length 0x0011 is 17: two
  // length bytes, one for precision, four for the size and the ten written at the end.
  for (std::uint8_t x :
       {std::uint8_t{0xFF}, std::uint8_t{0xFF}, sof, std::uint8_t{0x00}, std::uint8_t{0x11}, std::uint8_t{0x08}})
    b.push_back(x);
  // JPEG stores the height before the width, the reverse of PNG.
  b.push_back(static_cast<std::uint8_t>(h >> 8));
  b.push_back(static_cast<std::uint8_t>(h));
  b.push_back(static_cast<std::uint8_t>(w >> 8));
  b.push_back(static_cast<std::uint8_t>(w));
  for (int i = 0; i < 10; ++i) b.push_back(1);
  return b;
}

TEST(UiPictures, ReadsTheSizeFromPngAndJpegHeadersAndRejectsTheRest) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<ImageSize> size;
  };
  // Keeps the first n bytes. The PNG cut at 20 ends after the width, the JPEG cut at 28 ends after
  // the height, and the JPEG cut at 12 ends inside APP0, which claims to run to 20.
  auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
  };
  // The marker C4 lies between the frame markers used here and later ones, so a reader that takes
  // the whole range for frames would read a wrong size from it.
  auto withDht = [] {  // a table segment (C4) before the frame is not a frame
    auto b = jpegHeader(0xC0, 64, 32);
    const std::vector<std::uint8_t> dht = {0xFF, 0xC4, 0x00, 0x03, 0x00};
    b.insert(b.begin() + 20, dht.begin(), dht.end());
    return b;
  };
  const std::vector<Case> cases = {
      {"png", pngHeader(1334, 750), ImageSize{1334, 750}},
      {"baseline jpeg", jpegHeader(0xC0, 640, 480), ImageSize{640, 480}},
      {"progressive jpeg", jpegHeader(0xC2, 300, 150), ImageSize{300, 150}},
      {"jpeg with a table first", withDht(), ImageSize{64, 32}},
      {"png cut in the header", cut(pngHeader(10, 10), 20), std::nullopt},
      {"png of width 0", pngHeader(0, 10), std::nullopt},
      {"jpeg cut in the frame header", cut(jpegHeader(0xC0, 640, 480), 28), std::nullopt},
      {"jpeg segment longer than the data", cut(jpegHeader(0xC0, 640, 480), 12), std::nullopt},
      {"jpeg scan before any frame", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, std::nullopt},
      {"not a picture", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readImageSize(c.bytes), c.size) << c.what;
}

TEST(UiPictures, ATextureTakesThePicturesSizeAndAFailedLoadChangesNothing) {
  Texture2D texture(1334, 750);  // the size a loader starts with
  // Four bytes for each pixel.
  EXPECT_EQ(texture.pixels().size(), 1334u * 750u * 4u);
  EXPECT_FALSE(texture.loadImage({1, 2, 3}));
  EXPECT_EQ(texture.width(), 1334);

  const auto bytes = jpegHeader(0xC0, 200, 100);
  ASSERT_TRUE(texture.loadImage(bytes));
  EXPECT_EQ(texture.width(), 200);
  EXPECT_EQ(texture.height(), 100);
  EXPECT_EQ(texture.encodedBytes(), bytes);
  // A loaded picture is kept in its encoded form, and the pixel buffer of the starting size is
  // dropped.
  EXPECT_TRUE(texture.pixels().empty());
  EXPECT_EQ(Texture2D::fromEncoded({0, 1}), nullptr);
}

TEST_F(UiTest, AnImageTakesItsSpritesSizeAndSpritesMustLieInTheirTexture) {
  auto texture = Texture2D::fromEncoded(pngHeader(300, 120));
  ASSERT_NE(texture, nullptr);
  auto sprite = Sprite::fromTexture(texture);
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 300, 120}));
  EXPECT_EQ(sprite->pivot(), (Vector2{0.5f, 0.5f}));
  // The rectangle would run from 10 to 310 in a texture 300 wide.
  EXPECT_THROW(Sprite::create(texture, Rect{10, 0, 300, 120}, {0.5f, 0.5f}), std::invalid_argument);
  EXPECT_THROW(Sprite::fromTexture(nullptr), std::invalid_argument);

  GameObject* object = scene().createObject("Logo");
  auto* image = object->addComponent<Image>();
  ASSERT_NE(object->rectTransform(), nullptr);
  image->setNativeSize();  // no sprite yet: nothing changes
  EXPECT_EQ(object->rectTransform()->sizeDelta(), (Vector2{100, 100}));
  // The anchors span the parent's full width. Taking the native size pulls the right anchor back
  // to the left one, so the width is exactly 300 whatever the parent measures.
  object->rectTransform()->setAnchorMin({0, 1});
  object->rectTransform()->setAnchorMax({1, 1});
  image->setSprite(sprite);
  image->setNativeSize();
  EXPECT_EQ(object->rectTransform()->anchorMax(), (Vector2{0, 1}));
  EXPECT_EQ(object->rectTransform()->rect().size(), (Vector2{300, 120}));
}

// ---- Text ----

TEST_F(UiTest, TextWrapsAtTheWidthOnSpacesAndAtNewlines) {
  auto* text = scene().createObject("T")->addComponent<Text>();
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // A width of 0 turns wrapping off. At 12, "The game is" takes 11 characters and "under" no
  // longer fits. A word longer than the width is cut, so ten letters at 4 give pieces of 4, 4 and
  // 2, and an empty text still has one empty line.
  const std::vector<Case> cases = {
      {"The game is under maintenance", 0, {"The game is under maintenance"}},
      {"The game is under maintenance", 12, {"The game is", "under", "maintenance"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"one\ntwo three", 5, {"one", "two", "three"}},
      {"", 5, {""}},
      // Width counts characters, not bytes: four three-byte characters fit in 4.
      {"\xE6\xA3\x80\xE6\xB5\x8B\xE4\xB8\x8D\xE5\x88\xB0\xE7\xBD\x91",
       4,
       {"\xE6\xA3\x80\xE6\xB5\x8B\xE4\xB8\x8D\xE5\x88\xB0", "\xE7\xBD\x91"}},
  };
  for (const auto& c : cases) {
    text->setText(c.text);
    text->setCharactersPerLine(c.width);
    EXPECT_EQ(text->lines(), c.lines) << "'" << c.text << "' at " << c.width;
  }
}

// ---- authoring ----

TEST_F(UiTest, TheControlsAreAuthoredFromTheirPropertiesAndMisspeltOnesFail) {
  ObjectDesc desc;
  desc.name = "Popup";
  desc.layer = "UI";
  desc.components = {
      {"Text",
       {{"text", "Sure"},
        {"color", "#FF000080"},
        {"fontSize", "28"},
        {"alignment", "MiddleCenter"},
        {"charactersPerLine", "40"},
        {"richText", "false"}}},
      {"Image", {{"color", "0,0,0,0.5"}, {"raycastTarget", "false"}}},
      {"Slider", {{"minValue", "10"}, {"maxValue", "20"}, {"value", "15"}, {"interactable", "false"}}},
      {"Button", {{"interactable", "false"}}},
  };
  GameObject* object = scene().instantiate(desc);
  const Text* text = object->getComponent<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Sure");
  // The last two hex digits of the colour are the opacity: 0x80 is 128 of 255.
  EXPECT_FLOAT_EQ(text->color().a, 128 / 255.0f);
  EXPECT_EQ(text->fontSize(), 28);
  EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
  EXPECT_EQ(text->charactersPerLine(), 40);
  EXPECT_FALSE(text->supportRichText());
  EXPECT_EQ(object->getComponent<Image>()->color(), (Color{0, 0, 0, 0.5f}));
  EXPECT_FALSE(object->getComponent<Image>()->raycastTarget());
  const Slider* slider = object->getComponent<Slider>();
  EXPECT_EQ(slider->minValue(), 10);
  EXPECT_EQ(slider->maxValue(), 20);
  // The range has to be applied before the value. Set first, 15 would be clamped to 1 by the
  // starting range and then raised to 10 by the new minimum.
  EXPECT_EQ(slider->value(), 15);
  EXPECT_FALSE(slider->interactable());
  EXPECT_FALSE(object->getComponent<Button>()->interactable());
  EXPECT_NE(object->rectTransform(), nullptr);

  // Each description has one mistake: an unknown property name, an unknown alignment, and text
  // where a number is needed.
  for (const ComponentDesc& bad : std::vector<ComponentDesc>{
           {"Text", {{"colour", "#FFFFFF"}}}, {"Text", {{"alignment", "Middle"}}}, {"Slider", {{"value", "x"}}}}) {
    ObjectDesc broken;
    broken.name = "Broken";
    broken.components = {bad};
    EXPECT_THROW(scene().instantiate(broken), std::runtime_error) << bad.type;
  }
  // A failed instantiation must not leave a half-built object in the scene.
  EXPECT_EQ(scene().find("Broken"), nullptr);
}

}  // namespace
