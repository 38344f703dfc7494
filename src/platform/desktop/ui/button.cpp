#include "platform/ui/button.h"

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

}  // namespace platform
