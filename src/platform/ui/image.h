// An image control: shows a sprite tinted by a colour inside its layout rectangle.
//
// How the sprite fills the rectangle, as in the engine: Simple stretches it; Sliced keeps the
// sprite's border at its size and stretches the middle (nine parts); Tiled is drawn as
// Sliced; Filled shows fillAmount (0..1) of it, cut horizontally, vertically or as a
// clock hand from fillOrigin (Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top;
// Radial360: 0 bottom, 1 right, 2 top, 3 left).
// Registered in the component factory as "Image" with the properties color, raycastTarget,
// type, fillMethod, fillAmount, fillOrigin and fillClockwise. Sprites come from code (loaded
// pictures, bundles), not from the scene description. The control gives its object a layout
// rectangle when it joins it.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/math_types.h"
#include "platform/materials.h"
#include "platform/transform.h"
#include "platform/ui/sprite.h"

namespace platform {

enum class ImageType { Simple = 0, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal = 0, Vertical, Radial360 };

class Image : public Component {
 public:
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void setFillAmount(float amount) { fillAmount_ = amount < 0 ? 0 : amount > 1 ? 1 : amount; }

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }

  // Whether pointer hits stop at this image.
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { setPlacedOn(gameObject(), raycastTarget_, on); }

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
  float fillAmount_ = 1;
};

}  // namespace platform
