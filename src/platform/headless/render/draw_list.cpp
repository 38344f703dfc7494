/*
 * Turns a scene into one ordered list of draw commands, and answers from that same list which
 * objects lie under a screen point. buildDrawList clears the screen, then for each camera in depth
 * order adds its world items and its canvases, then the overlay canvases and last the
 * immediate-mode overlay. Each canvas is walked by drawNode, which carries down a layout-to-pixel
 * frame and the fading and masking inherited from above. The order of the list is what ties the
 * parts together: later commands cover earlier ones, raycast reads the list backwards, and a
 * mask's begin and end commands must bracket its children.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/headless/render/draw_context.h"
#include "platform/overlay.h"
#include "platform/scene.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"

namespace platform {

void DrawList::clear(Color color) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Clear;
  c.clearColor = color;
  commands.push_back(std::move(c));
}

// Pushes exactly one command, as mesh and text do too. Callers rely on that: they set source,
// raycastTarget and localToScreen on commands.back() straight after the call.
void DrawList::quad(DrawQuad q, std::optional<ScreenRect> clip) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Quad;
  c.quad = std::move(q);
  c.clip = clip;
  commands.push_back(std::move(c));
}

void DrawList::mesh(DrawMesh m, std::optional<ScreenRect> clip) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Mesh;
  c.mesh = std::move(m);
  c.clip = clip;
  commands.push_back(std::move(c));
}

void DrawList::text(DrawText t, std::optional<ScreenRect> clip) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Text;
  c.text = std::move(t);
  c.clip = clip;
  commands.push_back(std::move(c));
}

// The shape travels in the command's mesh field. It applies to the commands that follow until the
// matching endMask, so the two calls have to stay paired.
void DrawList::beginMask(DrawMesh shape, std::optional<ScreenRect> clip) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::BeginMask;
  c.mesh = std::move(shape);
  c.clip = clip;
  commands.push_back(std::move(c));
}

void DrawList::endMask() {
  DrawCommand c;
  c.kind = DrawCommand::Kind::EndMask;
  commands.push_back(std::move(c));
}

namespace {

// Twice the signed area of triangle o, a, b. The sign tells on which side of the line from o to a
// the point b lies, and zero means on the line: (0,0), (1,0), (0,1) gives 1.
float cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Inside or on the edge of a convex quad, whichever way round its corners go.
bool insideQuad(const std::array<Vector2, 4>& c, Vector2 p) {
  bool anyNegative = false, anyPositive = false;
  for (int i = 0; i < 4; ++i) {
    const float k = cross(c[i], c[(i + 1) % 4], p);
    anyNegative |= k < 0;
    anyPositive |= k > 0;
  }
  // An inside point lies on the same side of all four edges, so mixed signs mean outside. A zero
  // sets neither flag, which is why a point on an edge counts as inside.
  return !(anyNegative && anyPositive);
}

bool insideRect(const ScreenRect& r, Vector2 p) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

bool insideMesh(const std::vector<DrawVertex>& v, Vector2 p) {
  // Every three vertices are one triangle, and a leftover one or two are ignored. Writing the test
  // as i + 2 < size also avoids the unsigned wrap that size - 2 would give on an empty mesh.
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    const float k0 = cross(v[i].position, v[i + 1].position, p), k1 = cross(v[i + 1].position, v[i + 2].position, p),
                k2 = cross(v[i + 2].position, v[i].position, p);
    const bool neg = k0 < 0 || k1 < 0 || k2<0, pos = k0> 0 || k1 > 0 || k2 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

// Lets the enabled hit filters on the object veto a hit; one refusal is enough. They get the point
// in pixels and in the object's layout space, found by inverting the matrix stored when the
// command was drawn. The command must have a source, which raycast checks first.
bool filtersAccept(const DrawCommand& c, Vector2 point) {
  const auto& m = c.localToScreen;
  const Vector2 local = render::Affine{m[0], m[1], m[2], m[3], m[4], m[5]}.inverse().apply(point);
  for (const auto& component : c.source->components()) {
    const auto* filter = dynamic_cast<const HitTestFilter*>(component.get());
    if (filter && component->enabled() && !filter->isRaycastLocationValid(point, local)) return false;
  }
  return true;
}

}  // namespace

// Returns the hit objects topmost first, because the list is walked from its end. An object with
// several commands under the point appears once for each of them.
std::vector<const GameObject*> raycast(const DrawList& list, Vector2 point) {
  std::vector<const GameObject*> out;
  for (auto it = list.commands.rbegin(); it != list.commands.rend(); ++it) {
    if (!it->raycastTarget || !it->source) continue;
    if (it->clip && !insideRect(*it->clip, point)) continue;
    bool inside = false;
    // A filled or sliced image may have geometry smaller than its rectangle, for example a bar at
    // 30 percent. With this flag the hit test uses the full rectangle, so the unfilled part still
    // takes the pointer.
    if (it->hitWholeRect && it->source->rectTransform()) {
      const auto& m = it->localToScreen;
      const render::NodeFrame frame{it->source, render::Affine{m[0], m[1], m[2], m[3], m[4], m[5]}, 1};
      inside = insideQuad(frame.corners(it->source->rectTransform()->rect()), point);
    } else if (it->kind == DrawCommand::Kind::Quad)
      inside = insideQuad(it->quad.corners, point);
    else if (it->kind == DrawCommand::Kind::Mesh)
      inside = insideMesh(it->mesh.vertices, point);
    if (inside && filtersAccept(*it, point)) out.push_back(it->source);
  }
  return out;
}

// The target's rectangle as an axis-aligned box in root's own space. Both matrices run up to the
// top of the hierarchy, so the ancestors the two objects share cancel out. Without a RectTransform
// on either object the result is a default Bounds2D.
Bounds2D relativeRectBounds(const GameObject& root, const GameObject& target) {
  const RectTransform* rootRect = root.rectTransform();
  const RectTransform* targetRect = target.rectTransform();
  if (!rootRect || !targetRect) return {};
  const render::Affine m = render::toHierarchyRoot(root).inverse() * render::toHierarchyRoot(target);
  const Rect r = targetRect->rect();
  const Vector2 corners[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.width, r.y}), m.apply({r.x, r.y + r.height}),
                              m.apply({r.x + r.width, r.y + r.height})};
  // Starts from a real corner, not from zero, so that the box does not wrongly stretch to the
  // origin. All four corners are needed since a turn can make any of them the extreme one.
  Bounds2D b{corners[0], corners[0]};
  for (const Vector2& p : corners) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  return b;
}

namespace render {

// Scales first, then turns, then moves. With 90 degrees, scale (2, 1) and position (10, 0), the
// point (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
Affine Affine::local(Vector2 position, float degrees, Vector2 scale) {
  const float rad = degrees * 3.14159265358979f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

Affine Affine::inverse() const {
  const float det = a * d - b * c;
  // A zero scale flattens the plane and has no inverse. The default Affine comes back instead of a
  // division by zero; it is the same value toHierarchyRoot starts its product from.
  if (det == 0) return {};
  const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

Affine toHierarchyRoot(const GameObject& object) {
  Affine m;
  for (const GameObject* o = &object; o; o = o->parent()) {
    const Transform& t = o->transform();
    // Each parent is multiplied on the left, so a point passes through the object's own transform
    // first and the topmost one last. Swapping the factors would apply them in the wrong order.
    m = Affine::local(t.localPosition().xy(), t.localEulerAngles().z, t.localScale().xy()) * m;
  }
  return m;
}

// Corners go top-left, top-right, bottom-right, bottom-left in layout space, where y points up.
// This matches the uv order of the quads, and the mask code relies on it too.
std::array<Vector2, 4> NodeFrame::corners(const Rect& r) const {
  return {toScreen.apply({r.x, r.y + r.height}), toScreen.apply({r.x + r.width, r.y + r.height}),
          toScreen.apply({r.x + r.width, r.y}), toScreen.apply({r.x, r.y})};
}

// The smallest upright pixel box around the transformed rectangle. For a turned rectangle it is
// larger than the rectangle itself.
ScreenRect NodeFrame::box(const Rect& r) const {
  const auto c = corners(r);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vector2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

Affine localOf(const GameObject& o) {
  const Transform& t = o.transform();
  return Affine::local(t.localPosition().xy(), t.localEulerAngles().z, t.localScale().xy());
}

// A canvas below another one that sorts on its own draws in its own turn, not inline.
bool sortsOnItsOwn(const GameObject& o) {
  for (const Canvas* c : o.getComponents<Canvas>())
    if (c->enabled() && c->overrideSorting && !c->isRootCanvas()) return true;
  return false;
}

// What the groups and masks above a node do to everything it draws.
struct Inherited {
  float alpha = 1;                             // canvas groups' alphas multiplied
  std::optional<ScreenRect> clip;              // masks' boxes intersected
  std::vector<std::array<Vector2, 4>> shapes;  // masks that are not upright rectangles
};

// No value means unclipped, so disjoint boxes must give an empty rectangle and not an empty
// optional. Spans 0 to 100 and 150 to 200 give x0 = 150 and x1 = 100, and the width -50 becomes 0.
std::optional<ScreenRect> intersect(const std::optional<ScreenRect>& a, const ScreenRect& b) {
  if (!a) return b;
  const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
  const float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
  return ScreenRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Compares neighbouring corners in the order NodeFrame::corners gives, to a thousandth of a pixel.
// A quarter turn fails the test as well, and such a mask is then cut as a shape.
bool upright(const std::array<Vector2, 4>& c) {
  constexpr float e = 1e-3f;
  return std::fabs(c[0].y - c[1].y) < e && std::fabs(c[1].x - c[2].x) < e && std::fabs(c[2].y - c[3].y) < e &&
         std::fabs(c[3].x - c[0].x) < e;
}

DrawVertex lerp(const DrawVertex& a, const DrawVertex& b, float t) {
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  return {{mix(a.position.x, b.position.x), mix(a.position.y, b.position.y)},
          {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b), mix(a.color.a, b.color.a)},
          {mix(a.uv.x, b.uv.x), mix(a.uv.y, b.uv.y)}};
}

// Cuts a triangle stream to a convex quad (either winding): what a stencil mask of a turned
// rectangle lets through, done on the geometry so every renderer shows it the same.
std::vector<DrawVertex> clipToShape(const std::vector<DrawVertex>& in, const std::array<Vector2, 4>& shape) {
  // Twice the signed area of the shape. Its sign gives the winding, and multiplying by side below
  // makes inside points positive whichever way the corners run.
  float area = 0;
  for (int i = 0; i < 4; ++i) area += cross(shape[0], shape[i], shape[(i + 1) % 4]);
  const float side = area < 0 ? -1.0f : 1.0f;
  std::vector<DrawVertex> out;
  std::vector<DrawVertex> poly, next;
  for (std::size_t t = 0; t + 2 < in.size(); t += 3) {
    poly.assign(in.begin() + static_cast<std::ptrdiff_t>(t), in.begin() + static_cast<std::ptrdiff_t>(t) + 3);
    // Each triangle is cut by the shape's four edges in turn, each pass working on what the last
    // one left. The piece stays convex throughout, which the fan at the end needs.
    for (int e = 0; e < 4 && !poly.empty(); ++e) {
      const Vector2 a = shape[e], b = shape[(e + 1) % 4];
      next.clear();
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const DrawVertex& p = poly[i];
        const DrawVertex& q = poly[(i + 1) % poly.size()];
        const float dp = side * cross(a, b, p.position), dq = side * cross(a, b, q.position);
        if (dp >= 0) next.push_back(p);
        // The edge crosses the line, so the cut point is added. As the two distances fall on
        // different sides, the divisor cannot be zero: dp = 3 and dq = -1 give t = 0.75, three
        // quarters of the way from p to q.
        if ((dp >= 0) != (dq >= 0)) next.push_back(lerp(p, q, dp / (dp - dq)));
      }
      poly.swap(next);
    }
    // Splits the remaining polygon into triangles that share its first vertex. Fewer than three
    // vertices add nothing.
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) out.insert(out.end(), {poly[0], poly[i], poly[i + 1]});
  }
  return out;
}

void applyInherited(DrawCommand& c, const Inherited& in) {
  // Fading has to come before the quad is turned into a mesh below, because that step copies the
  // quad's colour into its vertices.
  if (in.alpha != 1) {
    c.quad.color.a *= in.alpha;
    c.text.color.a *= in.alpha;
    for (DrawVertex& v : c.mesh.vertices) v.color.a *= in.alpha;
  }
  if (in.clip) c.clip = c.clip ? intersect(c.clip, *in.clip) : in.clip;
  // Text has no triangles here to cut, so under a turned mask it is limited only by the mask's
  // bounding box, which is part of the clip.
  if (in.shapes.empty() || c.kind == DrawCommand::Kind::Text || c.kind == DrawCommand::Kind::Clear) return;
  if (c.kind == DrawCommand::Kind::Quad) {
    const DrawQuad& q = c.quad;
    c.mesh.texture = q.texture;
    c.mesh.vertices.clear();
    for (int i : {0, 1, 2, 2, 3, 0}) c.mesh.vertices.push_back({q.corners[i], q.color, q.uv[i]});
    c.kind = DrawCommand::Kind::Mesh;
  }
  for (const auto& shape : in.shapes) c.mesh.vertices = clipToShape(c.mesh.vertices, shape);
}

// Draws one object, then its children. The inherited state is passed by value, so what a mask or
// group adds reaches the object's descendants but not its siblings.
void drawNode(const GameObject& object, const NodeFrame& frame, DrawList& list, Inherited in) {
  const Mask* mask = nullptr;
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    if (const auto* group = dynamic_cast<const CanvasGroup*>(c.get()))
      in.alpha = (group->ignoreParentGroups ? 1.0f : in.alpha) * group->alpha;
    else if (const auto* m = dynamic_cast<const Mask*>(c.get()))
      mask = m;
  }
  // Remembers where this object's own commands begin. An index is kept since the vector may
  // reallocate as commands are added.
  const std::size_t first = list.commands.size();
  for (const auto& c : object.components())
    if (c->enabled()) drawControl(*c, frame, list);
  for (std::size_t i = first; i < list.commands.size(); ++i) {
    DrawCommand& c = list.commands[i];
    applyInherited(c, in);
    // A hidden mask graphic still shapes the mask and still takes pointer hits.
    if (mask && !mask->showMaskGraphic) {
      c.quad.color.a = 0;
      c.text.color.a = 0;
      for (DrawVertex& v : c.mesh.vertices) v.color.a = 0;
    }
  }
  // A mask whose graphic has a picture masks by that picture's alpha; any other by its
  // rectangle.
  std::optional<DrawMesh> alphaShape;
  if (mask && object.rectTransform()) {
    for (std::size_t i = first; i < list.commands.size() && !alphaShape; ++i) {
      const DrawCommand& c = list.commands[i];
      if (c.source != &object) continue;
      if (c.kind == DrawCommand::Kind::Quad && c.quad.texture) {
        DrawMesh m;
        m.texture = c.quad.texture;
        for (int k : {0, 1, 2, 2, 3, 0}) m.vertices.push_back({c.quad.corners[k], Color::white(), c.quad.uv[k]});
        alphaShape = std::move(m);
      } else if (c.kind == DrawCommand::Kind::Mesh && c.mesh.texture) {
        alphaShape = c.mesh;
      }
    }
    const auto shape = frame.corners(object.rectTransform()->rect());
    // Changed only after the object's own commands were handled, so the mask limits its children
    // and not its own graphic.
    in.clip = intersect(in.clip, frame.box(object.rectTransform()->rect()));
    if (alphaShape) {
      // The stencil is the picture's alpha alone, as the graphic's tint does not shape it.
      for (DrawVertex& v : alphaShape->vertices) v.color = Color::white();
      list.beginMask(*alphaShape, in.clip);
    } else if (!upright(shape)) {
      in.shapes.push_back(shape);
    }
  }
  // Children follow their parent and siblings keep their order, so later ones end up on top.
  for (std::size_t i = 0, n = object.childCount(); i < n; ++i) {
    const GameObject& child = *object.child(i);
    if (!child.activeSelf() || child.destroyed() || sortsOnItsOwn(child)) continue;
    NodeFrame next{&child, frame.toScreen * localOf(child), frame.scaleFactor};
    drawNode(child, next, list, in);
  }
  if (alphaShape) list.endMask();
}

}  // namespace

void drawTree(const GameObject& object, const NodeFrame& frame, DrawList& list) { drawNode(object, frame, list, {}); }

namespace {

// Goes all the way up and keeps the last enabled canvas found, which is the outermost one.
const Canvas* rootCanvasOf(const Canvas& canvas) {
  const Canvas* root = &canvas;
  for (const GameObject* o = canvas.gameObject()->parent(); o; o = o->parent())
    for (const Canvas* c : o->getComponents<Canvas>())
      if (c->enabled()) root = c;
  return root;
}

// The root canvas's space (pivot at the origin, y up) into pixels (origin top left, y down).
NodeFrame rootFrame(const Canvas& root, int width, int height) {
  const GameObject& object = *root.gameObject();
  const float s = root.scaleFactor();
  const RectTransform* rt = object.rectTransform();
  const Rect r = rt ? rt->rect() : Rect{0, 0, width / s, height / s};
  // Flips y and shifts the rectangle to the screen's corner. With scale 2, height 600 and a
  // rectangle from -150 to 150, y = 150 maps to -300 + 600 - 300 = 0, the top, and y = -150 maps
  // to 600, the bottom.
  return {&object, Affine{s, 0, 0, -s, -r.x * s, static_cast<float>(height) + r.y * s}, s};
}

void drawCanvas(const Canvas& canvas, int width, int height, DrawList& list) {
  const Canvas& root = *rootCanvasOf(canvas);
  NodeFrame frame = rootFrame(root, width, height);
  // Down from the root canvas to this one.
  std::vector<const GameObject*> chain;
  // Collected from the canvas upwards but applied in reverse, since the parent's matrix must stand
  // left of the child's. The root's own transform is left out because rootFrame already places it.
  for (const GameObject* o = canvas.gameObject(); o && o != root.gameObject(); o = o->parent()) chain.push_back(o);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) frame.toScreen = frame.toScreen * localOf(**it);
  frame.object = canvas.gameObject();
  // Groups above a canvas that sorts on its own still fade it.
  Inherited in;
  std::vector<const GameObject*> above;
  // Starts at the parent: drawNode applies the groups on the canvas object itself, and counting
  // them here would fade it twice. Masks above are not carried over, so they do not clip this
  // canvas.
  for (const GameObject* o = canvas.gameObject()->parent(); o; o = o->parent()) above.push_back(o);
  for (auto it = above.rbegin(); it != above.rend(); ++it)
    for (const CanvasGroup* g : (*it)->getComponents<CanvasGroup>())
      if (g->enabled()) in.alpha = (g->ignoreParentGroups ? 1.0f : in.alpha) * g->alpha;
  drawNode(*canvas.gameObject(), frame, list, in);
}

void sortCanvases(std::vector<const Canvas*>& canvases) {
  // The stable sort keeps canvases with equal order in the sequence they were found.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

Color opaque(Color c) { return {c.r, c.g, c.b, 1}; }

void drawOverlay(const Overlay& overlay, DrawList& list) {
  for (const OverlayItem& item : overlay.items()) {
    DrawText t;
    t.box = item.rect;
    t.text = item.text;
    t.fontSize = 14;
    t.richText = false;
    if (item.kind != OverlayItem::Kind::Label) {
      // The immediate-mode GUI's boxes: grey buttons, dark fields, both with a light rim.
      const Rect& r = item.rect;
      auto box = [&](const Rect& b, Color color) {
        DrawQuad q;
        q.corners = {Vector2{b.x, b.y}, Vector2{b.x + b.width, b.y}, Vector2{b.x + b.width, b.y + b.height},
                     Vector2{b.x, b.y + b.height}};
        q.color = color;
        list.quad(std::move(q));
      };
      box(r, {0.6f, 0.6f, 0.6f, 0.9f});
      // Drawn over the first box and one pixel smaller on each side, which leaves the rim: a 100
      // by 20 item gets a 98 by 18 fill.
      box({r.x + 1, r.y + 1, r.width - 2, r.height - 2},
          item.kind == OverlayItem::Kind::Button ? Color{0.25f, 0.25f, 0.25f, 0.9f} : Color{0.08f, 0.08f, 0.08f, 0.9f});
      t.alignment = item.kind == OverlayItem::Kind::Button ? TextAnchor::MiddleCenter : TextAnchor::MiddleLeft;
      if (item.kind == OverlayItem::Kind::TextField) t.box = {r.x + 4, r.y, r.width - 8, r.height};
    }
    list.text(std::move(t));
  }
}

}  // namespace
}  // namespace render

DrawList buildDrawList(const Scene& scene, const Overlay* overlay) {
  const Engine& engine = scene.engine();
  DrawList list;
  list.width = engine.screenWidth();
  list.height = engine.screenHeight();
  // Gives the frame a defined background even when there is no camera or none of them clears.
  list.clear(Color::black());

  std::vector<const Camera*> cameras;
  for (const Camera* c : scene.findObjectsOfType<Camera>())
    if (c->enabled()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  // Each root canvas in a camera mode belongs to the first camera (by depth) that sees its
  // layer; one that no camera sees draws as an overlay canvas, as the engine does.
  std::vector<std::vector<const Canvas*>> byCamera(cameras.size());
  std::vector<const Canvas*> overlays;
  for (const Canvas* canvas : scene.findObjectsOfType<Canvas>()) {
    if (!canvas->enabled()) continue;
    const bool root = canvas->isRootCanvas();
    if (!root && !render::sortsOnItsOwn(*canvas->gameObject())) continue;
    // A nested canvas with its own sorting goes with the pass of the canvas it sits in.
    const Canvas& top = *render::rootCanvasOf(*canvas);
    // World-space root canvases are drawn by drawWorld among the camera's other items, sorted with
    // them.
    if (top.renderMode == RenderMode::WorldSpace) continue;
    bool placed = false;
    if (top.renderMode == RenderMode::ScreenSpaceCamera) {
      for (std::size_t i = 0; i < cameras.size() && !placed; ++i) {
        if (cameras[i]->seesLayer(top.gameObject()->layer())) {
          byCamera[i].push_back(canvas);
          placed = true;
        }
      }
    }
    if (!placed) overlays.push_back(canvas);
  }

  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const Camera& camera = *cameras[i];
    // With any other flag the camera draws over what earlier cameras left. The background's alpha
    // is replaced by 1.
    if (camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox)
      list.clear(render::opaque(camera.backgroundColor));
    render::drawWorld(camera, list);
    render::sortCanvases(byCamera[i]);
    for (const Canvas* canvas : byCamera[i]) render::drawCanvas(*canvas, list.width, list.height, list);
  }
  render::sortCanvases(overlays);
  for (const Canvas* canvas : overlays) render::drawCanvas(*canvas, list.width, list.height, list);
  if (overlay) render::drawOverlay(*overlay, list);
  return list;
}

}  // namespace platform
