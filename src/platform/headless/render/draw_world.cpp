// The world layer through a camera: sprites, meshes (as boxes: the model keeps no mesh
// data), lines, particles and world-space canvases (floating numbers), projected with the
// camera's own projection into screen pixels.
//
// Items go by sorting layer, then sorting order, then farthest first, as transparent things
// do in the engine. The model turns objects about z only, and world positions follow its
// Transform (parent position plus parent scale times local position), so that is what is
// drawn. An item with a point behind the camera is left out rather than cut.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/headless/render/draw_context.h"
#include "platform/materials.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/ui/sprite.h"

namespace platform::render {

namespace {

constexpr float kPi = 3.14159265358979f;

Vector3 add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 mul(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vector3 scaled(Vector3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The sum of the z turns up the hierarchy, in radians.
float zTurn(const GameObject& o) {
  float degrees = 0;
  for (const GameObject* p = &o; p; p = p->parent()) degrees += p->transform().localEulerAngles().z;
  return degrees * kPi / 180;
}

Vector3 turnZ(Vector3 v, float rad) {
  const float c = std::cos(rad), s = std::sin(rad);
  return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

class Projection {
 public:
  explicit Projection(const Camera& camera) : camera_(camera) {
    const Engine& e = camera.gameObject()->scene().engine();
    height_ = static_cast<float>(e.screenHeight());
    eye_ = camera.gameObject()->transform().position();
    forward_ = sub(camera.viewportToWorldPoint({0.5f, 0.5f, 1}), camera.viewportToWorldPoint({0.5f, 0.5f, 0}));
  }

  // Distance in front of the camera along its view axis.
  float depth(Vector3 world) const { return camera_.worldToViewportPoint(world).z; }
  bool visible(Vector3 world) const {
    const float z = depth(world);
    return z >= camera_.nearClipPlane && z <= camera_.farClipPlane;
  }
  // Screen pixels, y down.
  Vector2 screen(Vector3 world) const {
    const Vector3 p = camera_.worldToScreenPoint(world);
    return {p.x, height_ - p.y};
  }
  // Pixels one world unit spans at that point, across the view.
  float pixelsPerUnit(Vector3 world) const {
    if (camera_.orthographic) return camera_.orthographicSize != 0 ? height_ / (2 * camera_.orthographicSize) : 0;
    const float t = std::tan(camera_.fieldOfView * kPi / 360);
    const float z = depth(world);
    return z > 0 && t > 0 ? height_ / (2 * z * t) : 0;
  }
  // Whether a face with that outward normal at that point faces the camera.
  bool faces(Vector3 point, Vector3 normal) const {
    const Vector3 view = camera_.orthographic ? forward_ : sub(point, eye_);
    return dot(normal, view) < 0;
  }

 private:
  const Camera& camera_;
  float height_ = 0;
  Vector3 eye_, forward_;
};

struct Item {
  int layer = 0;
  int order = 0;
  float depth = 0;
  std::function<void(DrawList&)> draw;
};

// The renderer's colour from its material; none when it has no material with a shader (the
// model's materials without one draw nothing).
std::optional<Color> materialColor(const Renderer& r, const char* property = "_Color") {
  const std::shared_ptr<Material> m = r.sharedMaterial();
  if (!m || !m->shader()) return std::nullopt;
  return m->hasColor(property) ? m->getColor(property) : m->color();
}

// Two triangles of a quad given corner by corner.
void addQuad(DrawMesh& mesh, const DrawVertex (&v)[4]) {
  mesh.vertices.insert(mesh.vertices.end(), {v[0], v[1], v[2], v[2], v[3], v[0]});
}

// A renderer's mesh as an item of its sorting layer and order, drawn as coming from `source`.
void addMeshItem(const Renderer& r, float depth, DrawMesh mesh, const GameObject* source, std::vector<Item>& items) {
  if (mesh.vertices.empty()) return;
  items.push_back({sortingLayerIndex(r.sortingLayerName), r.sortingOrder, depth,
                   [mesh = std::move(mesh), source](DrawList& list) mutable {
                     list.mesh(std::move(mesh));
                     list.commands.back().source = source;
                   }});
}

void spriteItem(const SpriteRenderer& r, const Projection& view, std::vector<Item>& items) {
  if (!r.sprite || !r.sprite->texture() || r.color.a <= 0) return;
  const GameObject& o = *r.gameObject();
  const Sprite& sprite = *r.sprite;
  const float ppu = sprite.pixelsPerUnit() > 0 ? sprite.pixelsPerUnit() : 100;
  const Rect rect = sprite.rect();
  const float w = rect.width / ppu, h = rect.height / ppu;
  const float x0 = -sprite.pivot().x * w, y0 = -sprite.pivot().y * h;
  const Vector3 at = o.transform().position(), scale = o.transform().lossyScale();
  const float turn = zTurn(o);
  const Vector3 local[4] = {{x0, y0 + h, 0}, {x0 + w, y0 + h, 0}, {x0 + w, y0, 0}, {x0, y0, 0}};
  DrawQuad q;
  for (int i = 0; i < 4; ++i) {
    Vector3 p = local[i];
    if (r.flipX) p.x = -p.x;
    if (r.flipY) p.y = -p.y;
    const Vector3 world = add(at, turnZ(mul(p, scale), turn));
    if (!view.visible(world)) return;
    q.corners[i] = view.screen(world);
  }
  const Texture2D& tex = *sprite.texture();
  const float tw = tex.width() > 0 ? static_cast<float>(tex.width()) : 1;
  const float th = tex.height() > 0 ? static_cast<float>(tex.height()) : 1;
  const float u0 = rect.x / tw, u1 = (rect.x + rect.width) / tw;
  const float vTop = 1 - (rect.y + rect.height) / th, vBottom = 1 - rect.y / th;
  q.uv = {Vector2{u0, vTop}, Vector2{u1, vTop}, Vector2{u1, vBottom}, Vector2{u0, vBottom}};
  q.texture = sprite.texture();
  q.color = r.color;
  items.push_back({sortingLayerIndex(r.sortingLayerName), r.sortingOrder, view.depth(at),
                   [q = std::move(q), source = &o](DrawList& list) mutable {
                     list.quad(std::move(q));
                     list.commands.back().source = source;
                   }});
}

// A unit box scaled by the object: the faces the camera sees, lit from the upper left.
void boxItem(const Renderer& r, const Projection& view, std::vector<Item>& items) {
  const std::optional<Color> color = materialColor(r);
  if (!color || color->a <= 0) return;
  const GameObject& o = *r.gameObject();
  const Vector3 at = o.transform().position(), scale = o.transform().lossyScale();
  const float turn = zTurn(o);
  Vector3 corner[8];
  for (int i = 0; i < 8; ++i) {
    const Vector3 local{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
    corner[i] = add(at, turnZ(mul(local, scale), turn));
    if (!view.visible(corner[i])) return;
  }
  // Each face: its outward normal (before the turn) and its corners going round.
  static constexpr struct {
    float nx, ny, nz;
    int c[4];
  } kFaces[6] = {{-1, 0, 0, {0, 2, 6, 4}}, {1, 0, 0, {1, 3, 7, 5}},  {0, -1, 0, {0, 1, 5, 4}},
                 {0, 1, 0, {2, 3, 7, 6}},  {0, 0, -1, {0, 1, 3, 2}}, {0, 0, 1, {4, 5, 7, 6}}};
  const Vector3 light{-0.36f, 0.8f, -0.48f};
  DrawMesh mesh;
  for (const auto& f : kFaces) {
    Vector3 n = turnZ({f.nx, f.ny, f.nz}, turn);
    // A mirrored axis turns its faces inside out.
    n = {n.x * (scale.x < 0 ? -1.0f : 1.0f), n.y * (scale.y < 0 ? -1.0f : 1.0f), n.z * (scale.z < 0 ? -1.0f : 1.0f)};
    Vector3 centre{};
    for (int i : f.c) centre = add(centre, scaled(corner[i], 0.25f));
    if (!view.faces(centre, n)) continue;
    const float shade = 0.55f + 0.45f * std::max(0.0f, dot(n, light));
    const Color c{color->r * shade, color->g * shade, color->b * shade, color->a};
    const DrawVertex v[4] = {{view.screen(corner[f.c[0]]), c, {}},
                             {view.screen(corner[f.c[1]]), c, {}},
                             {view.screen(corner[f.c[2]]), c, {}},
                             {view.screen(corner[f.c[3]]), c, {}}};
    addQuad(mesh, v);
  }
  addMeshItem(r, view.depth(at), std::move(mesh), &o, items);
}

// Each segment a band across the screen, its width the line's width where it is (start to
// end along the points) at that point's distance.
void lineItem(const LineRenderer& r, const Projection& view, std::vector<Item>& items) {
  const std::optional<Color> color = materialColor(r);
  const auto& points = r.positions();
  if (!color || color->a <= 0 || points.size() < 2) return;
  float total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vector3 d = sub(points[i], points[i - 1]);
    total += std::sqrt(dot(d, d));
  }
  DrawMesh mesh;
  float along = 0;
  Vector3 middle{};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vector3 a = points[i - 1], b = points[i];
    const Vector3 d = sub(b, a);
    const float length = std::sqrt(dot(d, d));
    const float ta = total > 0 ? along / total : 0, tb = total > 0 ? (along + length) / total : 1;
    along += length;
    if (!view.visible(a) || !view.visible(b)) continue;
    const Vector2 sa = view.screen(a), sb = view.screen(b);
    const float dx = sb.x - sa.x, dy = sb.y - sa.y, dl = std::sqrt(dx * dx + dy * dy);
    if (dl <= 0) continue;
    const Vector2 across{-dy / dl, dx / dl};
    const float ha = (r.startWidth + (r.endWidth - r.startWidth) * ta) * view.pixelsPerUnit(a) / 2;
    const float hb = (r.startWidth + (r.endWidth - r.startWidth) * tb) * view.pixelsPerUnit(b) / 2;
    const DrawVertex v[4] = {{{sa.x + across.x * ha, sa.y + across.y * ha}, *color, {}},
                             {{sb.x + across.x * hb, sb.y + across.y * hb}, *color, {}},
                             {{sb.x - across.x * hb, sb.y - across.y * hb}, *color, {}},
                             {{sa.x - across.x * ha, sa.y - across.y * ha}, *color, {}}};
    addQuad(mesh, v);
    middle = add(middle, scaled(add(a, b), 0.5f / static_cast<float>(points.size() - 1)));
  }
  addMeshItem(r, view.depth(middle), std::move(mesh), r.gameObject(), items);
}

// Each particle a square facing the camera, startSize across, farthest first.
void particleItem(const ParticleSystemRenderer& r, const Projection& view, std::vector<Item>& items) {
  const GameObject& o = *r.gameObject();
  const auto* system = o.getComponent<ParticleSystem>();
  const std::optional<Color> color = materialColor(r, "_TintColor");
  if (!system || !system->enabled() || !color || color->a <= 0 || system->particles().empty()) return;
  const Vector3 at = o.transform().position(), scale = o.transform().lossyScale();
  const float turn = zTurn(o);
  struct Dot {
    float depth;
    Vector2 centre;
    float half;
  };
  std::vector<Dot> dots;
  for (const Particle& p : system->particles()) {
    const Vector3 world = add(at, turnZ(mul(p.position, scale), turn));
    if (!view.visible(world)) continue;
    dots.push_back({view.depth(world), view.screen(world), p.size * view.pixelsPerUnit(world) / 2});
  }
  std::stable_sort(dots.begin(), dots.end(), [](const Dot& a, const Dot& b) { return a.depth > b.depth; });
  DrawMesh mesh;
  mesh.vertices.reserve(dots.size() * 6);
  for (const Dot& d : dots) {
    const float x0 = d.centre.x - d.half, x1 = d.centre.x + d.half, y0 = d.centre.y - d.half, y1 = d.centre.y + d.half;
    const DrawVertex v[4] = {
        {{x0, y0}, *color, {0, 0}}, {{x1, y0}, *color, {1, 0}}, {{x1, y1}, *color, {1, 1}}, {{x0, y1}, *color, {0, 1}}};
    addQuad(mesh, v);
  }
  addMeshItem(r, view.depth(at), std::move(mesh), &o, items);
}

// A world-space canvas: its layout space (units at its object's scale, y up) mapped onto the
// screen through the projection of its origin and axes. Exact for an orthographic camera; a
// perspective one draws it flat at the distance of its origin.
void canvasItem(const Canvas& canvas, const Projection& view, std::vector<Item>& items) {
  const GameObject& o = *canvas.gameObject();
  const Vector3 at = o.transform().position(), scale = o.transform().lossyScale();
  if (!view.visible(at)) return;
  const float turn = zTurn(o);
  // Axes measured over 100 units: a canvas is often scaled down a hundredfold.
  constexpr float kStep = 100;
  const Vector2 s0 = view.screen(at);
  const Vector2 sx = view.screen(add(at, turnZ({scale.x * kStep, 0, 0}, turn)));
  const Vector2 sy = view.screen(add(at, turnZ({0, scale.y * kStep, 0}, turn)));
  NodeFrame frame;
  frame.object = &o;
  frame.toScreen = {
      (sx.x - s0.x) / kStep, (sx.y - s0.y) / kStep, (sy.x - s0.x) / kStep, (sy.y - s0.y) / kStep, s0.x, s0.y};
  items.push_back({0, canvas.sortingOrder, view.depth(at), [frame, &o](DrawList& list) { drawTree(o, frame, list); }});
}

}  // namespace

void drawWorld(const Camera& camera, DrawList& list) {
  if (!camera.gameObject()) return;
  const Scene& scene = camera.gameObject()->scene();
  const Projection view(camera);
  std::vector<Item> items;
  for (const Renderer* r : scene.findObjectsOfType<Renderer>()) {
    if (!r->enabled() || !camera.seesLayer(r->gameObject()->layer())) continue;
    if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r))
      spriteItem(*sprite, view, items);
    else if (const auto* line = dynamic_cast<const LineRenderer*>(r))
      lineItem(*line, view, items);
    else if (const auto* particles = dynamic_cast<const ParticleSystemRenderer*>(r))
      particleItem(*particles, view, items);
    else if (dynamic_cast<const MeshRenderer*>(r) || dynamic_cast<const SkinnedMeshRenderer*>(r))
      boxItem(*r, view, items);
  }
  for (const Canvas* c : scene.findObjectsOfType<Canvas>())
    if (c->enabled() && c->renderMode == RenderMode::WorldSpace && c->isRootCanvas() &&
        camera.seesLayer(c->gameObject()->layer()))
      canvasItem(*c, view, items);
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  for (Item& item : items) item.draw(list);
}

}  // namespace platform::render
