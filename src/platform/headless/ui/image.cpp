#include "platform/ui/image.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace platform {

void Image::attached() { gameObject()->addRectTransform(); }

std::shared_ptr<Material> Image::materialForRendering() const { return material_ ? material_ : defaultMaterial(); }

const std::shared_ptr<Material>& Image::defaultMaterial() {
  static const auto* material = new std::shared_ptr<Material>(std::make_shared<Material>(findShader("UI/Default"), "Default UI Material"));
  return *material;
}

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
