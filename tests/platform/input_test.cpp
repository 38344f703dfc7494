// Pointer input: raycasts through the canvas, the pointer event sequences and the controls
// that take them.
#include <gmock/gmock.h>

#include <functional>

#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/core_test_support.h"
#include "platform/event_system.h"
#include "platform/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace platform::testing {
namespace {

using ::testing::ElementsAre;

// A 1334 x 750 screen with a canvas of the same size: canvas units are pixels, and the
// screen centre (667, 375) is the canvas origin.
class InputTest : public EngineTest {
 protected:
  InputTest() {
    canvasObject = scene().createObject("Canvas");
    canvas = canvasObject->addComponent<Canvas>();
    auto* scaler = canvasObject->addComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334, 750};
    engine->runFrame();
  }
  EventSystem& events() { return engine->eventSystem(); }
  // An image at canvas position (x, y) of the given size, under parent (the canvas).
  GameObject* box(const std::string& name, float x, float y, float w, float h, GameObject* parent = nullptr) {
    GameObject* o = scene().createObject(name, parent ? parent : canvasObject);
    o->addComponent<Image>();
    o->rectTransform()->setAnchoredPosition({x, y});
    o->rectTransform()->setSizeDelta({w, h});
    return o;
  }
  static Vector2 at(float x, float y) { return {667 + x, 375 + y}; }  // canvas point -> screen
  std::string hitName(Vector2 p) {
    GameObject* o = events().raycast(p);
    return o ? o->name() : "none";
  }

  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

// Records every pointer event it gets.
class Probe : public Component, public PointerHandler {
 public:
  Probe(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  bool handlesPointerEvent(PointerEventType) const override { return true; }
  void onPointerEvent(PointerEventType type, PointerEventData&) override {
    static const char* names[] = {"enter",  "exit",     "down", "up",   "click", "drag", "drop",   "scroll", "upd",
                                  "select", "deselect", "move", "init", "begin", "end",  "submit", "cancel"};
    log_->push_back(name_ + "." + names[static_cast<int>(type)]);
  }

 private:
  Log* log_;
  std::string name_;
};

TEST_F(InputTest, RaycastsFindTheFrontmostTargetUnderThePoint) {
  box("back", 0, 0, 200, 100);
  GameObject* front = box("front", 50, 0, 200, 100);
  box("child", -80, 0, 20, 20, scene().find("back"));
  EXPECT_EQ(hitName(at(0, 0)), "front");    // later sibling draws over
  EXPECT_EQ(hitName(at(-80, 0)), "child");  // a child draws over its parent
  EXPECT_EQ(hitName(at(-60, 0)), "back");
  EXPECT_EQ(hitName(at(0, 60)), "none");  // above both
  EXPECT_EQ(events().raycastAll(at(0, 0)).size(), 2u);

  front->getComponent<Image>()->setRaycastTarget(false);
  EXPECT_EQ(hitName(at(0, 0)), "back");
  front->getComponent<Image>()->setRaycastTarget(true);

  // A nested canvas that sorts above wins although it comes first.
  GameObject* top = scene().createObject("top", canvasObject);
  top->setSiblingIndex(0);
  auto* nested = top->addComponent<Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 5;
  box("popup", 0, 0, 40, 40, top);
  EXPECT_EQ(hitName(at(0, 0)), "popup");

  // A canvas group that does not block raycasts hides its subtree; inactive objects miss.
  top->addComponent<CanvasGroup>()->blocksRaycasts = false;
  EXPECT_EQ(hitName(at(0, 0)), "front");
  front->setActive(false);
  EXPECT_EQ(hitName(at(0, 0)), "back");
}

TEST_F(InputTest, ThePointMapsThroughTheCanvasScaleFactor) {
  engine->setScreenSize(2668, 1500);  // scale factor 2
  box("b", 100, 0, 50, 50);
  EXPECT_EQ(hitName({1334 + 200, 750}), "b");
  EXPECT_EQ(hitName({1334 + 100, 750}), "none");
  EXPECT_TRUE(EventSystem::rectangleContainsScreenPoint(*scene().find("b"), {1334 + 210, 760}));
}

// Raycasts keep the rectangles they placed until something that places them changes; each
// edit below must show in the very next raycast, with no frame in between.
TEST_F(InputTest, EveryEditBetweenRaycastsShowsInTheNextOne) {
  GameObject* a = box("a", -200, 0, 100, 100);
  GameObject* b = box("b", 200, 0, 100, 100);
  GameObject* holder = scene().createObject("holder", canvasObject);
  holder->addRectTransform();
  GameObject* raw = scene().createObject("raw", holder);
  auto* rawImage = raw->addComponent<RawImage>();
  raw->rectTransform()->setSizeDelta({60, 60});
  raw->rectTransform()->setAnchoredPosition({0, 200});
  const Vector2 left = at(-200, 0), right = at(200, 0), top = at(0, 200);
  ASSERT_EQ(hitName(left), "a");
  ASSERT_EQ(hitName(top), "raw");

  struct Case {
    const char* edit;
    std::function<void()> apply;
    Vector2 point;
    const char* hit;
  };
  const std::vector<Case> cases = {
      {"move a rectangle",
       [&] {
         a->rectTransform()->setAnchoredPosition({200, 0});
       },
       left, "none"},
      {"it now covers b, drawn earlier", [] {}, right, "b"},
      {"reorder siblings", [&] { b->setSiblingIndex(0); }, right, "a"},
      {"grow b",
       [&] {
         b->rectTransform()->setSizeDelta({900, 100});
       },
       left, "b"},
      {"scale the parent",
       [&] {
         holder->transform().setLocalScale({2, 2, 1});
       },
       at(0, 400), "raw"},
      {"a raw image stops taking rays (a plain field)", [&] { rawImage->raycastTarget = false; }, at(0, 400), "none"},
      {"and takes them again", [&] { rawImage->raycastTarget = true; }, at(0, 400), "raw"},
      {"reparent it under a", [&] { raw->setParent(a, false); }, at(200, 200), "raw"},
      {"disable the image of b", [&] { b->getComponent<Image>()->setEnabled(false); }, left, "none"},
      {"a group that stops rays", [&] { a->addComponent<CanvasGroup>()->blocksRaycasts = false; }, right, "none"},
      {"a plain-field change of it", [&] { a->getComponent<CanvasGroup>()->blocksRaycasts = true; }, right, "a"},
      {"a mask on a clips its child", [&] { a->addComponent<Mask>(); }, at(200, 200), "none"},
      {"a larger screen", [&] { engine->setScreenSize(2668, 1500); }, {1334 + 400, 750}, "a"},
      {"destroyed and gone",
       [&] {
         scene().destroy(a);
         engine->runFrame();
       },
       {1334 + 400, 750},
       "none"},
  };
  for (const Case& c : cases) {
    c.apply();
    EXPECT_EQ(hitName(c.point), c.hit) << "after: " << c.edit;
  }
}

// Layout passes and tweens set the same values every frame; only changes count as edits, so
// a still screen keeps its placed rectangles.
TEST_F(InputTest, SettingTheSameValuesAgainIsNoEdit) {
  GameObject* a = box("a", 10, 20, 30, 40);
  const std::uint64_t before = placementEdits.load();
  a->rectTransform()->setAnchoredPosition({10, 20});
  a->rectTransform()->setSizeDelta({30, 40});
  a->transform().setLocalScale({1, 1, 1});
  a->transform().setLocalEulerAngles({0, 0, 45});  // rotations do not place rectangles here
  a->setActive(true);
  a->getComponent<Image>()->setEnabled(true);
  a->getComponent<Image>()->setRaycastTarget(true);
  EXPECT_EQ(placementEdits.load(), before);
  a->rectTransform()->setSizeDelta({31, 40});
  EXPECT_GT(placementEdits.load(), before);
}

// Widgets derive from the graphics: an image subclass is a target, a hit-test filter picks
// the points that count (asked in the object's own layout space and in pixels from the top),
// a mesh graphic takes rays only when it says so.
class RightHalfImage : public Image, public HitTestFilter {
 public:
  bool isRaycastLocationValid(Vector2 screen, Vector2 local) const override {
    asked.push_back({screen, local});
    return local.x >= 0;
  }
  mutable std::vector<std::pair<Vector2, Vector2>> asked;
};
class MeshGraphic : public Component, public MeshSource {
 public:
  void populateMesh(UIMesh&) const override {}
  bool meshRaycastTarget() const override { return takesRays; }
  bool takesRays = true;
};

TEST_F(InputTest, WidgetGraphicsTakeRaysThroughTheirTypesAndFilters) {
  GameObject* half = scene().createObject("half", canvasObject);
  auto* filter = half->addComponent<RightHalfImage>();
  half->rectTransform()->setSizeDelta({100, 50});
  half->rectTransform()->setAnchoredPosition({-200, 0});
  half->transform().setLocalScale({2, 2, 1});  // 200 x 100 on the canvas
  EXPECT_EQ(hitName(at(-150, 10)), "half");
  ASSERT_EQ(filter->asked.size(), 1u);
  EXPECT_NEAR(filter->asked[0].second.x, 25, 1e-3);  // 50 canvas units right of its pivot, over scale 2
  EXPECT_NEAR(filter->asked[0].second.y, 5, 1e-3);
  EXPECT_NEAR(filter->asked[0].first.y, 750 - (375 + 10), 1e-3);  // from the top
  EXPECT_EQ(hitName(at(-250, 10)), "none");                       // the filter refuses the left half

  GameObject* mesh = scene().createObject("mesh", canvasObject);
  auto* graphic = mesh->addComponent<MeshGraphic>();
  mesh->addRectTransform().setSizeDelta({100, 100});
  mesh->rectTransform()->setAnchoredPosition({200, 0});
  EXPECT_EQ(hitName(at(200, 0)), "mesh");
  graphic->takesRays = false;
  EXPECT_EQ(hitName(at(200, 0)), "none");
}

// A button on a world-space canvas off the axis of a perspective camera.
TEST_F(InputTest, ClicksReachAButtonOnAWorldSpaceCanvasThroughItsCamera) {
  GameObject* camObject = scene().createObject("Camera");
  camObject->transform().setPosition({0, 0, -10});
  auto* camera = camObject->addComponent<Camera>();
  camera->fieldOfView = 90;
  camera->depth = 1;

  GameObject* world = scene().createObject("World");
  auto* worldCanvas = world->addComponent<Canvas>();
  worldCanvas->renderMode = RenderMode::WorldSpace;
  world->rectTransform()->setSizeDelta({400, 300});
  world->transform().setPosition({2, 1, 5});
  world->transform().setLocalScale({0.01f, 0.01f, 1});  // 100 canvas units a world unit
  GameObject* target = scene().createObject("target", world);
  target->addComponent<Image>();
  target->rectTransform()->setSizeDelta({100, 100});
  target->rectTransform()->setAnchoredPosition({50, 0});  // world (2.5, 1, 5)
  int clicks = 0;
  target->addComponent<Button>()->onClick.addListener([&] { ++clicks; });

  Vector2 onScreen;
  ASSERT_TRUE(EventSystem::screenPointOf(*target, onScreen));
  const Vector3 expected = camera->worldToScreenPoint({2.5f, 1, 5});
  EXPECT_NEAR(onScreen.x, expected.x, 0.01f);
  EXPECT_NEAR(onScreen.y, expected.y, 0.01f);
  events().click(onScreen);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(EventSystem::rectangleContainsScreenPoint(*target, onScreen));
  // Just off its edge: 0.5 world units right of its centre.
  const Vector3 off = camera->worldToScreenPoint({3.05f, 1, 5});
  EXPECT_EQ(hitName({off.x, off.y}), "none");

  // A screen-space button over the same point wins; hits behind the camera never count.
  GameObject* front = box("front", onScreen.x - 667, onScreen.y - 375, 20, 20);
  EXPECT_EQ(hitName(onScreen), "front");
  auto hits = events().raycastAll(onScreen);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_TRUE(hits[1].worldSpace);
  EXPECT_NEAR(hits[1].distance, (Vector3{2.5f, 1, 5} - camObject->transform().position()).z * 1.0f, 3.0f);
  front->setActive(false);
  world->transform().setPosition({2, 1, -20});  // behind the camera now
  EXPECT_EQ(hitName(onScreen), "none");
  EXPECT_FALSE(EventSystem::screenPointOf(*target, onScreen));

  // Without a camera that sees the canvas's layer, nothing on it takes input.
  world->transform().setPosition({2, 1, 5});
  ASSERT_TRUE(EventSystem::screenPointOf(*target, onScreen));
  camera->cullingMask = 0;
  EXPECT_EQ(hitName(onScreen), "none");
  EXPECT_EQ(EventSystem::eventCamera(*worldCanvas), nullptr);
}

TEST_F(InputTest, ClicksReachTheButtonThroughItsChildrenAndOnlyWhenItTakesThem) {
  GameObject* b = box("btn", 0, 0, 200, 100);
  auto* button = b->addComponent<Button>();
  box("icon", 0, 0, 20, 20, b);  // an image child with no handler of its own
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);

  events().pointerDown(at(0, 0));
  events().pointerUp(at(300, 0));  // released elsewhere
  EXPECT_EQ(clicks, 1);

  b->addComponent<CanvasGroup>()->interactable = false;
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);
  b->getComponent<CanvasGroup>()->interactable = true;
  b->setActive(false);
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);
  b->setActive(true);
  scene().destroy(b);
  engine->runFrame();
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, ADragSendsItsSequenceAndDropsOnWhatIsUnderThePointer) {
  GameObject* item = box("item", -200, 0, 80, 80);
  GameObject* slot = box("slot", 200, 0, 80, 80);
  item->addComponent<Probe>(&log, "item");
  slot->addComponent<Probe>(&log, "slot");
  events().drag(at(-200, 0), at(200, 0), 2);
  // The half-way point is over nothing: the item is left, then the slot entered.
  EXPECT_THAT(log, ElementsAre("item.enter", "item.down", "item.init", "item.exit", "item.begin", "item.drag",
                               "slot.enter", "item.drag", "item.up", "slot.drop", "item.end"));
  // A press that moves less than the threshold is still a click.
  log.clear();
  events().pointerDown(at(-200, 0));
  events().moveTo(at(-195, 0));
  events().pointerUp(at(-195, 0));
  EXPECT_THAT(log, ElementsAre("slot.exit", "item.enter", "item.down", "item.init", "item.up", "item.click"));
}

TEST_F(InputTest, AFailingHandlerIsReportedAndTheOthersStillRun) {
  GameObject* b = box("btn", 0, 0, 100, 100);
  auto* button = b->addComponent<Button>();
  button->onClick.addListener([] { throw std::runtime_error("handler broke"); });
  b->addComponent<Probe>(&log, "probe");
  events().click(at(0, 0));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("handler broke"));
  EXPECT_THAT(log, ::testing::Contains("probe.click"));
}

TEST_F(InputTest, TogglesFlipOnClickAndAGroupKeepsOneOn) {
  auto* group = canvasObject->addComponent<ToggleGroup>();
  GameObject* a = box("a", -100, 0, 50, 50);
  GameObject* b = box("b", 100, 0, 50, 50);
  auto* ta = a->addComponent<Toggle>();
  auto* tb = b->addComponent<Toggle>();
  ta->setIsOnWithoutNotify(true);
  ta->setGroup(group);
  tb->setGroup(group);
  std::vector<std::string> changes;
  ta->onValueChanged.addListener([&](bool on) { changes.push_back(std::string("a=") + (on ? "1" : "0")); });
  tb->onValueChanged.addListener([&](bool on) { changes.push_back(std::string("b=") + (on ? "1" : "0")); });
  events().click(at(100, 0));
  EXPECT_THAT(changes, ElementsAre("a=0", "b=1"));
  events().click(at(100, 0));  // the last one on stays on
  EXPECT_TRUE(tb->isOn());
  group->allowSwitchOff = true;
  events().click(at(100, 0));
  EXPECT_FALSE(tb->isOn());
  EXPECT_FALSE(group->anyTogglesOn());
}

TEST_F(InputTest, TextInputsTakeFocusOnClickAndReportEachKeystrokeAndTheEnd) {
  GameObject* f = box("field", 0, 0, 300, 40);
  auto* field = f->addComponent<InputField>();
  auto* shown = box("shown", 0, 0, 10, 10, f)->addComponent<Text>();
  field->setTextComponent(shown);
  field->characterLimit = 4;
  std::vector<std::string> changes, ends;
  field->onValueChanged.addListener([&](const std::string& t) { changes.push_back(t); });
  field->onEndEdit.addListener([&](const std::string& t) { ends.push_back(t); });
  field->type("ignored");  // no focus yet
  events().click(at(0, 0));
  ASSERT_TRUE(field->isFocused());
  field->type("hé\bey!\n");
  EXPECT_THAT(changes, ElementsAre("h", "hé", "h", "he", "hey", "hey!"));
  EXPECT_THAT(ends, ElementsAre("hey!"));
  EXPECT_EQ(shown->text(), "hey!");
  EXPECT_FALSE(field->isFocused());
  field->setText("toolong");
  EXPECT_EQ(field->text(), "tool");
}

TEST_F(InputTest, ScrollViewsMoveWithDragsAndDropdownsKeepTheirValueInRange) {
  GameObject* view = box("view", 0, 0, 200, 200);
  auto* scroll = view->addComponent<ScrollRect>();
  GameObject* content = scene().createObject("content", view);
  content->addRectTransform().setSizeDelta({200, 600});
  scroll->setContent(content);
  std::vector<Vector2> positions;
  scroll->onValueChanged.addListener([&](Vector2 p) { positions.push_back(p); });
  events().drag(at(0, -50), at(0, 50), 1);  // content dragged up 100 of 400 scrollable units
  ASSERT_FALSE(positions.empty());
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.75f, 1e-4);

  GameObject* d = box("dropdown", 0, 300, 100, 30);
  auto* dropdown = d->addComponent<Dropdown>();
  auto* caption = box("caption", 0, 0, 10, 10, d)->addComponent<Text>();
  dropdown->options = {"a", "b", "c"};
  dropdown->setCaptionText(caption);
  std::vector<int> values;
  dropdown->onValueChanged.addListener([&](int v) { values.push_back(v); });
  dropdown->setValue(7);
  dropdown->setValue(2);  // unchanged: no event
  dropdown->setValue(-1);
  EXPECT_THAT(values, ElementsAre(2, 0));
  EXPECT_EQ(caption->text(), "a");
  dropdown->clearOptions();
  EXPECT_EQ(caption->text(), "");
}

}  // namespace
}  // namespace platform::testing

namespace platform::testing {
namespace {

class CameraTest : public EngineTest {
 protected:
  Camera* camera(Vector3 at, Vector3 euler = {}) {
    GameObject* o = scene().createObject("Camera");
    o->transform().setPosition(at);
    o->transform().setLocalEulerAngles(euler);
    return o->addComponent<Camera>();
  }
  static void near(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    EXPECT_NEAR(a.z, b.z, 1e-3);
  }
};

TEST_F(CameraTest, PerspectiveProjectionPutsTheViewAxisAtTheScreenCentre) {
  engine->setScreenSize(1000, 500);
  Camera* cam = camera({0, 0, -10});
  cam->fieldOfView = 90;  // the view's half height equals the distance
  near(cam->worldToScreenPoint({0, 0, 0}), {500, 250, 10});
  near(cam->worldToViewportPoint({0, 10, 0}), {0.5f, 1, 10});
  near(cam->worldToViewportPoint({20, 0, 0}), {1, 0.5f, 10});  // aspect 2
  near(cam->screenToWorldPoint({1000, 0, 5}), {10, -5, -5});
}

TEST_F(CameraTest, OrthographicProjectionIgnoresDistance) {
  engine->setScreenSize(800, 400);
  Camera* cam = camera({1, 2, -10});
  cam->orthographic = true;
  cam->orthographicSize = 5;
  near(cam->worldToScreenPoint({1, 7, 30}), {400, 400, 40});
  near(cam->worldToScreenPoint({-9, 2, 0}), {0, 200, 10});
  near(cam->screenToWorldPoint({800, 0, 3}), {11, -3, -7});
}

TEST_F(CameraTest, ARotatedCameraLooksAlongItsTurnedAxisAndRoundTrips) {
  Camera* cam = camera({0, 0, 0}, {0, 90, 0});  // turned to look along +x
  near(cam->worldToScreenPoint({10, 0, 0}), {667, 375, 10});
  EXPECT_LT(cam->worldToScreenPoint({-10, 0, 0}).z, 0);  // behind it
  Camera* tilted = camera({3, -2, 5}, {20, -35, 10});
  for (Vector3 p : {Vector3{1, 2, 30}, Vector3{-4, 6, 12}, Vector3{8, -1, 9}})
    near(tilted->screenToWorldPoint(tilted->worldToScreenPoint(p)), p);
}

}  // namespace
}  // namespace platform::testing
