// How each UI control shows itself in the draw list.
#include <cmath>

#include "platform/headless/render/draw_context.h"
#include "platform/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/text_effects.h"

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

std::vector<const MeshModifier*> modifiersOf(const GameObject& object) {
  std::vector<const MeshModifier*> out;
  for (const auto& c : object.components())
    if (const auto* m = dynamic_cast<const MeshModifier*>(c.get()); m && c->enabled()) out.push_back(m);
  return out;
}

// Adds a mesh in the node's layout space to the list, after the object's modifiers.
void emitMesh(UIMesh mesh, const NodeFrame& node, bool raycastTarget, DrawList& list) {
  for (const MeshModifier* m : modifiersOf(*node.object)) m->modifyMesh(mesh);
  DrawMesh out;
  out.texture = std::move(mesh.texture);
  out.vertices.reserve(mesh.vertices.size());
  for (const UIVertex& v : mesh.vertices) out.vertices.push_back({node.toScreen.apply(v.position), v.color, v.uv});
  list.mesh(std::move(out));
  list.commands.back().source = node.object;
  list.commands.back().raycastTarget = raycastTarget;
  list.commands.back().localToScreen = node.toScreen.array();
}

void drawImage(const Image& image, const NodeFrame& node, DrawList& list) {
  const RectTransform* rt = node.object->rectTransform();
  if (!rt) return;
  std::array<Vector2, 4> uv{Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}};
  std::shared_ptr<Texture2D> texture;
  // Without a sprite the engine draws the rectangle in the plain colour.
  if (const auto& sprite = image.sprite(); sprite && sprite->texture()) {
    texture = sprite->texture();
    uv = spriteUv(*sprite);
  }
  if (!modifiersOf(*node.object).empty()) {
    const Rect r = rt->rect();
    const Color c = image.color();
    UIMesh mesh;
    mesh.texture = texture;
    mesh.addQuad({{r.x, r.y + r.height}, c, uv[0]}, {{r.x + r.width, r.y + r.height}, c, uv[1]},
                 {{r.x + r.width, r.y}, c, uv[2]}, {{r.x, r.y}, c, uv[3]});
    emitMesh(std::move(mesh), node, image.raycastTarget(), list);
    return;
  }
  DrawQuad q;
  q.corners = node.corners(rt->rect());
  q.color = image.color();
  q.texture = std::move(texture);
  q.uv = uv;
  // Drawn even when invisible: a clear image is a common hit area.
  list.quad(std::move(q));
  list.commands.back().source = node.object;
  list.commands.back().raycastTarget = image.raycastTarget();
  list.commands.back().localToScreen = node.toScreen.array();
}

void drawMeshSource(const MeshSource& source, const NodeFrame& node, DrawList& list) {
  UIMesh mesh;
  source.populateMesh(mesh);
  if (mesh.vertices.empty()) return;
  emitMesh(std::move(mesh), node, source.meshRaycastTarget(), list);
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
  // Screen offsets: layout units scaled, y turned downwards.
  const float unit = unitScale(node.toScreen);
  for (const auto& c : node.object->components()) {
    const auto* shadow = dynamic_cast<const Shadow*>(c.get());
    if (!shadow || !c->enabled()) continue;
    const Vector2 d{shadow->effectDistance.x * unit, -shadow->effectDistance.y * unit};
    if (dynamic_cast<const Outline*>(shadow)) {
      for (Vector2 o : {Vector2{d.x, d.y}, Vector2{-d.x, d.y}, Vector2{d.x, -d.y}, Vector2{-d.x, -d.y}})
        t.effects.push_back({o, shadow->effectColor});
    } else {
      t.effects.push_back({d, shadow->effectColor});
    }
  }
  list.text(std::move(t));
}

}  // namespace

void drawControl(const Component& component, const NodeFrame& node, DrawList& list) {
  if (const auto* source = dynamic_cast<const MeshSource*>(&component)) return drawMeshSource(*source, node, list);
  if (const auto* image = dynamic_cast<const Image*>(&component)) return drawImage(*image, node, list);
  if (const auto* text = dynamic_cast<const Text*>(&component)) return drawText(*text, node, list);
  // Sliders and buttons show through their children's images and texts.
}

}  // namespace platform::render
