// The demo's main-menu template as its script fills it: a golden picture of the panel on the
// shipped first scene's canvas, with the pooled rows laid out by the list's layout group.
#include "boot/loading_fixture.h"
#include "golden.h"
#include "scene_file.h"

#include "platform/desktop/sdl_renderer.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace loading_test {
namespace {

class MenuPicture : public LoadingTest {
 protected:
  void setText(platform::GameObject& panel, const std::string& path, const std::string& text) {
    platform::GameObject* node = panel.findChild(path);
    ASSERT_NE(node, nullptr) << path;
    platform::Text* label = node->getComponent<platform::Text>();
    ASSERT_NE(label, nullptr) << path;
    label->setText(text);
  }
};

TEST_F(MenuPicture, TheMenuWithItsHeroList) {
  auto shipped = gameshell::loadSceneDescription(SHELL_SOURCE_DIR "/apps/gameshell/first_scene.json");
  for (auto& desc : shipped)
    if (desc.name == "Main" || desc.name == "ErrorLog") desc.components.clear();
  boot({1334, 750}, shipped);
  // The menu replaces the loading screen.
  object("Load").setActive(false);
  object("SystemTips").setActive(false);

  const auto menu = gameshell::loadSceneDescription(SHELL_SOURCE_DIR "/examples/demo/bundles/templates/main_menu.json");
  ASSERT_EQ(menu.size(), 1u);
  platform::GameObject* panel = scene().instantiate(menu[0], scene().find("Canvas"));
  setText(*panel, "Title", "Demo Battle");
  panel->findChild("Title")->getComponent<platform::Text>()->setColor(platform::Color::white());  // faded in
  setText(*panel, "Play/Label", "Play");
  setText(*panel, "Slot/Label", "Slot");
  setText(*panel, "Options/Hints/Label", "Hints: on");
  setText(*panel, "Options/Mode/Label", "Heroes");
  platform::GameObject* content = panel->findChild("List/Viewport/Content");
  for (const char* hero : {"Knight", "Archer", "Mage"}) {
    platform::GameObject* row = scene().instantiate(*panel->findChild("Row"), content);
    row->setActive(true);
    row->findChild("Label")->getComponent<platform::Text>()->setText(hero);
  }
  platform::layout::rebuild(*panel);

  const platform::DrawList list = platform::buildDrawList(scene());
  auto renderer = platform::SdlRenderer::offscreen(list.width, list.height);
  renderer->draw(list);
  const platform::Picture picture = renderer->readPixels();
  // The third row sits below the other two: the layout group stacked them (60 high, 8 apart
  // from an 8 padding, from the list's top at 375 - 60 - 150 = 165 pixels from the top).
  const std::uint8_t* thirdRow = picture.pixel(667 - 150, 165 + 8 + 2 * 68 + 30);
  EXPECT_GT(thirdRow[1], 150) << "the row's teal";
  render_test::expectMatchesGolden(picture, "demo_menu");
}

}  // namespace
}  // namespace loading_test
