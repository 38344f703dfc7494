// Pointer input: raycasts through the canvas, the pointer event sequences and the controls
// that take them.
#include <gmock/gmock.h>

#include <functional>
#include <random>
#include <tuple>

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
  // The reference resolution equals the fixture's screen size, so the scale factor is 1 and a test
  // can write positions in canvas units and read them as pixels. One frame runs here so that each
  // test starts from a canvas that has already been through the engine's loop.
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
  // Valid only at the starting screen size, where y grows upwards and the scale factor is 1. Tests
  // that resize the screen write their pixels out instead: after a change to 2668 x 1500 the
  // centre is (1334, 750) and this helper would point at the wrong place.
  static Vector2 at(float x, float y) { return {667 + x, 375 + y}; }  // canvas point -> screen
  // A raycast that meets nothing returns null. Mapping that to "none" lets hits and misses be
  // compared through one string, so no test object may itself be called "none".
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
  // The log is borrowed, not owned, and must outlive the component. Several probes can share one
  // log, which is how the tests see the order of events across objects.
  Probe(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  // Claiming every type makes the object a target for presses, drags, drops and the rest, so what
  // the log leaves out was not sent to it.
  bool handlesPointerEvent(PointerEventType) const override { return true; }
  void onPointerEvent(PointerEventType type, PointerEventData&) override {
    // Indexed by the enum's integer value, so the order here has to follow PointerEventType
    // exactly. A new enumerator needs its name at the same position, or later events are logged
    // under wrong names or read past the end.
    static const char* names[] = {"enter",  "exit",     "down", "up",   "click", "drag", "drop",   "scroll", "upd",
                                  "select", "deselect", "move", "init", "begin", "end",  "submit", "cancel"};
    log_->push_back(name_ + "." + names[static_cast<int>(type)]);
  }

 private:
  Log* log_;
  std::string name_;
};

TEST_F(InputTest, RaycastsFindTheFrontmostTargetUnderThePoint) {
  // Along x, back covers -100 to 100, front -50 to 150 and child -90 to -70. Hence -80 lies on
  // child and back, -60 on back alone, and 0 on both back and front.
  box("back", 0, 0, 200, 100);
  GameObject* front = box("front", 50, 0, 200, 100);
  box("child", -80, 0, 20, 20, scene().find("back"));
  EXPECT_EQ(hitName(at(0, 0)), "front");    // later sibling draws over
  EXPECT_EQ(hitName(at(-80, 0)), "child");  // a child draws over its parent
  EXPECT_EQ(hitName(at(-60, 0)), "back");
  EXPECT_EQ(hitName(at(0, 60)), "none");  // above both
  EXPECT_EQ(events().raycastAll(at(0, 0)).size(), 2u);

  // Clearing the flag takes the image out of raycasts without hiding it, so the point falls
  // through to what lies behind. It is set again because the later steps count on front being hit.
  front->getComponent<Image>()->setRaycastTarget(false);
  EXPECT_EQ(hitName(at(0, 0)), "back");
  front->getComponent<Image>()->setRaycastTarget(true);

  // A nested canvas that sorts above wins although it comes first.
  GameObject* top = scene().createObject("top", canvasObject);
  // Placed first among its siblings, the nested canvas would lose by drawing order, so only its
  // sorting order of 5 can explain the hit on popup.
  top->setSiblingIndex(0);
  auto* nested = top->addComponent<Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 5;
  box("popup", 0, 0, 40, 40, top);
  EXPECT_EQ(hitName(at(0, 0)), "popup");

  // A canvas group that does not block raycasts hides its subtree; inactive objects miss.
  top->addComponent<CanvasGroup>()->blocksRaycasts = false;
  EXPECT_EQ(hitName(at(0, 0)), "front");
  // With popup already ignored because of its group, taking front out as well leaves back as the
  // only candidate.
  front->setActive(false);
  EXPECT_EQ(hitName(at(0, 0)), "back");
}

TEST_F(InputTest, ThePointMapsThroughTheCanvasScaleFactor) {
  // 2668 / 1334 = 2, and the centre moves to pixel (1334, 750). The box at x = 100 with half width
  // 25 then covers pixels 1334 + 150 to 1334 + 250, so an offset of 200 hits while 100, the
  // unscaled position, misses.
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
  // The holder has a rectangle but no graphic, so it can never be hit itself. It is there to be
  // scaled and to show that its child follows.
  GameObject* holder = scene().createObject("holder", canvasObject);
  holder->addRectTransform();
  GameObject* raw = scene().createObject("raw", holder);
  auto* rawImage = raw->addComponent<RawImage>();
  raw->rectTransform()->setSizeDelta({60, 60});
  raw->rectTransform()->setAnchoredPosition({0, 200});
  const Vector2 left = at(-200, 0), right = at(200, 0), top = at(0, 200);
  // These first raycasts also make the event system place its rectangles. Without them the edits
  // below would have nothing stale to replace, and the test would prove little.
  ASSERT_EQ(hitName(left), "a");
  ASSERT_EQ(hitName(top), "raw");

  struct Case {
    const char* edit;
    std::function<void()> apply;
    Vector2 point;
    const char* hit;
  };
  // The cases build on one another and must run in this order. For example, b is found at the left
  // point after growing only because a moved away from there in the first case.
  const std::vector<Case> cases = {
      {"move a rectangle",
       [&] {
         // The object leaves the left point and lands exactly on b. It was created before b, so b
         // still draws over it until the siblings are reordered.
         a->rectTransform()->setAnchoredPosition({200, 0});
       },
       left, "none"},
      {"it now covers b, drawn earlier", [] {}, right, "b"},
      {"reorder siblings", [&] { b->setSiblingIndex(0); }, right, "a"},
      {"grow b",
       [&] {
         // From its centre at 200, a width of 900 reaches from -250 to 650, which takes in the
         // left point at -200.
         b->rectTransform()->setSizeDelta({900, 100});
       },
       left, "b"},
      {"scale the parent",
       [&] {
         // Scaling the holder by 2 about the canvas centre carries its child from y = 200 to y =
         // 400. That is screen y 775, above the 750-pixel screen, and the raycast is still
         // expected to answer there.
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
         // This is the one edit that runs a frame before its raycast, so that the destroyed object
         // is gone when the point is asked. The image of b was disabled earlier, so nothing is
         // left to hit.
         scene().destroy(a);
         engine->runFrame();
       },
       {1334 + 400, 750},
       "none"},
  };
  for (const Case& c : cases) {
    // Nothing may come between the edit and the raycast, since a frame in between could refresh
    // the rectangles and hide a missed change.
    c.apply();
    EXPECT_EQ(hitName(c.point), c.hit) << "after: " << c.edit;
  }
}

// Layout passes and tweens set the same values every frame; only changes count as edits, so
// a still screen keeps its placed rectangles. A move stamps the moved transform and those
// above it, not its siblings.
TEST_F(InputTest, SettingTheSameValuesAgainIsNoEdit) {
  GameObject* a = box("a", 10, 20, 30, 40);
  GameObject* sibling = box("sibling", 0, 0, 10, 10);
  // Both counters are read after the objects are built, because building them may count as edits.
  // Only differences from these values mean something, not the values themselves.
  const std::uint64_t before = placementEdits.load(), movesBefore = moveEdits.load();
  a->rectTransform()->setAnchoredPosition({10, 20});
  // Writing back a value just read must compare equal to the stored one, so a setter that
  // recomputes it through anchors or parents may not drift even slightly.
  a->rectTransform()->setAnchoredPosition3D(a->rectTransform()->anchoredPosition3D());
  a->rectTransform()->setSizeDelta({30, 40});
  a->transform().setLocalPosition(a->transform().localPosition());
  a->transform().setLocalScale({1, 1, 1});
  a->transform().setLocalEulerAngles({0, 0, 45});  // rotations do not place rectangles here
  a->setActive(true);
  a->getComponent<Image>()->setEnabled(true);
  a->getComponent<Image>()->setRaycastTarget(true);
  EXPECT_EQ(placementEdits.load(), before);
  EXPECT_EQ(moveEdits.load(), movesBefore);

  // A single unit, from 30 to 31, is a real change, so it has to raise the move counter while the
  // tree counter stays put.
  a->rectTransform()->setSizeDelta({31, 40});
  EXPECT_EQ(placementEdits.load(), before);  // a move is no change of the tree
  EXPECT_GT(moveEdits.load(), movesBefore);
  // The stamps hold the counter's value at the time of the move. Equality with the current count
  // therefore means that this very edit stamped the transform, not an older one.
  EXPECT_EQ(a->transform().movedAt(), moveEdits.load());
  EXPECT_EQ(a->transform().subtreeMovedAt(), moveEdits.load());
  EXPECT_EQ(canvasObject->transform().subtreeMovedAt(), moveEdits.load());
  // The canvas did not move itself; only something below it did. Keeping the two stamps apart lets
  // a reader tell "place this again" from "look further down".
  EXPECT_LT(canvasObject->transform().movedAt(), moveEdits.load());
  // A sibling with an older subtree stamp can be skipped as a whole, which is the gain from
  // stamping only upwards.
  EXPECT_LT(sibling->transform().subtreeMovedAt(), moveEdits.load());
  // Activity, enabled components and raycast flags of an object stamp it (activity: its
  // parent) and those above, as moves do; only a tree change counts a placement edit.
  const std::uint64_t moved = moveEdits.load();
  a->setActive(false);
  EXPECT_GT(canvasObject->transform().editedAt(), moved);
  // The stamp for activity goes to the parent, so the object's own edit stamp is still zero:
  // neither building it nor the repeated setters above marked it.
  EXPECT_EQ(a->transform().editedAt(), 0u);
  sibling->getComponent<Image>()->setRaycastTarget(false);
  EXPECT_EQ(sibling->transform().editedAt(), moveEdits.load());
  EXPECT_EQ(canvasObject->transform().subtreeMovedAt(), moveEdits.load());
  EXPECT_EQ(placementEdits.load(), before);
  // Reparenting alters the tree itself, so this time the placement counter has to rise.
  sibling->setParent(a);
  EXPECT_GT(placementEdits.load(), before);
}

// Everything a raycast meets, with all that decides its order.
using Hit = std::tuple<GameObject*, int, int, bool, float>;
// The hits stay in the order raycastAll returns them, so comparing two lists also compares their
// order. Distances are compared for exact equality: kept rectangles must yield the same
// floating-point result as fresh ones, not merely a close one.
std::vector<Hit> hitsAt(const EventSystem& events, Vector2 p) {
  std::vector<Hit> out;
  for (const RaycastResult& r : events.raycastAll(p))
    out.emplace_back(r.gameObject, r.sortingOrder, r.depth, r.worldSpace, r.distance);
  return out;
}
// Distance is part of the comparison but is not printed. If both sides of a failure message look
// alike, the distances are what differ.
std::string describe(const std::vector<Hit>& hits) {
  std::string out;
  for (const auto& [o, order, depth, world, distance] : hits)
    out += o->name() + "(" + std::to_string(order) + "," + std::to_string(depth) + (world ? ",w" : "") + ") ";
  return out.empty() ? "none" : out;
}

// The kept rectangles against a fresh event system's, over a grid of screen points: the
// first difference, or "" when every point has the same hits in the same order. `changed`
// tells whether any point's hits differ from `before` (when given), which is then updated.
std::string compareWithFresh(Engine& engine, const EventSystem& kept, std::vector<std::vector<Hit>>* before = nullptr,
                             bool* changed = nullptr, float step = 25) {
  // A newly made event system has no rectangles kept from earlier raycasts, so its answers reflect
  // the scene as it is now. Both systems look at the same engine and nothing is edited during the
  // sweep.
  EventSystem fresh(engine);
  std::vector<std::vector<Hit>> now;
  std::string difference;
  // At the default step of 25 a 1334 x 750 screen gives 54 columns and 31 rows, or 1674 points,
  // each asked of both systems. An object narrower than the step can fall between the points.
  for (float y = 0; y <= static_cast<float>(engine.screenHeight()); y += step)
    for (float x = 0; x <= static_cast<float>(engine.screenWidth()); x += step) {
      std::vector<Hit> mine = hitsAt(kept, {x, y}), theirs = hitsAt(fresh, {x, y});
      // Only the first difference is kept for the message, but the sweep goes on, because the
      // caller's record needs the hits of every point.
      if (mine != theirs && difference.empty())
        difference = "at (" + std::to_string(x) + ", " + std::to_string(y) + "): kept " + describe(mine) + "/ fresh " +
                     describe(theirs);
      // Moving has to wait until the comparison and the message above are done with the list.
      now.push_back(std::move(mine));
    }
  if (before) {
    // The comparison must come before the record is replaced. A resized screen gives a different
    // number of points, so the lists then differ whatever was hit.
    if (changed) *changed = now != *before;
    *before = std::move(now);
  }
  return difference;
}

// A hit-test filter that takes the right half of its rectangle only.
class RightHalfImage : public Image, public HitTestFilter {
 public:
  // The local point is measured from the pivot, so zero divides the rectangle in the middle only
  // while the pivot is centred. Each question is recorded, and the vector is mutable because the
  // method is const.
  bool isRaycastLocationValid(Vector2 screen, Vector2 local) const override {
    asked.push_back({screen, local});
    return local.x >= 0;
  }
  mutable std::vector<std::pair<Vector2, Vector2>> asked;
};

// Raycasts place again only what moved: after each edit below (moves of single objects and
// subtrees, and changes of the tree between them) the kept rectangles give the same hits, in
// the same order, as a fresh placement everywhere on the screen.
TEST_F(InputTest, AfterEachEditTheKeptRectanglesHitAsAFreshPlacement) {
  // The scene mixes the cases that place rectangles differently: stretched children, a parent
  // without a rectangle, a mask, a hit-test filter, a nested canvas with its own order, an
  // inactive subtree and a world-space canvas. Each is the subject of some edit below.
  GameObject* left = box("left", -300, 0, 400, 400);
  GameObject* stretched = box("stretched", 0, 0, 10, 10, left);
  stretched->rectTransform()->stretchToParent();
  GameObject* l1 = box("l1", -100, 100, 100, 100, left);
  GameObject* l2 = box("l2", 100, -100, 100, 100, left);
  GameObject* plain = scene().createObject("plain", left);  // no layout rectangle
  // The later cases on this object rely on it having only a transform; its child p1 still has to
  // follow when it is scaled or moved.
  ASSERT_EQ(plain->rectTransform(), nullptr);
  box("p1", 0, 0, 60, 60, plain);
  GameObject* right = box("right", 300, 0, 300, 300);
  // The mask limits its children to this panel's rectangle. The clipped child is placed at the
  // corner so that part of it sticks out and moving either one changes what can be hit.
  right->addComponent<Mask>();
  GameObject* clipped = box("clipped", 100, 100, 200, 200, right);
  GameObject* half = scene().createObject("half", right);
  half->addComponent<RightHalfImage>();
  half->rectTransform()->setSizeDelta({120, 80});
  half->rectTransform()->setAnchoredPosition({-50, -80});
  GameObject* popup = scene().createObject("popup", canvasObject);
  auto* nested = popup->addComponent<Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 3;
  popup->rectTransform()->setSizeDelta({200, 200});
  box("pop", 0, 0, 100, 100, popup);
  GameObject* hidden = box("hidden", 0, -250, 100, 100);
  GameObject* inner = box("inner", 0, 0, 50, 50, hidden);
  hidden->setActive(false);

  GameObject* camObject = scene().createObject("Camera");
  // World-space canvases are hit through a camera. From z = -10 the canvas at z = 5 is 15 units
  // ahead.
  camObject->transform().setPosition({0, 0, -10});
  camObject->addComponent<Camera>()->fieldOfView = 60;
  GameObject* rig = scene().createObject("rig");  // a plain object above a world-space canvas
  GameObject* world = scene().createObject("World", rig);
  world->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  world->rectTransform()->setSizeDelta({400, 300});
  world->transform().setPosition({-3, -2, 5});
  // At this scale 400 x 300 canvas units become 4 x 3 world units.
  world->transform().setLocalScale({0.01f, 0.01f, 1});
  GameObject* wt = box("wt", 0, 0, 200, 200, world);

  // A second engine gives the last case something to move outside this scene. That move must leave
  // the hits here as they were.
  auto otherEngine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.1), 10);
  GameObject* elsewhere = otherEngine->scene().createObject("elsewhere");

  std::vector<std::vector<Hit>> seen;
  // This first sweep checks the untouched scene, fills the record that the first edit is compared
  // with, and makes the tested event system place everything once.
  ASSERT_EQ(compareWithFresh(*engine, events(), &seen), "");

  struct Case {
    const char* edit;
    std::function<void()> apply;
    // Stating whether hits should change guards against an edit that does nothing visible: kept
    // and fresh would then agree even if the kept rectangles were never updated.
    bool changesHits = true;
  };
  // The edits accumulate, so each starts from the scene the earlier ones left. Inserting or
  // reordering cases can change whether a later one alters any hits.
  const std::vector<Case> cases = {
      {"move a leaf",
       [&] {
         l1->rectTransform()->setAnchoredPosition({-150, 40});
       }},
      {"move a panel with its children",
       [&] {
         left->rectTransform()->setAnchoredPosition({-250, 60});
       }},
      {"grow a panel: its stretched child follows",
       [&] {
         left->rectTransform()->setSizeDelta({500, 260});
       }},
      {"the pivot of a leaf",
       [&] {
         l2->rectTransform()->setPivot({0, 0});
       }},
      {"the anchors of a leaf",
       [&] {
         // Setting the two anchors apart makes the rectangle depend on the parent's size as well
         // as its position. Both are set before the next raycast, so the state between them is not
         // checked.
         l1->rectTransform()->setAnchorMin({0, 0});
         l1->rectTransform()->setAnchorMax({0.2f, 0.5f});
       }},
      {"scale an object with no rectangle",
       [&] {
         plain->transform().setLocalScale({2.5f, 1.5f, 1});
       }},
      {"move an object with no rectangle",
       [&] {
         plain->transform().setLocalPosition({-80, 90, 0});
       }},
      {"a world position",
       [&] {
         l2->transform().setPosition({420, 500, 0});
       }},
      {"offsets",
       [&] {
         l1->rectTransform()->setOffsetMin({-200, -120});
       }},
      {"stretch to the parent", [&] { l2->rectTransform()->stretchToParent(); }},
      {"move the masked panel: what it clips follows",
       [&] {
         right->rectTransform()->setAnchoredPosition({350, 100});
       }},
      {"move a filtered image: its local points follow",
       [&] {
         half->rectTransform()->setAnchoredPosition({60, 20});
       }},
      {"scale a nested canvas that sorts on its own",
       [&] {
         popup->transform().setLocalScale({1.8f, 1.8f, 1});
       }},
      {"move the plain object above a world-space canvas",
       [&] {
         rig->transform().setPosition({4, 3, 0});
       }},
      {"scale the world-space canvas",
       [&] {
         world->transform().setLocalScale({0.015f, 0.02f, 1});
       }},
      {"moves in two subtrees between raycasts",
       [&] {
         // One raycast has to pick up moves in three places, two of them under the main canvas and
         // one under the world-space canvas. Stopping after the first moved subtree would leave
         // the others stale.
         stretched->transform().setLocalScale({0.5f, 0.5f, 1});
         clipped->rectTransform()->setAnchoredPosition({-90, -60});
         wt->rectTransform()->setSizeDelta({80, 300});
       }},
      {"a move and back",
       [&] {
         // The object is stamped as moved twice, yet ends up where it was. Placing it again is
         // allowed, but the result must be identical.
         const Vector2 size = l1->rectTransform()->sizeDelta();
         l1->rectTransform()->setSizeDelta({10, 10});
         l1->rectTransform()->setSizeDelta(size);
       },
       false},
      {"a move inside an inactive object",
       [&] {
         // Nothing shows while the parent is inactive. The next case activates it, and the inner
         // box must then appear at its new place, not the one it had when last looked at.
         inner->rectTransform()->setAnchoredPosition({80, 0});
       },
       false},
      {"which then shows", [&] { hidden->setActive(true); }},
      {"reparent, then move",
       [&] {
         // A change of the tree and a move fall between the same two raycasts. The move applies to
         // the new parent, so handling only one of them gives the wrong rectangle.
         l1->setParent(right, false);
         l1->rectTransform()->setAnchoredPosition({0, -100});
       }},
      {"deactivate a panel, then move in it",
       [&] {
         // The move happens inside a panel that has just been switched off, and it must not be
         // lost when the following case switches the panel on again.
         left->setActive(false);
         l2->rectTransform()->setAnchoredPosition({0, 0});
       }},
      {"activate it", [&] { left->setActive(true); }},
      {"reorder, then move",
       [&] {
         right->setSiblingIndex(0);
         popup->rectTransform()->setAnchoredPosition({200, -200});
       }},
      {"a leaf's raycast flag off", [&] { l2->getComponent<Image>()->setRaycastTarget(false); }},
      {"and on again, with a move in the same panel",
       [&] {
         // Here a flag change and a move fall in one panel between two raycasts, on different
         // children; noticing one must not hide the other.
         l2->getComponent<Image>()->setRaycastTarget(true);
         stretched->rectTransform()->setSizeDelta({-100, -100});
       }},
      {"a leaf's image disabled", [&] { clipped->getComponent<Image>()->setEnabled(false); }},
      {"and enabled", [&] { clipped->getComponent<Image>()->setEnabled(true); }},
      {"a leaf deactivated, and one in another panel moved",
       [&] {
         l2->setActive(false);
         clipped->rectTransform()->setAnchoredPosition({40, 40});
       }},
      {"and activated", [&] { l2->setActive(true); }},
      {"the mask disabled: what it clipped shows", [&] { right->getComponent<Mask>()->setEnabled(false); }},
      {"and enabled", [&] { right->getComponent<Mask>()->setEnabled(true); }},
      {"the nested canvas disabled: it sorts with its root", [&] { popup->getComponent<Canvas>()->setEnabled(false); }},
      {"and enabled after a move in it",
       [&] {
         // The move is made while the canvas component is disabled and its content sorts with the
         // root. Enabling it must restore its own order at the new position.
         popup->rectTransform()->setAnchoredPosition({-200, 150});
         popup->getComponent<Canvas>()->setEnabled(true);
       }},
      {"the world-space canvas deactivated", [&] { world->setActive(false); }},
      {"and activated", [&] { world->setActive(true); }},
      {"a raycast flag on the world-space canvas", [&] { wt->getComponent<Image>()->setRaycastTarget(false); }},
      {"a layer", [&] { left->setLayer(5); }, false},
      {"a larger screen, then a move",
       [&] {
         // The grid grows to 81 x 41 points with the screen, so the record counts as changed by
         // its size alone; the comparison with the fresh system is what tests this case.
         engine->setScreenSize(2000, 1000);
         half->transform().setLocalScale({3, 3, 1});
       }},
      {"a move on another engine's scene",
       [&] {
         elsewhere->transform().setLocalPosition({5, 5, 5});
       },
       false},
  };
  for (const Case& c : cases) {
    c.apply();
    bool changed = false;
    // The call also refreshes the record, so each edit is measured against the state just before
    // it. The change flag is checked separately, to tell wrong hits from an edit that had no
    // visible effect.
    EXPECT_EQ(compareWithFresh(*engine, events(), &seen, &changed), "") << "after: " << c.edit;
    EXPECT_EQ(changed, c.changesHits) << "the hits did not change as expected after: " << c.edit;
  }
}

// A handler that moves things while a drag runs: its moves show at the drag's next raycast.
class OnDrag : public Component, public PointerHandler {
 public:
  // The callable is stored for the component's lifetime and usually captures test locals by
  // reference, so those must last as long as events can reach it.
  explicit OnDrag(std::function<void(PointerEventType, PointerEventData&)> f) : f_(std::move(f)) {}
  bool handlesPointerEvent(PointerEventType) const override { return true; }
  void onPointerEvent(PointerEventType type, PointerEventData& data) override { f_(type, data); }

 private:
  std::function<void(PointerEventType, PointerEventData&)> f_;
};

TEST_F(InputTest, WhatAHandlerMovesDuringADragIsUnderTheNextRaycast) {
  // The slot starts far from the drag's path. If the move made in the handler went unnoticed, the
  // pointer would meet nothing at (200, 0) and the log would stay empty.
  GameObject* slot = box("slot", 400, 300, 80, 80);
  slot->addComponent<Probe>(&log, "slot");
  GameObject* item = box("item", -200, 0, 80, 80);
  item->addComponent<OnDrag>([&](PointerEventType type, PointerEventData&) {
    // The slot jumps to where the drag ends as soon as the drag begins.
    if (type == PointerEventType::BeginDrag) slot->rectTransform()->setAnchoredPosition({200, 0});
  });
  // With two steps the pointer goes to (0, 0) first, where the drag begins and the slot jumps, and
  // then to (200, 0), where the slot now is. One step would leave no later move to enter it.
  events().drag(at(-200, 0), at(200, 0), 2);
  EXPECT_THAT(log, ElementsAre("slot.enter", "slot.drop"));
}

// Random edits, mostly moves, against a fresh placement after each batch.
TEST_F(InputTest, RandomEditsHitAsAFreshPlacement) {
  // A fixed seed makes a failure repeat from run to run. The standard leaves the algorithms of the
  // distributions open, so another standard library may produce a different scene and other edits
  // from the same seed.
  std::mt19937 random(20261230);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  // Gives an index from 0 to n - 1. It needs n of at least 1, as n - 1 wraps around for an
  // unsigned zero.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

  GameObject* camObject = scene().createObject("Camera");
  camObject->transform().setPosition({0, 0, -10});
  camObject->addComponent<Camera>()->fieldOfView = 60;
  GameObject* world = scene().createObject("World");
  world->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  world->rectTransform()->setSizeDelta({600, 400});
  world->transform().setPosition({0, 0, 5});
  world->transform().setLocalScale({0.01f, 0.01f, 1});

  // The world canvas is listed, so it is edited like the rest. The main canvas is not: it never
  // moves, and no object is reparented directly to it.
  std::vector<GameObject*> objects{world};
  // A std::function is used because the lambda calls itself. The top level gets 5 children and
  // deeper ones 0 to 3, and recursion ends at depth 3, which keeps the tree small enough to sweep
  // hundreds of times.
  std::function<void(GameObject*, int)> grow = [&](GameObject* parent, int depth) {
    const int n = depth == 0 ? 5 : static_cast<int>(pick(4));
    for (int i = 0; i < n; ++i) {
      GameObject* o = scene().createObject("n" + std::to_string(objects.size()), parent);
      objects.push_back(o);
      if (chance(0.15)) {
        // About one object in seven has only a transform, so rectangles also end up below parents
        // that have none.
        o->transform().setLocalPosition({uniform(-100, 100), uniform(-100, 100), 0});  // no rectangle
      } else {
        // Three quarters get a plain image, a fifth of those with the flag off; about 7.5% get the
        // filtered one, and the rest have a rectangle but no graphic.
        if (chance(0.75))
          o->addComponent<Image>()->setRaycastTarget(chance(0.8));
        else if (chance(0.3))
          o->addComponent<RightHalfImage>();
        // This also runs for objects that have just been given an image, and the same calls then
        // size whichever rectangle comes back. The braces below matter too: they evaluate the
        // random draws from left to right, which parentheses would not promise.
        RectTransform& r = o->addRectTransform();
        r.setSizeDelta({uniform(20, 250), uniform(20, 200)});
        r.setAnchoredPosition({uniform(-300, 300), uniform(-200, 200)});
        if (chance(0.1)) o->addComponent<Mask>();
        if (chance(0.1)) {
          auto* c = o->addComponent<Canvas>();
          c->overrideSorting = chance(0.7);
          c->sortingOrder = static_cast<int>(pick(5));
        }
      }
      // Growing after the parent's components are set means children are built under masks and
      // nested canvases that already exist.
      if (depth < 3) grow(o, depth + 1);
    }
  };
  grow(canvasObject, 0);
  // Starting at depth 1 gives the world canvas at most 3 children and one level less than the main
  // canvas.
  grow(world, 1);

  auto move = [&](GameObject* o) -> std::string {
    RectTransform* r = o->rectTransform();
    // The first three cases need only a transform, and the others use the rectangle pointer.
    // Objects without one draw from 0 to 2, so any new case that needs only a transform must go
    // before the rectangle cases.
    switch (pick(r ? 8 : 3)) {
      case 0:
        // The range includes negative factors, which mirror a rectangle, and factors near zero,
        // which make it almost flat.
        o->transform().setLocalScale({uniform(-2, 2), uniform(-2, 2), 1});
        return "scale";
      case 1:
        o->transform().setLocalPosition({uniform(-300, 300), uniform(-300, 300), uniform(-1, 1)});
        return "local";
      case 2:
        o->transform().setPosition({uniform(-300, 300), uniform(-300, 300), uniform(-1, 1)});
        return "world";
      case 3:
        r->setAnchoredPosition({uniform(-300, 300), uniform(-200, 200)});
        return "anchored";
      case 4:
        // Sizes can be negative, so inverted or empty rectangles are covered as well.
        r->setSizeDelta({uniform(-50, 300), uniform(-50, 300)});
        return "size";
      case 5:
        r->setPivot({uniform(0, 1), uniform(0, 1)});
        return "pivot";
      case 6:
        // Drawing the minimum from 0 to 0.5 and the maximum from 0.5 to 1 keeps the anchors in
        // order on both axes.
        r->setAnchorMin({uniform(0, 0.5f), uniform(0, 0.5f)});
        r->setAnchorMax({uniform(0.5f, 1), uniform(0.5f, 1)});
        return "anchors";
      default:
        r->setOffsetMax({uniform(-100, 100), uniform(-100, 100)});
        return "offset";
    }
  };
  auto restructure = [&](GameObject* o) -> std::string {
    switch (pick(7)) {
      case 0:
        o->setActive(!o->activeSelf());
        return "active";
      case 4:
        // Many objects have no mask, and then nothing happens although the edit is still named.
        // The canvas, image and target cases work the same way, so a name in a failure message
        // does not prove that anything changed.
        if (auto* mask = o->getComponent<Mask>()) mask->setEnabled(!mask->enabled());
        return "mask";
      case 5:
        if (auto* canvas = o->getComponent<Canvas>()) canvas->setEnabled(!canvas->enabled());
        return "canvas";
      case 6:
        if (auto* image = o->getComponent<Image>()) image->setEnabled(!image->enabled());
        return "enabled";
      case 1: {
        GameObject* parent = objects[pick(objects.size())];
        // Putting an object under its own descendant would close a loop in the tree, so such a
        // draw is dropped and reported as "none".
        if (parent->isChildOf(*o)) return "none";
        o->setParent(parent, chance(0.5));
        return "parent";
      }
      case 2:
        // The index may exceed the number of siblings, so an index past the end is exercised too.
        o->setSiblingIndex(static_cast<int>(pick(4)));
        return "sibling";
      default:
        if (auto* image = o->getComponent<Image>()) image->setRaycastTarget(!image->raycastTarget());
        return "target";
    }
  };

  for (int step = 0; step < 300; ++step) {
    std::string edits;
    // One to three edits go between raycasts, so that combinations are tested and not just single
    // changes.
    const int n = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < n; ++i) {
      GameObject* o = objects[pick(objects.size())];
      edits += o->name() + ":" + (chance(0.85) ? move(o) : restructure(o)) + " ";
    }
    // The coarser step of 40 gives 34 x 19 = 646 points instead of 1674, which keeps 300 sweeps
    // affordable. No record is passed, since a random edit may well change nothing.
    const std::string difference = compareWithFresh(*engine, events(), nullptr, nullptr, 40);
    // The run stops at the first difference, because later steps would start from rectangles
    // already known to be wrong. The message lists just this step's edits; the state after the
    // step before it still matched.
    if (!difference.empty()) {
      ADD_FAILURE() << "step " << step << " after " << edits << ": " << difference;
      break;
    }
  }
}

// Widgets derive from the graphics: an image subclass is a target, a hit-test filter picks
// the points that count (asked in the object's own layout space and in pixels from the top),
// a mesh graphic takes rays only when it says so.
class MeshGraphic : public Component, public MeshSource {
 public:
  // The mesh stays empty, yet the test expects a hit, so rays are decided by the object's
  // rectangle and the answer below, not by the mesh's shape.
  void populateMesh(UIMesh&) const override {}
  bool meshRaycastTarget() const override { return takesRays; }
  bool takesRays = true;
};

TEST_F(InputTest, WidgetGraphicsTakeRaysThroughTheirTypesAndFilters) {
  // The doubled rectangle covers -300 to -100 across the canvas, with its pivot at -200. The point
  // at -150 is 50 canvas units to the right, or 25 in local units; the one at -250 gives -25,
  // which the filter refuses.
  GameObject* half = scene().createObject("half", canvasObject);
  auto* filter = half->addComponent<RightHalfImage>();
  half->rectTransform()->setSizeDelta({100, 50});
  half->rectTransform()->setAnchoredPosition({-200, 0});
  half->transform().setLocalScale({2, 2, 1});  // 200 x 100 on the canvas
  EXPECT_EQ(hitName(at(-150, 10)), "half");
  // One raycast must ask the filter exactly once. The checks below read that first entry, so the
  // raycast on the left half has to come after them.
  ASSERT_EQ(filter->asked.size(), 1u);
  EXPECT_NEAR(filter->asked[0].second.x, 25, 1e-3);  // 50 canvas units right of its pivot, over scale 2
  EXPECT_NEAR(filter->asked[0].second.y, 5, 1e-3);
  EXPECT_NEAR(filter->asked[0].first.y, 750 - (375 + 10), 1e-3);  // from the top
  EXPECT_EQ(hitName(at(-250, 10)), "none");                       // the filter refuses the left half

  GameObject* mesh = scene().createObject("mesh", canvasObject);
  auto* graphic = mesh->addComponent<MeshGraphic>();
  // No image is added to this object, so its rectangle has to be created explicitly.
  mesh->addRectTransform().setSizeDelta({100, 100});
  mesh->rectTransform()->setAnchoredPosition({200, 0});
  EXPECT_EQ(hitName(at(200, 0)), "mesh");
  // A plain field has no setter that could announce the change, so the raycast must read it anew
  // each time.
  graphic->takesRays = false;
  EXPECT_EQ(hitName(at(200, 0)), "none");
}

// A button on a world-space canvas off the axis of a perspective camera.
TEST_F(InputTest, ClicksReachAButtonOnAWorldSpaceCanvasThroughItsCamera) {
  GameObject* camObject = scene().createObject("Camera");
  camObject->transform().setPosition({0, 0, -10});
  auto* camera = camObject->addComponent<Camera>();
  // With a 90 degree field of view the half height equals the distance: 15 world units over 375
  // pixels, or 25 pixels a unit, at the canvas. The target at (2.5, 1) therefore appears at pixel
  // (729.5, 400).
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
  // The point comes from the same class that does the raycasts, so it is first checked against the
  // camera's own projection before the click relies on it.
  ASSERT_TRUE(EventSystem::screenPointOf(*target, onScreen));
  const Vector3 expected = camera->worldToScreenPoint({2.5f, 1, 5});
  EXPECT_NEAR(onScreen.x, expected.x, 0.01f);
  EXPECT_NEAR(onScreen.y, expected.y, 0.01f);
  events().click(onScreen);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(EventSystem::rectangleContainsScreenPoint(*target, onScreen));
  // Just off its edge: 0.5 world units right of its centre.
  const Vector3 off = camera->worldToScreenPoint({3.05f, 1, 5});
  // The target ends at world x = 3, pixel 742. The point at 3.05 is pixel 743.25, only just
  // outside, so even a small error in the mapping through the camera would show.
  EXPECT_EQ(hitName({off.x, off.y}), "none");

  // A screen-space button over the same point wins; hits behind the camera never count.
  GameObject* front = box("front", onScreen.x - 667, onScreen.y - 375, 20, 20);
  EXPECT_EQ(hitName(onScreen), "front");
  auto hits = events().raycastAll(onScreen);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_TRUE(hits[1].worldSpace);
  // The depth along the view axis is 15 and the straight line from the camera about 15.24; the
  // tolerance of 3 accepts either measure.
  EXPECT_NEAR(hits[1].distance, (Vector3{2.5f, 1, 5} - camObject->transform().position()).z * 1.0f, 3.0f);
  // The box in front has to go first, or it would be hit whatever happens to the world-space
  // canvas.
  front->setActive(false);
  world->transform().setPosition({2, 1, -20});  // behind the camera now
  EXPECT_EQ(hitName(onScreen), "none");
  EXPECT_FALSE(EventSystem::screenPointOf(*target, onScreen));

  // Without a camera that sees the canvas's layer, nothing on it takes input.
  world->transform().setPosition({2, 1, 5});
  // The canvas is back in view, so the point is computed afresh and the button could be hit there.
  // The miss that follows is then due to the culling mask alone.
  ASSERT_TRUE(EventSystem::screenPointOf(*target, onScreen));
  camera->cullingMask = 0;
  EXPECT_EQ(hitName(onScreen), "none");
  EXPECT_EQ(EventSystem::eventCamera(*worldCanvas), nullptr);
}

TEST_F(InputTest, ClicksReachTheButtonThroughItsChildrenAndOnlyWhenItTakesThem) {
  GameObject* b = box("btn", 0, 0, 200, 100);
  auto* button = b->addComponent<Button>();
  // The icon covers the centre, so the clicks below hit it first and have to be passed up to the
  // parent that handles them.
  box("icon", 0, 0, 20, 20, b);  // an image child with no handler of its own
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);

  events().pointerDown(at(0, 0));
  // The button ends at x = 100. A click needs the release on the same target as the press, so this
  // pair adds nothing.
  events().pointerUp(at(300, 0));  // released elsewhere
  EXPECT_EQ(clicks, 1);

  // A group that is not interactable still blocks rays, so the button is found but must refuse the
  // click.
  b->addComponent<CanvasGroup>()->interactable = false;
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);
  b->getComponent<CanvasGroup>()->interactable = true;
  b->setActive(false);
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);
  b->setActive(true);
  scene().destroy(b);
  // The frame lets the destruction finish, and the click then checks that nothing still refers to
  // the removed button.
  engine->runFrame();
  events().click(at(0, 0));
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, ADragSendsItsSequenceAndDropsOnWhatIsUnderThePointer) {
  // The boxes end 40 units from their centres, so the half-way point at (0, 0) is well clear of
  // both, and a drag in two steps shows leaving and entering as separate events.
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
  // The previous drag left the pointer over the slot, which is why the slot's exit heads the new
  // log. The 5 pixels moved here start no drag, so neither begin nor drag appears and the release
  // counts as a click.
  events().pointerDown(at(-200, 0));
  events().moveTo(at(-195, 0));
  events().pointerUp(at(-195, 0));
  EXPECT_THAT(log, ElementsAre("slot.exit", "item.enter", "item.down", "item.init", "item.up", "item.click"));
}

TEST_F(InputTest, AFailingHandlerIsReportedAndTheOthersStillRun) {
  GameObject* b = box("btn", 0, 0, 100, 100);
  auto* button = b->addComponent<Button>();
  // The button is added before the probe on the same object, so the failure comes from a component
  // that does not stand last. It must end up in the error list, not escape from the click and stop
  // the probe from being told.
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
  // The toggle is switched on before it joins the group, so the group starts with exactly one
  // member on and no event has been sent.
  ta->setIsOnWithoutNotify(true);
  ta->setGroup(group);
  tb->setGroup(group);
  std::vector<std::string> changes;
  ta->onValueChanged.addListener([&](bool on) { changes.push_back(std::string("a=") + (on ? "1" : "0")); });
  tb->onValueChanged.addListener([&](bool on) { changes.push_back(std::string("b=") + (on ? "1" : "0")); });
  events().click(at(100, 0));
  // The old toggle reports that it is off before the new one reports that it is on, so no listener
  // sees two members on at once.
  EXPECT_THAT(changes, ElementsAre("a=0", "b=1"));
  events().click(at(100, 0));  // the last one on stays on
  EXPECT_TRUE(tb->isOn());
  // The same click that had no effect a moment ago now switches the toggle off, leaving the group
  // with none on.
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
  // Had this text been taken, it would appear as the first entries in the list of changes.
  field->type("ignored");  // no focus yet
  events().click(at(0, 0));
  ASSERT_TRUE(field->isFocused());
  // The backspace takes away the whole accented letter, although it is two bytes in UTF-8. The
  // final text is four characters, which just fits the limit, and the newline ends the edit
  // instead of being added.
  field->type("hé\bey!\n");
  EXPECT_THAT(changes, ElementsAre("h", "hé", "h", "he", "hey", "hey!"));
  EXPECT_THAT(ends, ElementsAre("hey!"));
  EXPECT_EQ(shown->text(), "hey!");
  EXPECT_FALSE(field->isFocused());
  // The limit also applies to text set from code: 7 characters are cut to the first 4.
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
  // The content is 600 high in a view of 200, which leaves 400 to scroll. Moving it up by 100 from
  // the top, where the position is 1, gives 1 - 100 / 400 = 0.75.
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
  // With three options 7 is clamped to 2 and the later -1 to 0. The event carries the clamped
  // value, and setting 2 again compares equal after clamping, so two events are expected from
  // three calls.
  dropdown->setValue(7);
  dropdown->setValue(2);  // unchanged: no event
  dropdown->setValue(-1);
  EXPECT_THAT(values, ElementsAre(2, 0));
  EXPECT_EQ(caption->text(), "a");
  // Without options there is nothing to show, so the caption has to be emptied and not keep the
  // last choice.
  dropdown->clearOptions();
  EXPECT_EQ(caption->text(), "");
}

}  // namespace
}  // namespace platform::testing

namespace platform::testing {
namespace {

class CameraTest : public EngineTest {
 protected:
  // Only the position and the angles, in degrees, are set; the lens keeps its defaults until the
  // test changes it. With zero angles the camera looks along +z.
  Camera* camera(Vector3 at, Vector3 euler = {}) {
    GameObject* o = scene().createObject("Camera");
    o->transform().setPosition(at);
    o->transform().setLocalEulerAngles(euler);
    return o->addComponent<Camera>();
  }
  // Compares each coordinate on its own within 0.001, which leaves room for single-precision
  // rounding in the projections.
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
  // The third coordinate of a projected point is its distance along the view axis, here 10, not a
  // depth scaled to a fixed range.
  near(cam->worldToScreenPoint({0, 0, 0}), {500, 250, 10});
  near(cam->worldToViewportPoint({0, 10, 0}), {0.5f, 1, 10});
  near(cam->worldToViewportPoint({20, 0, 0}), {1, 0.5f, 10});  // aspect 2
  // At depth 5 the view is 5 high and 10 wide on either side of the axis. The bottom right corner
  // is therefore (10, -5), at z = -10 + 5.
  near(cam->screenToWorldPoint({1000, 0, 5}), {10, -5, -5});
}

TEST_F(CameraTest, OrthographicProjectionIgnoresDistance) {
  engine->setScreenSize(800, 400);
  Camera* cam = camera({1, 2, -10});
  cam->orthographic = true;
  // This is half the height of the view, so 10 world units fill 400 pixels and the width is 20. A
  // point 5 above the camera is at the top edge whether it is 10 or 40 units away.
  cam->orthographicSize = 5;
  near(cam->worldToScreenPoint({1, 7, 30}), {400, 400, 40});
  near(cam->worldToScreenPoint({-9, 2, 0}), {0, 200, 10});
  // The right bottom corner is 10 to the right of and 5 below the camera at (1, 2); the given
  // depth of 3 only shifts z from -10 to -7.
  near(cam->screenToWorldPoint({800, 0, 3}), {11, -3, -7});
}

TEST_F(CameraTest, ARotatedCameraLooksAlongItsTurnedAxisAndRoundTrips) {
  Camera* cam = camera({0, 0, 0}, {0, 90, 0});  // turned to look along +x
  near(cam->worldToScreenPoint({10, 0, 0}), {667, 375, 10});
  // The sign of the third coordinate is the only sign that a point is behind the camera, so
  // callers must check it before they use x and y.
  EXPECT_LT(cam->worldToScreenPoint({-10, 0, 0}).z, 0);  // behind it
  Camera* tilted = camera({3, -2, 5}, {20, -35, 10});
  // The projected point keeps its depth, which is what makes it possible to go back to the world.
  // All three angles are nonzero, so an inverse that undid the turns in the wrong order would miss
  // the starting point.
  for (Vector3 p : {Vector3{1, 2, 30}, Vector3{-4, 6, 12}, Vector3{8, -1, 9}})
    near(tilted->screenToWorldPoint(tilted->worldToScreenPoint(p)), p);
}

}  // namespace
}  // namespace platform::testing
