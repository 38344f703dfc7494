// Panels: loading by name from their bundle, the duplicate and "Guanka" rules, closing,
// giving the bundle back when destroyed, and the logical canvas size.
#include <gtest/gtest.h>

#include "assets/panel_manager.h"
#include "assets_fixture.h"
#include "boot/app_facade.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/scene.h"
#include "scripting/lua_behaviour.h"

namespace {

// Fixture for panels in classic mode: a canvas with a scaler, a "UIRoot" tagged object below it,
// and two bundles on disk. A request travels from PanelManager to the registered resource manager,
// which loads the bundle; the finished panel then appears under the root some frames later.
class PanelTest : public assets_test::AssetsTest {
 protected:
  PanelTest() {
    Shell::Facade::ResetRegistry();
    // PanelManager gets at the resource manager through the registry, so the fixture's manager has
    // to be registered before make() is called.
    Shell::AppFacade::Instance().AddManager(Shell::ManagerName::Resource, manager);
    canvas = engine().scene().createObject("Canvas");
    canvas->addComponent<platform::Canvas>();
    scaler = canvas->addComponent<platform::CanvasScaler>();
    scaler->referenceResolution = {1334, 750};
    scaler->matchWidthOrHeight = 1;
    root = engine().scene().createObject("UIRoot", canvas);
    root->setTag("UIRoot");
    putManifest({{"ui/main.abpk", {}}, {"ui/guanka.abpk", {}}});
    putBundle("ui/main.abpk", {"MainPanel", "OtherPanel"});
    putBundle("ui/guanka.abpk", {"GuankaPanel"});
    // Comes after the manifest has been written, since initializing reads it.
    initializeClassic();
  }
  // This body runs before the base fixture is torn down, so the registry lets go of the resource
  // manager while it still exists.
  ~PanelTest() override { Shell::Facade::ResetRegistry(); }

  // Kept out of the constructor because creating the manager already adjusts the canvas; a test
  // sets the screen size or adds the forward root first.
  Shell::PanelManager* make() {
    return Shell::AppFacade::Instance().AddManager<Shell::PanelManager>(Shell::ManagerName::Panel);
  }
  // References held on a loaded bundle, or -1 when it is not loaded, which keeps "gone" apart from
  // "loaded with none".
  int refs(const std::string& full) {
    auto it = manager->m_LoadedAssetBundles.find(full);
    return it == manager->m_LoadedAssetBundles.end() ? -1 : it->second->m_ReferencedCount;
  }
  bool loadedUnder(const std::string& name) { return root->findChild(name) != nullptr; }

  platform::GameObject* canvas = nullptr;
  platform::CanvasScaler* scaler = nullptr;
  platform::GameObject* root = nullptr;
};

TEST_F(PanelTest, APanelLoadsFromItsLowerCasedBundleUnderItsPanelName) {
  Shell::PanelManager* panels = make();
  auto func = std::make_shared<assets_test::RecordingFunction>();
  // The bundle name is lower-cased to "main" and the panel name gets the suffix, "MainPanel".
  panels->CreatePanel("Main", "Main", func);
  ASSERT_TRUE(runUntil([&] { return loadedUnder("MainPanel"); })) << console.str();
  platform::GameObject* panel = root->findChild("MainPanel");
  EXPECT_EQ(panel->layer(), platform::layerFromName("UI"));
  auto* behaviour = panel->getComponent<Shell::LuaBehaviour>();
  ASSERT_NE(behaviour, nullptr);
  EXPECT_EQ(behaviour->abName, "main");
  EXPECT_TRUE(logged("CreatePanel::>> MainPanel"));
  ASSERT_EQ(func->calls.size(), 1u);
  // The callback is handed the new panel as its first argument, wrapped in a script reference.
  auto* ref = std::get_if<std::shared_ptr<Shell::ScriptRef>>(&func->calls[0][0]);
  ASSERT_TRUE(ref && *ref);
  EXPECT_EQ(dynamic_cast<Shell::ScriptSceneObject&>(**ref).lock().get(), panel);
  EXPECT_EQ(panels->lockTime, 0.0f);

  // Already there: nothing, no new reference.
  const int before = refs("ui/main.abpk");
  // Names the same panel with the suffix already on it and the bundle in lower case; both
  // spellings lead to the panel that stands there.
  panels->CreatePanel("main", "MainPanel", nullptr);
  frames(5);
  EXPECT_EQ(refs("ui/main.abpk"), before);
  EXPECT_EQ(root->childCount(), 1u);

  // Closing by either name; destroying the panel gives its bundle reference back.
  panels->ClosePanel("Main");
  frames(1);
  EXPECT_FALSE(loadedUnder("MainPanel"));
  EXPECT_EQ(refs("ui/main.abpk"), before - 1);
}

// The duplicate check looks at panels that already stand under the root. Two requests made in the
// same frame both pass it and give two objects.
TEST_F(PanelTest, TwoRequestsBeforeTheFirstCompletesMakeTwoAndGuankaWaitsForTheLock) {
  Shell::PanelManager* panels = make();
  panels->CreatePanel("main", "Other", nullptr);
  panels->CreatePanel("main", "Other", nullptr);
  panels->CreatePanel("guanka", "Guanka", nullptr);  // within 3 s of a request still loading
  ASSERT_TRUE(runUntil([&] { return root->childCount() == 2; })) << console.str();
  // Further frames give a wrongly accepted "Guanka" request the time to show up.
  frames(5);
  EXPECT_EQ(root->childCount(), 2u);
  EXPECT_FALSE(loadedUnder("GuankaPanel"));
  panels->CreatePanel("guanka", "Guanka", nullptr);  // the lock is clear once loads completed
  EXPECT_TRUE(runUntil([&] { return loadedUnder("GuankaPanel"); })) << console.str();
}

TEST_F(PanelTest, AMissingPanelIsNamedInTheLog) {
  Shell::PanelManager* panels = make();
  panels->CreatePanel("main", "Absent", nullptr);
  // Nothing will appear that could be waited for, so a fixed number of frames is run.
  frames(20);
  EXPECT_TRUE(logged("CreatePanel: the bundle main has no panel AbsentPanel")) << console.str();
  EXPECT_EQ(root->childCount(), 0u);
}

// The fourth argument selects the forward layer: the parent is the object tagged "ForwardRoot" and
// the layer is "Forward". Closing must look there too, not just under the UI root.
TEST_F(PanelTest, ATopLayerPanelGoesToTheBattlesForwardLayer) {
  platform::GameObject* forward = engine().scene().createObject("ForwardRoot");
  forward->setTag("ForwardRoot");
  Shell::PanelManager* panels = make();
  panels->CreatePanel("main", "Main", nullptr, true);
  ASSERT_TRUE(runUntil([&] { return forward->findChild("MainPanel") != nullptr; })) << console.str();
  platform::GameObject* panel = forward->findChild("MainPanel");
  EXPECT_EQ(panel->layer(), platform::layerFromName("Forward"));
  EXPECT_FALSE(loadedUnder("MainPanel"));
  panels->ClosePanel("Main");
  frames(1);
  EXPECT_EQ(forward->findChild("MainPanel"), nullptr);
}

TEST_F(PanelTest, TheCanvasSizeFollowsTheScreen) {
  engine().setScreenSize(1024, 768);  // 4:3 is narrower than 1334:750: match the width
  make();
  // The scaler started at 1, so 0 is the manager's doing. 1024/768 is about 1.33 against 1334/750,
  // about 1.78, so the width stays 1334 and the height becomes 1334 * 3/4 = 1000.5.
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.0f);
  EXPECT_FLOAT_EQ(Shell::PanelManager::CanvasWidth, 1334);
  EXPECT_FLOAT_EQ(Shell::PanelManager::CanvasHeight, 1334.0f * 3 / 4);
  EXPECT_TRUE(canvas->getComponent<platform::Canvas>()->overrideSorting);
  EXPECT_EQ(canvas->getComponent<platform::Canvas>()->sortingOrder, 2);
}

// The GUI camera when there is one, else a camera on the UI root or above it.
TEST_F(PanelTest, WorldToScreenPointUsesTheGuiCameraElseTheOneAboveTheUiRoot) {
  engine().setScreenSize(1000, 500);
  Shell::PanelManager* panels = make();
  platform::GameObject* item = engine().scene().createObject("item");
  item->transform().setPosition({3, 2, 0});
  EXPECT_EQ(panels->WorldToScreenPoint(item), platform::Vector3{});  // no camera at all

  auto* above = canvas->addComponent<platform::Camera>();  // at the origin: item is behind it
  above->orthographic = true;
  above->orthographicSize = 5;  // 10 units high, 20 wide on 2:1
  // 500 pixels over 10 units are 50 per unit, measured from the screen centre at (500, 250): the
  // item at (3, 2) lands on (650, 350). The depth is given as 0.
  EXPECT_EQ(panels->WorldToScreenPoint(item), (platform::Vector3{500 + 3 * 50, 250 + 2 * 50, 0}));

  platform::GameObject* gui = engine().scene().createObject("GuiCamera");
  // The canvas camera is still there, so a changed result shows that the tagged one takes
  // precedence.
  gui->setTag("GuiCamera");
  gui->transform().setPosition({0, 0, -10});
  // At distance 10 a 90 degree view is 20 units high, so 500 pixels give 25 per unit and the item
  // lands on (575, 300). Compared with a tolerance because of the perspective arithmetic.
  gui->addComponent<platform::Camera>()->fieldOfView = 90;  // 10 units of half height at 10
  const platform::Vector3 p = panels->WorldToScreenPoint(item);
  EXPECT_NEAR(p.x, 500 + 3 * 25, 0.01);
  EXPECT_NEAR(p.y, 250 + 2 * 25, 0.01);
  EXPECT_EQ(p.z, 0);
  EXPECT_EQ(panels->WorldToScreenPoint(nullptr), platform::Vector3{});
}

}  // namespace
