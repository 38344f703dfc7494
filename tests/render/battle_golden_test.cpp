// A frame of the demo's battle built from its templates as its scripts place them: the map
// behind on the UI camera, four heroes in the battle camera's view, a chain bolt between two
// of them, a looping flame a few frames in and a healing number half faded, over the shipped
// first scene's cameras. Stepped on the platform's manual clock, so the frame is the same
// every run.
#include "battle/effects.h"
#include "boot/loading_fixture.h"
#include "golden.h"
#include "scene_file.h"
#include "scripting/ui_helper.h"
#include "shell_components.h"

#include "platform/desktop/sdl_renderer.h"
#include "platform/engine.h"
#include "platform/materials.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/ui/text.h"

namespace loading_test {
namespace {

std::vector<platform::ObjectDesc> battleTemplate(const std::string& file) {
  return gameshell::loadSceneDescription(SHELL_SOURCE_DIR "/examples/demo/bundles/templates/battle/" + file);
}

class BattlePicture : public LoadingTest {};

TEST_F(BattlePicture, HeroesANumberAndEffectsThroughTheirCameras) {
  auto shipped = gameshell::loadSceneDescription(SHELL_SOURCE_DIR "/apps/gameshell/first_scene.json");
  for (auto& desc : shipped)
    if (desc.name == "Main" || desc.name == "ErrorLog") desc.components.clear();
  boot({1334, 750}, shipped);
  Shell::RegisterShellComponents(platform::ComponentFactory::global());
  object("Load").setActive(false);
  object("SystemTips").setActive(false);

  platform::GameObject* mapLayer = scene().find("Canvas")->findChild("mapLayer");
  ASSERT_NE(mapLayer, nullptr);
  scene().instantiate(battleTemplate("map_field.json").at(0), mapLayer);

  // The heroes as the battle script places them under the battle camera's object.
  platform::GameObject* battle = scene().findWithTag("BattleCamera");
  ASSERT_NE(battle, nullptr);
  std::vector<platform::GameObject*> heroes;
  for (int i = 1; i <= 4; ++i) {
    platform::GameObject* hero =
        scene().instantiate(battleTemplate("h100" + std::to_string(i) + ".json").at(0), battle);
    hero->transform().setLocalPosition({-5.0f + 2 * i, -1, 100});
    heroes.push_back(hero);
  }

  const auto effects = battleTemplate("effects.json");
  platform::GameObject* bolt = scene().instantiate(effects.at(0), battle);
  Shell::Util::SetChildLayer(bolt, std::string("Battle"));
  bolt->getComponent<Shell::ChainLighting>()->Play(heroes[1]->findChild("WaistPoint"),
                                                   heroes[3]->findChild("WaistPoint"));
  platform::GameObject* flame = scene().instantiate(effects.at(1), battle);
  flame->transform().setPosition(heroes[1]->findChild("OrigPoint")->transform().position());

  // A healing number over the second hero, halfway through its fade on its own material.
  platform::GameObject* number =
      scene().instantiate(battleTemplate("numbers.json").at(2), scene().findWithTag("ForwardRoot"));
  number->transform().setLocalPosition({-139, 120, 0});
  auto* text = number->findChild("Num")->getComponent<platform::Text>();
  text->setText("+90");
  auto material = std::make_shared<platform::Material>(platform::findShader("UI/Default"));
  material->setColor({1, 1, 1, 0.5f});
  text->setMaterial(material);

  for (int frame = 0; frame < 10; ++frame) desktop->engine().runFrame();

  const platform::DrawList list = platform::buildDrawList(scene());
  auto renderer = platform::SdlRenderer::offscreen(list.width, list.height);
  renderer->draw(list);
  const platform::Picture picture = renderer->readPixels();
  // The first hero's box (red) stands left of the middle at 139 pixels a metre; the map's
  // green shows between the heroes.
  const std::uint8_t* firstHero = picture.pixel(667 - 3 * 139, 375);
  EXPECT_GT(firstHero[0], 150);
  EXPECT_LT(firstHero[1], 100);
  const std::uint8_t* between = picture.pixel(667 - 2 * 139, 375);
  EXPECT_GT(between[1], 80);
  EXPECT_LT(between[0], 80);
  render_test::expectMatchesGolden(picture, "demo_battle");
}

}  // namespace
}  // namespace loading_test
