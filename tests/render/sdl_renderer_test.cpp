// The SDL renderer's pixels: colours and blending, sprites from pictures, clips, texts.
#include "render_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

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
  ASSERT_TRUE(
      texture->loadImage(pngBytes(folder.path() + "/clear.png", Picture{2, 2, std::vector<std::uint8_t>(16, 0)})));
  p = render(stage.draw(), renderer.get());
  expectPixel(p, 375, 375, 0, 0, 0);
  EXPECT_EQ(renderer->stats().texturesDecoded, 2);
}

TEST(SdlRenderer, RectanglesMeetingBetweenPixelsLeaveNoSeam) {
  DrawList list;
  list.width = 100;
  list.height = 10;
  list.clear(Color::black());
  // Eighths of a 100-pixel screen, as a canvas scale makes them: edges at 12.5, 25, 37.5, ...
  for (int i = 0; i < 8; ++i) list.quad(box(12.5f * static_cast<float>(i), 0, 12.5f, 10, Color{1, 1, 1, 1}));
  platform::DrawMesh mesh;
  for (float x0 : {0.0f, 33.3f, 66.6f}) {
    const float x1 = x0 + 33.3f;
    for (Vector2 p : {Vector2{x0, 5}, {x1, 5}, {x1, 10}, {x1, 10}, {x0, 10}, {x0, 5}})
      mesh.vertices.push_back({p, Color{1, 0, 0, 1}, {}});
  }
  list.mesh(mesh);
  const Picture p = render(list);
  for (int x = 0; x < 100; ++x) {
    EXPECT_EQ(p.pixel(x, 2)[1], 255) << "quads, column " << x;
    if (x < 99) {
      EXPECT_EQ(p.pixel(x, 7)[0], 255) << "mesh, column " << x;
    }
  }
}

TEST(SdlRenderer, AQuadCopiedAgainInLaterFramesLooksExactlyAsTheFirstTime) {
  // A 64 x 64 picture with a different colour in every texel, so any shift or scaling
  // difference shows.
  auto texture = std::make_shared<platform::Texture2D>(64, 64);
  std::vector<std::uint8_t> px(64 * 64 * 4);
  for (int i = 0; i < 64 * 64; ++i) {
    px[i * 4] = static_cast<std::uint8_t>(i * 7);
    px[i * 4 + 1] = static_cast<std::uint8_t>(i / 64 * 4);
    px[i * 4 + 2] = static_cast<std::uint8_t>(i % 64 * 4);
    px[i * 4 + 3] = static_cast<std::uint8_t>(128 + i % 128);
  }
  texture->setPixels(64, 64, std::move(px));
  auto list = [&] {
    DrawList l;
    l.width = 200;
    l.height = 100;
    l.clear(Color{0.2f, 0.3f, 0.4f, 1});
    struct {
      float x, y, w, h;
      std::array<Vector2, 4> uv;
      Color color;
      std::optional<platform::ScreenRect> clip;
    } quads[] = {
        // Shrunk, tinted and half clear.
        {10, 10, 60, 60, {Vector2{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Color{1, 0.5f, 0.8f, 0.7f}, std::nullopt},
        // A part of the picture (a sprite of an atlas), grown, at a fractional place and clipped.
        {80.5f,
         5.25f,
         70,
         90,
         {Vector2{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1}, {0.25f, 1}},
         Color::white(),
         platform::ScreenRect{90, 0, 40, 100}},
    };
    for (const auto& q : quads) {
      platform::DrawQuad d = box(q.x, q.y, q.w, q.h, q.color);
      d.texture = texture;
      d.uv = q.uv;
      l.quad(d, q.clip);
    }
    return l;
  };
  auto renderer = platform::SdlRenderer::offscreen(200, 100);
  const Picture first = render(list(), renderer.get());
  render(list(), renderer.get());
  const Picture third = render(list(), renderer.get());
  // Same texels in the same places; the tint and the blend round separately, which may move
  // a channel by a few steps.
  const auto d = platform::comparePictures(first, third, 8);
  EXPECT_EQ(d.differentPixels, 0) << "largest difference " << d.largestDifference;
  // And it is the picture: the tinted quad is not the clear colour.
  EXPECT_NE(first.pixel(40, 40)[0], third.pixel(5, 5)[0]);
}

// Ink (any channel above 128) at a point.
bool inked(const Picture& p, int x, int y) {
  const std::uint8_t* px = p.pixel(x, y);
  return px[0] > 128 || px[1] > 128 || px[2] > 128;
}

TEST(SdlRenderer, ASlicedImageKeepsItsBorderAndStretchesTheMiddle) {
  Folder folder;
  // 3 x 3: a red left column, a blue middle column, a green right column.
  Picture columns{3, 3, {}};
  for (int y = 0; y < 3; ++y)
    for (std::uint8_t v :
         {std::uint8_t(255), std::uint8_t(0), std::uint8_t(0), std::uint8_t(255), std::uint8_t(0), std::uint8_t(0),
          std::uint8_t(255), std::uint8_t(255), std::uint8_t(0), std::uint8_t(255), std::uint8_t(0), std::uint8_t(255)})
      columns.rgba.push_back(v);
  auto texture = platform::Texture2D::fromEncoded(pngBytes(folder.path() + "/c.png", columns));
  ASSERT_NE(texture, nullptr);
  // One pixel a unit at 1 pixel per unit: a one-pixel border is 100 layout units wide.
  auto sprite = platform::Sprite::create(texture, {0, 0, 3, 3}, {0.5f, 0.5f}, 1);
  sprite->border = {1, 1, 1, 1};
  Stage stage(750, 750);
  platform::Image* image = stage.image(stage.canvas("Canvas"), "Panel", Color::white(), {600, 300});
  image->setSprite(sprite);
  image->type = platform::ImageType::Sliced;
  auto renderer = platform::SdlRenderer::offscreen(750, 750);
  const Picture p = render(stage.draw(), renderer.get());
  // The panel spans x 75..675: red up to 175, blue to 575, green after.
  expectPixel(p, 120, 375, 255, 0, 0, 8);
  expectPixel(p, 375, 375, 0, 0, 255, 8);
  expectPixel(p, 630, 375, 0, 255, 0, 8);
}

TEST(SdlRenderer, FilledImagesShowTheirShareAndStillTakeHitsEverywhere) {
  Stage stage(750, 750);
  platform::Image* image = stage.image(stage.canvas("Canvas"), "Gauge", Color::white(), {400, 400});
  image->type = platform::ImageType::Filled;
  auto renderer = platform::SdlRenderer::offscreen(750, 750);
  // The image spans 175..575 both ways; quadrants sampled at 100 px from the centre.
  struct Case {
    platform::FillMethod method;
    int origin;
    float amount;
    bool topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {platform::FillMethod::Horizontal, 0, 0.25f, false, false, false, false},  // only x < 275
      {platform::FillMethod::Horizontal, 0, 0.5f, true, false, true, false},
      {platform::FillMethod::Horizontal, 1, 0.5f, false, true, false, true},
      {platform::FillMethod::Vertical, 0, 0.5f, false, false, true, true},
      {platform::FillMethod::Vertical, 1, 0.5f, true, true, false, false},
      // Clockwise from the top: a quarter is the top-right quadrant.
      {platform::FillMethod::Radial360, 2, 0.25f, false, true, false, false},
      {platform::FillMethod::Radial360, 2, 0.75f, false, true, true, true},
      {platform::FillMethod::Radial360, 0, 0.5f, true, false, true, false},
      {platform::FillMethod::Radial360, 0, 1.0f, true, true, true, true},
  };
  for (const Case& c : cases) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->setFillAmount(c.amount);
    const auto list = stage.draw();
    const Picture p = render(list, renderer.get());
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount "
                                    << c.amount);
    EXPECT_EQ(inked(p, 275, 275), c.topLeft);
    EXPECT_EQ(inked(p, 475, 275), c.topRight);
    EXPECT_EQ(inked(p, 275, 475), c.bottomLeft);
    EXPECT_EQ(inked(p, 475, 475), c.bottomRight);
    EXPECT_EQ(platform::raycast(list, {200, 200}).size(), 1u) << "the whole rectangle takes hits";
  }
  image->setFillAmount(0.25f);
  image->fillMethod = platform::FillMethod::Horizontal;
  image->fillOrigin = 0;
  EXPECT_TRUE(inked(render(stage.draw(), renderer.get()), 200, 375));
  image->setFillAmount(-3);
  EXPECT_EQ(image->fillAmount(), 0);
  EXPECT_FALSE(inked(render(stage.draw(), renderer.get()), 200, 375));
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

TEST(SdlRenderer, ChineseTextDrawsWithTheFallbackFontAndBreaksBetweenCharacters) {
  if (!std::ifstream(platform::kFallbackFontFiles[0]))
    GTEST_SKIP() << "no Chinese font at " << platform::kFallbackFontFiles[0] << " (install fonts-wqy-microhei)";
  auto draw = [](const std::string& text, float width) {
    DrawList list;
    list.width = 200;
    list.height = 200;
    list.clear(Color::black());
    platform::DrawText t;
    t.box = {0, 0, width, 200};
    t.text = text;
    t.fontSize = 24;
    list.text(t);
    return render(list);
  };
  // A missing glyph is the same box whatever the character; real glyphs differ.
  const Picture one = draw("一", 200), two = draw("二", 200);
  EXPECT_GT(platform::comparePictures(one, two, 60).differentPixels, 20);
  auto lowestInk = [](const Picture& p) {
    int lowest = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.pixel(x, y)[0] > 100) lowest = y;
    return lowest;
  };
  // Without spaces, a narrow box still breaks the line between characters.
  EXPECT_LT(lowestInk(draw("当前环境当前环境", 200)), 40);
  EXPECT_GT(lowestInk(draw("当前环境当前环境", 60)), 60);
}

TEST(SdlRenderer, BestFitShrinksATextUntilItFitsItsBoxAndKeepsOneThatFits) {
  auto inkBounds = [](const std::string& text, float w, float h) {
    DrawList list;
    list.width = 400;
    list.height = 200;
    list.clear(Color::black());
    platform::DrawText t;
    t.box = {0, 0, w, h};
    t.text = text;
    t.fontSize = 40;
    t.minFontSize = 8;
    list.text(t);
    const Picture p = render(list);
    int right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.pixel(x, y)[0] > 100) right = std::max(right, x), bottom = std::max(bottom, y);
    return std::pair<int, int>{right, bottom};
  };
  // Too long for 40 px in 300 x 60: shrunk, all inside the box.
  const auto [right, bottom] = inkBounds("a sentence far too long to fit at forty pixels", 300, 60);
  EXPECT_GT(right, 100);
  EXPECT_LT(right, 300);
  EXPECT_LT(bottom, 60);
  // A short word keeps the largest size: its ink is taller than 20 px.
  EXPECT_GT(inkBounds("Hi", 300, 60).second, 20);
}

// The brightest channel of the ink inside a screen rectangle.
int brightestIn(const Picture& p, int x0, int y0, int x1, int y1) {
  int most = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) most = std::max<int>(most, p.pixel(x, y)[c]);
  return most;
}

// A floating number fades through its own material copy: the material's colour multiplies
// into the text's, its shadow's and an image's colour.
TEST(SdlRenderer, TextsAndImagesTakeTheirMaterialsColour) {
  Stage stage(400, 300);
  platform::GameObject* canvas = stage.canvas("Canvas");
  auto material = [](Color c) {
    auto m = std::make_shared<platform::Material>(platform::findShader("UI/Default"));
    m->setColor(c);
    return m;
  };
  struct Case {
    const char* name;
    Color materialColor;
    int expected;  // the brightest ink of a white text over black
  };
  const Case cases[] = {
      {"no material", Color::white(), 255}, {"half faded", {1, 1, 1, 0.5f}, 128}, {"faded out", {1, 1, 1, 0}, 0}};
  float y = 250;
  for (const Case& c : cases) {
    platform::Text* text = stage.text(canvas, c.name, "HHHH", {600, 200}, {0, y});
    text->setFontSize(120);
    text->setColor(Color::white());
    if (c.materialColor.a < 1) text->setMaterial(material(c.materialColor));
    y -= 250;
  }
  // A white image in a red material draws red.
  platform::Image* image = stage.image(canvas, "Tinted", Color::white(), {100, 100}, {-400, 0});
  image->setMaterial(material({1, 0, 0, 1}));

  const DrawList list = stage.draw();
  const Picture p = render(list);
  // The canvas at 0.4 pixels a unit: the rows 100 pixels apart from the top.
  const int rows[] = {50, 150, 250};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(brightestIn(p, 120, rows[i] - 15, 280, rows[i] + 15), cases[i].expected, 6) << cases[i].name;
  expectPixel(p, 200 - 160, 150, 255, 0, 0);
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
