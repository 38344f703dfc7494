/*
 * Turns a pointer click, or a direct call to click(), into the onClick event, provided the button
 * is interactable, active and enabled and the canvas groups above it allow interaction.
 */
#include "platform/ui/button.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/ui/controls.h"

namespace platform {

void Button::attached() { gameObject()->addRectTransform(); }

bool Button::acceptsClicks() const {
  return interactable_ && isActiveAndEnabled() && groupsAllowInteraction(*gameObject());
}

void Button::onPointerEvent(PointerEventType type, PointerEventData& data) {
  (void)data;
  if (type == PointerEventType::PointerClick) click();
}

// Returns false without calling the listeners when clicks are not accepted, so the result tells
// whether onClick ran.
bool Button::click() {
  if (!acceptsClicks()) return false;
  // Keep the button alive if a listener destroys it.
  auto keep = shared_from_this();
  onClick.invoke();
  return true;
}

namespace ui_registration {
void button(ComponentFactory& factory) {
  factory.add<Button>("Button", [](Button& b, const ComponentProps& p) {
    b.setInteractable(p.getBool("interactable", b.interactable()));
  });
}
}  // namespace ui_registration

}  // namespace platform
