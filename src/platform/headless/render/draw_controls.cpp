// How each UI control shows itself in the draw list.
#include <cmath>

#include "platform/headless/render/draw_context.h"
#include "platform/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace platform::render {

namespace {

// Sprite rectangles count from the lower left of the texture; draw coordinates from the top.
std::array<Vector2, 4> spriteUv(const Sprite& sprite) {
  const Texture2D& tex = *sprite.texture();
  const float w = tex.width() > 0 ? static_cast<float>(tex.width()) : 1;
  const float h = tex.height() > 0 ? static_cast<float>(tex.height()) : 1;
  const Rect r = sprite.rect();
  const float u0 = r.x / w, u1 = (r.x + r.width) / w;
  const float vTop = 1 - (r.y + r.height) / h, vBottom = 1 - r.y / h;
  return {Vector2{u0, vTop}, Vector2{u1, vTop}, Vector2{u1, vBottom}, Vector2{u0, vBottom}};
}

void drawImage(const Image& image, const NodeFrame& node, DrawList& list) {
  const RectTransform* rt = node.object->rectTransform();
  if (!rt) return;
  DrawQuad q;
  q.corners = node.corners(rt->rect());
  q.color = image.color();
  // Without a sprite the engine draws the rectangle in the plain colour.
  if (const auto& sprite = image.sprite(); sprite && sprite->texture()) {
    q.texture = sprite->texture();
    q.uv = spriteUv(*sprite);
  }
  // Drawn even when invisible: a clear image is a common hit area.
  list.quad(std::move(q));
  list.commands.back().source = node.object;
  list.commands.back().raycastTarget = image.raycastTarget();
}

// The size of one layout unit on the screen, so that scaled nodes scale their text too.
float unitScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

void drawText(const Text& text, const NodeFrame& node, DrawList& list) {
  const RectTransform* rt = node.object->rectTransform();
  if (!rt || text.text().empty() || text.color().a <= 0) return;
  DrawText t;
  t.box = node.box(rt->rect());
  if (text.charactersPerLine() > 0) {
    for (const std::string& line : text.lines()) {
      if (!t.text.empty()) t.text += '\n';
      t.text += line;
    }
  } else {
    t.text = text.text();
  }
  t.fontSize = static_cast<float>(text.fontSize()) * unitScale(node.toScreen);
  t.color = text.color();
  t.alignment = text.alignment();
  t.richText = text.supportRichText();
  list.text(std::move(t));
}

}  // namespace

void drawControl(const Component& component, const NodeFrame& node, DrawList& list) {
  if (const auto* image = dynamic_cast<const Image*>(&component)) return drawImage(*image, node, list);
  if (const auto* text = dynamic_cast<const Text*>(&component)) return drawText(*text, node, list);
  // Sliders and buttons show through their children's images and texts.
}

}  // namespace platform::render
