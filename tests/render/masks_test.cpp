// Masks and canvas groups: what they do to the draw list below them, and how that looks.
#include "golden.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

#include "platform/desktop/sdl_renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/sprite.h"

namespace render_test {
namespace {

using platform::Color;
using platform::DrawCommand;
using platform::GameObject;
using platform::Vector2;

// Reads a mesh's alpha from its first vertex, so it holds for meshes with one alpha throughout.
// The -1 for an empty mesh or another kind of command can never pass for a real alpha, so a check
// on it fails.
float alphaOf(const DrawCommand& c) {
  switch (c.kind) {
    case DrawCommand::Kind::Quad:
      return c.quad.color.a;
    case DrawCommand::Kind::Mesh:
      return c.mesh.vertices.empty() ? -1 : c.mesh.vertices.front().color.a;
    case DrawCommand::Kind::Text:
      return c.text.color.a;
    default:
      return -1;
  }
}

// The target has the size the list was laid out for, so screen coordinates from the list can be
// used directly as pixel coordinates.
platform::Picture picture(const platform::DrawList& list) {
  auto renderer = platform::SdlRenderer::offscreen(list.width, list.height);
  renderer->draw(list);
  return renderer->readPixels();
}

TEST(CanvasGroupAlpha, MultipliesIntoEverythingBelowUnlessAGroupIgnoresItsParents) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  platform::Image* outer = stage.image(canvas, "Outer", Color{1, 0, 0, 0.8f}, {600, 400});
  // Expected values: Outer 0.8 * 0.5 = 0.4; Inner 1 * 0.5 * 0.5 = 0.25, and its label the same
  // without a group of its own.
  outer->gameObject()->addComponent<platform::CanvasGroup>()->alpha = 0.5f;
  platform::Image* inner = stage.image(outer->gameObject(), "Inner", Color{0, 1, 0, 1}, {300, 200});
  inner->gameObject()->addComponent<platform::CanvasGroup>()->alpha = 0.5f;
  platform::Text* label = stage.text(inner->gameObject(), "Label", "faded");
  platform::Image* alone = stage.image(outer->gameObject(), "Alone", Color{0, 0, 1, 1}, {50, 50});
  auto* own = alone->gameObject()->addComponent<platform::CanvasGroup>();
  own->alpha = 0.9f;
  // Without this the two groups would multiply to 0.5 * 0.9 = 0.45; with it only the image's own
  // 0.9 counts.
  own->ignoreParentGroups = true;
  platform::Image* outside = stage.image(canvas, "Outside", Color{1, 1, 1, 1});

  const auto list = stage.draw();
  const struct {
    const GameObject* object;
    float alpha;
  } cases[] = {
      {outer->gameObject(), 0.4f}, {inner->gameObject(), 0.25f}, {label->gameObject(), 0.25f},
      {alone->gameObject(), 0.9f}, {outside->gameObject(), 1},
  };
  for (const auto& c : cases) {
    const DrawCommand* drawn = commandFrom(list, c.object);
    if (!drawn) {  // texts carry no source
      // The text is found by its words, so no other label in this scene may say "faded".
      for (const auto& d : list.commands)
        if (d.kind == DrawCommand::Kind::Text && d.text.text == "faded") drawn = &d;
    }
    ASSERT_NE(drawn, nullptr) << c.object->name();
    EXPECT_NEAR(alphaOf(*drawn), c.alpha, 1e-4f) << c.object->name();
  }
}

TEST(CanvasGroupAlpha, FadesANestedCanvasThatSortsOnItsOwn) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  GameObject* panel = stage.engine.scene().createObject("Panel", canvas);
  panel->addRectTransform().stretchToParent();
  panel->addComponent<platform::CanvasGroup>()->alpha = 0.5f;
  GameObject* popup = stage.engine.scene().createObject("Popup", panel);
  popup->addRectTransform().stretchToParent();
  // The popup sorts apart from the panel that holds it, so the fade has to follow the object tree
  // and not the drawing order.
  auto* nested = popup->addComponent<platform::Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 5;
  platform::Image* box = stage.image(popup, "Box", Color{1, 1, 1, 1});
  const platform::DrawList list = stage.draw();
  const DrawCommand* drawn = commandFrom(list, box->gameObject());
  ASSERT_NE(drawn, nullptr);
  EXPECT_NEAR(alphaOf(*drawn), 0.5f, 1e-4f);
}

// A 400 x 300 view in the middle of the 1334 x 750 screen, masking a taller list.
struct MaskedList {
  // The members below are initialised from one another in the order they are declared: the stage
  // first, then the canvas, the view and its mask. Moving one above what it uses would read an
  // object not yet built.
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  platform::Image* view = stage.image(canvas, "View", Color{0.2f, 0.2f, 0.25f, 1}, {400, 300});
  platform::Mask* mask = view->gameObject()->addComponent<platform::Mask>();
  std::vector<platform::Image*> rows;

  MaskedList() {
    // Rows 80 high, 100 apart, scrolled so the first and last visible ones are cut.
    for (int i = 0; i < 6; ++i) {
      const float shade = 0.3f + 0.12f * static_cast<float>(i);
      // Row centres run from 170 down to -330 and the view reaches 150 either way. Row 0 spans
      // 130..210 and is cut at the top, row 3 spans -170..-90 and is cut at the bottom, and rows 4
      // and 5 lie wholly below.
      rows.push_back(stage.image(view->gameObject(), "Row" + std::to_string(i), Color{shade, 0.5f, 1 - shade, 1},
                                 {360, 80}, {0, 170 - 100.0f * static_cast<float>(i)}));
    }
  }
};

TEST(Mask, ClipsWhatIsBelowItToItsRectangleButNotItsOwnGraphic) {
  MaskedList s;
  const auto list = s.stage.draw();
  // The view spans x 467..867, y 225..525 on the screen.
  const DrawCommand* own = commandFrom(list, s.view->gameObject());
  ASSERT_NE(own, nullptr);
  // The mask limits its children, not the image it sits on.
  EXPECT_FALSE(own->clip);
  // Rows 4 and 5 are outside the view, yet they too must have a command in the list; it is their
  // clip that keeps them from showing.
  for (const platform::Image* row : s.rows) {
    const DrawCommand* c = commandFrom(list, row->gameObject());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->clip) << row->gameObject()->name();
    EXPECT_NEAR(c->clip->x, 467, 0.01f);
    EXPECT_NEAR(c->clip->y, 225, 0.01f);
    EXPECT_NEAR(c->clip->width, 400, 0.01f);
    EXPECT_NEAR(c->clip->height, 300, 0.01f);
  }
  // Row 0 (y 165..245) sticks out above the view: presses there miss it, and so do presses
  // on row 4, wholly below the view.
  EXPECT_TRUE(platform::raycast(list, {667, 200}).empty());
  // Row 4 spans y 565..645, so this point is on the row itself but past the view's lower edge at
  // 525.
  EXPECT_TRUE(platform::raycast(list, {667, 600}).empty());
  // y 235 is in the strip from 225 to 245 where row 0 and the view overlap. The view is hit there
  // as well, so only the front entry is compared.
  const auto hits = platform::raycast(list, {667, 235});
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), s.rows[0]->gameObject());
}

TEST(Mask, NestedMasksIntersectAndAHiddenMaskGraphicStillTakesHits) {
  MaskedList s;
  s.mask->showMaskGraphic = false;
  // A second mask inside the first, sticking out to the right of it.
  platform::Image* inner = s.stage.image(s.view->gameObject(), "Inner", Color::white(), {300, 100}, {150, 0});
  inner->gameObject()->addComponent<platform::Mask>();
  // Larger than both masks, so the clip checked below is set by the masks and not by the child's
  // own size.
  platform::Image* child = s.stage.image(inner->gameObject(), "Child", Color{1, 0, 0, 1}, {500, 500});
  const auto list = s.stage.draw();
  const DrawCommand* own = commandFrom(list, s.view->gameObject());
  ASSERT_NE(own, nullptr);
  // Hiding the graphic takes its alpha to 0 but leaves its command in the list, which is what lets
  // it still be hit.
  EXPECT_EQ(alphaOf(*own), 0);
  EXPECT_TRUE(own->raycastTarget);
  const DrawCommand* c = commandFrom(list, child->gameObject());
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->clip);
  // Inner spans x 667..967 and y 325..425; the view stops it at x 867.
  EXPECT_NEAR(c->clip->x, 667, 0.01f);
  // From Inner's left edge at 667 to the view's right edge at 867.
  EXPECT_NEAR(c->clip->width, 200, 0.01f);
  EXPECT_NEAR(c->clip->y, 325, 0.01f);
  EXPECT_NEAR(c->clip->height, 100, 0.01f);
}

TEST(Mask, ATurnedMaskCutsTheGeometryToItsShape) {
  Stage stage(400, 400);
  // A plain canvas instead of the stage's own kind, which scales with the screen: here one unit is
  // one pixel, and the points below rely on that.
  GameObject* canvas = stage.engine.scene().createObject("Canvas");
  canvas->addComponent<platform::Canvas>();
  // The mask's own colour is fully clear, so red in the picture can only come from the fill.
  platform::Image* diamond = stage.image(canvas, "Diamond", Color{0, 0, 0, 0}, {200, 200});
  diamond->gameObject()->transform().setLocalEulerAngles({0, 0, 45});
  diamond->gameObject()->addComponent<platform::Mask>();
  platform::Image* fill = stage.image(diamond->gameObject(), "Fill", Color{1, 0, 0, 1}, {400, 400});
  fill->gameObject()->transform().setLocalEulerAngles({0, 0, -45});  // upright again
  const auto list = stage.draw();
  const DrawCommand* c = commandFrom(list, fill->gameObject());
  ASSERT_NE(c, nullptr);
  // An upright clip rectangle cannot describe a turned mask, so the fill has to arrive as geometry
  // already cut to the diamond.
  ASSERT_EQ(c->kind, DrawCommand::Kind::Mesh);

  const platform::Picture p = picture(list);
  // The diamond's tips are 141 px from the centre (200, 200) along the axes.
  EXPECT_EQ(p.pixel(200, 200)[0], 255);
  // 130 pixels from the centre, just inside the tip at 141. An unturned mask would end at 100 and
  // leave this point black.
  EXPECT_EQ(p.pixel(200, 70)[0], 255);
  EXPECT_EQ(p.pixel(330, 200)[0], 255);
  // Corners of the mask's box, outside the diamond: nothing drawn there, nothing hit.
  EXPECT_EQ(p.pixel(110, 110)[0], 0);
  // 90 across and 90 down add up to 180, more than the diamond's 141, though the point is within
  // the 100 that the unturned box reaches.
  EXPECT_EQ(p.pixel(290, 290)[0], 0);
  EXPECT_EQ(platform::raycast(list, {110, 110}).size(), 0u);
  EXPECT_EQ(platform::raycast(list, {200, 200}).front(), fill->gameObject());
}

// A 100 x 100 picture: a disc of radius 40, opaque on its left half and half clear on its right.
std::shared_ptr<platform::Sprite> discSprite() {
  auto tex = std::make_shared<platform::Texture2D>(100, 100);
  // Starts as opaque white, so the loop has to set only the fourth byte of each pixel, its alpha.
  std::vector<std::uint8_t> px(100 * 100 * 4, 255);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // Measured from the middle of each pixel, which keeps the disc symmetric about (50, 50). The
      // corner pixel is 49.5 away on both axes, and 4900.5 is over 1600, so it is clear.
      const float dx = static_cast<float>(x) + 0.5f - 50, dy = static_cast<float>(y) + 0.5f - 50;
      px[(y * 100 + x) * 4 + 3] = dx * dx + dy * dy > 40 * 40 ? 0 : x < 50 ? 255 : 128;
    }
  tex->setPixels(100, 100, std::move(px));
  return platform::Sprite::fromTexture(tex);
}

TEST(Mask, AMaskWithAPictureShowsWhatIsBelowItByThePicturesAlpha) {
  for (bool showGraphic : {true, false}) {
    Stage stage(200, 200);
    GameObject* canvas = stage.engine.scene().createObject("Canvas");
    canvas->addComponent<platform::Canvas>();
    stage.image(canvas, "Backdrop", Color{0, 0, 1, 1}, {200, 200});
    // The mask: its picture tinted black, 100 x 100 in the middle of the screen.
    platform::Image* portrait = stage.image(canvas, "Portrait", Color{0, 0, 0, 1}, {100, 100});
    portrait->setSprite(discSprite());
    portrait->gameObject()->addComponent<platform::Mask>()->showMaskGraphic = showGraphic;
    // Larger than the mask on every side, so the red's outline and strength come from the disc's
    // alpha alone.
    stage.image(portrait->gameObject(), "Face", Color{1, 0, 0, 1}, {300, 300});
    // Centred on pixel (5, 195), outside the mask. It shows that drawing goes back to normal once
    // the masked part is done.
    stage.image(canvas, "After", Color{0, 1, 0, 1}, {10, 10}, {-95, -95});

    const platform::Picture p = picture(stage.draw());
    // Allows 3 steps per channel for rounding in the blending, and names the place and the pass in
    // each failure.
    auto expect = [&](int x, int y, int r, int g, int b, const char* where) {
      const std::uint8_t* px = p.pixel(x, y);
      EXPECT_NEAR(px[0], r, 3) << where << " showGraphic " << showGraphic;
      EXPECT_NEAR(px[1], g, 3) << where << " showGraphic " << showGraphic;
      EXPECT_NEAR(px[2], b, 3) << where << " showGraphic " << showGraphic;
    };
    // The mask's box starts at (50, 50), so this is picture pixel (30, 50), in the opaque half;
    // the next point is (70, 50), with alpha 128. There blue 255 is halved once by the red to
    // about 127, and once more to about 63 when the black graphic shows.
    expect(80, 100, 255, 0, 0, "opaque half of the disc");
    // Half clear: half red over what lies below, the blue backdrop, itself under the black
    // graphic at half alpha when that shows.
    expect(120, 100, 128, 0, showGraphic ? 63 : 127, "half-clear half of the disc");
    // Picture pixel (5, 5) is about 63 from the disc's centre, past its radius of 40.
    expect(55, 55, 0, 0, 255, "corner of the mask's box, outside the disc");
    expect(20, 100, 0, 0, 255, "outside the mask's box");
    expect(5, 195, 0, 255, 0, "drawn after the mask");
  }
}

TEST(MaskGolden, AScrolledListInsideAMask) {
  MaskedList s;
  s.stage.text(s.rows[1]->gameObject(), "Label", "Row one, cut by nothing", {340, 60})->setColor(Color::black());
  // A label wider than the view, cut at its right edge.
  s.stage.text(s.rows[2]->gameObject(), "Long", "A label far too long for the view it sits in", {700, 60}, {170, 0})
      ->setFontSize(28);
  // Checks what the list tests cannot: that the renderer applies the clip to texts too. The long
  // label runs from 180 left of the middle to 520 right of it, while the view ends at 200.
  expectMatchesGolden(picture(s.stage.draw()), "masked_scroll");
}

TEST(MaskGolden, AFadedCanvasGroupOverAPattern) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  // Eight stripes of 166.75 units fill the 1334-unit width, the first centred at -667 + 83.375 =
  // -583.625. The contrast makes it plain how much shows through the panel.
  for (int i = 0; i < 8; ++i)
    stage.image(canvas, "Stripe" + std::to_string(i), i % 2 ? Color{1, 1, 0, 1} : Color{0, 0.4f, 0.8f, 1},
                {1334.0f / 8, 750}, {-667 + 1334.0f / 16 + 1334.0f / 8 * static_cast<float>(i), 0});
  platform::Image* panel = stage.image(canvas, "Panel", Color{0.1f, 0.1f, 0.1f, 1}, {700, 400});
  // The 0.6 goes into each element separately, not into the panel as one flat picture, so the
  // badge also lets the panel behind it show through.
  panel->gameObject()->addComponent<platform::CanvasGroup>()->alpha = 0.6f;
  stage.image(panel->gameObject(), "Badge", Color{1, 0, 0, 1}, {200, 200}, {-150, 0});
  platform::Text* label = stage.text(panel->gameObject(), "Label", "Faded together", {300, 80}, {150, 0});
  label->setFontSize(40);
  label->setAlignment(platform::TextAnchor::MiddleCenter);
  expectMatchesGolden(picture(stage.draw()), "canvas_group_faded");
}

}  // namespace
}  // namespace render_test
