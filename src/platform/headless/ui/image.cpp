/*
 * Gives an image its rectangle, a shared fallback material and a way to take its sprite's size,
 * and registers it for building from properties.
 */
#include "platform/ui/image.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace platform {

void Image::attached() { gameObject()->addRectTransform(); }

std::shared_ptr<Material> Image::materialForRendering() const { return material_ ? material_ : defaultMaterial(); }

const std::shared_ptr<Material>& Image::defaultMaterial() {
  // Created on first use and deliberately not deleted, so the returned reference stays valid even
  // while other statics are destroyed at exit.
  static const auto* material =
      new std::shared_ptr<Material>(std::make_shared<Material>(findShader("UI/Default"), "Default UI Material"));
  return *material;
}

void Image::setNativeSize() {
  if (!sprite_ || !gameObject()) return;
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  // With both anchors together the size delta is the whole size. Anchors left at 0 and 1 in a
  // parent 800 wide would make a 64 wide sprite 864.
  rt->setAnchorMax(rt->anchorMin());
  rt->setSizeDelta(sprite_->rect().size());
}

namespace ui_registration {
void image(ComponentFactory& factory) {
  factory.add<Image>("Image", [](Image& i, const ComponentProps& p) {
    i.setColor(p.getColor("color", i.color()));
    i.setRaycastTarget(p.getBool("raycastTarget", i.raycastTarget()));
    // The number from getEnum() is cast directly, so the names must keep the order of the enum's
    // values.
    i.type =
        static_cast<ImageType>(p.getEnum("type", {"Simple", "Sliced", "Tiled", "Filled"}, static_cast<int>(i.type)));
    i.fillMethod = static_cast<FillMethod>(
        p.getEnum("fillMethod", {"Horizontal", "Vertical", "Radial360"}, static_cast<int>(i.fillMethod)));
    i.setFillAmount(p.getFloat("fillAmount", i.fillAmount()));
    i.fillOrigin = p.getInt("fillOrigin", i.fillOrigin);
    i.fillClockwise = p.getBool("fillClockwise", i.fillClockwise);
  });
}
}  // namespace ui_registration

}  // namespace platform
