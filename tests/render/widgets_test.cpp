// The custom UI widgets: what they draw, which pointer hits they take, how they move.
#include "golden.h"
#include "render_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/sdl_renderer.h"
#include "platform/object_desc.h"
#include "platform/ui/button.h"
#include "platform/ui/polygon_collider2d.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text_effects.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"
#include "support/video_clip.h"
#include "widgets/av_play_on_ui.h"
#include "widgets/control_widgets.h"
#include "widgets/mask_image.h"
#include "widgets/ui_widgets.h"

namespace render_test {
namespace {

using platform::Color;
using platform::DrawCommand;
using platform::GameObject;
using platform::Vector2;

// Takes the first hit as the front one and gives null when nothing at p accepts hits. Points are
// screen pixels with y down, so on the 1334 x 750 stage the canvas centre is (667, 375), and a
// layout offset of +30 in y becomes 375 - 30.
const GameObject* frontmost(const platform::DrawList& list, Vector2 p) {
  auto hits = platform::raycast(list, p);
  return hits.empty() ? nullptr : hits.front();
}

// A full-screen mask over a button; the screen is 1334 x 750, one pixel a layout unit.
struct MaskScene {
  // The members below build on one another: canvas needs stage, and button and maskObject need
  // canvas. Members are initialised in the order they are declared, so this order must stay.
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  platform::Image* button = stage.image(canvas, "Button", Color{0, 0, 1, 1}, {200, 100}, {300, 0});
  // Created after the button under the same parent, so the mask lies in front of it and takes its
  // presses until a hole is cut.
  GameObject* maskObject = stage.engine.scene().createObject("Mask", canvas);
  Shell::MaskImage* mask = nullptr;

  // The child named "MaskImage" is the highlight that SetTarget moves onto the hole. It has to
  // refuse raycasts: it sits in front of the button, so otherwise it would take the press meant to
  // pass through the hole.
  MaskScene() {
    maskObject->addRectTransform().stretchToParent();
    platform::Image* hole = stage.image(maskObject, "MaskImage", Color{1, 1, 1, 0.2f}, {10, 10});
    hole->setRaycastTarget(false);
    mask = maskObject->addComponent<Shell::MaskImage>();
    mask->color = Color{0, 0, 0, 0.75f};
  }
};

TEST(MaskImage, WithoutATargetDrawsItsWholeRectangleAndBlocksEverything) {
  MaskScene s;
  const auto list = s.stage.draw();
  const DrawCommand* drawn = commandFrom(list, s.maskObject);
  ASSERT_NE(drawn, nullptr);
  // Two triangles of three vertices each make the single unbroken rectangle.
  EXPECT_EQ(drawn->mesh.vertices.size(), 6u);
  // The first point is the button's centre, 667 + 300, and the second is near a screen corner. The
  // mask must win at both.
  EXPECT_EQ(frontmost(list, {967, 375}), s.maskObject);
  EXPECT_EQ(frontmost(list, {10, 10}), s.maskObject);
}

TEST(MaskImage, WithATargetCutsAHoleThatLetsPressesThroughToTheControlBelow) {
  MaskScene s;
  s.mask->SetTarget(s.button->gameObject(), false);
  // The button is 200 x 100 around (300, 0), so its bounds run from 300 - 100 to 300 + 100 in x
  // and from -50 to 50 in y, relative to the canvas centre.
  EXPECT_EQ(s.mask->_targetMin, (platform::Vector3{200, -50, 0}));
  EXPECT_EQ(s.mask->_targetMax, (platform::Vector3{400, 50, 0}));
  // The highlight sits on the hole, widened by the offsets.
  GameObject* highlight = s.maskObject->findChild("MaskImage");
  EXPECT_EQ(highlight->transform().localPosition().xy(), (Vector2{300, 0}));
  // The highlight is the button's 200 x 100 plus 20 in each direction, 10 on each side.
  EXPECT_EQ(highlight->rectTransform()->sizeDelta(), (Vector2{220, 120}));

  const auto list = s.stage.draw();
  // Four rectangles around the hole, at six vertices each, replace the single one drawn without a
  // target.
  EXPECT_EQ(commandFrom(list, s.maskObject)->mesh.vertices.size(), 24u);
  EXPECT_EQ(frontmost(list, {667 + 300, 375}), s.button->gameObject()) << "inside the hole";
  // 80 pixels above the button's centre is past its half height of 50 and also past the
  // highlight's 60, so only the mask covers this point. The pixel check below uses the same place.
  EXPECT_EQ(frontmost(list, {667 + 300, 375 - 80}), s.maskObject) << "outside the target";
  EXPECT_EQ(frontmost(list, {100, 100}), s.maskObject);

  // The picture: dark everywhere but the hole, where the blue button shows.
  auto renderer = platform::SdlRenderer::offscreen(1334, 750);
  renderer->draw(list);
  const platform::Picture p = renderer->readPixels();
  // Index 2 is the blue channel. The button is pure blue and the highlight over it is faint white,
  // which leaves blue high. Outside the hole, black at 0.75 alpha covers what lies behind.
  EXPECT_GT(p.pixel(667 + 300, 375)[2], 200);
  EXPECT_LT(p.pixel(667 + 300, 375 - 80)[2], 80);
}

TEST(MaskImage, ReplacingTheTargetTwiceLeavesOneCopyAndDestroyingTheMaskRemovesIt) {
  MaskScene s;
  // Counts the mask's copies, which are placed beside the button under the canvas. One already
  // marked for destruction is left out, since it can still be listed among the children until
  // pending destroys are processed.
  auto copies = [&] {
    int n = 0;
    for (GameObject* o : s.canvas->children()) n += o->name() == "Button_MaskTarget" && !o->destroyPending();
    return n;
  };
  s.mask->SetTarget(s.button->gameObject(), true);
  s.mask->SetTarget(s.button->gameObject(), true);
  EXPECT_EQ(copies(), 1);
  // With true as the second argument the mask aims at a copy and not at the button itself, yet the
  // bounds come out the same as for the original.
  EXPECT_NE(s.mask->_target.get(), s.button->gameObject());
  EXPECT_EQ(s.mask->_targetMax, (platform::Vector3{400, 50, 0}));
  // The copy is a child of the canvas, not of the mask, so it does not go away with the mask's own
  // children. The mask has to remove it when it is destroyed.
  s.stage.engine.scene().destroyImmediate(s.maskObject);
  s.stage.engine.scene().processPendingDestroys();
  EXPECT_EQ(copies(), 0);
}

TEST(CustomImage, ShowsTheSpriteOfKnownStatesAndKeepsThePictureForUnknownOnes) {
  Stage stage;
  GameObject* node = stage.engine.scene().createObject("Icon", stage.canvas("Canvas"));
  // The node stays inactive while it is set up, so the state list and the starting state are in
  // place before activation, which is when the "off" sprite is expected to appear.
  node->setActive(false);
  platform::Image* image = node->addComponent<platform::Image>();
  auto texture = std::make_shared<platform::Texture2D>(4, 4);
  // Both sprites share one texture, so the checks below tell them apart as sprite objects and not
  // by their picture.
  auto on = platform::Sprite::fromTexture(texture), off = platform::Sprite::fromTexture(texture);
  auto* custom = node->addComponent<Shell::CustomImage>();
  custom->stateList = {{"on", on}, {"off", off}};
  custom->m_state = "off";
  node->setActive(true);
  EXPECT_EQ(image->sprite(), off);
  custom->setState("on");
  EXPECT_EQ(image->sprite(), on);
  // An unknown state is still stored and returned by state(), but the image keeps the last sprite
  // that was found.
  custom->setState("missing");
  EXPECT_EQ(custom->state(), "missing");
  EXPECT_EQ(image->sprite(), on);
  custom->setEnabled(false);
  EXPECT_FALSE(image->enabled());
  custom->setEnabled(true);
  EXPECT_TRUE(image->enabled());
}

TEST(CustomButtonArea, TakesHitsOnlyInsideItsPolygon) {
  Stage stage;
  GameObject* node = stage.engine.scene().createObject("Area", stage.canvas("Canvas"));
  auto* collider = node->addComponent<platform::PolygonCollider2D>();
  // A triangle over the lower-left half of the 100 x 100 rectangle around the centre.
  collider->points = {{-50, -50}, {50, -50}, {-50, 50}};
  auto* area = node->addComponent<Shell::CustomButtonArea>();
  const auto list = stage.draw();
  // In the collider's y-up coordinates this is (-30, -30). The slanted side is the line x + y = 0,
  // so a sum of -60 is inside. The next point is (30, 30), whose sum of 60 is outside although it
  // is still within the rectangle.
  EXPECT_EQ(frontmost(list, {667 - 30, 375 + 30}), node);  // lower left (y down on screen)
  EXPECT_EQ(frontmost(list, {667 + 30, 375 - 30}), nullptr) << "inside the rectangle, outside the triangle";

  const std::vector<Vector2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    Vector2 p;
    bool inside;
  };
  // The edge cases fix which sides belong to the polygon: a point on the lower edge, y = 0, counts
  // as inside, and one on the upper edge, y = 10, does not.
  for (const Case& c :
       {Case{{5, 5}, true}, Case{{15, 5}, false}, Case{{5, 0}, true}, Case{{5, 10}, false}, Case{{-1, 5}, false}})
    EXPECT_EQ(area->ContainsPoint(square, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(ElasticButton, ShrinksOverThreeFramesWhilePressedAndSpringsBackInOne) {
  Stage stage;
  platform::Image* image = stage.image(stage.canvas("Canvas"), "Btn", Color::white());
  auto* button = image->gameObject()->addComponent<platform::Button>();
  auto* elastic = image->gameObject()->addComponent<Shell::ElasticButton>();
  auto scale = [&] { return image->gameObject()->transform().localScale().x; };
  stage.engine.runFrame();
  EXPECT_FLOAT_EQ(scale(), 1);
  // The handler is called directly, so neither a raycast nor the button's own press handling takes
  // part. The scale changes in the frames that follow.
  elastic->OnPointerDown();
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    stage.engine.runFrame();
    seen.push_back(scale());
  }
  // The scale drops by 0.1 in each of the first two frames, then by only 0.05 because it stops at
  // 0.75. The fourth frame shows that it holds there while pressed.
  EXPECT_THAT(seen, testing::ElementsAre(testing::FloatEq(0.9f), testing::FloatEq(0.8f), testing::FloatEq(0.75f),
                                         testing::FloatEq(0.75f)));
  elastic->OnPointerUp();
  stage.engine.runFrame();
  EXPECT_FLOAT_EQ(scale(), 1);

  // The scale is back at 1 here, so any shrinking after this press would come from the disabled
  // button.
  button->setInteractable(false);
  elastic->OnPointerDown();
  stage.engine.runFrame();
  EXPECT_FLOAT_EQ(scale(), 1) << "a button that takes no press does not give way";
}

TEST(Gradient, ColoursTheTopAndBottomOfItsGraphic) {
  Stage stage(200, 200);
  // The 750-unit square has to span the full height of the 200-pixel picture for the rows read
  // below to lie near its ends. White keeps the image's own colour from affecting the channels.
  platform::Image* image = stage.image(stage.canvas("Canvas"), "Bar", Color::white(), {750, 750});
  auto* gradient = image->gameObject()->addComponent<Shell::Gradient>();
  gradient->topColor = Color{1, 0, 0, 1};
  gradient->bottomColor = Color{0, 0, 1, 1};
  auto renderer = platform::SdlRenderer::offscreen(200, 200);
  renderer->draw(stage.draw());
  const platform::Picture p = renderer->readPixels();
  // Row 3 is about 2% of the way down, so an even blend gives red near 250 and blue near 4. Row
  // 196 mirrors this at the bottom, and the limits leave room for rounding.
  EXPECT_GT(p.pixel(100, 3)[0], 230);
  EXPECT_LT(p.pixel(100, 3)[2], 25);
  EXPECT_GT(p.pixel(100, 196)[2], 230);
  EXPECT_LT(p.pixel(100, 196)[0], 25);
}

TEST(TextEffects, PresetsAddSwitchedOffEffectsThatDrawCopiesOnceEnabled) {
  Stage stage;
  platform::Text* text = stage.text(stage.canvas("Canvas"), "Label", "hi");
  text->gameObject()->addComponent<Shell::TextShadow>();
  text->gameObject()->addComponent<Shell::TextOutLine>();
  stage.engine.runFrame();
  platform::Shadow* shadow = nullptr;
  platform::Outline* outline = text->gameObject()->getComponent<platform::Outline>();
  // Outline derives from Shadow, so asking for Shadow components returns the outline too. The cast
  // picks out the plain shadow.
  for (auto* s : text->gameObject()->getComponents<platform::Shadow>())
    if (!dynamic_cast<platform::Outline*>(s)) shadow = s;
  ASSERT_TRUE(shadow && outline);
  EXPECT_EQ(shadow->effectDistance, (Vector2{2, -2}));
  EXPECT_EQ(outline->effectDistance, (Vector2{2, 2}));
  EXPECT_FALSE(shadow->enabled());
  EXPECT_FALSE(outline->enabled());
  // Returns the effect count of the first text command. The 99 stands for no text drawn at all, so
  // a missing label cannot pass as a label with 0 effects.
  auto effects = [&] {
    const auto list = stage.draw();
    for (const auto& c : list.commands)
      if (c.kind == DrawCommand::Kind::Text) return c.text.effects.size();
    return std::size_t{99};
  };
  EXPECT_EQ(effects(), 0u);
  shadow->setEnabled(true);
  EXPECT_EQ(effects(), 1u);
  outline->setEnabled(true);
  // The shadow adds one copy and the outline four, so both together give 5.
  EXPECT_EQ(effects(), 5u);
}

TEST(SmallWidgets, DepthRotationAndAnImageThatTakesNoInput) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  GameObject* panel = stage.engine.scene().createObject("Panel", canvas);
  auto* depth = panel->addComponent<Shell::UIDepth>();
  depth->order = 7;
  GameObject* spinner = stage.engine.scene().createObject("Spinner", canvas);
  spinner->transform().setLocalEulerAngles({0, 10, 0});
  spinner->addComponent<Shell::Rotate>();
  GameObject* decor = stage.engine.scene().createObject("Decor", canvas);
  decor->addComponent<Shell::ImageMouseDisable>();
  for (int i = 0; i < 30; ++i) stage.engine.runFrame();  // one second
  auto* own = panel->getComponent<platform::Canvas>();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->overrideSorting);
  EXPECT_EQ(own->sortingOrder, 7);
  // The spinner starts at 10 degrees and gains 100 in the 30 frames, which makes the turn 100
  // degrees a second about y.
  EXPECT_NEAR(spinner->transform().localEulerAngles().y, 110, 0.01);
  const auto list = stage.draw();
  EXPECT_NE(commandFrom(list, decor), nullptr) << "drawn";
  EXPECT_EQ(frontmost(list, {667, 375}), nullptr) << "but never hit";
}

TEST(Widgets, EachIsRegisteredForSceneDescriptions) {
  // Checks only that the names are known to the factory. No component is created from them.
  platform::ComponentFactory factory;
  Shell::RegisterWidgetComponents(factory);
  for (const char* type : {"MaskImage", "CustomImage", "CustomButtonArea", "ElasticButton", "Gradient", "TextShadow",
                           "TextOutLine", "UIDepth", "Rotate", "ImageMouseDisable", "UVImage"})
    EXPECT_TRUE(factory.contains(type)) << type;
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// One screen with every widget that draws, as a golden picture.
TEST(WidgetsPicture, AScreenWithEveryWidget) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  // Siblings are drawn in the order they are created, so the backdrop comes first and later
  // objects cover it. Reordering the calls in this test changes the picture.
  stage.image(canvas, "Backdrop", Color{0.15f, 0.2f, 0.3f, 1}, {1334, 750});
  platform::Image* bar = stage.image(canvas, "GradientBar", Color::white(), {500, 80}, {-300, 250});
  auto* gradient = bar->gameObject()->addComponent<Shell::Gradient>();
  gradient->topColor = Color{1, 0.85f, 0.3f, 1};
  gradient->bottomColor = Color{0.8f, 0.3f, 0.1f, 1};
  platform::Text* title = stage.text(canvas, "Title", "Gradient, shadow and outline", {700, 80}, {250, 250});
  title->setFontSize(36);
  title->setAlignment(platform::TextAnchor::MiddleCenter);
  // Added directly, this shadow is drawn without being switched on, unlike those the TextShadow
  // preset adds.
  title->gameObject()->addComponent<platform::Shadow>()->effectDistance = {3, -3};
  platform::Text* outlined = stage.text(canvas, "Outlined", "<color=#ffcc00>Rich</color> text", {500, 80}, {-300, 100});
  outlined->setFontSize(40);
  outlined->setAlignment(platform::TextAnchor::MiddleCenter);
  auto* outline = outlined->gameObject()->addComponent<platform::Outline>();
  outline->effectDistance = {2, 2};
  outline->effectColor = Color{0, 0, 0, 1};
  GameObject* area = stage.engine.scene().createObject("TriangleArea", canvas);
  area->addComponent<Shell::CustomButtonArea>()->setColor(Color{0.3f, 0.8f, 0.4f, 1});
  area->rectTransform()->setSizeDelta({160, 160});
  area->rectTransform()->setAnchoredPosition({-300, -150});
  area->transform().setLocalEulerAngles({0, 0, 30});
  platform::Image* button = stage.image(canvas, "Target", Color{0.2f, 0.55f, 0.95f, 1}, {240, 90}, {300, -100});
  platform::Text* label = stage.text(button->gameObject(), "Text", "Press here", {240, 90});
  label->setFontSize(28);
  label->setAlignment(platform::TextAnchor::MiddleCenter);
  GameObject* maskObject = stage.engine.scene().createObject("Mask", canvas);
  maskObject->addRectTransform().stretchToParent();
  auto* mask = maskObject->addComponent<Shell::MaskImage>();
  mask->color = Color{0, 0, 0, 0.6f};
  // Called after the button has its final size and place, because the hole is cut from its bounds:
  // x from 180 to 420 and y from -145 to -55.
  mask->SetTarget(button->gameObject(), false);

  // Over the mask: a drop-down showing its second option, a checked and an unchecked toggle,
  // and a video frame copied into an image.
  platform::Image* field = stage.image(canvas, "Dropdown", Color{0.85f, 0.87f, 0.9f, 1}, {260, 56}, {330, 120});
  auto* dropdown = field->gameObject()->addComponent<Shell::ZDropdown>();
  platform::Text* caption = stage.text(field->gameObject(), "Label", "", {240, 56});
  caption->setFontSize(28);
  caption->setColor(Color{0.1f, 0.1f, 0.15f, 1});
  caption->setAlignment(platform::TextAnchor::MiddleLeft);
  dropdown->setCaptionText(caption);
  dropdown->AddOptions({"Option A", "Option B"});
  // Values count from zero, so 1 selects "Option B", and the caption, empty until now, shows it.
  dropdown->setValue(1);
  for (int i = 0; i < 2; ++i) {
    platform::Image* box =
        stage.image(canvas, "Toggle" + std::to_string(i), Color{0.9f, 0.9f, 0.9f, 1}, {48, 48}, {230 + 90.0f * i, 20});
    auto* toggle = box->gameObject()->addComponent<Shell::MyToggle>();
    toggle->setGraphic(stage.image(box->gameObject(), "Checkmark", Color{0.2f, 0.7f, 0.3f, 1}, {30, 30}));
    toggle->setIsOn(i == 0);
  }
  // Declared before the services and the video, so the folder is destroyed after the services that
  // use it.
  testing_support::TempFolder folder("widgets-video");
  std::ostringstream log;
  platform::DesktopPlatform services(testing_support::desktopConfig(folder.path(), log));  // the video player
  const std::string clip = folder.path() + "/clip.mkv";
  // 20 frames at 10 a second make a clip of 2 seconds.
  testing_support::writeClip(clip, 20, 10);
  platform::Image* screen = stage.image(canvas, "Video", Color::white(), {192, 144}, {-520, -250});
  auto* video = screen->gameObject()->addComponent<Shell::AVPlayOnUI>();
  video->url = clip;
  stage.engine.runFrame();
  video->UI = Shell::AVPlayOnUI::UIMode::Image;
  // 20 engine frames are about two thirds of a second, so the clip is still in mid-play when the
  // picture is taken. Changing this count can put a different video frame, with another grey, into
  // the golden picture.
  for (int i = 0; i < 20; ++i) stage.engine.runFrame();
  // Stops here if no video frame has reached the image, so that failure shows up as itself and not
  // as a picture mismatch.
  ASSERT_NE(screen->sprite(), nullptr);

  auto renderer = platform::SdlRenderer::offscreen(1334, 750);
  renderer->draw(stage.draw());
  expectMatchesGolden(renderer->readPixels(), "widgets");
}

}  // namespace
}  // namespace render_test
