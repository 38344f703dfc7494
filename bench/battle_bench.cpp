// Battle presentation per frame: particles simulated, animators advanced (with their event
// messages), and the scripts' formation and path geometry. Each reports the time of one
// frame's work; scripts/bench prints them beside their budgets.
//
//   Particles/5000        one step of 1/60 s over 5 000 living particles   (budget 1 ms)
//   Animators/200         200 animators advanced 1/60 s, events included   (budget 200 us)
//   Geometry              a 10 × 10 formation and a path of 10 000 samples (budget 1 ms)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/geometry.h"
#include "platform/animator.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/scene.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void Particles(benchmark::State& state) {
  platform::Engine engine(std::make_unique<platform::ManualClock>(kFrame), 60);
  platform::GameObject* go = engine.scene().createObject("Effect");
  auto* system = go->addComponent<platform::ParticleSystem>();
  system->loop = true;
  system->duration = 1;
  system->startLifetime = 5;
  system->rateOverTime = 1000;
  system->maxParticles = 5000;
  for (int i = 0; i < 6 * 60; ++i) system->simulate(kFrame);  // fill up to the cap
  for (auto _ : state) {
    system->simulate(kFrame);
    benchmark::DoNotOptimize(system->particleCount());
  }
  state.counters["particles"] = system->particleCount();
}
BENCHMARK(Particles)->Name("Particles/5000")->Unit(benchmark::kMicrosecond);

// Takes the animation events as a character's event component would.
class Receiver final : public platform::Component {
 public:
  int calls = 0;
  bool onMessage(const std::string& method, const std::string&) override {
    calls += method == "OnAttackTrigger";
    return true;
  }
};

void Animators(benchmark::State& state) {
  platform::Engine engine(std::make_unique<platform::ManualClock>(kFrame), 60);
  auto clip = std::make_shared<platform::AnimationClip>(platform::AnimationClip{
      "attack", 0.8f, true, {{0.2f, "OnAttackStart", ""}, {0.4f, "OnAttackTrigger", ""}, {0.7f, "OnAttackEnd", ""}}});
  std::vector<platform::Animator*> animators;
  for (int i = 0; i < 200; ++i) {
    platform::GameObject* go = engine.scene().createObject("Unit" + std::to_string(i));
    go->addComponent<Receiver>();
    auto* a = go->addComponent<platform::Animator>();
    a->addState(
        {"idle", std::make_shared<platform::AnimationClip>(platform::AnimationClip{"idle", 1.2f, true, {}}), 1});
    a->addState({"attack", clip, 1});
    a->play(i % 2 ? "attack" : "idle", static_cast<float>(i % 10) / 10);
    animators.push_back(a);
  }
  for (auto _ : state) {
    for (platform::Animator* a : animators) a->advance(kFrame);
  }
}
BENCHMARK(Animators)->Name("Animators/200")->Unit(benchmark::kMicrosecond);

void Geometry(benchmark::State& state) {
  for (auto _ : state) {
    auto troop = Bases::Astar::GetVectorTroopMatrix({0, 0}, 10, 10, 1.5f, 12, 30);
    auto path = Bases::Astar::findPath({0, 0}, {10000, 0}, 0, 1);
    benchmark::DoNotOptimize(troop.data());
    benchmark::DoNotOptimize(path.data());
  }
  // A label, not a counter: the CSV report takes counters only from the first benchmark's header.
  state.SetLabel("samples=" + std::to_string(Bases::Astar::findPath({0, 0}, {10000, 0}, 0, 1).size()));
}
BENCHMARK(Geometry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
