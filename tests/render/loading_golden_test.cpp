// The loading screen of the shipped first scene as the player sees it: golden pictures at
// 0 %, at 50 % and with its blocking popup.
#include "boot/loading_fixture.h"
#include "golden.h"
#include "scene_file.h"

#include "platform/desktop/sdl_renderer.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace loading_test {
namespace {

class LoadingPictures : public LoadingTest {
 protected:
  Shell::StartLoading& bootShipped() {
    auto shipped = gameshell::loadSceneDescription(SHELL_SOURCE_DIR "/apps/gameshell/first_scene.json");
    // Only the objects count here: the boot and the on-screen log are not run.
    for (auto& desc : shipped)
      if (desc.name == "Main" || desc.name == "ErrorLog") desc.components.clear();
    boot({1334, 750}, shipped);
    Shell::StartLoading& loading = create();
    // The boot hides the logo until its picture is read.
    if (platform::Image* logo = loading.imageLogo.get()) logo->gameObject()->setActive(false);
    return loading;
  }
  platform::Picture draw() {
    const platform::DrawList list = platform::buildDrawList(scene());
    auto renderer = platform::SdlRenderer::offscreen(list.width, list.height);
    renderer->draw(list);
    return renderer->readPixels();
  }
};

TEST_F(LoadingPictures, AtTheStart) {
  Shell::StartLoading& loading = bootShipped();
  loading.ShowSlider();
  loading.SetLoadTips("check loading......", 0, 100);
  render_test::expectMatchesGolden(draw(), "loading_0");
}

TEST_F(LoadingPictures, HalfWay) {
  Shell::StartLoading& loading = bootShipped();
  loading.ShowSlider();
  loading.SetLoadTips("Update resources......", 50, 100);
  const platform::Picture picture = draw();
  // The fill ends at the bar's middle: bar 1000 wide centred on 1334, 40 above the bottom.
  const std::uint8_t* filled = picture.pixel(667 - 20, 750 - 40);
  const std::uint8_t* empty = picture.pixel(667 + 100, 750 - 40);
  EXPECT_GT(filled[0], 200);
  EXPECT_LT(empty[0], 80);
  render_test::expectMatchesGolden(picture, "loading_50");
}

TEST_F(LoadingPictures, WithItsBlockingMessage) {
  Shell::StartLoading& loading = bootShipped();
  loading.SetLoadTips("check loading......", 20, 100);
  loading.ClientDisable("The game is under maintenance");
  render_test::expectMatchesGolden(draw(), "loading_blocked");
}

}  // namespace
}  // namespace loading_test
