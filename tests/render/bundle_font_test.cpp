// Texts in fonts that come from bundles, and the default font standing in for missing ones.
#include "golden.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/asset_bundle.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/sdl_renderer.h"
#include "platform/log_sink.h"
#include "platform/platform.h"

namespace render_test {
namespace {

using platform::Color;

// Reads the whole file through stream iterators. A path that cannot be opened gives an empty
// vector instead of an error, so a missing font only shows later, when a text is drawn or
// compared.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Absolute paths, so these tests need the DejaVu fonts installed in exactly this place.
const std::string kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Keeps each log line so a test can check how often something was reported. Writing and counting
// take the same lock, while a test that reads the lines directly does so without it. Listeners are
// not kept; each one gets the id 0.
class LinesKept final : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines.emplace_back(line);
  }
  ListenerId addListener(Listener) override { return 0; }
  void removeListener(ListenerId) override {}
  // Counts lines, not occurrences: a line that holds the part twice still adds one.
  long count(const std::string& part) {
    std::lock_guard lock(mutex_);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  }
  std::vector<std::string> lines;

 private:
  std::mutex mutex_;
};

// The desktop bundle format and a kept log installed for the test, the old services back after.
class BundleFonts : public ::testing::Test {
 protected:
  // The old services are saved only if some were installed; otherwise TearDown installs a
  // default-constructed set. This must run before a bundle is opened, because loading needs the
  // format installed here.
  void SetUp() override {
    if (platform::installed()) previous_ = platform::services();
    platform::install(platform::Services{.log = &log, .bundles = &format_});
  }
  // Runs before the fixture's members are destroyed, so the platform has let go of the pointers to
  // log and format_ by the time those two go.
  void TearDown() override { platform::install(previous_); }

  // Packs the fonts in memory and loads the result straight back, with no file written. An empty
  // file name packs the three bytes 1, 2, 3, which are no font, under the given name.
  std::shared_ptr<platform::AssetBundle> openBundle(const std::string& name,
                                                    std::vector<std::pair<std::string, std::string>> fonts) {
    platform::AssetBundleWriter writer(name);
    for (const auto& [fontName, file] : fonts)
      writer.addFont(fontName, 24, file.empty() ? std::vector<std::uint8_t>{1, 2, 3} : fileBytes(file));
    return platform::loadAssetBundleFromMemory(writer.finish());
  }

  // One label in the middle of a 400 x 100 screen.
  platform::Picture drawLabel(const std::string& font, platform::SdlRenderer& renderer) {
    // The scene is new on each call while the renderer belongs to the caller, so whatever the
    // renderer remembers between two calls is what the tests observe.
    Stage stage(400, 100);
    platform::GameObject* canvas = stage.engine.scene().createObject("Canvas");
    canvas->addComponent<platform::Canvas>();
    platform::Text* t = stage.text(canvas, "Label", "Hamburgefonts", {380, 80});
    t->setFont(font);
    t->setFontSize(40);
    renderer.draw(stage.draw());
    return renderer.readPixels();
  }

  LinesKept log;

 private:
  platform::AssetBundleFileFormat format_;
  platform::Services previous_;
};

// Uses the same channel tolerance as the golden checks, 24 out of 255.
long differingPixels(const platform::Picture& a, const platform::Picture& b) {
  return platform::comparePictures(a, b, 24).differentPixels;
}

TEST_F(BundleFonts, FindFontLooksInTheNewestOpenBundleFirstAndSkipsUnloadedOnes) {
  // Both bundles hold "Game" but only the older one holds "OnlyOld", so one name tests the order
  // and the other tests the search going on past the newest bundle.
  auto older = openBundle("older", {{"Game", kSerif}, {"OnlyOld", kSerif}});
  auto newer = openBundle("newer", {{"Game", kMono}});
  const auto game = platform::findFont("Game");
  ASSERT_NE(game, nullptr);
  // Compares the font objects themselves, so a font of the same name from the older bundle would
  // fail.
  EXPECT_EQ(game, newer->loadAsset<platform::Font>("Game"));
  // Held, so only the bundle's unloading can make it unfindable.
  const auto onlyOld = platform::findFont("OnlyOld");
  EXPECT_NE(onlyOld, nullptr);
  EXPECT_EQ(platform::findFont("Nowhere"), nullptr);
  newer->unload(true);
  EXPECT_EQ(platform::findFont("Game"), older->loadAsset<platform::Font>("Game"));
  older->unload(false);
  EXPECT_EQ(platform::findFont("OnlyOld"), nullptr);
}

TEST_F(BundleFonts, ATextDrawsInItsBundleFontAndLaysOutOnce) {
  auto bundle = openBundle("fonts", {{"GameSerif", kSerif}});
  auto renderer = platform::SdlRenderer::offscreen(400, 100);
  const platform::Picture plain = drawLabel("", *renderer);
  const platform::Picture serif = drawLabel("GameSerif", *renderer);
  // 500 of the 40000 pixels is a low bar, but a silent fall back to the default font would give 0.
  EXPECT_GT(differingPixels(plain, serif), 500);
  // The same picture as SDL_ttf makes from the file itself.
  auto fromFile = platform::SdlRenderer::offscreen(400, 100, kSerif);
  EXPECT_EQ(differingPixels(drawLabel("", *fromFile), serif), 0);

  // Read after the first serif drawing. The next call builds a new scene with an equal label, so
  // an unchanged count means the layout is reused across scenes and not kept per text object.
  const long layouts = renderer->stats().textLayouts;
  drawLabel("GameSerif", *renderer);
  EXPECT_EQ(renderer->stats().textLayouts, layouts);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(BundleFonts, AMissingOrUnreadableFontFallsBackToTheDefaultWithOneLogLine) {
  auto bundle = openBundle("fonts", {{"Broken", ""}, {"GameSerif", kSerif}});
  auto renderer = platform::SdlRenderer::offscreen(400, 100);
  const platform::Picture plain = drawLabel("", *renderer);
  // "NotPacked" is in no bundle, while "Broken" is found but its bytes cannot be read as a font.
  // Each is drawn twice, and one log line is still expected per name.
  for (const char* name : {"NotPacked", "Broken"}) {
    EXPECT_EQ(differingPixels(plain, drawLabel(name, *renderer)), 0) << name;
    drawLabel(name, *renderer);
    EXPECT_EQ(log.count(name), 1) << name;
  }
  // A font whose bundle goes with its assets: the next frames use the default font.
  drawLabel("GameSerif", *renderer);
  // The renderer has already drawn with this font, so this also checks that it does not go on
  // using what it kept from it. The one log line can only come from after the unloading, as the
  // font was found before.
  bundle->unload(true);
  EXPECT_EQ(differingPixels(plain, drawLabel("GameSerif", *renderer)), 0);
  EXPECT_EQ(log.count("GameSerif"), 1);
}

TEST_F(BundleFonts, GoldenTextInABundleFont) {
  auto bundle = openBundle("fonts", {{"GameSerif", kSerif}, {"GameMono", kMono}});
  Stage stage(600, 240);
  platform::GameObject* canvas = stage.engine.scene().createObject("Canvas");
  canvas->addComponent<platform::Canvas>();
  const struct {
    const char* font;
    const char* text;
    float y;
  } lines[] = {{"", "Default: Victory!", 80},
               {"GameSerif", "Serif: <color=#ffcc00>Victory!</color>", 0},
               {"GameMono", "Mono: 12345 damage", -80}};
  for (const auto& l : lines) {
    // Boxes 70 high with centres 80 apart leave 10 units between lines. The outer ones reach 115
    // from the middle, inside the 120 that half the picture gives.
    platform::Text* t = stage.text(canvas, l.font, l.text, {560, 70}, {0, l.y});
    t->setFont(l.font);
    t->setFontSize(36);
    t->setAlignment(platform::TextAnchor::MiddleLeft);
  }
  auto renderer = platform::SdlRenderer::offscreen(600, 240);
  renderer->draw(stage.draw());
  expectMatchesGolden(renderer->readPixels(), "bundle_font");
}

}  // namespace
}  // namespace render_test
