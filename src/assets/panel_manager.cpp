/*
 * Turns a script's panel request into a scene object and keeps the canvas size the resize helpers
 * work with. A request runs through CreateCustomPanel, which settles the names, parent and
 * duplicates, then waits for ResourceManager's asynchronous answer and ends in LoadComplete, where
 * the object is built and the script called. Open panels are not listed anywhere: they are found
 * by name among the direct children of their parent, so creating and closing must agree on the
 * "Panel" suffix.
 */
#include "assets/panel_manager.h"

#include <algorithm>
#include <cctype>

#include "assets/resource_manager.h"
#include "battle/battle_manager.h"
#include "battle/battle_util.h"
#include "boot/util_device.h"
#include "boot/util_log.h"
#include "platform/asset_bundle.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "scripting/lua_behaviour.h"
#include "scripting/ui_helper.h"

namespace Shell {

using platform::GameObject;

namespace {

// The length test comes first because the subtraction would wrap for a shorter string and compare
// would throw.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A child whose destruction is pending counts as absent, so a panel just closed can be requested
// again without being taken for one still open.
GameObject* directChild(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (GameObject* c : parent->children())
    if (c->name() == name && !c->destroyPending()) return c;
  return nullptr;
}

}  // namespace

void PanelManager::Register(platform::ComponentFactory& factory) { factory.add<PanelManager>("PanelManager"); }

void PanelManager::onDestroy() {
  // Cleared only when it still points here, so a manager that awoke later keeps its place.
  if (instance_ == this) instance_ = nullptr;
}

void PanelManager::awake() {
  instance_ = this;
  GameObject* root = Parent();
  if (!root) return;
  auto* canvas = root->getComponentInParent<platform::Canvas>(true);
  auto* scaler = root->getComponentInParent<platform::CanvasScaler>(true);
  if (canvas) {
    canvas->overrideSorting = true;
    canvas->sortingOrder = 2;
  }
  if (!scaler) return;
  const auto W = static_cast<float>(engine().screenWidth());
  const auto H = static_cast<float>(engine().screenHeight());
  // Guards the divisions below; CanvasWidth and CanvasHeight then keep their earlier values.
  if (W <= 0 || H <= 0) return;
  // A screen narrower than 1334 x 750 matches the width.
  if (Util::GetResolutionRatio() > 1) scaler->matchWidthOrHeight = 0;
  const platform::Vector2 ref = scaler->referenceResolution;
  // The matched side keeps its reference length and the other follows the screen's shape. With a
  // 1334 x 750 reference, matching height on a 2000 x 1000 screen gives 1500 x 750; matching width
  // on a 1000 x 750 screen gives 1334 x 1000.5. A nonzero match value, even a fraction, counts as
  // matching the height here.
  if (scaler->matchWidthOrHeight != 0) {
    CanvasWidth = ref.y * W / H;
    CanvasHeight = ref.y;
  } else {
    CanvasWidth = ref.x;
    CanvasHeight = ref.x * H / W;
  }
}

GameObject* PanelManager::Parent() {
  if (GameObject* p = parent_.get()) return p;
  // The tag search runs again whenever the handle yields null, so a UI root that appears later is
  // still found.
  parent_.reset(gameObject()->scene().findWithTag("UIRoot"));
  return parent_.get();
}

// The battle's forward layer: the battle manager's when there is one, else the same tagged
// object it would use.
GameObject* PanelManager::ForwardParent() {
  if (BattleManager* battle = BattleManager::Instance()) return battle->ForwardParent();
  return gameObject()->scene().findWithTag("ForwardRoot");
}

GameObject* PanelManager::MapLayer() {
  if (GameObject* m = mapLayer_.get()) return m;
  GameObject* root = Parent();
  // The map layer is looked for beside the UI root, among the children of the root's own parent.
  mapLayer_.reset(root && root->parent() ? directChild(root->parent(), "mapLayer") : nullptr);
  return mapLayer_.get();
}

void PanelManager::CreatePanel(const std::string& abName, const Func& func) {
  // One name serves for both: "Shop" loads the asset "ShopPanel" from the bundle "shop".
  CreateCustomPanel(abName, abName, func, false, false);
}

void PanelManager::CreatePanel(const std::string& abName, const std::string& assetName, const Func& func, bool topLayer,
                               bool fromCach) {
  CreateCustomPanel(abName, assetName, func, topLayer, fromCach);
}

void PanelManager::CreateCustomPanel(std::string abName, std::string assetName, const Func& func, bool topLayer,
                                     bool fromCach) {
  (void)fromCach;
  const auto now = static_cast<float>(engine().time().time);
  // The name is compared before the suffix is added, so only the exact text "Guanka" is held back.
  // With lockTime at 8, a request at 10 is dropped and one at 11 goes through. Zero means no lock.
  if (lockTime > 0 && assetName == "Guanka" && now - lockTime < 3) return;
  lockTime = now;
  // The parameter is unsigned char because tolower is undefined for negative char values.
  std::transform(abName.begin(), abName.end(), abName.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!endsWith(assetName, "Panel")) assetName += "Panel";
  GameObject* parent = topLayer ? ForwardParent() : Parent();
  if (!parent) {
    Util::LogError(topLayer ? "CreatePanel: no battle forward layer (the battle manager's ForwardRoot) for " + assetName
                            : "CreatePanel: no UI root (an object tagged UIRoot) for " + assetName);
    return;
  }
  // Ends before any load starts, so func is not called for a panel that is already there.
  if (directChild(parent, assetName)) return;
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("CreatePanel: no ResourceManager to load " + assetName + " from " + abName);
    return;
  }
  // The answer may come after this manager is gone; the weak pointer is tested before the callback
  // touches any member.
  std::weak_ptr<platform::Component> self = weak();
  res->LoadAssetAsync(abName, {assetName}, platform::AssetType::GameObject,
                      [this, self, abName, assetName, func, topLayer](const AssetList* assets) {
                        if (self.expired()) return;
                        // Any answer opens the lock, a failed one included. When no answer comes,
                        // the 3 s limit is what lets the next request through.
                        lockTime = 0;
                        std::shared_ptr<platform::GameObjectTemplate> prefab;
                        if (assets && !assets->empty())
                          prefab = std::dynamic_pointer_cast<platform::GameObjectTemplate>(assets->front());
                        if (prefab) {
                          LoadComplete(abName, assetName, prefab, func, topLayer);
                        } else {
                          Util::LogError("CreatePanel: the bundle " + abName + " has no panel " + assetName);
                        }
                      });
}

void PanelManager::LoadComplete(const std::string& abName, const std::string& assetName,
                                const std::shared_ptr<platform::GameObjectTemplate>& prefab, const Func& func,
                                bool topLayer) {
  // Looked up again rather than carried over from the request, since the parent may have changed
  // or vanished during the load.
  GameObject* parent = topLayer ? ForwardParent() : Parent();
  if (!parent || !prefab) return;
  GameObject* go = gameObject()->scene().instantiate(prefab->desc(), nullptr);
  go->setName(assetName);
  Util::SetChildLayer(go, std::string(topLayer ? "Forward" : "UI"));
  go->setParent(parent, false);
  // Set after parenting, so the panel sits at its parent's local origin with unit scale whatever
  // the template held.
  go->transform().setLocalScale(platform::Vector3::one());
  go->transform().setLocalEulerAngles({0, 0, 0});
  go->transform().setLocalPosition({0, 0, 0});
  auto* behaviour = go->addComponent<LuaBehaviour>();
  behaviour->abName = abName;
  Util::Log("CreatePanel::>> " + assetName);
  if (func) func->call({SceneObjectValue(go)});
}

// Accepts the name with or without the suffix and closes one panel at most, looking under the UI
// root first, then the forward layer, then the forward layer's parent.
void PanelManager::ClosePanel(std::string panelName) {
  if (!endsWith(panelName, "Panel")) panelName += "Panel";
  GameObject* forward = ForwardParent();
  GameObject* panel = directChild(Parent(), panelName);
  if (!panel) panel = directChild(forward, panelName);
  if (!panel && forward) panel = directChild(forward->parent(), panelName);
  if (panel) gameObject()->scene().destroy(panel);
}

// On the forward layer only objects with a LuaBehaviour are dealt with, and its other children are
// left alone. Under the UI root the behaviours get their Destroy call before the general clearing.
void PanelManager::ClearChild() {
  if (GameObject* forward = ForwardParent())
    for (LuaBehaviour* b : forward->getComponentsInChildren<LuaBehaviour>(true)) b->Destroy();
  if (GameObject* root = Parent()) {
    for (LuaBehaviour* b : root->getComponentsInChildren<LuaBehaviour>(true)) b->Destroy();
    Util::ClearChild(root, "");
  }
  if (GameObject* map = MapLayer()) Util::ClearChild(map, "");
}

void PanelManager::ResizeAuto(GameObject* go) {
  platform::RectTransform* rt = go ? go->rectTransform() : nullptr;
  if (!rt) return;
  const platform::Vector2 size = rt->rect().size();
  if (size.x <= 0 || size.y <= 0) return;
  const float ratio = size.x / size.y;
  const float screen = static_cast<float>(engine().screenWidth()) / static_cast<float>(engine().screenHeight());
  // Both branches make the object cover the canvas and let the excess hang over. On a 1334 x 750
  // screen and canvas, 2000 x 1000 is wider than the screen, so it is scaled by 750 / 1000 = 0.75
  // to 1500 x 750. A 1000 x 1000 object is not, so its size delta becomes 1334 x 1334.
  if (ratio > screen) {
    const float s = CanvasHeight / size.y;
    go->transform().setLocalScale({s, s, 1});
  } else {
    rt->setSizeDelta({CanvasWidth, CanvasWidth / ratio});
  }
}

void PanelManager::ResizeCovered(GameObject* go) {
  platform::RectTransform* rt = go ? go->rectTransform() : nullptr;
  if (!rt) return;
  // Without this a scale left by ResizeAuto would still apply to the stretched rectangle.
  go->transform().setLocalScale(platform::Vector3::one());
  rt->stretchToParent();
}

platform::Vector3 PanelManager::WorldToScreenPoint(GameObject* rect) {
  if (!rect) return {};
  const platform::Camera* camera = Util::GetGuiCamera();
  for (GameObject* o = Parent(); o && !camera; o = o->parent()) camera = o->getComponent<platform::Camera>();
  if (!camera) return {};
  const platform::Vector3 screen = camera->worldToScreenPoint(rect->transform().position());
  return {screen.x, screen.y, 0};
}

}  // namespace Shell
