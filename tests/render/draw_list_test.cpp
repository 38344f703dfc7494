// The draw list the engine model makes of a scene: placement on the screen and order.
#include "render_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/slider.h"

namespace render_test {
namespace {

using platform::Color;
using platform::DrawCommand;
using platform::Vector2;

// The pointers lead into the list's own commands, so the caller must keep the list in a variable
// for as long as it uses them.
std::vector<const DrawCommand*> quads(const platform::DrawList& list) {
  std::vector<const DrawCommand*> out;
  for (const auto& c : list.commands)
    if (c.kind == DrawCommand::Kind::Quad) out.push_back(&c);
  return out;
}

void expectNear(Vector2 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f);
  EXPECT_NEAR(actual.y, expected.y, 0.01f);
}

TEST(DrawList, PlacesAnImageByTheCanvasScaleWithYGoingDown) {
  // Twice the design size: every layout unit is two pixels, y up in layout, down on screen.
  Stage stage(2668, 1500);
  // At two pixels a unit, the centre lies at 1334 + 2 * 10 = 1354 across and 750 - 2 * 20 = 710
  // down. Half the size is 100 x 50 pixels, which gives x 1254..1454 and y 660..760.
  stage.image(stage.canvas("Canvas"), "Box", Color{1, 0, 0, 1}, {100, 50}, {10, 20});
  const auto list = stage.draw();
  EXPECT_EQ(list.width, 2668);
  EXPECT_EQ(list.height, 1500);
  const auto q = quads(list);
  ASSERT_EQ(q.size(), 1u);
  const auto& c = q[0]->quad.corners;
  expectNear(c[0], {1254, 660});  // top left
  expectNear(c[1], {1454, 660});
  expectNear(c[2], {1454, 760});  // bottom right
  expectNear(c[3], {1254, 760});
  EXPECT_EQ(q[0]->quad.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(q[0]->quad.texture, nullptr);
}

TEST(DrawList, ScaleAndRotationOfParentsApply) {
  Stage stage;
  platform::GameObject* canvas = stage.canvas("Canvas");
  platform::Image* parent = stage.image(canvas, "Parent", Color::white(), {10, 10});
  parent->gameObject()->transform().setLocalScale({2, 2, 1});
  parent->gameObject()->transform().setLocalEulerAngles({0, 0, 90});
  // 40 x 20 to the right of the parent's centre: scaled to 80 x 40, then turned to point up.
  stage.image(parent->gameObject(), "Child", Color::black(), {40, 20}, {50, 0});
  const auto list = stage.draw();
  const auto q = quads(list);
  // A parent is drawn before its children, so the parent is quad 0 and the child quad 1.
  ASSERT_EQ(q.size(), 2u);
  // The child's centre: 100 px above the screen centre (667, 375).
  const auto& c = q[1]->quad.corners;
  // The midpoint of two opposite corners is the centre whatever the turn, so this does not depend
  // on which corner ends up on top.
  const Vector2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  expectNear(centre, {667, 275});
  // Its long side now runs up the screen: 80 px tall, 40 px wide.
  EXPECT_NEAR(std::abs(c[0].y - c[2].y), 80, 0.01f);
  EXPECT_NEAR(std::abs(c[0].x - c[2].x), 40, 0.01f);
}

// The colours' red channel names the node, so the order reads as a list of numbers.
std::vector<int> order(const platform::DrawList& list) {
  std::vector<int> out;
  // Rounded rather than cut off, since tenths are not exact in a float and a product just under 7
  // would otherwise read as 6.
  for (const auto* c : quads(list)) out.push_back(static_cast<int>(std::lround(c->quad.color.r * 10)));
  return out;
}

TEST(DrawList, DrawsCamerasByDepthThenOverlayCanvasesBySortOrderAndSiblingsInOrder) {
  Stage stage;
  // Each camera sees a single layer, its mask being one bit shifted by the layer's number. That
  // ties a camera to the canvas put on the same layer below.
  auto cameraOn = [&](const char* name, const char* layer, float depth, Color background) {
    platform::GameObject* o = stage.engine.scene().createObject(name);
    auto* cam = o->addComponent<platform::Camera>();
    cam->depth = depth;
    cam->cullingMask = 1 << platform::layerFromName(layer);
    cam->clearFlags = platform::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
  };
  // Canvases and cameras are created in the reverse of the order they should draw in, so creation
  // order alone cannot give the expected result.
  platform::GameObject* overlayHigh = stage.canvas("OverlayHigh", platform::RenderMode::ScreenSpaceOverlay, 5);
  platform::GameObject* overlayLow = stage.canvas("OverlayLow", platform::RenderMode::ScreenSpaceOverlay, -1);
  platform::GameObject* forward = stage.canvas("Forward", platform::RenderMode::ScreenSpaceCamera);
  forward->setLayer(platform::layerFromName("Forward"));
  platform::GameObject* ui = stage.canvas("UI", platform::RenderMode::ScreenSpaceCamera);
  ui->setLayer(platform::layerFromName("UI"));
  cameraOn("ForwardCamera", "Forward", 10, {0, 0, 1, 0});
  cameraOn("GuiCamera", "UI", 5, {0, 1, 0, 0});

  stage.image(overlayHigh, "o7", {0.7f, 0, 0, 1});
  stage.image(overlayLow, "o6", {0.6f, 0, 0, 1});
  stage.image(forward, "f3", {0.3f, 0, 0, 1});
  platform::Image* f4 = stage.image(forward, "f4", {0.4f, 0, 0, 1});
  stage.image(f4->gameObject(), "f5 (child of f4, over it)", {0.5f, 0, 0, 1});
  stage.image(ui, "u1", {0.1f, 0, 0, 1});
  stage.image(ui, "u2", {0.2f, 0, 0, 1});
  // Neither hidden nodes nor disabled controls draw.
  stage.image(ui, "hidden", {0.9f, 0, 0, 1})->gameObject()->setActive(false);
  // If either of these two drew, a 9 or an 8 would turn up in the order.
  stage.image(ui, "disabled", {0.8f, 0, 0, 1})->setEnabled(false);

  const auto list = stage.draw();
  EXPECT_THAT(order(list), testing::ElementsAre(1, 2, 3, 4, 5, 6, 7));
  // Each camera clears before its canvases; the gui camera (depth 5) first.
  std::vector<Color> clears;
  for (const auto& c : list.commands)
    if (c.kind == DrawCommand::Kind::Clear) clears.push_back(c.clearColor);
  // The first clear, black, belongs to neither camera and comes before both. The cameras'
  // backgrounds have alpha 0, yet their clears are expected with alpha 1.
  EXPECT_THAT(clears, testing::ElementsAre(Color::black(), Color{0, 1, 0, 1}, Color{0, 0, 1, 1}));
}

TEST(DrawList, ANestedCanvasThatSortsOnItsOwnDrawsInItsTurn) {
  Stage stage;
  platform::GameObject* root = stage.canvas("Root", platform::RenderMode::ScreenSpaceOverlay, 1);
  // By red channel the popup is 5, its child 6, the later sibling 1 and the image on the other
  // canvas 2.
  platform::Image* popup = stage.image(root, "Popup", {0.5f, 0, 0, 1});
  stage.image(popup->gameObject(), "PopupChild", {0.6f, 0, 0, 1});
  stage.image(root, "Screen", {0.1f, 0, 0, 1});
  stage.image(stage.canvas("Other", platform::RenderMode::ScreenSpaceOverlay, 3), "Other", {0.2f, 0, 0, 1});
  auto* own = popup->gameObject()->addComponent<platform::Canvas>();
  // Without its own sorting it draws inline, under the later sibling.
  EXPECT_THAT(order(stage.draw()), testing::ElementsAre(5, 6, 1, 2));
  own->overrideSorting = true;
  // 10 is above both Root's 1 and Other's 3, so the popup and its child move together to the very
  // end.
  own->sortingOrder = 10;
  EXPECT_THAT(order(stage.draw()), testing::ElementsAre(1, 2, 5, 6));
  // 2 falls between Root's 1 and Other's 3, so the popup now draws after its own root but before
  // the other canvas.
  own->sortingOrder = 2;
  EXPECT_THAT(order(stage.draw()), testing::ElementsAre(1, 5, 6, 2));
}

TEST(DrawList, RaycastFindsTargetsFrontmostFirstInvisibleOnesTooButNotNonTargets) {
  Stage stage;  // 1334 x 750, one pixel a unit
  platform::GameObject* canvas = stage.canvas("Canvas");
  // All three images share the screen's centre and later siblings lie in front. Decor is therefore
  // the frontmost, but must be passed over because it is no raycast target.
  platform::Image* back = stage.image(canvas, "Back", Color::white(), {400, 400});
  platform::Image* clear = stage.image(canvas, "ClearHitArea", Color::clear(), {100, 100});
  platform::Image* decor = stage.image(canvas, "Decor", Color::black(), {100, 100});
  decor->setRaycastTarget(false);
  const auto list = stage.draw();
  EXPECT_THAT(platform::raycast(list, {667, 375}), testing::ElementsAre(clear->gameObject(), back->gameObject()));
  // 150 pixels right of the centre is outside the 100-wide image, which reaches 50, but inside the
  // back one, which reaches 200.
  EXPECT_THAT(platform::raycast(list, {667 + 150, 375}), testing::ElementsAre(back->gameObject()));
  // The back image spans x 467..867 and y 175..575, so this corner of the screen hits nothing.
  EXPECT_THAT(platform::raycast(list, {10, 10}), testing::IsEmpty());
}

TEST(DrawList, ACameraCanvasThatNoCameraSeesDrawsAsAnOverlay) {
  Stage stage;
  // The scene has no camera at all, so a canvas that waited for one would leave the list without
  // quads.
  stage.image(stage.canvas("Lonely", platform::RenderMode::ScreenSpaceCamera), "x", {0.3f, 0, 0, 1});
  EXPECT_THAT(order(stage.draw()), testing::ElementsAre(3));
}

TEST(DrawList, ASliderMovesItsFillAndTextScalesWithTheCanvas) {
  Stage stage(667, 375);  // half the design: half the pixels
  platform::GameObject* canvas = stage.canvas("Canvas");
  platform::GameObject* bar = stage.engine.scene().createObject("Bar", canvas);
  auto* slider = bar->addComponent<platform::Slider>();
  bar->rectTransform()->setSizeDelta({1000, 20});
  // Neither the bar nor this area has an image, which is why the fill is the only quad in the
  // list.
  platform::GameObject* area = stage.engine.scene().createObject("Fill Area", bar);
  area->addRectTransform().stretchToParent();
  platform::Image* fill = stage.image(area, "Fill", Color::white(), {0, 0});
  // Both anchors sit at the left edge and the size is zero, so the fill has no width of its own;
  // the width measured below comes from the slider.
  fill->gameObject()->rectTransform()->setAnchorMin({0, 0});
  fill->gameObject()->rectTransform()->setAnchorMax({0, 1});
  slider->setMaxValue(100);
  // The path is relative to the bar that carries the slider.
  slider->setFillRect("Fill Area/Fill");
  slider->setValue(25);
  platform::Text* label = stage.text(canvas, "Label", "hello");
  label->setFontSize(30);

  const auto list = stage.draw();
  const auto q = quads(list);
  ASSERT_EQ(q.size(), 1u);
  // A quarter of the 500-pixel bar.
  EXPECT_NEAR(q[0]->quad.corners[1].x - q[0]->quad.corners[0].x, 125, 0.01f);
  const DrawCommand* text = nullptr;
  for (const auto& c : list.commands)
    if (c.kind == DrawCommand::Kind::Text) text = &c;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text.text, "hello");
  // The canvas scale here is 0.5: the font goes from 30 units to 15 pixels, and the label's
  // 400-unit box to 200.
  EXPECT_NEAR(text->text.fontSize, 15, 0.01f);
  EXPECT_NEAR(text->text.box.width, 200, 0.01f);

  // 25 of 50 is half of the 500-pixel bar, hence 250. The value is not set again, so the fill must
  // also follow a change of the maximum alone.
  slider->setMaxValue(50);  // same value, longer fill
  const auto after = stage.draw();
  const auto longer = quads(after);
  ASSERT_EQ(longer.size(), 1u);
  EXPECT_NEAR(longer[0]->quad.corners[1].x - longer[0]->quad.corners[0].x, 250, 0.01f);
}

}  // namespace
}  // namespace render_test
