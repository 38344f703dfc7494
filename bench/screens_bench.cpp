// The screens' hot paths against their goals:
//   Raycast/2000     a pointer raycast over a screen of 2 000 UI nodes (goal <= 20 us a click)
//   RaycastAfterMove/2000  the same with one panel (50 nodes) moved before each raycast, which
//                    places that panel again (the first click after a move; goal <= 20 us)
//   RaycastAfterToggle/2000  the same with a panel image's raycast flag flipped before each
//                    raycast, which visits that panel again (goal <= 20 us)
//   Layout/500       a layout rebuild of a 500-node screen (goal <= 1 ms)
//   Tweens/1000      1 000 running tweens advancing one frame (goal <= 100 us)
//   Mixer/32         the 48 kHz mixer with 32 playing sources, one 1/30 s frame of audio;
//                    the figure to compare is the share of that frame's real time
//                    (goal <= 5 % of one core: <= 1.67 ms a frame)
// scripts/bench prints each median beside its goal.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/event_system.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "scripting/tween_manager.h"

namespace {

using namespace platform;

std::unique_ptr<Engine> makeEngine() { return std::make_unique<Engine>(std::make_unique<ManualClock>(1.0 / 30), 30); }

enum class Edit { None, Move, Toggle };

// 40 panels of 50 images each (nested two deep), spread over the screen.
void raycastScreen(benchmark::State& state, Edit edit) {
  auto engine = makeEngine();
  Scene& scene = engine->scene();
  GameObject* canvas = scene.createObject("Canvas");
  canvas->addComponent<Canvas>();
  int nodes = 0;
  for (int p = 0; nodes < state.range(0); ++p) {
    GameObject* panel = scene.createObject("panel" + std::to_string(p), canvas);
    panel->addComponent<Image>();
    panel->rectTransform()->setSizeDelta({300, 200});
    panel->rectTransform()->setAnchoredPosition(
        {static_cast<float>((p % 8) * 150 - 500), static_cast<float>((p / 8) * 120 - 300)});
    ++nodes;
    for (int i = 0; i < 49 && nodes < state.range(0); ++i, ++nodes) {
      GameObject* item = scene.createObject("item", panel);
      item->addComponent<Image>()->setRaycastTarget(i % 3 != 0);
      item->rectTransform()->setSizeDelta({40, 30});
      item->rectTransform()->setAnchoredPosition(
          {static_cast<float>((i % 7) * 40 - 120), static_cast<float>((i / 7) * 28 - 90)});
    }
  }
  EventSystem& events = engine->eventSystem();
  RectTransform* moved = scene.find("panel0")->rectTransform();
  Image* toggled = scene.find("panel0")->getComponent<Image>();
  float x = 100;
  bool up = false;
  for (auto _ : state) {
    up = !up;
    if (edit == Edit::Move) moved->setAnchoredPosition({-500, up ? -299.0f : -300.0f});
    if (edit == Edit::Toggle) toggled->setRaycastTarget(up);
    benchmark::DoNotOptimize(events.raycast({x, 375}));
    x = x > 1200 ? 100 : x + 37;
  }
  state.SetItemsProcessed(state.iterations());
}
void Raycast(benchmark::State& state) { raycastScreen(state, Edit::None); }
void RaycastAfterMove(benchmark::State& state) { raycastScreen(state, Edit::Move); }
void RaycastAfterToggle(benchmark::State& state) { raycastScreen(state, Edit::Toggle); }
BENCHMARK(Raycast)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RaycastAfterMove)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RaycastAfterToggle)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A fitted vertical list of 20 rows, each a horizontal group of 4 cells holding a grid of
// 4 icons: 500 nodes with layout.
void Layout(benchmark::State& state) {
  auto engine = makeEngine();
  Scene& scene = engine->scene();
  GameObject* canvas = scene.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* list = scene.createObject("list", canvas);
  list->addComponent<VerticalLayoutGroup>()->spacing = 4;
  list->addComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  int nodes = 1;
  while (nodes < state.range(0)) {
    GameObject* row = scene.createObject("row", list);
    row->addComponent<HorizontalLayoutGroup>()->spacing = 2;
    row->rectTransform()->setSizeDelta({600, 60});
    ++nodes;
    for (int c = 0; c < 4 && nodes < state.range(0); ++c, ++nodes) {
      GameObject* cell = scene.createObject("cell", row);
      auto* grid = cell->addComponent<GridLayoutGroup>();
      grid->cellSize = {20, 20};
      cell->rectTransform()->setSizeDelta({140, 60});
      for (int i = 0; i < 4 && nodes + 1 < state.range(0); ++i, ++nodes)
        scene.createObject("icon", cell)->addComponent<Image>();
    }
  }
  for (auto _ : state) layout::rebuild(*list);
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(Layout)->Arg(500)->Unit(benchmark::kMicrosecond);

void Tweens(benchmark::State& state) {
  auto engine = makeEngine();
  Scene& scene = engine->scene();
  auto* tweens = scene.createObject("GameManager")->addComponent<Shell::TweenManager>();
  std::vector<GameObject*> targets;
  for (int i = 0; i < state.range(0); ++i) targets.push_back(scene.createObject("t"));
  auto refill = [&] {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      GameObject* go = targets[i];
      Shell::TweenManager::Spec spec;
      spec.target = go;
      spec.duration = 1e6f;  // never ends inside the run
      spec.ease = static_cast<int>(i % 35) + 1;
      spec.capture = [] {};
      spec.apply = [go](float k) { go->transform().setLocalPosition({k * 100, k * 50, 0}); };
      tweens->Add(std::move(spec));
    }
  };
  refill();
  tweens->Advance(0.0f);  // starts them
  for (auto _ : state) tweens->Advance(1.0f / 30);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Tweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

void Mixer(benchmark::State& state) {
  auto engine = makeEngine();
  Scene& scene = engine->scene();
  std::vector<float> samples(48000 * 2 * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 2000) / 2000.0f - 0.5f;
  auto stereo = std::make_shared<AudioClip>("stereo", 44100, 2, samples);  // resampled
  for (int i = 0; i < state.range(0); ++i) {
    auto* s = scene.createObject("s")->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->setClip(stereo);
    s->loop = true;
    s->setVolume(0.03f);
    s->setPitch(0.8f + 0.01f * static_cast<float>(i));
    s->play();
  }
  const std::size_t frames = AudioMixer::kSampleRate / 30;
  std::vector<float> out(frames * AudioMixer::kChannels);
  for (auto _ : state) {
    engine->audio().render(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(Mixer)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
