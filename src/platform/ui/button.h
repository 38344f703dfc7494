// A button control: an onClick event and an interactable switch.
//
// click() is a press as the event system would deliver it: it runs onClick only when the
// button is enabled, its object is active in the hierarchy and it is interactable, and says
// whether it did. Tests and the runner press buttons by object path with ui::clickButton
// (ui_components.h).
// Registered in the component factory as "Button" with the property interactable.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/event_system.h"
#include "platform/ui/event.h"

namespace platform {

class Button : public Component, public PointerHandler {
 public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // Active, enabled and interactable: a press would be taken.
  // Also refused under a canvas group that is not interactable.
  bool acceptsClicks() const;

  bool click();

  Event<> onClick;

  // A pointer click from the event system is a click().
  bool handlesPointerEvent(PointerEventType type) const override { return type == PointerEventType::PointerClick; }
  void onPointerEvent(PointerEventType type, PointerEventData& data) override;

  std::shared_ptr<Component> clone() const override { return std::make_shared<Button>(*this); }

 protected:
  void attached() override;

 private:
  bool interactable_ = true;
};

}  // namespace platform
