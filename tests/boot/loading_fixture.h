// Fixture of the loading-screen tests: a desktop platform on a manual clock over a temporary
// folder, and the first scene's canvases, cameras and the "Load" and "SystemTips" templates
// built in code, moved under "ForwardRoot" as the boot does.
#pragma once

#include "support/desktop_config.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/client_settings.h"
#include "boot/start_loading.h"
#include "platform/camera.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/object_desc.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_components.h"

namespace loading_test {

using platform::ComponentDesc;
using platform::ObjectDesc;
using platform::RectDesc;

// Anchors on the parent's opposite corners with no extra size make the rectangle follow the
// parent's size.
inline RectDesc stretched() { return RectDesc{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
// Both anchors sit at the parent's middle, so w and h are the actual size and at is the offset
// from the centre.
inline RectDesc centred(float w, float h, platform::Vector2 at = {}) {
  return RectDesc{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {w, h}, at};
}

// Every node starts on the "Forward" layer; a caller that needs another layer sets it on the
// result, as canvas() does.
inline ObjectDesc node(std::string name, RectDesc rect, std::vector<ComponentDesc> components = {},
                       std::vector<ObjectDesc> children = {}, bool active = true) {
  ObjectDesc d;
  d.name = std::move(name);
  d.layer = "Forward";
  d.rect = rect;
  d.components = std::move(components);
  d.children = std::move(children);
  d.active = active;
  return d;
}

// The reference resolution equals the default screen of ScreenSetup, so at that size the layout
// numbers below can be read as pixels.
inline ObjectDesc canvas(std::string name, std::string layer) {
  ObjectDesc d = node(
      std::move(name), stretched(),
      {{"Canvas", {{"renderMode", "ScreenSpaceCamera"}}},
       {"CanvasScaler",
        {{"uiScaleMode", "ScaleWithScreenSize"}, {"referenceResolution", "1334,750"}, {"matchWidthOrHeight", "1"}}}});
  d.layer = std::move(layer);
  return d;
}

// The object names and their nesting matter, since tests reach the parts by path, such as
// "Load/Slider/PercentTxt". Panel spans the full width as a strip 110 high along the bottom edge,
// and the slider is centred 40 above that edge with values running up to 100.
inline ObjectDesc loadTemplate() {
  const ComponentDesc image{"Image", {}};
  const ComponentDesc text{"Text", {}};
  return node("Load", stretched(), {},
              {node("LoadBg", centred(1334, 750), {image}),
               node("Panel", RectDesc{{0, 0}, {1, 0}, {0.5f, 0}, {0, 110}, {0, 0}}, {image}),
               node("LogoT", centred(256, 128), {image}),
               node("Slider", RectDesc{{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {1000, 20}, {0, 40}},
                    {{"Slider", {{"maxValue", "100"}}}},
                    {node("back", stretched(), {image}), node("Fill Area", stretched()),
                     node("light", centred(60, 40, {0, 3}), {image}), node("LoadTips", centred(1000, 36), {text}),
                     node("PercentTxt", centred(90, 30), {text})})});
}

// Built inactive through the last argument of node(), so the popup stays hidden until something
// activates it. Both buttons come from one lambda and differ only in name.
inline ObjectDesc systemTipsTemplate() {
  const ComponentDesc text{"Text", {}};
  auto button = [&](const char* name) {
    return node(name, centred(220, 72), {{"Button", {}}}, {node("Text", stretched(), {text})});
  };
  return node("SystemTips", stretched(), {},
              {node("Content", centred(720, 400), {},
                    {node("TxtContent", stretched(), {}, {node("Text", stretched(), {text})}),
                     node("Actions", stretched(), {}, {button("Btn1"), button("Btn2")})})},
              false);
}

// The templates start as children of the camera, which is where setSceneNodes looks for them. The
// object names, and the camera's tag, have to match the lookups made there.
inline std::vector<ObjectDesc> firstScene() {
  ObjectDesc camera;
  camera.name = "ForwardCamera";
  camera.tag = "ForwardCamera";
  camera.layer = "Forward";
  camera.components = {{"Camera", {}}};
  camera.children = {loadTemplate(), systemTipsTemplate()};
  return {canvas("ForwardCanvas", "Forward"), canvas("Canvas", "UI"), camera};
}

// The boot's part before the loading screen: "ForwardRoot" over "ForwardCanvas" holding the
// two templates, keeping their local layout.
inline platform::GameObject* setSceneNodes(platform::Scene& scene) {
  // The canvas has to be instantiated before this call, since it is looked up by name to become
  // the parent.
  platform::GameObject* root = scene.createObject("ForwardRoot", scene.find("ForwardCanvas"));
  root->setTag("ForwardRoot");
  root->setLayer(platform::layerFromName("Forward"));
  root->addRectTransform().stretchToParent();
  platform::GameObject* camera = scene.findWithTag("ForwardCamera");
  // Throwing names the absent object in the test report, where a null pointer would only crash
  // further on.
  if (!camera) throw std::runtime_error("test scene: no ForwardCamera");
  for (const char* name : {"SystemTips", "Load"}) {
    platform::GameObject* child = camera->findChild(name);
    if (!child) throw std::runtime_error(std::string("test scene: no ") + name);
    child->setParent(root, false);
  }
  return root;
}

// Each suite's folders carry its own prefix, so a leftover names its owner.
struct TempFolder : testing_support::TempFolder {
  TempFolder() : testing_support::TempFolder("loading-test") {}
};

// Lets a test pick another screen size or platform for boot(); the defaults match the canvases'
// reference resolution.
struct ScreenSetup {
  int width = 1334;
  int height = 750;
  platform::RuntimePlatform platform = platform::RuntimePlatform::LinuxPlayer;
};

class LoadingTest : public ::testing::Test {
 protected:
  // Only the statics are prepared here. The platform does not exist until boot() is called, so the
  // accessors below must not be used before that.
  LoadingTest() { resetStatics(); }
  ~LoadingTest() override {
    // The statics are reset while the platform still stands; the platform then goes before the log
    // stream and the folder it was built over.
    resetStatics();
    desktop.reset();
  }

  // A fresh platform with the scene built and "ForwardRoot" in place (no controller yet).
  void boot(ScreenSetup setup = {}, const std::vector<ObjectDesc>& scene = firstScene()) {
    // Lets a test boot more than once: the old platform is gone before its successor is built, so
    // two never exist side by side.
    desktop.reset();
    auto config = testing_support::desktopConfig(folder.path(), logText, 1.0 / 30, setup.platform);
    config.device.screenWidth = setup.width;
    config.device.screenHeight = setup.height;
    config.device.appVersion = "1.0.3";
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    // Scene descriptions name their components as text, so the UI types have to be registered
    // before the first instantiate.
    platform::registerUiComponents(platform::ComponentFactory::global());
    // The parameter hides the method of the same name, hence the explicit this.
    for (const auto& desc : scene) this->scene().instantiate(desc);
    setSceneNodes(this->scene());
  }

  // As the boot's InitLoad does: canvas first, then the controller on the two templates.
  Shell::StartLoading& create() {
    Shell::StartLoading::InitCanvas();
    // Needs boot() to have run, as the root and both templates are taken from the scene. The
    // reference returned is to the static Instance, so it lasts no longer than that controller.
    platform::GameObject* root = scene().findWithTag("ForwardRoot");
    Shell::StartLoading::Create(root->findChild("Load"), root->findChild("SystemTips"));
    return *Shell::StartLoading::Instance;
  }

  platform::Scene& scene() { return desktop->engine().scene(); }
  // Takes a path below "ForwardRoot", for example "Load/LoadBg", and throws when nothing is there,
  // so callers get a reference they need not check.
  platform::GameObject& object(const std::string& path) {
    platform::GameObject* o = scene().find("ForwardRoot")->findChild(path);
    if (!o) throw std::runtime_error("test scene: no ForwardRoot/" + path);
    return *o;
  }
  template <class T>
  T& control(const std::string& path) {
    T* c = object(path).getComponent<T>();
    if (!c) throw std::runtime_error("test scene: no control at ForwardRoot/" + path);
    return *c;
  }

  // Opened URLs are recorded globally as well, so they are cleared along with the shell's own
  // records.
  static void resetStatics() {
    Shell::StartLoading::ResetToDefaults();
    Shell::AppConst::ResetToDefaults();
    Shell::ClientSettings::ResetToDefaults();
    platform::clearOpenedUrls();
  }

  TempFolder folder;
  std::ostringstream logText;
  std::unique_ptr<platform::DesktopPlatform> desktop;
};

}  // namespace loading_test
