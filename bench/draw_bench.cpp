// Drawing a full 1334 x 750 screen of 500 UI nodes (images, texts, sliders) offscreen with
// the software renderer, as the window and the screenshots do. Goal: 120 frames a second on
// one core, with unchanged labels costing no text layout.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/desktop/sdl_renderer.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace {

using namespace platform;

struct Screen {
  Engine engine{std::make_unique<ManualClock>(1.0 / 60)};
  std::vector<Text*> texts;

  Screen() {
    engine.setScreenSize(1334, 750);
    GameObject* root = engine.scene().createObject("Canvas");
    root->addComponent<Canvas>();
    auto* scaler = root->addComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334, 750};
    scaler->matchWidthOrHeight = 1;
    auto texture = std::make_shared<Texture2D>(64, 64);
    auto sprite = Sprite::fromTexture(texture);
    // A grid of 20 x 10 cells: each an image (half of them with a sprite) and a label, and
    // every fourth a slider with its fill: 200 + 200 + 50 * 2 = 500 nodes.
    for (int i = 0; i < 200; ++i) {
      const float x = -600 + (i % 20) * 63.0f, y = 330 - (i / 20) * 72.0f;
      GameObject* cell = engine.scene().createObject("Cell" + std::to_string(i), root);
      auto* image = cell->addComponent<Image>();
      image->setColor({0.2f + (i % 7) * 0.1f, 0.3f, 0.5f, 0.9f});
      if (i % 2) image->setSprite(sprite);
      cell->rectTransform()->setSizeDelta({60, 60});
      cell->rectTransform()->setAnchoredPosition({x, y});
      GameObject* label = engine.scene().createObject("Label", cell);
      auto* text = label->addComponent<Text>();
      text->setText("Item " + std::to_string(i));
      text->setFontSize(14);
      text->setAlignment(TextAnchor::MiddleCenter);
      label->rectTransform()->setSizeDelta({60, 20});
      texts.push_back(text);
      if (i % 4 == 0) {
        GameObject* bar = engine.scene().createObject("Bar", cell);
        auto* slider = bar->addComponent<Slider>();
        bar->rectTransform()->setSizeDelta({56, 6});
        bar->rectTransform()->setAnchoredPosition({0, -24});
        GameObject* fill = engine.scene().createObject("Fill", bar);
        fill->addComponent<Image>()->setColor({1, 0.8f, 0.2f, 1});
        fill->rectTransform()->setAnchorMin({0, 0});
        fill->rectTransform()->setAnchorMax({0, 1});
        fill->rectTransform()->setSizeDelta({0, 0});
        slider->setFillRect("Fill");
        slider->setValue((i % 10) / 10.0f);
      }
    }
  }
};

void BM_BuildDrawList(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) benchmark::DoNotOptimize(buildDrawList(screen.engine.scene()));
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMillisecond);

void BM_DrawFrameOffscreen(benchmark::State& state) {
  Screen screen;
  auto renderer = SdlRenderer::offscreen(1334, 750);
  renderer->draw(buildDrawList(screen.engine.scene()));
  const long layoutsBefore = renderer->stats().textLayouts;
  for (auto _ : state) renderer->draw(buildDrawList(screen.engine.scene()));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Unchanged labels: no layout after the first frame.
  state.counters["layouts_per_frame"] =
      static_cast<double>(renderer->stats().textLayouts - layoutsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawFrameOffscreen)->Unit(benchmark::kMillisecond);

// One label in ten changes every frame (a timer, a counter).
void BM_DrawFrameWithChangingLabels(benchmark::State& state) {
  Screen screen;
  auto renderer = SdlRenderer::offscreen(1334, 750);
  long frame = 0;
  for (auto _ : state) {
    ++frame;
    for (std::size_t i = 0; i < screen.texts.size(); i += 10) screen.texts[i]->setText(std::to_string(frame + i));
    renderer->draw(buildDrawList(screen.engine.scene()));
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrameWithChangingLabels)->Unit(benchmark::kMillisecond);

// The same screen seen through a 640 x 480 mask with a picture (a portrait frame): the cost
// of drawing into a layer and cutting it by the picture's alpha.
void BM_DrawFrameThroughAPictureMask(benchmark::State& state) {
  Screen screen;
  Scene& scene = screen.engine.scene();
  GameObject* root = scene.findObjectsOfType<Canvas>().front()->gameObject();
  GameObject* mask = scene.createObject("Mask", root);
  auto* frame = mask->addComponent<Image>();
  auto picture = std::make_shared<Texture2D>(64, 64);
  std::vector<std::uint8_t> px(64 * 64 * 4, 255);
  for (int i = 0; i < 64 * 64; ++i) px[i * 4 + 3] = static_cast<std::uint8_t>(i % 64 < 32 ? 255 : 96);
  picture->setPixels(64, 64, std::move(px));
  frame->setSprite(Sprite::fromTexture(picture));
  mask->addComponent<Mask>();
  mask->rectTransform()->setSizeDelta({640, 480});
  while (root->childCount() > 1) root->child(0)->setParent(mask, false);
  auto renderer = SdlRenderer::offscreen(1334, 750);
  for (auto _ : state) renderer->draw(buildDrawList(scene));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrameThroughAPictureMask)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
