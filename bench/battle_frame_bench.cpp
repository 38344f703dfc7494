// One frame of a battle with 50 characters, as the engine runs it (goal <= 2 ms on one core):
//   - 50 characters, each an animator cycling idle and attack with three events a round, the
//     events reaching the character's object (AnimationEvent), a skinned mesh;
//   - a pooled looping effect on each (two particle systems, EffectManager from the typed
//     pool, back to the pool at the end of its 10-second life and asked for again);
//   - a floating number on every hit (pooled, three tweens: scale, rise, fade);
//   - the battle visual effects: 5 chain-lightning bolts, a camera shake on every tenth hit,
//     12 sprite-sheet animators sharing one material.
// The frame is 1/60 s on the manual clock. Part of battle_bench (scripts/bench prints it
// beside its goal as BattleFrame/50).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/object_pools.h"
#include "battle/animation_event.h"
#include "battle/effect_layer.h"
#include "battle/effect_manager.h"
#include "battle/effects.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/engine.h"
#include "platform/materials.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/handle.h"
#include "platform/ui/text.h"
#include "scripting/tween_manager.h"

namespace {

using platform::GameObject;
using platform::Handle;

constexpr double kStep = 1.0 / 60;
constexpr int kCharacters = 50;

class BenchBattle final : public Shell::Manager, public Shell::IBattleEffectLayer {
 public:
  GameObject* GetEffectLayer() override {
    if (!layer_.get()) layer_.reset(gameObject()->scene().createObject("effectLayer"));
    return layer_.get();
  }

 private:
  Handle<GameObject> layer_;
};

struct Battle;

// The script side of a character: a hit shows a number over it.
class BenchCharacter final : public Shell::ICharacter {
 public:
  BenchCharacter(Battle& battle, GameObject* head) : battle_(battle), head_(head) {}
  void SetAnimationEvent(Shell::AnimationEvent*) override {}
  void Call(const std::string& functionName) override;

 private:
  Battle& battle_;
  GameObject* head_;
};

struct Number {
  Handle<GameObject> go;
  int endsAt = 0;
};

struct Battle {
  explicit Battle(platform::DesktopPlatformConfig config) : desktop(std::move(config)) {
    platform::Scene& scene = desktop.engine().scene();
    Shell::Facade::ResetRegistry();
    auto& facade = Shell::AppFacade::Instance();
    pools = facade.AddManager<Shell::ObjectPoolManager>(Shell::ManagerName::ObjectPool);
    facade.AddManager<BenchBattle>(Shell::ManagerName::Battle);
    effects = facade.AddManager<Shell::EffectManager>(Shell::ManagerName::Effect);
    facade.AddManager<Shell::TweenManager>(Shell::ManagerName::Tween);

    // The looping aura every character wears.
    GameObject* aura = scene.createObject("Aura");
    aura->setActive(false);
    for (GameObject* part : {aura, scene.createObject("Glow", aura)}) {
      auto* s = part->addComponent<platform::ParticleSystem>();
      s->loop = true;
      s->duration = 1;
      s->startLifetime = 1;
      s->rateOverTime = 20;
      part->addComponent<platform::ParticleSystemRenderer>()->sortingOrder = 3;
    }
    auto* end = aura->addComponent<Shell::ParticleAutoDestruction>();
    end->poolType = "Battle";
    end->poolName = "fx_aura_Aura";
    pools->CreatePoolWithType("Battle", "fx_aura_Aura", "", 1, Shell::EffectManager::kPoolMax, aura);

    // Floating numbers from a named pool under the forward canvas.
    forward = scene.createObject("ForwardRoot");
    forward->addComponent<platform::Canvas>();
    GameObject* number = scene.createObject("CommonHurtNum", forward);
    number->addComponent<platform::Text>();
    pools->CreatePool("hurt", 20, 200, number);

    auto idle = std::make_shared<platform::AnimationClip>(platform::AnimationClip{"idle", 1.2f, true, {}});
    auto attack = std::make_shared<platform::AnimationClip>(platform::AnimationClip{
        "attack", 0.8f, true, {{0.2f, "OnAttackStart", ""}, {0.4f, "OnAttackTrigger", ""}, {0.7f, "OnAttackEnd", ""}}});
    auto skin = std::make_shared<platform::Material>(platform::findShader("Standard"));
    for (int i = 0; i < kCharacters; ++i) {
      GameObject* c = scene.createObject("Hero" + std::to_string(i));
      c->transform().setPosition({static_cast<float>(i % 10) * 2, 0, static_cast<float>(i / 10) * 2});
      GameObject* body = scene.createObject("Body", c);
      body->addComponent<platform::SkinnedMeshRenderer>()->setSharedMaterial(skin);
      GameObject* head = scene.createObject("HeadPoint", c);
      head->transform().setLocalPosition({0, 2, 0});
      auto* events = c->addComponent<Shell::AnimationEvent>();
      events->AddCharacter(std::make_shared<BenchCharacter>(*this, head));
      auto* a = c->addComponent<platform::Animator>();
      a->addState({"idle", idle, 1});
      a->addState({"attack", attack, 1});
      a->play(i % 2 ? "attack" : "idle", static_cast<float>(i % 10) / 10);
      characters.push_back(c);
      auras.emplace_back();
    }

    GameObject* cameraObject = scene.createObject("BattleCamera");
    auto* camera = cameraObject->addComponent<platform::Camera>();
    shake = cameraObject->addComponent<Shell::ZShakeCamera>();
    shake->cams.push_back(camera->weak());

    auto boltMaterial = std::make_shared<platform::Material>(platform::findShader("Particles/Additive"));
    for (int i = 0; i < 5; ++i) {
      GameObject* bolt = scene.createObject("Bolt");
      auto* line = bolt->addComponent<platform::LineRenderer>();
      line->startWidth = 0.4f;
      line->setSharedMaterial(boltMaterial);
      bolt->addComponent<Shell::ChainLighting>()->Play(characters[i], characters[kCharacters - 1 - i]);
    }
    auto sheetMaterial = std::make_shared<platform::Material>(platform::findShader("Particles/Additive"));
    for (int i = 0; i < 12; ++i) {
      GameObject* sheet = scene.createObject("Sheet", characters[i]);
      sheet->addComponent<platform::MeshRenderer>()->setSharedMaterial(sheetMaterial);
      sheet->addComponent<Shell::UVTextureAnimator>();
    }
  }
  ~Battle() {
    desktop.engine().scene().destroyAll();
    Shell::Facade::ResetRegistry();
  }

  // The scripts' part of a frame: every character keeps its aura, numbers go back when done.
  void tend() {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      // An aura back in the pool may already be out again on another character.
      GameObject* on = auras[i].get();
      if (on && on->activeSelf() && on->parent() == characters[i]) continue;
      effects->CreateEffectWithTypeFromPool(
          "Battle", "fx_aura_Aura", "Aura",
          [&, i](const std::vector<GameObject*>& made, const std::shared_ptr<Shell::ScriptRef>&) {
            if (made.empty()) return;
            made[0]->setParent(characters[i], false);
            auras[i].reset(made[0]);
          },
          nullptr, 1);
    }
    while (!numbers.empty() && numbers.front().endsAt <= frame) {
      if (GameObject* go = numbers.front().go.get()) pools->Release("hurt", go);
      numbers.erase(numbers.begin());
    }
  }

  void hit(GameObject* head) {
    GameObject* go = pools->Get("hurt");
    go->setParent(forward, false);
    go->getComponent<platform::Text>()->setText(std::to_string(100 + hits % 900));
    go->transform().setLocalScale({3, 3, 3});
    go->transform().setPosition(head->transform().position());
    Shell::TweenManager::DoScale(&go->transform(), {1, 1, 1}, 0.13f, 2, nullptr, nullptr, nullptr);
    Shell::TweenManager::DoMoveY(&go->transform(), go->transform().position().y + 70, 0.76f, 3, nullptr, nullptr,
                                 nullptr);
    Shell::TweenManager::DoTxtFade(go->getComponent<platform::Text>(), 0, 0.76f, 1, nullptr, nullptr, nullptr);
    numbers.push_back({Handle<GameObject>(go), frame + 46});  // 0.76 s
    if (++hits % 10 == 0) shake->StartShake();
  }

  void runFrame() {
    desktop.engine().runFrame();
    ++frame;
    tend();
  }

  platform::DesktopPlatform desktop;
  Shell::ObjectPoolManager* pools = nullptr;
  Shell::EffectManager* effects = nullptr;
  Shell::ZShakeCamera* shake = nullptr;
  GameObject* forward = nullptr;
  std::vector<GameObject*> characters;
  std::vector<Handle<GameObject>> auras;
  std::vector<Number> numbers;
  int frame = 0;
  int hits = 0;
};

void BenchCharacter::Call(const std::string& functionName) {
  if (functionName == "AttackTrigger") battle_.hit(head_);
}

platform::DesktopPlatformConfig benchConfig(const std::string& root, std::ostream& log) {
  platform::DesktopPlatformConfig config;
  config.device.persistentDataPath = root + "/data";
  config.device.streamingAssetsPath = root + "/content";
  config.packagedContentFolder = root + "/content";
  config.clock = std::make_unique<platform::ManualClock>(kStep);
  config.frameRate = 1 / kStep;
  config.logStream = &log;
  return config;
}

void run(benchmark::State& state, Battle& battle);

void BattleFrame(benchmark::State& state) {
  std::string root = (std::filesystem::temp_directory_path() / "battle-frame-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  std::ostringstream log;
  auto battle = std::make_unique<Battle>(benchConfig(root, log));
  run(state, *battle);
  battle.reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BattleFrame)->Name("BattleFrame/50")->Unit(benchmark::kMicrosecond);

void run(benchmark::State& state, Battle& battle) {
  battle.tend();
  for (int i = 0; i < 120; ++i) battle.runFrame();  // particles and numbers at their steady level
  for (auto _ : state) battle.runFrame();
  int particles = 0;
  for (auto* s : battle.desktop.engine().scene().findObjectsOfType<platform::ParticleSystem>())
    particles += s->particleCount();
  std::set<GameObject*> auras;
  for (std::size_t i = 0; i < battle.auras.size(); ++i)
    if (GameObject* a = battle.auras[i].get(); a && a->parent() == battle.characters[i]) auras.insert(a);
  // "particles" is the one counter of this binary's CSV header; the rest goes in the label.
  state.counters["particles"] = particles;
  state.SetLabel("auras=" + std::to_string(auras.size()) + " numbers=" + std::to_string(battle.numbers.size()) +
                 " hits/frame=" + std::to_string(static_cast<double>(battle.hits) / battle.frame));
}

}  // namespace
