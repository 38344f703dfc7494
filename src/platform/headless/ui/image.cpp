#include "platform/ui/image.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace platform {

void Image::attached() { gameObject()->addRectTransform(); }

void Image::setNativeSize() {
  if (!sprite_ || !gameObject()) return;
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  rt->setAnchorMax(rt->anchorMin());
  rt->setSizeDelta(sprite_->rect().size());
}

namespace ui_registration {
void image(ComponentFactory& factory) {
  factory.add<Image>("Image", [](Image& i, const ComponentProps& p) {
    i.setColor(p.getColor("color", i.color()));
    i.setRaycastTarget(p.getBool("raycastTarget", i.raycastTarget()));
  });
}
}  // namespace ui_registration

}  // namespace platform
