// The world layer through its camera: projection, sorting, and what each renderer draws.
#include "golden.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

#include "platform/desktop/sdl_renderer.h"
#include "platform/materials.h"
#include "platform/particles.h"
#include "platform/ui/sprite.h"

namespace render_test {
namespace {

using platform::Color;
using platform::DrawCommand;
using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

// A 1000 x 500 screen looking down +z from z = -10 at the layer "Battle".
struct World {
  Stage stage{1000, 500};
  platform::Camera* camera = nullptr;
  int layer = platform::layerFromName("Battle");

  explicit World(bool orthographic = true) {
    GameObject* o = stage.engine.scene().createObject("Camera");
    o->transform().setLocalPosition({0, 0, -10});
    camera = o->addComponent<platform::Camera>();
    camera->orthographic = orthographic;
    // Half the view's height in units: 500 px over 2 x 5 units gives the scale that the
    // orthographic expectations below rest on.
    camera->orthographicSize = 5;  // 50 px a unit
    camera->clearFlags = platform::CameraClearFlags::SolidColor;
    camera->backgroundColor = Color{0.1f, 0.1f, 0.15f, 1};
    // One bit, for the "Battle" layer alone. An object left on another layer is not drawn, which
    // is why object() sets the layer of what it makes.
    camera->cullingMask = 1 << layer;
  }

  GameObject* object(const std::string& name, Vector3 at) {
    GameObject* o = stage.engine.scene().createObject(name);
    o->setLayer(layer);
    o->transform().setLocalPosition(at);
    return o;
  }

  // Makes a new material on each call, so a colour set for one renderer does not reach another.
  // The property name is a parameter because the particle materials below carry their colour in
  // "_TintColor".
  static std::shared_ptr<platform::Material> material(Color c, const char* property = "_Color") {
    auto m = std::make_shared<platform::Material>(platform::findShader("Sprites/Default"));
    m->setColor(property, c);
    return m;
  }

  // A 100 x 100 sprite (one unit at 100 pixels a unit): red on the left half, green on the right.
  static std::shared_ptr<platform::Sprite> sprite() {
    auto tex = std::make_shared<platform::Texture2D>(100, 100);
    // The vector starts as zeros, so blue needs no write. Alpha does, since 0 would make the
    // sprite transparent. Pixel (x, y) begins at byte (y * 100 + x) * 4, so (50, 1) begins at 600.
    std::vector<std::uint8_t> px(100 * 100 * 4);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        std::uint8_t* p = &px[(y * 100 + x) * 4];
        p[0] = x < 50 ? 255 : 0;
        p[1] = x < 50 ? 0 : 255;
        p[3] = 255;
      }
    tex->setPixels(100, 100, std::move(px));
    return platform::Sprite::fromTexture(tex);
  }

  platform::SpriteRenderer* spriteAt(const std::string& name, Vector3 at) {
    auto* r = object(name, at)->addComponent<platform::SpriteRenderer>();
    r->sprite = sprite();
    return r;
  }
};

// Bounding box of a command's points in screen pixels. The two corners start inverted, so the
// first point sets both; a command with no points returns lo above hi.
std::pair<Vector2, Vector2> extent(const DrawCommand& c) {
  Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  auto take = [&](Vector2 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  };
  if (c.kind == DrawCommand::Kind::Quad)
    for (Vector2 p : c.quad.corners) take(p);
  for (const auto& v : c.mesh.vertices) take(v.position);
  return {lo, hi};
}

TEST(World, ProjectsThroughOrthographicAndPerspectiveCameras) {
  // The camera stands at z = -10, so the distance is z + 10. Orthographic size stays 50 px at both
  // depths; in perspective it is 500 / (2 * 10 * tan 30 degrees), about 43.3 px, and half that at
  // distance 20.
  const struct {
    bool orthographic;
    float z;
    float size;  // pixels across the one-unit sprite
  } cases[] = {
      {true, 0, 50},
      {true, 30, 50},
      // 60 degrees of view over 500 px: 433 px a unit at distance 1.
      {false, 0, 500 / (2 * 10 * std::tan(3.14159265f / 6))},
      {false, 10, 500 / (2 * 20 * std::tan(3.14159265f / 6))},
  };
  for (const auto& c : cases) {
    World w(c.orthographic);
    // One unit right and one up of the view's centre: right of and above the screen centre.
    platform::SpriteRenderer* s = w.spriteAt("Sprite", {1, 1, c.z});
    const auto list = w.stage.draw();
    const DrawCommand* d = commandFrom(list, s->gameObject());
    ASSERT_NE(d, nullptr);
    const auto [lo, hi] = extent(*d);
    EXPECT_NEAR(hi.x - lo.x, c.size, 0.05f) << c.orthographic << " z " << c.z;
    EXPECT_NEAR(hi.y - lo.y, c.size, 0.05f);
    // The sprite is centred one unit off the axis both ways, and one unit is c.size pixels at its
    // depth. Screen y grows downwards, hence the minus below: at 43.3 px the centre is near
    // (543.3, 206.7).
    EXPECT_NEAR((lo.x + hi.x) / 2, 500 + c.size, 0.05f);
    EXPECT_NEAR((lo.y + hi.y) / 2, 250 - c.size, 0.05f);
    // The sprite's left half (red) is on the left of the screen: u grows to the right.
    EXPECT_LT(d->quad.uv[0].x, d->quad.uv[1].x);
  }
}

TEST(World, SortsByLayerThenOrderThenDistanceAndOnlyForCamerasThatSeeTheLayer) {
  platform::setSortingLayers({"Back", "Default", "Front"});
  World w;
  auto at = [&](const char* name, const char* layer, int order, float z) {
    platform::SpriteRenderer* r = w.spriteAt(name, {0, 0, z});
    r->sortingLayerName = layer;
    r->sortingOrder = order;
    return r->gameObject();
  };
  // The keys pull against each other: "front" has the lowest order and "back" the highest, yet
  // their layers decide. "far" and "near" tie on layer and order, so distance decides, farthest
  // first. Creating "front" first keeps creation order from giving the expected list.
  GameObject* front = at("front", "Front", -5, 5);
  GameObject* near = at("near", "Default", 0, 1);
  GameObject* far = at("far", "Default", 0, 9);
  GameObject* later = at("later", "Unknown", 2, 9);  // an unknown layer sorts as Default
  GameObject* back = at("back", "Back", 100, 0);
  GameObject* hidden = at("hidden", "Default", 0, 0);
  // Replaces the layer that at() gave it, so the camera's mask no longer covers it.
  hidden->setLayer(0);
  GameObject* behind = at("behind", "Default", 0, -20);  // behind the camera

  const auto list = w.stage.draw();
  std::vector<std::string> drawn;
  for (const auto& c : list.commands)
    if (c.source) drawn.push_back(c.source->name());
  EXPECT_EQ(drawn, (std::vector<std::string>{"back", "far", "near", "later", "front"}));
  (void)front, (void)near, (void)far, (void)later, (void)back, (void)behind;
  // The layer list outlives this World, so it is put back for the tests that follow. The check
  // above is an EXPECT, which goes on after a failure, so this line is still reached.
  platform::setSortingLayers({"Default"});
}

TEST(World, BoxesLinesAndParticlesTakeTheirSizesFromTheWorld) {
  World w;
  GameObject* box = w.object("Box", {0, 0, 0});
  box->transform().setLocalScale({2, 1, 1});
  box->addComponent<platform::MeshRenderer>()->setSharedMaterial(World::material(Color{0, 0, 1, 1}));
  // Without a material a renderer draws nothing.
  GameObject* bare = w.object("Bare", {0, 0, 0});
  bare->addComponent<platform::SkinnedMeshRenderer>();

  auto* line = w.object("Line", {})->addComponent<platform::LineRenderer>();
  line->setSharedMaterial(World::material(Color{1, 1, 0, 1}));
  // At 50 px a unit the line is 8 units, 400 px, long, and y = -3 lands 150 px below the middle,
  // at 250 + 150 = 400.
  line->setPositions({{-4, -3, 0}, {4, -3, 0}});
  line->startWidth = line->endWidth = 0.4f;

  GameObject* fx = w.object("Sparks", {3, 3, 0});
  auto* system = fx->addComponent<platform::ParticleSystem>();
  system->startSize = 0.2f;
  system->rateOverTime = 20;
  fx->addComponent<platform::ParticleSystemRenderer>()->setSharedMaterial(
      World::material(Color{1, 0.5f, 0, 1}, "_TintColor"));
  system->play();
  // Advances the particles without running engine frames. At 20 a second, half a second is time
  // for about ten; the exact number is left open, and the vertex check below uses particleCount().
  system->simulate(0.5f);
  ASSERT_GT(system->particleCount(), 0);

  const auto list = w.stage.draw();
  // Looking straight at it, the box shows its front face only: 100 x 50 px.
  const DrawCommand* b = commandFrom(list, box);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mesh.vertices.size(), 6u);
  auto [lo, hi] = extent(*b);
  EXPECT_NEAR(hi.x - lo.x, 100, 0.05f);
  EXPECT_NEAR(hi.y - lo.y, 50, 0.05f);
  EXPECT_EQ(commandFrom(list, bare), nullptr);

  const DrawCommand* l = commandFrom(list, line->gameObject());
  ASSERT_NE(l, nullptr);
  std::tie(lo, hi) = extent(*l);
  EXPECT_NEAR(hi.x - lo.x, 400, 0.05f);
  EXPECT_NEAR(hi.y - lo.y, 20, 0.05f);  // 0.4 units
  EXPECT_NEAR((lo.y + hi.y) / 2, 400, 0.05f);

  const DrawCommand* p = commandFrom(list, fx);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->mesh.vertices.size(), static_cast<std::size_t>(system->particleCount()) * 6);
  std::tie(lo, hi) = extent(*p);
  // The first two vertices of a particle lie along its horizontal edge: 0.2 units x 50 = 10 px.
  // The absolute value leaves the direction of that edge free.
  EXPECT_NEAR(std::abs(p->mesh.vertices[1].position.x - p->mesh.vertices[0].position.x), 10, 0.05f);

  // A perspective camera off to the right sees the box's side as well.
  w.camera->orthographic = false;
  // The camera still looks along +z. The box spans x from -1 to 1, so from x = 6 its right side
  // faces the camera and adds a second face: 6 + 6 = 12 vertices.
  w.camera->gameObject()->transform().setLocalPosition({6, 0, -10});
  const platform::DrawList sideways = w.stage.draw();
  const DrawCommand* seen = commandFrom(sideways, box);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->mesh.vertices.size(), 12u);
}

// A floating number: a text on a world-space canvas scaled a hundredfold down.
GameObject* floatingNumber(World& w, Vector3 at, const std::string& value) {
  GameObject* canvas = w.object("Numbers", at);
  auto* c = canvas->addComponent<platform::Canvas>();
  c->renderMode = platform::RenderMode::WorldSpace;
  canvas->rectTransform()->setSizeDelta({200, 100});
  canvas->transform().setLocalScale({0.01f, 0.01f, 0.01f});
  canvas->transform().setLocalPosition(at);
  platform::Text* t = w.stage.text(canvas, "Number", value, {200, 100});
  // The camera culls by layer, so the text's own object needs the layer as well as the canvas.
  t->gameObject()->setLayer(w.layer);
  t->setFontSize(60);
  t->setAlignment(platform::TextAnchor::MiddleCenter);
  t->setColor(Color{1, 0.9f, 0.2f, 1});
  return canvas;
}

TEST(World, AWorldSpaceCanvasDrawsItsTextsWhereTheCameraSeesThem) {
  World w;
  floatingNumber(w, {2, 0, 0}, "-128");
  const auto list = w.stage.draw();
  const DrawCommand* text = nullptr;
  for (const auto& c : list.commands)
    if (c.kind == DrawCommand::Kind::Text) text = &c;
  ASSERT_NE(text, nullptr);
  // 200 x 100 canvas units are 2 x 1 world units: 100 x 50 px, centred 100 px right.
  EXPECT_NEAR(text->text.box.width, 100, 0.05f);
  EXPECT_NEAR(text->text.box.height, 50, 0.05f);
  EXPECT_NEAR(text->text.box.x + text->text.box.width / 2, 600, 0.05f);
  EXPECT_NEAR(text->text.box.y + text->text.box.height / 2, 250, 0.05f);
  // 60 canvas units x 0.01 scale x 50 px a unit = 30 px.
  EXPECT_NEAR(text->text.fontSize, 30, 0.05f);
  // The camera pass draws the world after its clear.
  ASSERT_GE(list.commands.size(), 2u);
  // One command comes before the camera's clear, so the clear is at index 1. The size check above
  // has to stay an ASSERT to keep that index in range.
  EXPECT_EQ(list.commands[1].kind, DrawCommand::Kind::Clear);
}

TEST(WorldGolden, SpritesParticlesALineABoxAndAFloatingNumber) {
  World w(false);
  w.camera->gameObject()->transform().setLocalPosition({1.5f, 1, -10});
  // The positions are (-3, -1, 0), (-0.5, -1, 2) and (2, -1, 4), at depths of 10, 12 and 14 from
  // the camera, so each sprite is drawn smaller than the one before.
  for (int i = 0; i < 3; ++i)
    w.spriteAt("Hero" + std::to_string(i), {-3.0f + 2.5f * static_cast<float>(i), -1, 2.0f * static_cast<float>(i)});
  GameObject* box = w.object("Crate", {4, -1.5f, 1});
  box->transform().setLocalEulerAngles({0, 0, 20});
  box->addComponent<platform::MeshRenderer>()->setSharedMaterial(World::material(Color{0.6f, 0.4f, 0.2f, 1}));
  auto* line = w.object("Chain", {})->addComponent<platform::LineRenderer>();
  line->setSharedMaterial(World::material(Color{0.4f, 0.8f, 1, 0.8f}));
  line->setPositions({{-4, 2, 0}, {-1, 3, 0}, {2, 2, 2}, {5, 3, 4}});
  line->startWidth = 0.3f;
  line->endWidth = 0.05f;
  GameObject* fx = w.object("Sparks", {1, 1, 0});
  auto* system = fx->addComponent<platform::ParticleSystem>();
  system->startSize = 0.15f;
  system->startSpeed = 2;
  system->rateOverTime = 40;
  auto* pr = fx->addComponent<platform::ParticleSystemRenderer>();
  pr->setSharedMaterial(World::material(Color{1, 0.6f, 0.1f, 0.9f}, "_TintColor"));
  // The sparks take order 1 and the number's canvas 2, so order and not distance puts the number
  // over the sparks; both stand at z = 0.
  pr->sortingOrder = 1;
  system->play();
  // A fixed second of simulation, since the picture must come out the same on each run to match
  // the stored one.
  system->simulate(1);
  floatingNumber(w, {-0.5f, 0.8f, 0}, "-1024")->getComponent<platform::Canvas>()->sortingOrder = 2;
  auto renderer = platform::SdlRenderer::offscreen(1000, 500);
  renderer->draw(w.stage.draw());
  expectMatchesGolden(renderer->readPixels(), "world_scene");
}

}  // namespace
}  // namespace render_test
