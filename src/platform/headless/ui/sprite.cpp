/*
 * Makes sprites from a texture and a rect, checking the input before any sprite exists;
 * fromTexture takes the whole picture with a centred pivot through the same checks.
 */
#include "platform/ui/sprite.h"

#include <stdexcept>

namespace platform {

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  if (!texture) throw std::invalid_argument("Sprite::create: no texture (did the picture fail to load?)");
  // Touching the far edge is allowed: x 48 with width 16 fits a texture 64 wide, x 49 does not.
  if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
      rect.x + rect.width > static_cast<float>(texture->width()) ||
      rect.y + rect.height > static_cast<float>(texture->height()))
    throw std::invalid_argument("Sprite::create: the rect lies outside the " + std::to_string(texture->width()) + "x" +
                                std::to_string(texture->height()) + " texture");
  // Written as a negation so that NaN is refused too.
  if (!(pixelsPerUnit > 0)) throw std::invalid_argument("Sprite::create: pixelsPerUnit must be positive");
  std::shared_ptr<Sprite> sprite(new Sprite);
  sprite->texture_ = std::move(texture);
  sprite->rect_ = rect;
  sprite->pivot_ = pivot;
  sprite->pixelsPerUnit_ = pixelsPerUnit;
  // Read through the sprite, since the texture argument has been moved from.
  sprite->name = sprite->texture_->name;
  return sprite;
}

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture2D> texture) {
  if (!texture) throw std::invalid_argument("Sprite::fromTexture: no texture (did the picture fail to load?)");
  // The size must be read before the move below empties texture.
  const Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return create(std::move(texture), whole, {0.5f, 0.5f});
}

}  // namespace platform
