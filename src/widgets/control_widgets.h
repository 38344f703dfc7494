// Thin variants of the engine's controls and a fade for whole groups: ZDropdown (options
// from a string array), MyToggle (a toggle that clicks audibly) and CanvasGroupEffect (fades
// a canvas group in or out over game time, then stops or removes its node).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/handle.h"

namespace platform {
class ComponentFactory;
}  // namespace platform

namespace Shell {

class ZDropdown : public platform::Dropdown {
 public:
  // Appends the texts to the option list, in order.
  void AddOptions(const std::vector<std::string>& options);
  std::shared_ptr<platform::Component> clone() const override;
};

class MyToggle : public platform::Toggle {
 public:
  static constexpr const char* kClickSound = "common/u_000_001-1";
  static constexpr const char* kClickSoundBundle = "common";

  // The toggle's own click handling, then the click sound through the sound manager.
  void onPointerEvent(platform::PointerEventType type, platform::PointerEventData& data) override;
  std::shared_ptr<platform::Component> clone() const override;
};

enum class AlphaEffType { None = 0, UP = 1, DOWN = 2 };

class CanvasGroupEffect : public platform::Component {
 public:
  platform::Handle<platform::CanvasGroup> canvasGroup;
  float alphalifetime = 1;
  bool alphaSwitch = false;
  AlphaEffType alphaType = AlphaEffType::None;
  bool suicide = false;

  // UP fades in from 0, DOWN out from 1, over `time` seconds (1 when 0); with doKill the
  // node is destroyed at the end, else the effect switches off. None switches it off.
  void OpenAlphaEffect(AlphaEffType type, float time, bool doKill);

  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<CanvasGroupEffect>(*this); }

 protected:
  void awake() override;
  void update() override;

 private:
  void finish();
};

// Adds the three above and AVPlayOnUI, each under its class name.
void RegisterControlWidgetComponents(platform::ComponentFactory& factory);

}  // namespace Shell
