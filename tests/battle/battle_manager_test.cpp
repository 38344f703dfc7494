// The battle scene manager: one character load at a time with its 3 s watchdog on game
// time, the character cache, maps, floating numbers and their fixed motion, clearing the
// battle, and the desktop resize event. Loads go to a pipeline the test answers by hand,
// so each test decides when (and whether) a bundle reports. Frames are 0.1 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets/assets_fixture.h"
#include "assets/panel_manager.h"
#include "battle/animation_event.h"
#include "battle/battle_manager.h"
#include "battle/battle_util.h"
#include "boot/app_facade.h"
#include "net/network_manager.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/text.h"
#include "scripting/easing.h"
#include "scripting/tween_manager.h"
#include "shell_components.h"

namespace {

// A child description with only its name.
platform::ObjectDesc named(const std::string& name) {
  platform::ObjectDesc desc;
  desc.name = name;
  return desc;
}

using platform::GameObject;
using platform::GameObjectTemplate;
using Shell::BattleManager;

// A task pipeline whose loads wait until the test answers them.
class HeldPipeline : public assets_test::RecordingPipeline {
 public:
  // One request as it came in. The callback is kept here and not run, so the load stays open until
  // a test answers it by its index in loads.
  struct Load {
    std::string abName;
    std::vector<std::string> assets;
    Shell::AssetsAction action;
  };
  std::vector<Load> loads;

  // Records the request and returns without calling back. The asset type and the script function
  // are dropped, since the tests look at names and order.
  void LoadAsset(const std::string& abName, const std::vector<std::string>& names, platform::AssetType,
                 Shell::AssetsAction action, std::shared_ptr<Shell::ScriptFunction>) override {
    loads.push_back({abName, names, std::move(action)});
  }
  // Goes into the same list as the plain call, so a test sees one sequence of requests whichever
  // of the two the manager uses.
  void LoadAssetAsync(const std::string& abName, const std::vector<std::string>& names, platform::AssetType t,
                      Shell::AssetsAction action, std::shared_ptr<Shell::ScriptFunction> f) override {
    LoadAsset(abName, names, t, std::move(action), std::move(f));
  }
  // Answers load i with a template named after its asset (children as given), or fails it.
  void answer(std::size_t i, bool ok = true, std::vector<platform::ObjectDesc> children = {}) {
    // A fatal assertion leaves this helper but not the test that called it, so a wrong index shows
    // up as a failure here and the test runs on.
    ASSERT_LT(i, loads.size());
    // A null list is how a failed load is reported, so this is the path for a missing bundle or
    // asset.
    if (!ok) return loads[i].action(nullptr);
    platform::ObjectDesc desc;
    desc.name = loads[i].assets.empty() ? "" : loads[i].assets[0];
    desc.children = std::move(children);
    // The list is a local and ends with this call. The template in it is shared, so it lives on
    // with whoever copied the pointer.
    Shell::AssetList list{std::make_shared<GameObjectTemplate>(desc.name, desc)};
    loads[i].action(&list);
  }
  // Renders each request as "bundle:asset" with its first asset, for example "r101:R101". A
  // request with no assets, or with an empty first name, gives "common:" with nothing after the
  // colon.
  std::vector<std::string> requested() const {
    std::vector<std::string> out;
    for (const auto& l : loads) out.push_back(l.abName + ":" + (l.assets.empty() ? "" : l.assets[0]));
    return out;
  }
};

// A script table stand-in.
struct Table : Shell::ScriptRef {
  // Equality is identity, so two separately made tables differ even though both are empty.
  bool equals(const Shell::ScriptRef& other) const override { return this == &other; }
};

// Builds the small part of the battle scene that the tests rely on, but not the manager itself,
// which each test adds through make(). The fixture is built anew for each test, so request indices
// start from 0 again.
class BattleManagerTest : public assets_test::AssetsTest {
 protected:
  BattleManagerTest() {
    Shell::RegisterShellComponents(platform::ComponentFactory::global());
    // The registry and the network statics outlive a single fixture. They are cleared here and
    // again in the destructor, so that events or managers from one test do not leak into the next.
    Shell::Facade::ResetRegistry();
    Shell::NetworkManager::ResetStatics();
    Shell::AppFacade::Instance().AddManager(Shell::ManagerName::Resource, manager);
    manager->newLoad = true;
    Shell::SetTaskPipeline(&pipeline);
    tweens = manager->gameObject()->addComponent<Shell::TweenManager>();

    platform::Scene& scene = engine().scene();
    GameObject* canvas = scene.createObject("ForwardCanvas");
    canvas->addComponent<platform::Canvas>();
    scaler = canvas->addComponent<platform::CanvasScaler>();
    // The design size that the resize test computes with. Matching starts at 1, so that test can
    // see it switch to 0.
    scaler->referenceResolution = {1334, 750};
    scaler->matchWidthOrHeight = 1;
    forward = scene.createObject("ForwardRoot", canvas);
    forward->setTag("ForwardRoot");
    // These two stand for what ClearChild must leave in place. Their creation order is also the
    // order its test expects them back in.
    scene.createObject("Load", forward);
    scene.createObject("SystemTips", forward);
    battle = scene.createObject("BattleCamera");
    battle->setTag("BattleCamera");
    camera = battle->addComponent<platform::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 2.7f;
  }
  ~BattleManagerTest() override {
    // The battle camera is kept outside the fixture, while the camera itself belongs to this
    // test's scene, so the pointer is cleared before the next test can see it.
    Shell::Battle::SetBattleCamera(nullptr);
    Shell::NetworkManager::ResetStatics();
    Shell::Facade::ResetRegistry();
  }

  // Not part of the constructor, so that a test can first set what should be in place, as the
  // resize test does with socketType.
  BattleManager* make() { return Shell::AppFacade::Instance().AddManager<BattleManager>(Shell::ManagerName::Battle); }
  // A template callback that records the character's name and the table it got.
  BattleManager::TemplateFunc recordTemplate(std::vector<std::string>& names) {
    // Holds names by reference, so the vector must outlive the loads. A wrong table alters the
    // recorded name, which lets one comparison of names check order and table together. The
    // template is also kept in delivered for later inspection.
    return [&names, this](std::shared_ptr<GameObjectTemplate> t, std::shared_ptr<Shell::ScriptRef> tab) {
      names.push_back(t->name() + (tab == table ? "" : " (wrong table)"));
      delivered.push_back(t);
    };
  }

  HeldPipeline pipeline;
  Shell::TweenManager* tweens = nullptr;
  platform::CanvasScaler* scaler = nullptr;
  GameObject* forward = nullptr;
  GameObject* battle = nullptr;
  platform::Camera* camera = nullptr;
  // Compared by pointer in the callbacks, to prove that the very table given with a request comes
  // back with its result.
  std::shared_ptr<Shell::ScriptRef> table = std::make_shared<Table>();
  std::vector<std::shared_ptr<GameObjectTemplate>> delivered;
};

// Three requests go in at once. The answers, not the frames, drive the queue: each answer must
// bring out the next request.
TEST_F(BattleManagerTest, CharactersLoadOneAtATimeInTheOrderAsked) {
  BattleManager* bm = make();
  std::vector<std::string> got;
  for (const char* name : {"R101", "r102", "Mage"}) bm->LoadCharacterAndCreate(name, recordTemplate(got), table);
  frames(5);
  // One bundle open at a time; the bundle name is lower-cased, the asset name is kept.
  EXPECT_EQ(pipeline.requested(), (std::vector<std::string>{"r101:R101"}));
  // The open load has already left the list: three asked, one open, two waiting. The five frames
  // before this make 0.5 s, too short for the watchdog to step in.
  EXPECT_EQ(bm->loadList().size(), 2u);

  pipeline.answer(0, true, {named("HeadPoint"), named("WaistPoint"), named("OrigPoint")});
  // No frame passes between the answer and this check, so the next request must go out from within
  // the callback of the previous one.
  EXPECT_EQ(pipeline.requested(), (std::vector<std::string>{"r101:R101", "r102:r102"}));
  pipeline.answer(1);
  pipeline.answer(2);
  EXPECT_EQ(got, (std::vector<std::string>{"R101", "r102", "Mage"}));
  // With nothing left to watch, the start time returns to 0.
  EXPECT_EQ(bm->startLoadTime, 0.0f);
  EXPECT_TRUE(bm->loadList().empty());

  // Every template handed over carries the animation event component, once.
  for (const auto& t : delivered) {
    int events = 0;
    // Each comparison adds 0 or 1. The pipeline's templates come without components, so the one
    // counted here was added on the way to the callback.
    for (const auto& c : t->desc().components) events += c.type == "AnimationEvent";
    EXPECT_EQ(events, 1) << t->name();
  }
  GameObject* instance = engine().scene().instantiate(delivered[0]->desc());
  EXPECT_NE(Shell::Util::GetAnimationEvent(instance), nullptr);
  // The three anchors are the child names passed with the first answer.
  EXPECT_TRUE(logged("the character R101 is loaded (3 of 3 anchors)")) << console.str();
}

// The first load is left unanswered, so that time alone moves the queue. Passing over a load is
// not cancelling it: its callback still has to work when the answer comes late.
TEST_F(BattleManagerTest, AStalledLoadIsPassedAfterThreeSecondsOfGameTimeAndStillCallsBackLater) {
  BattleManager* bm = make();
  std::vector<std::string> got;
  bm->LoadCharacterAndCreate("Stuck", recordTemplate(got), table);
  bm->LoadCharacterAndCreate("Next", recordTemplate(got), table);
  // The loop below gives up after 10 s, so a watchdog that does not fire fails the next assertion
  // instead of hanging the test.
  const float started = now();
  while (pipeline.loads.size() < 2 && now() - started < 10) frames(1);
  ASSERT_EQ(pipeline.requested(), (std::vector<std::string>{"stuck:Stuck", "next:Next"}));
  const float waited = now() - started;
  EXPECT_GT(waited, BattleManager::kLoadWatchdogSeconds);
  // The watchdog can act only on a frame, so the wait ends a little after the limit. The margin of
  // 0.25 s allows two frames of 0.1 s.
  EXPECT_LT(waited, BattleManager::kLoadWatchdogSeconds + 0.25f);
  EXPECT_TRUE(logged("CheckLoadCharacter by update"));

  // Game time is what counts: paused, the watchdog does not fire.
  bm->LoadCharacterAndCreate("Third", recordTemplate(got), table);
  engine().setTimeScale(0);
  // Fifty frames are 5 s of frame time, more than the 3 s limit, so it is the stopped game clock
  // that holds "Third" back behind the still open "Next".
  frames(50);
  EXPECT_EQ(pipeline.loads.size(), 2u);
  engine().setTimeScale(1);

  pipeline.answer(0);  // the stalled one reports at last
  EXPECT_EQ(got, (std::vector<std::string>{"Stuck"}));
}

TEST_F(BattleManagerTest, AFailedLoadIsLoggedByNameAndTheNextStartsAtOnce) {
  BattleManager* bm = make();
  std::vector<std::string> got;
  bm->LoadCharacterAndCreate("Broken", recordTemplate(got), table);
  bm->LoadCharacterAndCreate("Fine", recordTemplate(got), table);
  // No frame runs after the failure, so the second request must start from inside the failing
  // callback. The caller's function is not run for "Broken", which is why got ends with "Fine"
  // alone.
  pipeline.answer(0, false);
  EXPECT_TRUE(logged("the character Broken did not load from broken", platform::LogLevel::Error)) << console.str();
  ASSERT_EQ(pipeline.loads.size(), 2u);
  pipeline.answer(1);
  EXPECT_EQ(got, (std::vector<std::string>{"Fine"}));

  // A script callback that raises is logged; the queue still moves on.
  bm->LoadCharacterAndCreate(
      "Raises", [](auto, auto) { throw std::runtime_error("attempt to index nil"); }, table);
  bm->LoadCharacterAndCreate("After", recordTemplate(got), table);
  // Indices run on through the test: 0 Broken, 1 Fine, 2 Raises, 3 After. Were the exception to
  // leave the callback, it would come out of this call and end the test.
  pipeline.answer(2);
  EXPECT_TRUE(logged("attempt to index nil", platform::LogLevel::Error));
  pipeline.answer(3);
  EXPECT_EQ(got, (std::vector<std::string>{"Fine", "After"}));
}

// LoadCharacter fills the cache and reports without arguments; CreateCharacter then makes
// instances from the cache without a load.
TEST_F(BattleManagerTest, TheCacheKeepsTheFirstTemplateAndCreatesCharactersUnderTheBattleCamera) {
  BattleManager* bm = make();
  int done = 0;
  bm->LoadCharacter("Knight", [&] { ++done; });
  pipeline.answer(0, true, {named("Body")});
  // A cached name is still requested again, so this call needs its own answer before done reaches
  // 2.
  bm->LoadCharacter("Knight", [&] { ++done; });
  pipeline.answer(1);  // a second copy: the first stays cached
  EXPECT_EQ(done, 2);
  EXPECT_EQ(pipeline.requested()[0], "knight:Knight");
  // The cache is keyed by the name as asked, with its capital, while the bundle name is
  // lower-cased.
  ASSERT_EQ(bm->characterCache.count("Knight"), 1u);
  // The first answer had the child "Body" and the second had none, so one child shows that the
  // first template was kept.
  EXPECT_EQ(bm->characterCache["Knight"]->desc().children.size(), 1u);

  GameObject* a = bm->CreateCharacter("Knight");
  GameObject* b = bm->CreateCharacter("Knight");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->parent(), battle);
  EXPECT_EQ(a->name(), "Knight");
  EXPECT_EQ(a->transform().localPosition(), (platform::Vector3{0, 0, 100}));
  // The layer has to reach the children as well as the root.
  EXPECT_EQ(a->findChild("Body")->layer(), platform::layerFromName("Battle"));
  EXPECT_EQ(bm->CreateCharacter("Archer"), nullptr);  // never loaded

  // Removal shows after the next frame. Of the two knights one is disposed and the null call
  // changes nothing, so one child of the battle camera object remains.
  bm->DisposeCharacter("Knight", a);
  bm->DisposeCharacter("Knight", nullptr);
  frames(1);
  EXPECT_EQ(battle->childCount(), 1u);
}

TEST_F(BattleManagerTest, MapsAndNumbersLandInTheirLayersAndBadRequestsCreateNothing) {
  BattleManager* bm = make();
  std::vector<GameObject*> maps;
  bm->CreateFrontMap("Cave2", [&](GameObject* m) { maps.push_back(m); });
  bm->CreateFrontMap("Cave2", [&](GameObject* m) { maps.push_back(m); });
  pipeline.answer(0);
  pipeline.answer(1);
  // The id is joined to "front" for the asset name, and the bundle name is the same text in lower
  // case.
  EXPECT_EQ(pipeline.requested()[0], "frontcave2:frontCave2");
  ASSERT_EQ(maps.size(), 2u);  // the same id twice makes two maps
  EXPECT_EQ(maps[0]->parent(), forward);
  EXPECT_EQ(maps[0]->layer(), platform::layerFromName("UI"));
  EXPECT_EQ(maps[0]->transform().localPosition(), (platform::Vector3{0, 0, 1}));

  // A centre map goes to the panel manager's map layer, beside the UI root.
  GameObject* uiCanvas = engine().scene().createObject("Canvas");
  // The fixture has no UI root or map layer, so they are built here for the centre map, before the
  // panel manager is added.
  engine().scene().createObject("UIRoot", uiCanvas)->setTag("UIRoot");
  GameObject* mapLayer = engine().scene().createObject("mapLayer", uiCanvas);
  Shell::AppFacade::Instance().AddManager<Shell::PanelManager>(Shell::ManagerName::Panel);
  bm->CreateCenterMap("2", [&](GameObject* m) { maps.push_back(m); });
  pipeline.answer(2);
  EXPECT_EQ(pipeline.requested()[2], "center2:center2");
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[2]->parent(), mapLayer);

  // The type picks the template name. The two rows that create nothing fail for different reasons:
  // type 5 has no name and its load is answered as failed, while type 0 loads well but was given
  // no table.
  struct Case {
    int type;
    bool withTable;
    std::string loaded;  // the asset asked of "common"
    bool created;
  };
  const Case cases[] = {{2, true, "CritNum", true},
                        {3, true, "AddHpNum", true},
                        {5, true, "", false},
                        {0, false, "CommonHurtNum", false}};
  for (const Case& c : cases) {
    // Starts the indices from 0 for each case. The earlier loads have all been answered by now, so
    // no waiting callback is lost.
    pipeline.loads.clear();
    std::vector<GameObject*> numbers;
    bm->CreateHurtTxt(
        "-120", c.type, [&](GameObject* n, auto) { numbers.push_back(n); }, c.withTable ? table : nullptr);
    ASSERT_EQ(pipeline.loads.size(), 1u);
    EXPECT_EQ(pipeline.requested()[0], "common:" + c.loaded);
    // The number template holds its text in a child, as the real ones do.
    platform::ObjectDesc label;
    label.name = "Label";
    label.components.push_back({"Text", {}});
    pipeline.answer(0, !c.loaded.empty(), {label});
    ASSERT_EQ(numbers.size(), c.created ? 1u : 0u) << c.type;
    if (!c.created) continue;
    EXPECT_EQ(numbers[0]->name(), c.loaded);
    EXPECT_EQ(numbers[0]->parent(), forward);
    // A number has the same parent as a front map but another layer, so the layer does not follow
    // from the parent.
    EXPECT_EQ(numbers[0]->layer(), platform::layerFromName("Forward"));
    EXPECT_EQ(numbers[0]->findChild("Label")->getComponent<platform::Text>()->text(), "-120");
  }
}

TEST_F(BattleManagerTest, TheNumberMotionIsFixed) {
  // Closed forms of the motion: pop 3 -> 1 in 0.13 s, rise 70 from 0.5 s to 0.76 s, fade in
  // over 0.13 s and out from 0.53 s; the unset easing of the tweens is out-quadratic.
  auto outQuad = [](float t) { return 1 - (1 - t) * (1 - t); };
  struct Sample {
    float t, scale, rise, alpha;
  };
  // At 0.065 s the pop is half done and outQuad(0.5) is 0.75, so the scale is 3 - 2 * 0.75 = 1.5
  // and alpha 0.75. At 0.63 s the rise is 70 * 0.75 = 52.5 and alpha about 0.32. The sample at 2 s
  // checks that the end values hold afterwards.
  const Sample samples[] = {
      {0, 3, 0, 0},    {0.065f, 3 - 2 * outQuad(0.5f), 0, outQuad(0.5f)},         {0.13f, 1, 0, 1},
      {0.5f, 1, 0, 1}, {0.63f, 1, 70 * outQuad(0.5f), 1 - outQuad(0.1f / 0.23f)}, {0.76f, 1, 70, 0},
      {2, 1, 70, 0},
  };
  for (const Sample& s : samples) {
    const BattleManager::HurtMotion m = BattleManager::HurtMotionAt(s.t);
    EXPECT_NEAR(m.scale, s.scale, 1e-4) << s.t;
    EXPECT_NEAR(m.rise, s.rise, 1e-3) << s.t;
    EXPECT_NEAR(m.alpha, s.alpha, 1e-4) << s.t;
  }
}

// Runs both move variants side by side. They share the motion but differ at the end: the first
// destroys its number, the second hands it to the callback and leaves it alive.
TEST_F(BattleManagerTest, ANumberEndsAfterItsFixedMotionWhateverTheCallerAsked) {
  BattleManager* bm = make();
  // Both texts start on one material, so a fade that wrote to it directly would show in the last
  // check on shared.
  auto shared = std::make_shared<platform::Material>(platform::findShader("UI/Default"));
  auto makeNumber = [&](const std::string& name) {
    GameObject* n = engine().scene().createObject(name, forward);
    auto* text = n->addComponent<platform::Text>();
    text->setColor({1, 0.2f, 0.2f, 1});
    text->setMaterial(shared);
    n->transform().setLocalPosition({5, 10, 0});
    return n;
  };
  GameObject* first = makeNumber("first");
  GameObject* second = makeNumber("second");
  // The first number is gone by the end, so it is watched through a weak pointer, not through
  // first.
  const std::weak_ptr<GameObject> firstAlive = first->weak();
  int done1 = 0;
  std::vector<GameObject*> done2;
  bm->DoHurtTxtMove(
      first, {0, 500, 0}, {9, 9, 9}, 5.0f, 3, nullptr, nullptr,
      [&](std::shared_ptr<Shell::ScriptRef> t) { done1 += t == table; }, table);
  bm->DoHurtTxtMove2(
      second, {}, {}, 5.0f, 3, nullptr, nullptr,
      [&](std::shared_ptr<Shell::ScriptRef>, GameObject* o) { done2.push_back(o); }, table);
  auto* text = second->getComponent<platform::Text>();
  EXPECT_NE(text->material(), shared) << "each number fades its own copy";
  // No frame has run yet: the number must already stand at the start of its motion, or it would
  // show for a frame at full size and alpha.
  EXPECT_EQ(text->material()->color().a, 0.0f);
  EXPECT_EQ(second->transform().localScale(), (platform::Vector3{3, 3, 3}));

  frames(1);  // the tweens start
  frames(6);  // 0.6 s in
  // At 0.6 s the rise is 70 * outQuad(0.1 / 0.26), about 43.5, so y is near 53.5, and alpha is
  // about 0.48.
  const BattleManager::HurtMotion at = BattleManager::HurtMotionAt(0.6f);
  EXPECT_NEAR(second->transform().localPosition().y, 10 + at.rise, 1e-3);
  EXPECT_NEAR(text->material()->color().a, at.alpha, 1e-4);
  EXPECT_EQ(text->material()->color().r, 1.0f);
  EXPECT_EQ(shared->color().a, 1.0f) << "the shared material is untouched";

  frames(2);  // 0.8 s: ended, even though 5 s were asked for
  EXPECT_EQ(done1, 1);
  ASSERT_EQ(done2.size(), 1u);
  EXPECT_EQ(done2[0], second);
  // The start height of 10 plus the full rise of 70; the target height of 500 given to the other
  // number plays no part.
  EXPECT_NEAR(second->transform().localPosition().y, 80, 1e-3);
  // Destruction may be pending or complete, so each state counts. The expired test comes first
  // because lock() would then give null.
  EXPECT_TRUE(firstAlive.expired() || firstAlive.lock()->destroyPending() || firstAlive.lock()->destroyed());
  EXPECT_FALSE(second->destroyPending());
  frames(10);
  EXPECT_EQ(done1, 1);
}

TEST_F(BattleManagerTest, MovesRunOnUnscaledTimeAndHandTheirCallbacksTheObjectAndTable) {
  BattleManager* bm = make();
  GameObject* bolt = engine().scene().createObject("bolt");
  // Each callback writes a word if its arguments are right and "?" if not, so counting "?" at the
  // end checks every call at once.
  std::vector<std::string> calls;
  auto table2 = std::make_shared<Table>();
  bm->DoMove(
      &bolt->transform(), {10, 0, 0}, 1.0f, 1, [&](auto t) { calls.push_back(t == table ? "start" : "?"); },
      [&](auto) { calls.push_back("update"); },
      [&](GameObject* o, auto t) { calls.push_back(o == bolt && t == table ? "done" : "?"); }, table);
  // Moves the same transform to the same place in the same time as DoMove, so the two do not
  // disturb each other. The two integers must come back as source and target unchanged.
  bm->ShootEffectMove(
      &bolt->transform(), {10, 0, 0}, 1.0f, 1,
      [&](GameObject* o, Shell::ScriptValue source, Shell::ScriptValue target) {
        calls.push_back(o == bolt && std::get<std::int64_t>(source) == 1 && std::get<std::int64_t>(target) == 3 ? "shot"
                                                                                                                : "?");
      },
      std::int64_t{1}, std::int64_t{3});
  engine().setTimeScale(0);  // the moves keep going while the game is paused
  frames(6);                 // started, then 0.5 s
  // Half the time gives half the way, so this move is linear; an out-quadratic one would be at
  // 7.5.
  EXPECT_NEAR(bolt->transform().position().x, 5, 1e-3);
  frames(6);
  EXPECT_EQ(bolt->transform().position(), (platform::Vector3{10, 0, 0}));
  // The number of updates depends on the frames, so only a lower bound is checked. It also
  // protects front() from an empty vector.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "start");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "done"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "shot"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "?"), 0);
}

// Four frames are 0.4 s and six are 0.6 s, so the checks sit on either side of the half second and
// do not depend on the exact frame.
TEST_F(BattleManagerTest, AYieldedLoadWaitsHalfASecondOfGameTime) {
  BattleManager* bm = make();
  std::vector<std::string> got;
  bm->YieldLoadCharacter({"archer", "Archer", recordTemplate(got), table});
  frames(4);
  EXPECT_TRUE(pipeline.loads.empty());
  frames(2);
  ASSERT_EQ(pipeline.requested(), (std::vector<std::string>{"archer:Archer"}));
  pipeline.answer(0);
  EXPECT_EQ(got, (std::vector<std::string>{"Archer"}));
}

TEST_F(BattleManagerTest, ClearChildKeepsTheLoadingScreenAndTheCamera) {
  BattleManager* bm = make();
  platform::Scene& scene = engine().scene();
  scene.createObject("frontCave", forward);
  scene.createObject("CritNum", forward);
  scene.createObject("Knight", battle);
  // This child has the same name as its parent. It must survive ClearChild while the knight beside
  // it goes.
  scene.createObject("BattleCamera", battle);
  // The effect manager reaches the same container through the registry.
  auto* layers = Shell::AppFacade::Instance().GetManager<Shell::IBattleEffectLayer>(Shell::ManagerName::Battle);
  ASSERT_NE(layers, nullptr);
  // Both routes must give one object, or effects would land in a container the battle manager does
  // not know.
  EXPECT_EQ(layers->GetEffectLayer(), bm->GetEffectLayer());
  EXPECT_EQ(bm->GetEffectLayer()->parent(), battle);
  bm->ClearChild();
  frames(1);
  std::vector<std::string> left;
  for (GameObject* c : forward->children()) left.push_back(c->name());
  for (GameObject* c : battle->children()) left.push_back(c->name());
  // The effect layer was also a child of the battle object and is not listed, so ClearChild
  // removes it too and a pointer to it must not be kept across the call.
  EXPECT_EQ(left, (std::vector<std::string>{"Load", "SystemTips", "BattleCamera"}));
}

TEST_F(BattleManagerTest, TheBattleCameraIsFoundAndScreenPointsGoToDepth12Point5) {
  BattleManager* bm = make();
  EXPECT_EQ(Shell::Battle::BattleCamera(), camera) << "known to the screen conversions from the start";
  EXPECT_EQ(bm->GetBattleCamera(), camera);
  // The depth passed in is ignored: 0 and -40 give the same point, and the next line ties the
  // result to a depth of 12.5.
  EXPECT_EQ(bm->ScreenToWorldPoint({100, 200, 0}), bm->ScreenToWorldPoint({100, 200, -40}));
  EXPECT_EQ(bm->ScreenToWorldPoint({100, 200, 0}).z, camera->screenToWorldPoint({100, 200, 12.5f}).z);
}

TEST_F(BattleManagerTest, OnTheDesktopAResizeRefitsTheCanvasAndTellsTheScripts) {
  Shell::AppConst::socketType = BattleManager::kDesktopSocketType;
  make();
  frames(2);
  // The first frames see the starting size, which must not count as a change.
  EXPECT_EQ(Shell::NetworkManager::PendingEvents(), 0u);
  engine().setScreenSize(1024, 768);  // narrower than the design: match the width
  frames(1);
  EXPECT_EQ(Shell::NetworkManager::PendingEvents(), 1u);
  EXPECT_TRUE(logged("1024_768_1334_750")) << console.str();
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.0f);
  // The width is kept at 1334 and the height follows the window's shape: 1334 * 768 / 1024 =
  // 1000.5.
  EXPECT_FLOAT_EQ(Shell::PanelManager::CanvasHeight, 1334.0f * 768 / 1024);
  frames(3);
  EXPECT_EQ(Shell::NetworkManager::PendingEvents(), 1u) << "once per change";

  // Other builds do not watch the window.
  Shell::AppConst::socketType = 1;
  engine().setScreenSize(1334, 750);
  frames(2);
  // Nothing takes events out during this test, so the count is a running total and staying at 1
  // means the second resize added none.
  EXPECT_EQ(Shell::NetworkManager::PendingEvents(), 1u);
}

}  // namespace
