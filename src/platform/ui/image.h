// An image control: shows a sprite tinted by a colour inside its layout rectangle.
//
// Registered in the component factory as "Image" with the properties color and
// raycastTarget. Sprites come from code (loaded pictures, bundles), not from the scene
// description. The control gives its object a layout rectangle when it joins it.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/math_types.h"
#include "platform/render.h"
#include "platform/ui/sprite.h"

namespace platform {

class Image : public Component {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }

  // Whether pointer hits stop at this image.
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }

  // The material set on the image; null draws with the default UI material.
  const std::shared_ptr<Material>& material() const { return material_; }
  void setMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
  // What the image draws with: its material, or the one default UI material shared by all
  // images without one. (Masking would substitute a stencil copy; nothing masks headless.)
  std::shared_ptr<Material> materialForRendering() const;
  static const std::shared_ptr<Material>& defaultMaterial();

  // Sizes the rectangle to the sprite's size in pixels, with both anchors at the lower one
  // (as the engine does, so the size delta is the size). Nothing without a sprite.
  void setNativeSize();

  std::shared_ptr<Component> clone() const override { return std::make_shared<Image>(*this); }

 protected:
  void attached() override;

 private:
  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Material> material_;
  Color color_ = Color::white();
  bool raycastTarget_ = true;
};

}  // namespace platform
