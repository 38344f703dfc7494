// Scene graph: lifecycle callbacks, deferred destruction, look-ups, transforms, layout
// rectangles and instantiation from templates and from objects.
#include <gmock/gmock.h>

#include <algorithm>

#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/object_desc.h"
#include "platform/core_test_support.h"

namespace platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SceneTest = EngineTest;

TEST_F(SceneTest, LifecycleCallbacksFollowActivationAndEnabling) {
  GameObject* parent = scene().createObject("parent");
  parent->setActive(false);
  GameObject* child = scene().createObject("child", parent);
  // The recorder appends its id and the callback's name to the shared log, so the order across
  // components can be compared as one list.
  auto* rec = child->addComponent<Recorder>(&log, "c");
  EXPECT_THAT(log, IsEmpty()) << "no awake on an inactive object";

  parent->setActive(true);
  rec->setEnabled(false);
  rec->setEnabled(true);
  parent->setActive(false);
  rec->setEnabled(false);  // inactive: no callback
  rec->setEnabled(true);
  // The component was enabled again while its object was inactive, so activation now calls
  // onEnable. Awake does not run a second time.
  parent->setActive(true);
  EXPECT_THAT(log, ElementsAre("c.awake", "c.onEnable", "c.onDisable", "c.onEnable", "c.onDisable", "c.onEnable"));

  // Moving under an inactive parent deactivates too.
  log.clear();
  GameObject* hidden = scene().createObject("hidden");
  hidden->setActive(false);
  // The child's own active flag is untouched. What counts is the whole chain of parents, so going
  // back to the root enables it again.
  child->setParent(hidden);
  child->setParent(nullptr);
  EXPECT_THAT(log, ElementsAre("c.onDisable", "c.onEnable"));
}

TEST_F(SceneTest, AddingToAnActiveObjectAwakensAtOnceAndStartsNextFrame) {
  GameObject* o = scene().createObject("o");
  o->addComponent<Recorder>(&log, "r");
  EXPECT_THAT(log, ElementsAre("r.awake", "r.onEnable"));
  engine->runFrame();
  // only() keeps just the named callbacks, so the earlier awake and onEnable do not show up here.
  EXPECT_THAT(only(log, {"start", "fixedUpdate", "update"}),
              ElementsAre("r.start", "r.fixedUpdate", "r.fixedUpdate", "r.fixedUpdate", "r.fixedUpdate",
                          "r.fixedUpdate", "r.update"))
      << "start comes before the first fixed step and update; 0.1 s holds five 0.02 s steps";
}

// destroy() only marks the object. The tree goes at the end of the frame, and raw pointers such as
// root and kidRec must not be used after that. The weak handles show what was freed.
TEST_F(SceneTest, DestroyIsDeferredAndWeakHandlesExpire) {
  GameObject* root = scene().createObject("root");
  GameObject* kid = scene().createObject("kid", root);
  root->addComponent<Recorder>(&log, "root");
  auto* kidRec = kid->addComponent<Recorder>(&log, "kid");
  std::weak_ptr<GameObject> rootHandle = root->weak();
  std::weak_ptr<Component> kidComponent = kidRec->weak();
  // This lock keeps the memory of the child alive past its destruction, so that its state can
  // still be examined below.
  std::shared_ptr<GameObject> held = kid->weak().lock();  // a script that kept the object locked
  // Runs one whole frame first, so that start and the enabling callbacks are over before the log
  // is cleared.
  engine->runFrame();
  log.clear();

  scene().destroy(root);
  EXPECT_TRUE(root->destroyPending());
  EXPECT_FALSE(root->destroyed());
  EXPECT_EQ(scene().find("root/kid"), kid) << "still in the scene until the end of the frame";
  engine->runFrame();

  EXPECT_TRUE(rootHandle.expired());
  // The held object is still in memory but has let go of its components, so their handles expire
  // all the same.
  EXPECT_TRUE(kidComponent.expired());
  EXPECT_TRUE(held->destroyed());
  EXPECT_EQ(held->parent(), nullptr);
  EXPECT_THAT(held->components(), IsEmpty());
  EXPECT_EQ(scene().find("root"), nullptr);
  // The frame still ran for them, then onDisable for all before onDestroy for all.
  EXPECT_THAT(
      only(log, {"onGUI", "onDisable", "onDestroy"}),
      ElementsAre("root.onGUI", "kid.onGUI", "root.onDisable", "kid.onDisable", "root.onDestroy", "kid.onDestroy"));
}

// A component that, when its object goes, destroys a sibling component at once, as a
// script's OnDestroy may.
class SiblingKiller : public Recorder {
 public:
  // The flag picks the callback that kills the victim: true for onDisable, false for onDestroy.
  SiblingKiller(Log* log, std::string id, bool inDisable) : Recorder(log, std::move(id)), inDisable_(inDisable) {}
  // Not owned, and set after construction because the victim may be added after the killer. While
  // it is null the component only records.
  Component* victim = nullptr;

 protected:
  void onDisable() override {
    // Records first, so the killer's own entry precedes whatever the victim logs.
    Recorder::onDisable();
    // Runs while the object is being taken down, so the scene must cope with its components
    // changing in the middle of that.
    if (inDisable_ && victim) gameObject()->scene().destroyImmediate(victim);
  }
  void onDestroy() override {
    Recorder::onDestroy();
    if (!inDisable_ && victim) gameObject()->scene().destroyImmediate(victim);
  }

 private:
  bool inDisable_;
};

// Tries both callbacks with both orders of adding, as the victim may or may not have had its own
// callback when the killer strikes. Whatever the victim has already been through must not be
// repeated, and whatever it still lacks must not be left out.
TEST_F(SceneTest, ASiblingDestroyedDuringItsObjectsDestructionIsDisabledAndDestroyedOnce) {
  for (bool inDisable : {true, false}) {
    for (bool victimFirst : {true, false}) {
      log.clear();
      GameObject* o = scene().createObject("o");
      Recorder* victim = victimFirst ? o->addComponent<Recorder>(&log, "v") : nullptr;
      auto* killer = o->addComponent<SiblingKiller>(&log, "k", inDisable);
      // Added after the killer in the cases where the victim does not come first.
      if (!victim) victim = o->addComponent<Recorder>(&log, "v");
      killer->victim = victim;
      // Drops the awake and onEnable entries, leaving only what the destruction logs.
      log.clear();
      scene().destroyImmediate(o);
      // Counts entries instead of comparing the whole list, because the order differs between the
      // four cases.
      EXPECT_EQ(std::count(log.begin(), log.end(), "v.onDisable"), 1)
          << "inDisable " << inDisable << ", victim first " << victimFirst;
      EXPECT_EQ(std::count(log.begin(), log.end(), "v.onDestroy"), 1)
          << "inDisable " << inDisable << ", victim first " << victimFirst;
      EXPECT_EQ(std::count(log.begin(), log.end(), "k.onDisable"), 1);
    }
  }
}

TEST_F(SceneTest, DestroyingComponentsAndNeverActiveObjects) {
  GameObject* o = scene().createObject("o");
  auto* a = o->addComponent<Recorder>(&log, "a");
  o->addComponent<Camera>();
  // Destroying one component follows the same delay as an object: look-ups still find it until the
  // frame ends, and the object and its camera stay.
  scene().destroy(a);
  EXPECT_EQ(o->getComponent<Recorder>(), a);
  engine->runFrame();
  EXPECT_EQ(o->getComponent<Recorder>(), nullptr);
  EXPECT_NE(o->getComponent<Camera>(), nullptr);
  EXPECT_EQ(log.back(), "a.onDestroy");

  // Never awake, so no onDisable/onDestroy; destroyImmediate acts at once.
  log.clear();
  GameObject* sleeping = scene().createObject("sleeping");
  sleeping->setActive(false);
  sleeping->addComponent<Recorder>(&log, "s");
  auto handle = sleeping->weak();
  scene().destroyImmediate(sleeping);
  // No frame has run in between, so the object must have been freed inside destroyImmediate. From
  // here on the raw pointer is dangling.
  EXPECT_TRUE(handle.expired());
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(SceneTest, FindByNameAndPathSeesActiveObjectsOnly) {
  GameObject* canvas = scene().createObject("Canvas");
  GameObject* content = scene().createObject("Content", canvas);
  GameObject* actions = scene().createObject("Actions", content);
  GameObject* btn1 = scene().createObject("Btn1", actions);
  // Two siblings share a name, so a path search that settles for the first match would miss the
  // second one's child.
  GameObject* other = scene().createObject("Actions", content);  // same name, earlier has no Btn2
  GameObject* btn2 = scene().createObject("Btn2", other);
  GameObject* hiddenParent = scene().createObject("Hidden", canvas);
  GameObject* hiddenChild = scene().createObject("Inner", hiddenParent);
  hiddenParent->setActive(false);

  struct Case {
    std::string query;
    GameObject* expected;
  };
  // A leading slash ties the path to a root object. Without it the first name may match at any
  // depth, which is how "Content/Actions/Btn1" is found below Canvas. An empty step, as in
  // "Content//Actions", matches nothing.
  for (const Case& c : std::vector<Case>{
           {"Btn1", btn1},
           {"Content/Actions/Btn1", btn1},
           {"Actions/Btn2", btn2},  // tries the second "Actions" too
           {"/Canvas/Content", content},
           {"/Content", nullptr},  // not a root
           {"Inner", nullptr},     // under an inactive object
           {"Hidden/Inner", nullptr},
           {"Content//Actions", nullptr},
           {"Missing", nullptr},
           {"", nullptr},
       })
    EXPECT_EQ(scene().find(c.query), c.expected) << c.query;

  // Here the path starts at the canvas's own children and goes down one level per name, so "Btn1"
  // alone is not found although it lies deeper in the tree.
  for (const Case& c : std::vector<Case>{
           {"Content/Actions/Btn1", btn1},
           {"Hidden/Inner", hiddenChild},  // relative look-ups include inactive children
           {"", canvas},
           {"Btn1", nullptr},  // direct children only
       })
    EXPECT_EQ(canvas->findChild(c.query), c.expected) << c.query;
}

TEST_F(SceneTest, FindByTagAndLayerNames) {
  GameObject* a = scene().createObject("a");
  GameObject* b = scene().createObject("b");
  GameObject* c = scene().createObject("c", b);
  for (GameObject* o : {a, b, c}) o->setTag("ForwardCamera");
  a->setActive(false);
  // The inactive object a carries the tag too and was created first, but is passed over.
  EXPECT_EQ(scene().findWithTag("ForwardCamera"), b);
  EXPECT_THAT(scene().findAllWithTag("ForwardCamera"), ElementsAre(b, c));
  EXPECT_EQ(scene().findWithTag("GuiCamera"), nullptr);

  EXPECT_EQ(layerFromName("Default"), 0);
  EXPECT_EQ(layerFromName("UI"), 5);
  EXPECT_EQ(layerFromName("Forward"), 8);
  EXPECT_EQ(layerFromName("Battle"), 9);
  // Names are matched by exact case, and an unknown one gives -1.
  EXPECT_EQ(layerFromName("ui"), -1);
  EXPECT_EQ(layerToName(5), "UI");
  EXPECT_EQ(layerToName(3), "");
  // A layer is also a bit in masks such as cullingMask, built as 1 << layer, and a 32-bit mask has
  // bits 0 to 31.
  EXPECT_THROW(a->setLayer(32), std::invalid_argument);
}

TEST_F(SceneTest, WorldPositionHonoursParentsAndSetParentKeepsWhatItIsAskedTo) {
  GameObject* parent = scene().createObject("parent");
  parent->transform().setLocalPosition({10, 0, 0});
  parent->transform().setLocalScale({2, 2, 1});
  GameObject* child = scene().createObject("child", parent);
  child->transform().setLocalPosition({1, 2, 3});
  // The parent's scale applies to the local position before its own position is added: 10 + 2 * 1
  // = 12 and 0 + 2 * 2 = 4, with z unscaled at 3.
  EXPECT_EQ(child->transform().position(), Vector3(12, 4, 3));
  EXPECT_EQ(child->transform().lossyScale(), Vector3(2, 2, 1));

  child->transform().setPosition({0, 0, -100});
  // The reverse of the sum above: (0 - 10) / 2 = -5 in x.
  EXPECT_EQ(child->transform().localPosition(), Vector3(-5, 0, -100));

  GameObject* other = scene().createObject("other");
  other->transform().setLocalPosition({0, 5, 0});
  child->setParent(other, true);
  EXPECT_EQ(child->transform().position(), Vector3(0, 0, -100));
  // The new parent has scale 1, so the child takes over the old parent's factor of 2 to keep its
  // size in the world.
  EXPECT_EQ(child->transform().localScale(), Vector3(2, 2, 1));
  child->setParent(parent, false);
  // Without keeping the world position the local values carry over unchanged. The y of -5 came
  // from the move under other, which sits at y 5.
  EXPECT_EQ(child->transform().localPosition(), Vector3(0, -5, -100));

  // The child is already below this parent, so the move would close a loop in the tree. It is
  // refused with an exception.
  EXPECT_THROW(parent->setParent(child), std::invalid_argument);
}

TEST_F(SceneTest, ComponentLookUpsSearchUpAndDown) {
  GameObject* canvas = scene().createObject("Canvas");
  auto* outerCanvas = canvas->addComponent<Canvas>();
  GameObject* panel = scene().createObject("Panel", canvas);
  GameObject* hidden = scene().createObject("Hidden", panel);
  GameObject* leaf = scene().createObject("Leaf", hidden);
  // The cameras are added in another order than the tree's, so the results below show that
  // look-ups follow the tree and not the order of creation.
  auto* hiddenCamera = hidden->addComponent<Camera>();
  auto* leafCamera = leaf->addComponent<Camera>();
  auto* panelCamera = panel->addComponent<Camera>();
  hidden->setActive(false);

  EXPECT_EQ(leaf->getComponentInParent<Canvas>(), outerCanvas) << "inactive objects on the way are skipped";
  EXPECT_EQ(leaf->getComponentInParent<Camera>(), panelCamera);
  // The search upwards begins at the object itself, so with inactive objects included the leaf
  // finds its own camera.
  EXPECT_EQ(leaf->getComponentInParent<Camera>(true), leafCamera);
  EXPECT_THAT(canvas->getComponentsInChildren<Camera>(), ElementsAre(panelCamera));
  EXPECT_THAT(canvas->getComponentsInChildren<Camera>(true), ElementsAre(panelCamera, hiddenCamera, leafCamera))
      << "depth first, each object's own before its children's";
  // The starting object is inactive too, so by default even its own camera is not returned.
  EXPECT_EQ(hidden->getComponentInChildren<Camera>(), nullptr);
  EXPECT_EQ(hidden->getComponentInChildren<Camera>(true), hiddenCamera);
  EXPECT_THAT(scene().findObjectsOfType<Camera>(), ElementsAre(panelCamera));
}

TEST_F(SceneTest, SiblingOrder) {
  GameObject* p = scene().createObject("p");
  GameObject* a = scene().createObject("a", p);
  GameObject* b = scene().createObject("b", p);
  GameObject* c = scene().createObject("c", p);
  a->setAsLastSibling();
  EXPECT_THAT(p->children(), ElementsAre(b, c, a));
  // An index past the end is not an error: the child simply becomes the last one.
  c->setSiblingIndex(99);
  EXPECT_THAT(p->children(), ElementsAre(b, a, c));
  c->setAsFirstSibling();
  EXPECT_EQ(c->siblingIndex(), 0);
  // The order is now c, b, a.
  EXPECT_EQ(a->siblingIndex(), 2);
}

// ---- layout rectangles ----

class LayoutTest : public EngineTest {
 protected:
  // Sets up a 1600 x 750 screen and a root canvas scaled by height alone, since matchWidthOrHeight
  // is 1. The scale is then 750 / 750 = 1 and one canvas unit is one pixel, which keeps the
  // numbers in the tests simple.
  LayoutTest() {
    engine->setScreenSize(1600, 750);
    canvas = scene().createObject("Canvas");
    canvas->addComponent<Canvas>();
    scaler = canvas->addComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334, 750};
    scaler->matchWidthOrHeight = 1;
  }
  RectTransform& rectUnder(GameObject* parent, const char* name) {
    return scene().createObject(name, parent)->addRectTransform();
  }
  GameObject* canvas;
  CanvasScaler* scaler;
};

TEST_F(LayoutTest, RootCanvasFollowsTheScreenThroughItsScaler) {
  ASSERT_NE(canvas->rectTransform(), nullptr) << "a canvas brings its own layout rectangle";
  EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1600, 750)) << "matching height at 750 high: scale 1";
  engine->setScreenSize(2668, 1500);
  // The scale is 1500 / 750 = 2, so the canvas measures 2668 / 2 by 1500 / 2.
  EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1334, 750));
  scaler->matchWidthOrHeight = 0;
  engine->setScreenSize(1334, 1500);
  // Matching the width gives 1334 / 1334 = 1, so the canvas keeps the full height of 1500.
  EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1334, 1500));
  scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
  EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1334, 1500));
}

TEST_F(LayoutTest, StretchedRectanglesCoverTheirParents) {
  RectTransform& root = rectUnder(canvas, "UIRoot");
  root.setSizeDelta({40, 40});
  root.setAnchoredPosition({7, 7});
  // Clears the size and position set just before: both offsets are zero afterwards. The rectangle
  // below is relative to the central pivot, hence its corner at -800, -375.
  root.stretchToParent();
  EXPECT_EQ(root.rect(), (Rect{-800, -375, 1600, 750}));
  EXPECT_EQ(root.offsetMin(), Vector2(0, 0));
  EXPECT_EQ(root.offsetMax(), Vector2(0, 0));

  // Insets through the offsets, then a stretched child of the inset one.
  root.setOffsetMin({10, 20});
  root.setOffsetMax({-30, -40});
  // Each offset is measured from the parent's matching corner: 1600 - 10 - 30 = 1560 and 750 - 20
  // - 40 = 690.
  EXPECT_EQ(root.rect().size(), Vector2(1560, 690));
  EXPECT_EQ(root.offsetMin(), Vector2(10, 20)) << "setting the upper corner keeps the lower one";
  // Uneven insets shift the centre by half the sum of the two offsets: (10 - 30) / 2 and (20 - 40)
  // / 2.
  EXPECT_EQ(root.gameObject().transform().localPosition(), Vector3(-10, -10, 0));
  RectTransform& inner = rectUnder(&root.gameObject(), "inner");
  inner.stretchToParent();
  EXPECT_EQ(inner.rect().size(), Vector2(1560, 690));
}

TEST_F(LayoutTest, AnchoredRectanglesSitRelativeToTheirAnchor) {
  // A 200 x 100 picture centred on the lower-right corner anchor, then moved by its pivot so
  // its own lower-right corner sits 10 left of and 10 above the screen's.
  RectTransform& logo = rectUnder(canvas, "Logo");
  logo.setAnchorMin({1, 0});
  logo.setAnchorMax({1, 0});
  logo.setSizeDelta({200, 100});
  const Vector2 offset{-10, 10};
  // The anchored position places the pivot, not the corner, so the way from corner to pivot is
  // added: -10 - 100 = -110 and 10 + 50 = 60.
  logo.setAnchoredPosition({offset.x + (0.5f - 1) * 200, offset.y + (0.5f - 0) * 100});
  EXPECT_EQ(logo.rect(), (Rect{-100, -50, 200, 100}));
  const Vector3 centre = logo.gameObject().transform().localPosition();
  // The anchor lies at 800, -375 from the canvas centre, which puts the picture's centre at 690,
  // -315.
  EXPECT_EQ(centre, Vector3(800 - 10 - 100, -375 + 10 + 50, 0));

  // Local position and anchored position are one value seen from two places.
  logo.gameObject().transform().setLocalPosition({0, 0, 1});
  // The anchor's place is taken off the local position: 0 - 800 and 0 + 375.
  EXPECT_EQ(logo.anchoredPosition(), Vector2(-800, 375));
  EXPECT_EQ(logo.anchoredPosition3D(), Vector3(-800, 375, 1));

  // Reparenting without keeping the world position keeps the layout values.
  GameObject* panel = scene().createObject("Panel", canvas);
  panel->addRectTransform().stretchToParent();
  logo.setAnchoredPosition({5, 6});
  logo.gameObject().setParent(panel, false);
  EXPECT_EQ(logo.anchoredPosition(), Vector2(5, 6));
  EXPECT_EQ(logo.sizeDelta(), Vector2(200, 100));
}

// ---- instantiation ----

// Copies itself and keeps a reference into its own tree, to check clone remapping.
class Linker : public Component {
 public:
  int value = 0;
  // Points into the same tree without owning it.
  GameObject* target = nullptr;
  // Stays at -1 until awake runs, so a test can tell a missing awake from one that ran too early.
  int valueAtAwake = -1;
  // The copy constructor also copies target, which at this point still refers to the original's
  // tree. The remapping step that follows has to correct it.
  std::shared_ptr<Component> clone() const override { return std::make_shared<Linker>(*this); }
  // The map leads from each original object to its copy.
  void remapAfterClone(const CloneMap& map) override { target = map.object(target); }

 protected:
  // Notes the value as it stood at this moment, which shows whether configuring or copying was
  // finished before awake.
  void awake() override { valueAtAwake = value; }
};

// Does not override clone(), so copying an object leaves this component out.
class NotCopied : public Component {};

class InstantiateTest : public EngineTest {
 protected:
  InstantiateTest() {
    // The function runs for each Linker built from a template. It looks up a child by path, so the
    // whole subtree must exist before components are configured. The factory belongs to the
    // fixture, so the test type is registered here and not in the global one.
    factory.add<Linker>("Linker", [](Linker& l, const ComponentProps& p) {
      l.value = p.getInt("value");
      l.target = l.gameObject()->findChild(p.getString("target"));
    });
    registerCoreComponents(factory);
  }

  // A template with three levels: a stretched root with a Linker, an inactive Content and a button
  // with a camera. The error cases below change it by index, so reordering the children or
  // components here would break them.
  ObjectDesc popup() const {
    ObjectDesc d;
    d.name = "SystemTips";
    d.layer = "Forward";
    d.rect = RectDesc{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    d.components.push_back({"Linker", {{"value", "7"}, {"target", "Content/Btn1"}}});
    ObjectDesc content;
    content.name = "Content";
    content.active = false;
    ObjectDesc btn;
    btn.name = "Btn1";
    btn.tag = "Button";
    btn.transform.localPosition = {1, 2, 3};
    btn.components.push_back({"Camera",
                              {{"clearFlags", "SolidColor"},
                               {"backgroundColor", "#FF000080"},
                               {"depth", "2"},
                               {"cullingMask", "UI|Forward"}}});
    // push_back stores a copy, so the button must be complete before it is added, and likewise
    // Content before it goes into the root.
    content.children.push_back(btn);
    d.children.push_back(content);
    return d;
  }

  ComponentFactory factory;
};

TEST_F(InstantiateTest, BuildsATreeFromATemplateAndConfiguresBeforeAwake) {
  GameObject* parent = scene().createObject("ForwardRoot");
  GameObject* tips = scene().instantiate(popup(), parent, &factory);

  EXPECT_EQ(tips->name(), "SystemTips");
  EXPECT_EQ(tips->parent(), parent);
  EXPECT_EQ(tips->layer(), 8);
  EXPECT_EQ(tips->rectTransform()->anchorMax(), Vector2(1, 1));
  auto* linker = tips->getComponent<Linker>();
  ASSERT_NE(linker, nullptr);
  // Awake running before the properties were applied would have recorded the initial 0.
  EXPECT_EQ(linker->valueAtAwake, 7);
  GameObject* btn = tips->findChild("Content/Btn1");
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(linker->target, btn) << "configure could look up a child";
  // The button is active itself but stands under the inactive Content.
  EXPECT_FALSE(btn->activeInHierarchy());
  EXPECT_EQ(btn->tag(), "Button");
  EXPECT_EQ(btn->transform().localPosition(), Vector3(1, 2, 3));
  auto* camera = btn->getComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->clearFlags, CameraClearFlags::SolidColor);
  // The last two hex digits are the alpha: 80 is 128, out of 255.
  EXPECT_EQ(camera->backgroundColor, (Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_EQ(camera->depth, 2);
  // The mask names UI and Forward, layers 5 and 8, which makes 32 + 256 = 288.
  EXPECT_EQ(camera->cullingMask, (1 << 5) | (1 << 8));
}

TEST_F(InstantiateTest, TemplateErrorsNameTheCulpritAndLeaveNothingBehind) {
  // Each case damages one spot of the template and lists pieces the message must contain, such as
  // the type, the property or the path of the object at fault.
  struct Case {
    std::string what;
    std::function<void(ObjectDesc&)> spoil;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"unknown type",
       [](ObjectDesc& d) {
         // Adds the unknown type to the deepest object, so the message has to give the full path
         // from the root.
         d.children[0].children[0].components.push_back({"Slider", {}});
       },
       {"unknown component type 'Slider'", "'SystemTips/Content/Btn1'"}},
      {"unknown property",
       [](ObjectDesc& d) { d.components[0].properties["valeu"] = "1"; },
       {"'Linker'", "'SystemTips'", "unknown property 'valeu'"}},
      {"bad value",
       [](ObjectDesc& d) { d.children[0].children[0].components[0].properties["depth"] = "deep"; },
       {"'Camera'", "property 'depth'", "'deep'"}},
      {"bad enum",
       [](ObjectDesc& d) { d.children[0].children[0].components[0].properties["clearFlags"] = "Solid"; },
       {"'clearFlags'", "SolidColor"}},
      {"unknown layer",
       [](ObjectDesc& d) { d.children[0].layer = "Bogus"; },
       {"unknown layer 'Bogus'", "'SystemTips/Content'"}},
  };
  for (const auto& c : cases) {
    // A fresh template for each case, so the damage of one does not carry over to the next.
    ObjectDesc d = popup();
    c.spoil(d);
    try {
      scene().instantiate(d, nullptr, &factory);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::runtime_error& e) {
      for (const auto& part : c.expected) EXPECT_THAT(e.what(), HasSubstr(part)) << c.what;
    }
    // The exception must leave no half-built tree behind: the scene has no root objects at all, as
    // before the call.
    EXPECT_THAT(scene().roots(), IsEmpty()) << c.what;
  }
}

TEST_F(InstantiateTest, CopiesAnObjectDeeply) {
  GameObject* original = scene().instantiate(popup(), nullptr, &factory);
  original->addComponent<NotCopied>();
  // Changed after the original awoke with 7, so the copy can only get 9 from the live object and
  // not from the template.
  original->getComponent<Linker>()->value = 9;
  original->rectTransform()->setSizeDelta({-4, -4});

  // The copy becomes a child of the object being copied, so the children to copy must be settled
  // before it is attached. Otherwise the copying would meet its own result.
  GameObject* copy = scene().instantiate(*original, original);  // under the original itself
  EXPECT_EQ(copy->name(), "SystemTips(Clone)");
  EXPECT_EQ(copy->parent(), original);
  // Content and the new copy.
  EXPECT_EQ(original->childCount(), 2u);
  EXPECT_EQ(copy->childCount(), 1u) << "the copy does not contain itself";
  EXPECT_EQ(copy->rectTransform()->sizeDelta(), Vector2(-4, -4));
  EXPECT_EQ(copy->getComponent<NotCopied>(), nullptr) << "clone() returned null";

  auto* linker = copy->getComponent<Linker>();
  ASSERT_NE(linker, nullptr);
  // The copy has an awake of its own, run after its values were in place. A value merely copied
  // along would still be 7.
  EXPECT_EQ(linker->valueAtAwake, 9);
  EXPECT_EQ(linker->target, copy->findChild("Content/Btn1")) << "reference remapped to the copy";
  GameObject* btn = copy->findChild("Content/Btn1");
  ASSERT_NE(btn, nullptr);
  EXPECT_FALSE(btn->parent()->activeSelf()) << "inactive children are copied as inactive";
  EXPECT_EQ(btn->getComponent<Camera>()->depth, 2);
  // The copy has a camera of its own, so changing one does not affect the other.
  EXPECT_NE(btn->getComponent<Camera>(), original->findChild("Content/Btn1")->getComponent<Camera>());
}

TEST_F(SceneTest, GlobalFactoryHasTheEngineDataComponents) {
  ObjectDesc d;
  d.name = "ForwardCanvas";
  d.components.push_back({"Canvas", {{"overrideSorting", "true"}, {"sortingOrder", "1"}}});
  d.components.push_back(
      {"CanvasScaler",
       {{"uiScaleMode", "ScaleWithScreenSize"}, {"referenceResolution", "1334,750"}, {"matchWidthOrHeight", "1"}}});
  // No factory is passed, so the global one has to know these component types and parse their
  // properties.
  GameObject* o = scene().instantiate(d);
  EXPECT_TRUE(o->getComponent<Canvas>()->overrideSorting);
  EXPECT_EQ(o->getComponent<Canvas>()->sortingOrder, 1);
  EXPECT_EQ(o->getComponent<CanvasScaler>()->referenceResolution, Vector2(1334, 750));
  // Matching by height makes the canvas 750 high on any screen. A width of 1334 also needs the
  // fixture's default screen to have the proportions of the reference resolution.
  EXPECT_EQ(o->rectTransform()->rect().size(), Vector2(1334, 750));
}

TEST_F(SceneTest, SendMessageReachesEveryComponent) {
  GameObject* o = scene().createObject("o");
  o->addComponent<Recorder>(&log, "a");
  auto* b = o->addComponent<Recorder>(&log, "b");
  b->setEnabled(false);
  log.clear();
  EXPECT_TRUE(o->sendMessage("Say", "hi"));
  // The result tells whether some component handled the message. An unknown name gives false and
  // leaves the log as it was.
  EXPECT_FALSE(o->sendMessage("Other", "hi"));
  EXPECT_THAT(log, ElementsAre("a.msg hi", "b.msg hi")) << "disabled components get messages too";
}

}  // namespace
}  // namespace platform::testing
