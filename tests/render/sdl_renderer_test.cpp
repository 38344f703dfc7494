// The SDL renderer's pixels: colours and blending, sprites from pictures, clips, texts.
#include "render_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/desktop/picture.h"
#include "platform/desktop/sdl_renderer.h"
#include "platform/ui/sprite.h"

namespace render_test {
namespace {

using platform::Color;
using platform::DrawList;
using platform::Picture;
using platform::Vector2;

platform::DrawQuad box(float x, float y, float w, float h, Color color) {
  platform::DrawQuad q;
  q.corners = {Vector2{x, y}, Vector2{x + w, y}, Vector2{x + w, y + h}, Vector2{x, y + h}};
  q.color = color;
  return q;
}

Picture render(const DrawList& list, platform::SdlRenderer* renderer = nullptr) {
  std::unique_ptr<platform::SdlRenderer> own;
  if (!renderer) {
    own = platform::SdlRenderer::offscreen(list.width, list.height);
    renderer = own.get();
  }
  renderer->draw(list);
  return renderer->readPixels();
}

void expectPixel(const Picture& p, int x, int y, int r, int g, int b, int tolerance = 2) {
  const std::uint8_t* px = p.pixel(x, y);
  EXPECT_NEAR(px[0], r, tolerance) << "red at " << x << "," << y;
  EXPECT_NEAR(px[1], g, tolerance) << "green at " << x << "," << y;
  EXPECT_NEAR(px[2], b, tolerance) << "blue at " << x << "," << y;
}

TEST(SdlRenderer, FillsQuadsBlendsAlphaAndKeepsToTheClip) {
  DrawList list;
  list.width = 64;
  list.height = 32;
  list.clear(Color{0, 0, 1, 1});
  list.quad(box(0, 0, 16, 16, Color{1, 0, 0, 1}));
  list.quad(box(16, 0, 16, 16, Color{1, 0, 0, 0.5f}));
  // Clipped to its left half.
  list.quad(box(32, 0, 32, 32, Color{0, 1, 0, 1}), platform::ScreenRect{32, 0, 16, 32});
  const Picture p = render(list);
  ASSERT_EQ(p.width, 64);
  ASSERT_EQ(p.height, 32);
  expectPixel(p, 8, 8, 255, 0, 0);
  expectPixel(p, 24, 8, 128, 0, 127);
  expectPixel(p, 8, 24, 0, 0, 255);
  expectPixel(p, 40, 20, 0, 255, 0);
  expectPixel(p, 56, 20, 0, 0, 255);
}

struct Folder : testing_support::TempFolder {
  Folder() : testing_support::TempFolder("render-test") {}
};

std::vector<std::uint8_t> pngBytes(const std::string& path, const Picture& picture) {
  platform::writePng(path, picture);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 2 x 2: red, green on the top row; blue, white below.
Picture quartered() {
  Picture p{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
  return p;
}

TEST(SdlRenderer, DrawsASpriteOfALoadedPictureAndFollowsANewPictureInTheSameTexture) {
  Folder folder;
  auto texture = platform::Texture2D::fromEncoded(pngBytes(folder.path() + "/q.png", quartered()));
  ASSERT_NE(texture, nullptr);
  Stage stage(750, 750);  // one pixel a layout unit
  platform::GameObject* canvas = stage.canvas("Canvas");
  // Sprite rectangles count from the bottom left: (1, 1) is the top right pixel, green.
  platform::Image* image = stage.image(canvas, "Img", Color::white(), {40, 40});
  image->setSprite(platform::Sprite::create(texture, {1, 1, 1, 1}, {0.5f, 0.5f}));
  platform::Image* whole = stage.image(canvas, "Whole", Color{1, 1, 1, 1}, {20, 20}, {-40, 40});
  whole->setSprite(platform::Sprite::fromTexture(texture));

  auto renderer = platform::SdlRenderer::offscreen(750, 750);
  Picture p = render(stage.draw(), renderer.get());
  expectPixel(p, 375, 375, 0, 255, 0);
  // The whole picture, centred at (335, 335): red top left, white bottom right.
  expectPixel(p, 330, 330, 255, 0, 0);
  expectPixel(p, 340, 330, 0, 255, 0);
  expectPixel(p, 330, 340, 0, 0, 255);
  expectPixel(p, 340, 340, 255, 255, 255);
  // One decode for the two sprites of one texture, none for the second frame.
  render(stage.draw(), renderer.get());
  EXPECT_EQ(renderer->stats().texturesDecoded, 1);

  // Loading a new picture into the texture shows it at the next frame: fully transparent,
  // so the black clear shows through.
  ASSERT_TRUE(texture->loadImage(pngBytes(folder.path() + "/clear.png", Picture{2, 2, std::vector<std::uint8_t>(16, 0)})));
  p = render(stage.draw(), renderer.get());
  expectPixel(p, 375, 375, 0, 0, 0);
  EXPECT_EQ(renderer->stats().texturesDecoded, 2);
}

TEST(SdlRenderer, TextTakesItsColourAndRichTextTagsAndAlignsInItsBox) {
  DrawList list;
  list.width = 300;
  list.height = 100;
  list.clear(Color::black());
  platform::DrawText t;
  t.box = {0, 0, 300, 50};
  t.text = "<color=#ff0000>RRRR</color><b>GG</b>";
  t.fontSize = 40;
  t.color = Color{0, 1, 0, 1};
  t.alignment = platform::TextAnchor::MiddleRight;
  list.text(t);
  const Picture p = render(list);
  // Ink: red at the left of the run, green at its end (right aligned), none at the box's left.
  int red = 0, green = 0, leftInk = 0, tagInk = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 300; ++x) {
      const std::uint8_t* px = p.pixel(x, y);
      if (px[0] > 200 && px[1] < 60) ++red;
      if (px[1] > 200 && px[0] < 60) ++green;
      if (x < 100 && (px[0] > 60 || px[1] > 60)) ++leftInk;
    }
  }
  for (int y = 50; y < 100; ++y)
    for (int x = 0; x < 300; ++x)
      if (p.pixel(x, y)[0] > 60 || p.pixel(x, y)[1] > 60) ++tagInk;
  EXPECT_GT(red, 100);
  EXPECT_GT(green, 50);
  EXPECT_EQ(leftInk, 0) << "right aligned text should leave the left third empty";
  EXPECT_EQ(tagInk, 0) << "nothing below the box";
}

TEST(SdlRenderer, LaysOutAnUnchangedLabelOnceAndWrapsToTheBox) {
  DrawList list;
  list.width = 200;
  list.height = 200;
  list.clear(Color::black());
  platform::DrawText t;
  t.box = {0, 0, 120, 200};
  t.text = "one two three four five";
  t.fontSize = 20;
  list.text(t);
  auto renderer = platform::SdlRenderer::offscreen(200, 200);
  const Picture p = render(list, renderer.get());
  render(list, renderer.get());
  EXPECT_EQ(renderer->stats().textLayouts, 1);
  // Wrapped into several lines: ink reaches below the first line's height and never past
  // the box's right edge.
  int lowestInk = 0, beyondBox = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (p.pixel(x, y)[0] > 60) {
        lowestInk = std::max(lowestInk, y);
        if (x >= 120) ++beyondBox;
      }
  EXPECT_GT(lowestInk, 50);
  EXPECT_EQ(beyondBox, 0);
  list.commands.back().text.text = "changed";
  render(list, renderer.get());
  EXPECT_EQ(renderer->stats().textLayouts, 2);
}

TEST(SdlRenderer, AMissingFontIsAnErrorNamingTheFile) {
  try {
    platform::SdlRenderer::offscreen(10, 10, "/nonexistent/font.ttf");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttf"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace render_test
