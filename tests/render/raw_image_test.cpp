// Raw images: a texture (generated, a video player's, a render texture) shown through its
// uvRect, tinted, faded by canvas groups and cut by masks like any image.
#include "golden.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/sdl_renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/sprite.h"
#include "platform/ui/texture2d.h"
#include "platform/video.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"
#include "support/video_clip.h"
#include "widgets/av_play_on_ui.h"

namespace render_test {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;

// 2 x 2: red and green along the bottom row, blue and yellow along the top.
std::shared_ptr<platform::Texture2D> quadrants() {
  auto tex = std::make_shared<platform::Texture2D>(2, 2);
  // Four bytes a texel, the bottom row first, so uv (0, 0) is the red corner and uv (1, 1) the
  // yellow one.
  tex->setPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
  return tex;
}

// The position is relative to the parent, which matters for a child of the mask below. The texture
// is left unset for the caller to give.
platform::RawImage* rawImage(Stage& stage, GameObject* parent, const std::string& name, Vector2 size, Vector2 at) {
  GameObject* o = stage.engine.scene().createObject(name, parent);
  auto* raw = o->addComponent<platform::RawImage>();
  o->rectTransform()->setSizeDelta(size);
  o->rectTransform()->setAnchoredPosition(at);
  return raw;
}

// Layout units (centre origin, y up) to the 1334 x 750 screen at one pixel a unit.
const std::uint8_t* at(const platform::Picture& p, float x, float y) {
  // Layout y grows upwards and picture rows grow downwards, hence the minus: (-400, 150) becomes
  // column 267, row 225.
  return p.pixel(static_cast<int>(667 + x), static_cast<int>(375 - y));
}

// The tolerance of 3 absorbs rounding in tints and blends, such as 0.5 * 255 = 127.5. Alpha is not
// compared.
void expectPixel(const platform::Picture& p, float x, float y, int r, int g, int b, const char* what) {
  const std::uint8_t* px = at(p, x, y);
  EXPECT_NEAR(px[0], r, 3) << what;
  EXPECT_NEAR(px[1], g, 3) << what;
  EXPECT_NEAR(px[2], b, 3) << what;
}

TEST(RawImage, DrawsTheUvRectOfItsTextureTintedFadedAndMasked) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  // An opaque black ground makes the blends easy to predict: half alpha over it leaves half the
  // colour, and untouched places read 0.
  stage.image(canvas, "Backdrop", Color{0, 0, 0, 1}, {1334, 750});
  const auto tex = quadrants();

  platform::RawImage* corner = rawImage(stage, canvas, "TopRight", {200, 200}, {-400, 150});
  corner->texture = tex;
  // Start corner, then extent: u and v both run from 0.5 to 1, which covers the yellow texel
  // alone.
  corner->uvRect = {0.5f, 0.5f, 0.5f, 0.5f};

  platform::RawImage* bottomRow = rawImage(stage, canvas, "BottomRow", {200, 200}, {-100, 150});
  bottomRow->texture = tex;
  bottomRow->uvRect = {0, 0, 1, 0.5f};
  bottomRow->color = Color{1, 1, 1, 1};

  platform::RawImage* flipped = rawImage(stage, canvas, "Flipped", {200, 200}, {200, 150});
  flipped->texture = tex;
  // A negative width runs u from 1 at the left edge down to 0 at the right, so the top left shows
  // yellow and the bottom right red. The tint then halves their red to 128.
  flipped->uvRect = {1, 0, -1, 1};  // mirrored left to right
  flipped->color = Color{0.5f, 1, 1, 1};

  // Half of a faded raw image shows through a mask half its width.
  GameObject* maskObject = stage.engine.scene().createObject("Mask", canvas);
  maskObject->addComponent<platform::Image>();
  // The mask's image still gives the shape to cut by, but is not drawn itself, so the pixels
  // inside come from the child alone.
  maskObject->addComponent<platform::Mask>()->showMaskGraphic = false;
  maskObject->rectTransform()->setSizeDelta({100, 200});
  maskObject->rectTransform()->setAnchoredPosition({-450, -150});
  maskObject->addComponent<platform::CanvasGroup>()->alpha = 0.5f;
  // The mask spans x -500..-400. This child is centred at -450 + 50 = -400 and spans -500..-300,
  // so only its left half, blue above red, shows. The sample at x = -350 is inside the child but
  // outside the mask.
  rawImage(stage, maskObject, "Faded", {200, 200}, {50, 0})->texture = tex;

  rawImage(stage, canvas, "NoTexture", {100, 100}, {450, -150})->color = Color{0, 1, 1, 1};

  auto renderer = platform::SdlRenderer::offscreen(1334, 750);
  renderer->draw(stage.draw());
  const platform::Picture shot = renderer->readPixels();
  expectPixel(shot, -400, 150, 255, 255, 0, "uvRect's top-right quarter: yellow");
  expectPixel(shot, -150, 150, 255, 0, 0, "bottom row, left: red");
  expectPixel(shot, -50, 150, 0, 255, 0, "bottom row, right: green");
  expectPixel(shot, 150, 200, 128, 255, 0, "mirrored, top left: the tinted yellow");
  expectPixel(shot, 250, 100, 128, 0, 0, "mirrored, bottom right: the tinted red");
  expectPixel(shot, -450, -100, 0, 0, 128, "inside the mask: blue at half alpha");
  expectPixel(shot, -450, -200, 128, 0, 0, "inside the mask: red at half alpha");
  expectPixel(shot, -350, -100, 0, 0, 0, "outside the mask: the backdrop");
  expectPixel(shot, 450, -150, 0, 255, 255, "no texture: the plain colour");
  expectMatchesGolden(shot, "raw_image");
}

// A texture that changes every frame (a video) is uploaded again each time; the copies the
// renderer keeps of the other pictures stay, and the new frame shows.
TEST(RawImage, ATextureChangingEveryFrameLeavesTheOtherPicturesCopies) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  // Pictures drawn before and after the video in each frame.
  auto picture = quadrants();
  platform::Image* before = stage.image(canvas, "Before", Color::white(), {200, 200}, {-300, 0});
  before->setSprite(platform::Sprite::create(picture, platform::Rect{0, 0, 2, 2}, {0.5f, 0.5f}));
  platform::RawImage* video = rawImage(stage, canvas, "Video", {200, 200}, {300, 0});
  platform::Image* after = stage.image(canvas, "After", Color{1, 1, 1, 0.5f}, {200, 200}, {0, -200});
  // Both images share one sprite but differ in alpha, so each needs a tinted copy of its own.
  after->setSprite(before->sprite());
  video->texture = std::make_shared<platform::Texture2D>(2, 2);
  auto renderer = platform::SdlRenderer::offscreen(1334, 750);
  for (int frame = 0; frame < 6; ++frame) {
    // Levels go 0, 40, ... 200: they fit a byte, and neighbours differ by far more than the
    // tolerance, so a stale frame fails the check.
    const auto level = static_cast<std::uint8_t>(40 * frame);
    std::vector<std::uint8_t> grey(16, level);
    // The fill put the level into the alpha bytes too; they go back to opaque, or the grey would
    // be blended darker.
    for (int i = 3; i < 16; i += 4) grey[i] = 255;
    video->texture->setPixels(2, 2, std::move(grey));
    renderer->draw(stage.draw());
    expectPixel(renderer->readPixels(), 300, 0, level, level, level, "this frame's picture");
  }
  // Making the two copies anew in each of the six frames would count 12.
  EXPECT_EQ(renderer->stats().tintedCopies, 2) << "each still picture's copy was made once and kept";
}

TEST(RawImage, ShowsAVideoPlayersFramesInRawImageMode) {
  Stage stage;
  GameObject* canvas = stage.canvas("Canvas");
  platform::RawImage* screen = rawImage(stage, canvas, "Video", {192, 144}, {0, 0});
  screen->color = Color{1, 0.5f, 1, 1};
  testing_support::TempFolder folder("raw-image-video");
  std::ostringstream log;
  // The folder and the log are declared before the services, so they are destroyed after them.
  platform::DesktopPlatform services(testing_support::desktopConfig(folder.path(), log));  // the video player
  const std::string clip = folder.path() + "/clip.mkv";
  testing_support::writeClip(clip, 20, 10);
  auto* video = screen->gameObject()->addComponent<Shell::AVPlayOnUI>();
  video->url = clip;
  // Twenty steps of the stage's 1/30 s clock are about two thirds of a second of simulated time.
  for (int i = 0; i < 20; ++i) stage.engine.runFrame();
  ASSERT_EQ(video->UI, Shell::AVPlayOnUI::UIMode::RawImage);
  ASSERT_NE(screen->texture, nullptr) << log.str();
  // The test never assigns the raw image's texture; the component has to hand over the player's
  // own.
  ASSERT_EQ(screen->texture, video->player->texture());
  const auto& frame = screen->texture->pixels();
  ASSERT_FALSE(frame.empty());
  // Offset of the centre texel's red byte, at four bytes a texel: a 4 x 4 texture would give (2 *
  // 4 + 2) * 4 = 40.
  const std::size_t middle = (static_cast<std::size_t>(screen->texture->height() / 2) * screen->texture->width() +
                              screen->texture->width() / 2) *
                             4;
  const int grey = frame[middle];
  // With a black frame the pixel check below would pass even if nothing were drawn.
  ASSERT_GT(grey, 20) << "a frame past the first few";

  auto renderer = platform::SdlRenderer::offscreen(1334, 750);
  // No engine frame runs between reading the texel and drawing, so both see the same video frame.
  renderer->draw(stage.draw());
  const platform::Picture shot = renderer->readPixels();
  // The frame's grey, the tint halving green.
  expectPixel(shot, 0, 0, grey, grey / 2, grey, "the video frame, tinted");
  // The raw image is 192 wide and ends at x = 96.
  expectPixel(shot, 120, 0, 0, 0, 0, "beside the raw image: nothing drawn");
}

}  // namespace
}  // namespace render_test
