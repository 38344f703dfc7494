// How each UI control shows itself in the draw list.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/headless/render/draw_context.h"
#include "platform/scene.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/text_effects.h"

namespace platform::render {

namespace {

// The UI shader multiplies the material's _Color into the vertex colour: that is how a number
// fades through its own material copy.
Color withMaterial(Color c, const std::shared_ptr<Material>& material) {
  if (!material || !material->hasColor("_Color")) return c;
  const Color m = material->color();
  return {c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
}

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

// Texture coordinates across a rectangle: the sprite's (u, v) at the rectangle's corners
// (uv in the order top-left, top-right, bottom-right, bottom-left), linear in between.
struct UvMap {
  Rect r;
  std::array<Vector2, 4> uv;
  Vector2 at(Vector2 p) const {
    const float tx = r.width != 0 ? (p.x - r.x) / r.width : 0;
    const float ty = r.height != 0 ? (r.y + r.height - p.y) / r.height : 0;
    return {uv[0].x + (uv[1].x - uv[0].x) * tx, uv[0].y + (uv[3].y - uv[0].y) * ty};
  }
};

void addRect(UIMesh& mesh, float x0, float y0, float x1, float y1, Color c, const UvMap& map) {
  if (x1 <= x0 || y1 <= y0) return;
  auto v = [&](float x, float y) { return UIVertex{{x, y}, c, map.at({x, y})}; };
  mesh.addQuad(v(x0, y1), v(x1, y1), v(x1, y0), v(x0, y0));
}

// Nine parts: the sprite's border keeps its size (in layout units at 100 pixels a unit),
// shrunk evenly when the rectangle is smaller than the two borders.
void slicedMesh(const Image& image, const Rect& r, const UvMap& map, UIMesh& mesh) {
  const Sprite& sprite = *image.sprite();
  const Texture2D& tex = *sprite.texture();
  const float unit = sprite.pixelsPerUnit() > 0 ? 100.0f / sprite.pixelsPerUnit() : 1;
  float l = sprite.border.left * unit, rt = sprite.border.right * unit;
  float b = sprite.border.bottom * unit, t = sprite.border.top * unit;
  if (l + rt > r.width && l + rt > 0) {
    const float k = r.width / (l + rt);
    l *= k, rt *= k;
  }
  if (b + t > r.height && b + t > 0) {
    const float k = r.height / (b + t);
    b *= k, t *= k;
  }
  const float tw = tex.width() > 0 ? static_cast<float>(tex.width()) : 1;
  const float th = tex.height() > 0 ? static_cast<float>(tex.height()) : 1;
  const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
  const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
  const float us[4] = {map.uv[0].x, map.uv[0].x + sprite.border.left / tw, map.uv[1].x - sprite.border.right / tw,
                       map.uv[1].x};
  // v grows downwards: the bottom row has the largest v.
  const float vs[4] = {map.uv[3].y, map.uv[3].y - sprite.border.bottom / th, map.uv[0].y + sprite.border.top / th,
                       map.uv[0].y};
  const Color c = withMaterial(image.color(), image.material());
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float x0 = xs[i], x1 = xs[i + 1], y0 = ys[j], y1 = ys[j + 1];
      if (x1 <= x0 || y1 <= y0) continue;
      mesh.addQuad({{x0, y1}, c, {us[i], vs[j + 1]}}, {{x1, y1}, c, {us[i + 1], vs[j + 1]}},
                   {{x1, y0}, c, {us[i + 1], vs[j]}}, {{x0, y0}, c, {us[i], vs[j]}});
    }
  }
}

// Where a ray from the centre at `angle` (radians, y up) leaves the rectangle.
Vector2 onBoundary(const Rect& r, float angle) {
  const Vector2 c = r.center();
  const float hw = r.width / 2, hh = r.height / 2;
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float tx = std::fabs(cs) > 1e-6f ? hw / std::fabs(cs) : 1e30f;
  const float ty = std::fabs(sn) > 1e-6f ? hh / std::fabs(sn) : 1e30f;
  const float t = std::min(tx, ty);
  return {c.x + cs * t, c.y + sn * t};
}

void filledMesh(const Image& image, const Rect& r, const UvMap& map, UIMesh& mesh) {
  const float a = image.fillAmount();
  const Color c = withMaterial(image.color(), image.material());
  if (a <= 0) return;
  switch (image.fillMethod) {
    case FillMethod::Horizontal:
      if (image.fillOrigin == 1)
        addRect(mesh, r.x + r.width * (1 - a), r.y, r.x + r.width, r.y + r.height, c, map);
      else
        addRect(mesh, r.x, r.y, r.x + r.width * a, r.y + r.height, c, map);
      return;
    case FillMethod::Vertical:
      if (image.fillOrigin == 1)
        addRect(mesh, r.x, r.y + r.height * (1 - a), r.x + r.width, r.y + r.height, c, map);
      else
        addRect(mesh, r.x, r.y, r.x + r.width, r.y + r.height * a, c, map);
      return;
    case FillMethod::Radial360: {
      if (a >= 1) {
        addRect(mesh, r.x, r.y, r.x + r.width, r.y + r.height, c, map);
        return;
      }
      constexpr float kPi = 3.14159265358979f;
      const float origins[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
      const float start = origins[((image.fillOrigin % 4) + 4) % 4];
      const float dir = image.fillClockwise ? -1.0f : 1.0f;
      const float sweep = a * 2 * kPi;
      // The fan's edge: the start, every corner passed, the end.
      std::vector<float> angles{0};
      const float hw = r.width / 2, hh = r.height / 2;
      std::vector<float> corners;
      for (Vector2 k : {Vector2{hw, hh}, Vector2{-hw, hh}, Vector2{-hw, -hh}, Vector2{hw, -hh}}) {
        float rel = (std::atan2(k.y, k.x) - start) * dir;
        while (rel < 0) rel += 2 * kPi;
        while (rel >= 2 * kPi) rel -= 2 * kPi;
        if (rel > 0 && rel < sweep) corners.push_back(rel);
      }
      std::sort(corners.begin(), corners.end());
      angles.insert(angles.end(), corners.begin(), corners.end());
      angles.push_back(sweep);
      const Vector2 centre = r.center();
      const UIVertex middle{centre, c, map.at(centre)};
      for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        const Vector2 p0 = onBoundary(r, start + dir * angles[i]), p1 = onBoundary(r, start + dir * angles[i + 1]);
        mesh.vertices.insert(mesh.vertices.end(), {middle, {p0, c, map.at(p0)}, {p1, c, map.at(p1)}});
      }
      return;
    }
  }
}

void drawImage(const Image& image, const NodeFrame& node, DrawList& list) {
  const RectTransform* rt = node.object->rectTransform();
  if (!rt) return;
  std::array<Vector2, 4> uv{Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}};
  std::shared_ptr<Texture2D> texture;
  // Without a sprite the engine draws the rectangle in the plain colour.
  const bool hasSprite = image.sprite() && image.sprite()->texture();
  if (hasSprite) {
    texture = image.sprite()->texture();
    uv = spriteUv(*image.sprite());
  }
  const bool sliced = hasSprite && (image.type == ImageType::Sliced || image.type == ImageType::Tiled);
  const bool filled = image.type == ImageType::Filled;
  if (sliced || filled || !modifiersOf(*node.object).empty()) {
    const Rect r = rt->rect();
    const UvMap map{r, uv};
    UIMesh mesh;
    mesh.texture = texture;
    if (sliced)
      slicedMesh(image, r, map, mesh);
    else if (filled)
      filledMesh(image, r, map, mesh);
    else
      addRect(mesh, r.x, r.y, r.x + r.width, r.y + r.height, withMaterial(image.color(), image.material()), map);
    emitMesh(std::move(mesh), node, image.raycastTarget(), list);
    list.commands.back().hitWholeRect = true;
    return;
  }
  DrawQuad q;
  q.corners = node.corners(rt->rect());
  q.color = withMaterial(image.color(), image.material());
  q.texture = std::move(texture);
  q.uv = uv;
  // Drawn even when invisible: a clear image is a common hit area.
  list.quad(std::move(q));
  list.commands.back().source = node.object;
  list.commands.back().raycastTarget = image.raycastTarget();
  list.commands.back().localToScreen = node.toScreen.array();
}

// The texture's part in uvRect (0..1, y up from the bottom of the picture) across the
// rectangle. A negative width or height flips the picture.
void drawRawImage(const RawImage& raw, const NodeFrame& node, DrawList& list) {
  const RectTransform* rt = node.object->rectTransform();
  if (!rt) return;
  DrawQuad q;
  q.corners = node.corners(rt->rect());
  q.color = raw.color;
  // Without a texture the engine draws the plain colour, as an image without a sprite.
  if (raw.texture && raw.texture->width() > 0 && raw.texture->height() > 0) {
    const Rect& r = raw.uvRect;
    const float u0 = r.x, u1 = r.x + r.width;
    const float vTop = 1 - (r.y + r.height), vBottom = 1 - r.y;
    q.texture = raw.texture;
    q.uv = {Vector2{u0, vTop}, Vector2{u1, vTop}, Vector2{u1, vBottom}, Vector2{u0, vBottom}};
  }
  list.quad(std::move(q));
  list.commands.back().source = node.object;
  list.commands.back().raycastTarget = raw.raycastTarget;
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
  const Color color = withMaterial(text.color(), text.material());
  if (!rt || text.text().empty() || color.a <= 0) return;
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
  if (text.resizeTextForBestFit) {
    t.fontSize = static_cast<float>(text.resizeTextMaxSize) * unitScale(node.toScreen);
    t.minFontSize =
        static_cast<float>(std::min(text.resizeTextMinSize, text.resizeTextMaxSize)) * unitScale(node.toScreen);
  }
  t.color = color;
  if (!text.font().empty()) {
    t.fontName = text.font();
    t.font = findFont(text.font());
  }
  t.alignment = text.alignment();
  t.richText = text.supportRichText();
  // Screen offsets: layout units scaled, y turned downwards.
  const float unit = unitScale(node.toScreen);
  // Shadows and outlines share the text's material, so they fade with it.
  auto faded = [&text](Color c) { return withMaterial(c, text.material()); };
  for (const auto& c : node.object->components()) {
    const auto* shadow = dynamic_cast<const Shadow*>(c.get());
    if (!shadow || !c->enabled()) continue;
    const Vector2 d{shadow->effectDistance.x * unit, -shadow->effectDistance.y * unit};
    if (dynamic_cast<const Outline*>(shadow)) {
      for (Vector2 o : {Vector2{d.x, d.y}, Vector2{-d.x, d.y}, Vector2{d.x, -d.y}, Vector2{-d.x, -d.y}})
        t.effects.push_back({o, faded(shadow->effectColor)});
    } else {
      t.effects.push_back({d, faded(shadow->effectColor)});
    }
  }
  list.text(std::move(t));
}

}  // namespace

void drawControl(const Component& component, const NodeFrame& node, DrawList& list) {
  if (const auto* source = dynamic_cast<const MeshSource*>(&component)) return drawMeshSource(*source, node, list);
  if (const auto* image = dynamic_cast<const Image*>(&component)) return drawImage(*image, node, list);
  if (const auto* text = dynamic_cast<const Text*>(&component)) return drawText(*text, node, list);
  if (const auto* raw = dynamic_cast<const RawImage*>(&component)) return drawRawImage(*raw, node, list);
  // Sliders and buttons show through their children's images and texts.
}

}  // namespace platform::render
