// A sprite: a rectangle of a texture with a pivot, as an image control shows it.
//
// rect is in texture pixels (origin at the lower left); pivot is relative to the rect
// (0.5, 0.5 is its centre). Sprites are shared between controls, so they are handed around
// as std::shared_ptr<Sprite>.
#pragma once

#include <memory>
#include <string>

#include "platform/math_types.h"
#include "platform/ui/texture2d.h"

namespace platform {

class Sprite {
 public:
  // The engine's Sprite.Create. Throws std::invalid_argument when the texture is null or
  // the rect does not lie inside it.
  static std::shared_ptr<Sprite> create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                        float pixelsPerUnit = 100);
  // The whole texture with its pivot at the centre.
  static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture2D> texture);

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  std::string name;
  // Sizes in texture pixels of the edges a sliced image keeps unstretched.
  struct Border {
    float left = 0, bottom = 0, right = 0, top = 0;
  };
  Border border;

 private:
  Sprite() = default;
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
  float pixelsPerUnit_ = 100;
};

}  // namespace platform
