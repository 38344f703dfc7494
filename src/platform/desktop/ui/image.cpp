/*
 * Gives images a rectangle and can size it to their sprite.
 */
#include "platform/ui/image.h"

#include "platform/scene.h"
#include "platform/transform.h"

namespace platform {

void Image::attached() { gameObject()->addRectTransform(); }

void Image::setNativeSize() {
  if (!sprite_ || !gameObject()) return;
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  // Joined anchors make the size delta the whole size.
  rt->setAnchorMax(rt->anchorMin());
  rt->setSizeDelta(sprite_->rect().size());
}

}  // namespace platform
