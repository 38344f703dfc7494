#include "platform/ui/button.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"

namespace platform {

void Button::attached() { gameObject()->addRectTransform(); }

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
