// PanelManager: the screens the scripts ask for (registered as "PanelManager").
//
// A panel's template is loaded from its bundle (lower-cased name), instantiated under the
// UI root (the object tagged "UIRoot"), named <asset>Panel, put on the layer "UI", given a
// LuaBehaviour that owns the bundle reference (so destroying the panel gives it back), and
// handed to the script callback. A second request for a panel already there does nothing;
// a request for "Guanka" within 3 s of game time of a request still loading is dropped.
// At creation it sizes the logical canvas (CanvasWidth, CanvasHeight) from the canvas
// scaler's reference resolution and the screen. A top-layer panel goes to the battle's
// forward layer parent (layer "Forward") instead of the UI root. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "boot/base.h"
#include "platform/math_types.h"
#include "platform/ui/handle.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
class GameObject;
class GameObjectTemplate;
}  // namespace platform

namespace Shell {

class PanelManager : public Manager {
 public:
  using Func = std::shared_ptr<ScriptFunction>;
  static void Register(platform::ComponentFactory& factory);
  static PanelManager* Instance() { return instance_; }

  // The logical canvas size every screen-size computation reads (Util.CanvasWidth/Height).
  static inline float CanvasWidth = 1334;
  static inline float CanvasHeight = 750;

  void CreatePanel(const std::string& abName, const Func& func);
  void CreatePanel(const std::string& abName, const std::string& assetName, const Func& func, bool topLayer = false,
                   bool fromCach = false);
  void CreateCustomPanel(std::string abName, std::string assetName, const Func& func, bool topLayer, bool fromCach);
  void LoadComplete(const std::string& abName, const std::string& assetName,
                    const std::shared_ptr<platform::GameObjectTemplate>& prefab, const Func& func, bool topLayer);
  void ClosePanel(std::string panelName);
  void ClearChild();
  void ResizeAuto(platform::GameObject* rt);
  void ResizeCovered(platform::GameObject* rt);
  // The screen position (x, y, 0) of the object's world position seen by the GUI camera, or
  // without one by a camera on the UI root or above it; (0, 0, 0) when there is neither.
  platform::Vector3 WorldToScreenPoint(platform::GameObject* rect);

  platform::GameObject* Parent();
  platform::GameObject* ForwardParent();
  platform::GameObject* MapLayer();
  float lockTime = 0;

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  static inline PanelManager* instance_ = nullptr;
  platform::Handle<platform::GameObject> parent_;
  platform::Handle<platform::GameObject> mapLayer_;
};

}  // namespace Shell
