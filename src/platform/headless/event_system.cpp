#include "platform/event_system.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"

namespace platform {

namespace {

const Canvas* enabledCanvas(const GameObject& go) {
  for (const Canvas* c : go.getComponents<Canvas>())
    if (c->enabled()) return c;
  return nullptr;
}

// The root canvas above (or at) an object.
const Canvas* rootCanvasOf(const GameObject& object) {
  const Canvas* root = nullptr;
  for (const GameObject* o = &object; o; o = o->parent())
    if (const Canvas* c = enabledCanvas(*o)) root = c;
  return root;
}

// The object's rectangle in the root canvas's units, relative to the canvas's pivot.
bool canvasRect(const GameObject& go, const Canvas& root, Rect& out) {
  const RectTransform* rt = go.rectTransform();
  if (!rt) return false;
  const Transform& t = go.transform();
  const Vector3 pos = t.position();
  const Vector3 scale = t.lossyScale();
  const Vector3 canvasPos = root.gameObject()->transform().position();
  Vector3 canvasScale = root.gameObject()->transform().lossyScale();
  if (canvasScale.x == 0 || canvasScale.y == 0) return false;
  const Rect r = rt->rect();
  const float minX = pos.x + r.x * scale.x;
  const float minY = pos.y + r.y * scale.y;
  const float maxX = pos.x + (r.x + r.width) * scale.x;
  const float maxY = pos.y + (r.y + r.height) * scale.y;
  out.x = (std::min(minX, maxX) - canvasPos.x) / canvasScale.x;
  out.y = (std::min(minY, maxY) - canvasPos.y) / canvasScale.y;
  out.width = std::fabs(maxX - minX) / std::fabs(canvasScale.x);
  out.height = std::fabs(maxY - minY) / std::fabs(canvasScale.y);
  return true;
}

bool contains(const Rect& r, Vector2 p) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// What a component is to raycasts, by its dynamic type (derived types included): a bit
// set worked out once per type with dynamic_cast and remembered by type_info address
// (per thread: no lock needed).
enum Kind : unsigned {
  kImage = 1,
  kRawImage = 2,
  kMeshSource = 4,
  kCanvas = 8,
  kGroup = 16,
  kMask = 32,
  kFilter = 64,
};
unsigned kindOf(const Component& c) {
  thread_local std::vector<std::pair<const std::type_info*, unsigned>> known;
  const std::type_info& t = typeid(c);
  for (const auto& [type, kind] : known)
    if (type == &t) return kind;
  unsigned kind = 0;
  if (dynamic_cast<const Image*>(&c)) kind |= kImage;
  if (dynamic_cast<const RawImage*>(&c)) kind |= kRawImage;
  if (dynamic_cast<const MeshSource*>(&c)) kind |= kMeshSource;
  if (dynamic_cast<const Canvas*>(&c)) kind |= kCanvas;
  if (dynamic_cast<const CanvasGroup*>(&c)) kind |= kGroup;
  if (dynamic_cast<const Mask*>(&c)) kind |= kMask;
  if (dynamic_cast<const HitTestFilter*>(&c)) kind |= kFilter;
  known.emplace_back(&t, kind);
  return kind;
}

bool facesRay(const Camera& camera, Vector2 screen, float planeZ, Vector3& hit, float& distance) {
  const Vector3 from = camera.screenToWorldPoint({screen.x, screen.y, camera.nearClipPlane});
  const Vector3 to = camera.screenToWorldPoint({screen.x, screen.y, camera.farClipPlane});
  const Vector3 dir = to - from;
  if (std::fabs(dir.z) < 1e-9f) return false;  // the ray runs along the plane
  const float t = (planeZ - from.z) / dir.z;
  if (!(t >= 0 && t <= 1)) return false;  // behind the near plane or past the far one
  hit = from + dir * t;
  distance = t * std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  return true;
}

}  // namespace

// The rectangles of every root canvas placed once, in drawing order. An entry is an active
// object that can stop or take a raycast (a target, mask, canvas group or nested canvas);
// `end` is one past its subtree's entries, so a miss on a mask skips what it clips.
//
// Every active object visited also keeps a node, so that after moves (which stamp the moved
// transform and those above it) only the moved subtrees are placed again, from their
// parents' frames worked out down from the root canvas, and after subtree edits only the
// edited subtrees are visited again; whatever else changes places everything.
struct EventSystem::Placed {
  // What is read at each raycast: flags that are plain fields, and hit-test filters.
  struct Extra {
    enum Type { Group, Raw, Mesh, Filter } type;
    const void* what;
    Vector2 position, scale;  // filters: the object's placement, for its local point
  };
  struct Entry {
    GameObject* object;
    float x0, y0, x1, y1;  // its rectangle in the root canvas's units
    std::uint32_t end;
    int depth;
    std::uint32_t extras, extrasEnd;
    const Canvas* canvas;  // a nested canvas that may sort on its own
    bool hasRect, imageTarget, mask;
  };
  struct Root {
    const Canvas* canvas;
    RenderMode mode;
    float scale;               // the scale factor it was placed with
    Rect rect;                 // its own rectangle (pivot-relative)
    Vector3 position, lossy;   // world-space canvases: where its plane is
    std::uint32_t first, end;  // its entries
  };
  struct Frame {
    Rect rect;         // the node's own rectangle (pivot-relative); empty without one
    Vector2 position;  // where its pivot sits in canvas units
    Vector2 scale{1, 1};
  };
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct Node {
    enum Place : std::uint8_t { Outside, RootCanvas, Inside } place;
    const Transform* transform;
    std::uint32_t end;     // one past its subtree's nodes
    std::uint32_t parent;  // its parent's node (kNone for a scene root)
    std::uint32_t entry;   // its entry, or kNone
    std::uint32_t root;    // a root canvas's Root
    std::uint32_t firstEntry, firstExtra;  // entries and extras before its subtree's
    int order;                             // the drawing order it starts its subtree at
  };

  std::uint64_t edits = ~std::uint64_t{0};
  std::uint64_t moves = 0;  // moveEdits when last placed
  int screenWidth = -1, screenHeight = -1;
  std::vector<Root> roots;
  std::vector<Entry> entries;
  std::vector<Extra> extras;
  std::vector<Node> nodes;
  std::vector<Frame> frames;  // scratch of replace()
  // Scratch of revisit(): a subtree visited on its own, indices from zero.
  std::vector<Node> newNodes;
  std::vector<Entry> newEntries;
  std::vector<Extra> newExtras;
  // The enabled cameras, found only when there is a world-space canvas to look through.
  std::vector<const Camera*> cameras;
  // Query scratch, kept to avoid allocating per raycast: (end, sorting order) of the
  // nested canvases that sort on their own, and the hits of raycast().
  std::vector<std::pair<std::uint32_t, int>> sorting;
  std::vector<RaycastResult> hits;

  void raycast(Engine& engine, Vector2 screenPoint, std::vector<RaycastResult>& out);

  // Whether only moves (if anything) happened since the last build.
  bool sameStructure(const Engine& engine) const {
    if (edits != placementEdits.load(std::memory_order_relaxed) || screenWidth != engine.screenWidth() ||
        screenHeight != engine.screenHeight())
      return false;
    for (const Root& r : roots)
      if (r.canvas->renderMode != r.mode || (r.mode != RenderMode::WorldSpace && r.canvas->scaleFactor() != r.scale))
        return false;
    return true;
  }

  void refresh(Engine& engine) {
    if (!sameStructure(engine)) {
      build(engine);
      return;
    }
    const std::uint64_t now = moveEdits.load(std::memory_order_relaxed);
    if (now == moves) return;
    // Down the nodes, skipping subtrees with no move or edit since the last placement,
    // visiting again each subtree whose top was edited and placing again each whose top moved.
    for (std::uint32_t i = 0; i < nodes.size();) {
      const Node& n = nodes[i];
      if (n.transform->subtreeMovedAt() <= moves) {
        i = n.end;
      } else if (n.transform->editedAt() > moves) {
        if (n.place != Node::Inside) {  // a root canvas or what is above one: all again
          build(engine);
          return;
        }
        i = revisit(i);
      } else if (n.transform->movedAt() > moves) {
        replace(i, n.end);
        ++i;  // edits below still need their visit
      } else {
        ++i;
      }
    }
    moves = now;
  }

  void build(Engine& engine) {
    edits = placementEdits.load(std::memory_order_relaxed);
    moves = moveEdits.load(std::memory_order_relaxed);
    screenWidth = engine.screenWidth();
    screenHeight = engine.screenHeight();
    roots.clear();
    entries.clear();
    extras.clear();
    nodes.clear();
    cameras.clear();
    int order = 0;
    for (GameObject* root : engine.scene().roots()) visit(*root, false, kNone, {}, order);
    if (std::any_of(roots.begin(), roots.end(), [](const Root& r) { return r.mode == RenderMode::WorldSpace; }))
      for (const Camera* c : engine.scene().findObjectsOfType<Camera>())
        if (c->enabled()) cameras.push_back(c);
  }

  // A node inside a canvas, from its parent's frame: the same layout rules as RectTransform,
  // without their walks up to the root for each node.
  static void placeInside(const Transform& t, const RectTransform* rt, const Frame& parent, Frame& mine) {
    Vector2 local;
    if (rt) {
      const Vector2 aMin = rt->anchorMin(), aMax = rt->anchorMax(), pivot = rt->pivot();
      const Vector2 size = Vector2::scale(parent.rect.size(), aMax - aMin) + rt->sizeDelta();
      mine.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
      local = parent.rect.min() + Vector2::scale(parent.rect.size(), Vector2::lerp(aMin, aMax, pivot)) +
              rt->anchoredPosition();
    } else {
      mine.rect = {};
      local = t.localPosition().xy();
    }
    mine.position = parent.position + Vector2::scale(parent.scale, local);
    mine.scale = Vector2::scale(parent.scale, t.localScale().xy());
  }

  // A root canvas's own rectangle and where its plane is.
  static void placeRoot(const GameObject& go, Root& root, Frame& mine) {
    const RectTransform* rt = go.rectTransform();
    mine = {};
    if (rt) mine.rect = rt->rect();
    root.rect = mine.rect;
    root.position = go.transform().position();
    root.lossy = go.transform().lossyScale();
  }

  // The entry's rectangle and its filters' placement from its node's frame.
  void placeEntry(Entry& e, const Frame& mine) {
    const float x0 = mine.position.x + mine.rect.x * mine.scale.x;
    const float x1 = mine.position.x + (mine.rect.x + mine.rect.width) * mine.scale.x;
    const float y0 = mine.position.y + mine.rect.y * mine.scale.y;
    const float y1 = mine.position.y + (mine.rect.y + mine.rect.height) * mine.scale.y;
    e.x0 = std::min(x0, x1), e.x1 = std::max(x0, x1), e.y0 = std::min(y0, y1), e.y1 = std::max(y0, y1);
    for (std::uint32_t i = e.extras; i < e.extrasEnd; ++i)
      if (extras[i].type == Extra::Filter) extras[i].position = mine.position, extras[i].scale = mine.scale;
  }

  // The frame node i was placed with, worked out again down from its root canvas (what is
  // above a node that is placed again has not moved since the last placement).
  Frame frameOf(std::uint32_t i) const {
    const Node& n = nodes[i];
    if (n.place == Node::Outside) return {};
    if (n.place == Node::RootCanvas) return {roots[n.root].rect, {}, {1, 1}};
    const Frame parent = frameOf(n.parent);
    Frame mine;
    placeInside(*n.transform, n.transform->gameObject().rectTransform(), parent, mine);
    return mine;
  }

  // Places nodes [first, end) again, in order, so each parent is placed before its children.
  void replace(std::uint32_t first, std::uint32_t end) {
    frames.resize(end - first);
    const Frame above = nodes[first].parent != kNone ? frameOf(nodes[first].parent) : Frame{};
    for (std::uint32_t i = first; i < end; ++i) {
      const Node& n = nodes[i];
      Frame& mine = frames[i - first];
      const GameObject& go = n.transform->gameObject();
      if (n.place == Node::Outside) {
        mine = {};
        continue;
      }
      if (n.place == Node::RootCanvas)
        placeRoot(go, roots[n.root], mine);
      else
        placeInside(*n.transform, go.rectTransform(), i == first ? above : frames[n.parent - first], mine);
      if (n.entry != kNone) placeEntry(entries[n.entry], mine);
    }
  }

  // Visits the subtree of node i (inside a canvas) again and puts what it finds in place of
  // what it had, shifting the indices after it; returns one past its new nodes.
  std::uint32_t revisit(std::uint32_t i) {
    const Node old = nodes[i];
    const std::uint32_t oldEnd = old.end;
    const std::uint32_t entriesEnd =
        oldEnd < nodes.size() ? nodes[oldEnd].firstEntry : static_cast<std::uint32_t>(entries.size());
    const std::uint32_t extrasEnd =
        oldEnd < nodes.size() ? nodes[oldEnd].firstExtra : static_cast<std::uint32_t>(extras.size());
    const Frame above = frameOf(old.parent);
    newNodes.clear(), newEntries.clear(), newExtras.clear();
    nodes.swap(newNodes), entries.swap(newEntries), extras.swap(newExtras);
    int order = old.order;
    visit(old.transform->gameObject(), true, kNone, above, order);
    nodes.swap(newNodes), entries.swap(newEntries), extras.swap(newExtras);

    const auto nodeCount = static_cast<std::uint32_t>(newNodes.size());
    const auto entryCount = static_cast<std::uint32_t>(newEntries.size());
    const auto extraCount = static_cast<std::uint32_t>(newExtras.size());
    const std::int64_t dn = std::int64_t{nodeCount} - (oldEnd - i);
    const std::int64_t de = std::int64_t{entryCount} - (entriesEnd - old.firstEntry);
    const std::int64_t dx = std::int64_t{extraCount} - (extrasEnd - old.firstExtra);
    auto resizeRange = [](auto& v, std::uint32_t first, std::uint32_t end, std::uint32_t count) {
      if (count > end - first)
        v.insert(v.begin() + end, count - (end - first), {});
      else
        v.erase(v.begin() + first + count, v.begin() + end);
    };
    resizeRange(nodes, i, oldEnd, nodeCount);
    resizeRange(entries, old.firstEntry, entriesEnd, entryCount);
    resizeRange(extras, old.firstExtra, extrasEnd, extraCount);
    for (std::uint32_t k = 0; k < nodeCount; ++k) {
      Node n = newNodes[k];
      n.end += i;
      n.parent = n.parent == kNone ? old.parent : n.parent + i;
      if (n.entry != kNone) n.entry += old.firstEntry;
      n.firstEntry += old.firstEntry, n.firstExtra += old.firstExtra;
      nodes[i + k] = n;
    }
    for (std::uint32_t k = 0; k < entryCount; ++k) {
      Entry e = newEntries[k];
      e.end += old.firstEntry;
      e.extras += old.firstExtra, e.extrasEnd += old.firstExtra;
      entries[old.firstEntry + k] = e;
    }
    std::copy(newExtras.begin(), newExtras.end(), extras.begin() + old.firstExtra);
    const std::uint32_t end = i + nodeCount;
    if (dn == 0 && de == 0 && dx == 0) return end;

    auto shift = [](std::uint32_t& v, std::int64_t d) { v = static_cast<std::uint32_t>(v + d); };
    for (std::uint32_t k = end; k < nodes.size(); ++k) {
      Node& n = nodes[k];
      shift(n.end, dn);
      if (n.parent != kNone && n.parent >= i) shift(n.parent, dn);
      if (n.entry != kNone) shift(n.entry, de);
      shift(n.firstEntry, de), shift(n.firstExtra, dx);
      n.order += static_cast<int>(dn);
    }
    for (auto k = static_cast<std::uint32_t>(old.firstEntry + entryCount); k < entries.size(); ++k) {
      Entry& e = entries[k];
      shift(e.end, de), shift(e.extras, dx), shift(e.extrasEnd, dx);
      e.depth += static_cast<int>(dn);
    }
    // The subtrees holding this one grow or shrink with it.
    std::uint32_t root = kNone;
    for (std::uint32_t a = old.parent; a != kNone; a = nodes[a].parent) {
      Node& n = nodes[a];
      shift(n.end, dn);
      if (n.entry != kNone) shift(entries[n.entry].end, de);
      if (n.place == Node::RootCanvas) root = n.root;
    }
    for (std::uint32_t r = root + 1; r < roots.size(); ++r) shift(roots[r].first, de), shift(roots[r].end, de);
    shift(roots[root].end, de);
    return end;
  }

  // One pass down the tree that places every rectangle from its parent's.
  void visit(GameObject& go, bool inCanvas, std::uint32_t parent, const Frame& parentFrame, int& order) {
    if (!go.activeSelf()) return;
    const Canvas* canvas = nullptr;
    bool mask = false, imageTarget = false;
    const auto extrasBegin = static_cast<std::uint32_t>(extras.size());
    const auto entriesBegin = static_cast<std::uint32_t>(entries.size());
    const int orderBegin = order;
    for (const auto& c : go.components()) {
      const Component* p = c.get();
      if (!p->enabled()) continue;
      const unsigned kind = kindOf(*p);
      if (!kind) continue;
      if (kind & kImage) imageTarget = imageTarget || static_cast<const Image*>(p)->raycastTarget();
      if (kind & kRawImage) extras.push_back({Extra::Raw, static_cast<const RawImage*>(p), {}, {}});
      if (kind & kMeshSource) extras.push_back({Extra::Mesh, dynamic_cast<const MeshSource*>(p), {}, {}});
      if ((kind & kCanvas) && !canvas) canvas = static_cast<const Canvas*>(p);
      if (kind & kGroup) extras.push_back({Extra::Group, static_cast<const CanvasGroup*>(p), {}, {}});
      if (kind & kMask) mask = true;
      if (kind & kFilter) extras.push_back({Extra::Filter, dynamic_cast<const HitTestFilter*>(p), {}, {}});
    }
    const auto self = static_cast<std::uint32_t>(nodes.size());
    const Transform* transform = &go.transform();
    const RectTransform* rt = go.rectTransform();
    if (!inCanvas && !canvas) {
      nodes.push_back({Node::Outside, transform, 0, parent, kNone, kNone, entriesBegin, extrasBegin, orderBegin});
      extras.resize(extrasBegin);
      const std::size_t n = go.childCount();
      for (std::size_t i = 0; i < n; ++i) visit(*go.child(i), false, self, parentFrame, order);
      nodes[self].end = static_cast<std::uint32_t>(nodes.size());
      return;
    }
    const bool isRoot = !inCanvas;
    Frame mine;
    if (isRoot) {
      Root& root = roots.emplace_back();
      root.canvas = canvas;
      root.mode = canvas->renderMode;
      root.scale = canvas->scaleFactor();
      root.first = static_cast<std::uint32_t>(entries.size());
      placeRoot(go, root, mine);
      canvas = nullptr;  // the root's sorting order is read from its Root
    } else {
      placeInside(*transform, rt, parentFrame, mine);
    }
    const int depth = order++;
    const bool any = canvas || mask || imageTarget || extrasBegin != extras.size();
    const auto entry = static_cast<std::uint32_t>(entries.size());
    nodes.push_back({isRoot ? Node::RootCanvas : Node::Inside, transform, 0, parent, any ? entry : kNone,
                     isRoot ? static_cast<std::uint32_t>(roots.size() - 1) : kNone, entriesBegin, extrasBegin,
                     orderBegin});
    if (any) {
      // Filled in place: a copy of a half-written entry stalls on store forwarding.
      Entry& e = entries.emplace_back();
      e.object = &go;
      e.depth = depth;
      e.extras = extrasBegin, e.extrasEnd = static_cast<std::uint32_t>(extras.size());
      e.canvas = canvas;
      e.hasRect = rt != nullptr;
      e.imageTarget = imageTarget;
      e.mask = mask;
      placeEntry(e, mine);
    }
    const std::size_t n = go.childCount();
    for (std::size_t i = 0; i < n; ++i) visit(*go.child(i), true, self, mine, order);
    if (any) entries[entry].end = static_cast<std::uint32_t>(entries.size());
    if (isRoot) roots.back().end = static_cast<std::uint32_t>(entries.size());
    nodes[self].end = static_cast<std::uint32_t>(nodes.size());
  }

  // Hits of one root canvas at a point in its units; `screen` is the point in pixels.
  void query(const Root& root, Vector2 point, Vector2 screen, bool world, float distance,
             std::vector<RaycastResult>& hits) {
    sorting.clear();
    const int order = root.canvas->sortingOrder;
    for (std::uint32_t i = root.first; i < root.end;) {
      while (!sorting.empty() && i >= sorting.back().first) sorting.pop_back();
      const Entry& e = entries[i];
      bool hidden = false, target = e.imageTarget, filtered = false;
      for (std::uint32_t x = e.extras; x < e.extrasEnd; ++x) {
        const Extra& extra = extras[x];
        switch (extra.type) {
          case Extra::Group:
            hidden = hidden || !static_cast<const CanvasGroup*>(extra.what)->blocksRaycasts;
            break;
          case Extra::Raw:
            target = target || static_cast<const RawImage*>(extra.what)->raycastTarget;
            break;
          case Extra::Mesh:
            target = target || static_cast<const MeshSource*>(extra.what)->meshRaycastTarget();
            break;
          case Extra::Filter:
            filtered = true;
            break;
        }
      }
      if (hidden) {
        i = e.end;
        continue;
      }
      int mine = sorting.empty() ? order : sorting.back().second;
      if (e.canvas && e.canvas->overrideSorting) {
        mine = e.canvas->sortingOrder;
        sorting.emplace_back(e.end, mine);
      }
      if ((target || e.mask) && e.hasRect) {
        const bool inside = point.x >= e.x0 && point.x <= e.x1 && point.y >= e.y0 && point.y <= e.y1;
        if (e.mask && !inside) {  // what the mask clips cannot be hit
          i = e.end;
          continue;
        }
        if (target && inside && (!filtered || filtersAccept(e, point, screen)))
          hits.push_back({e.object, mine, e.depth, world, distance});
      }
      ++i;
    }
  }

  // A target's hit-test filters, asked with the point in its own layout space and the
  // screen point in pixels from the top, as the widgets expect.
  bool filtersAccept(const Entry& e, Vector2 point, Vector2 screen) const {
    const Vector2 fromTop{screen.x, static_cast<float>(screenHeight) - screen.y};
    for (std::uint32_t x = e.extras; x < e.extrasEnd; ++x) {
      const Extra& extra = extras[x];
      if (extra.type != Extra::Filter) continue;
      const Vector2 local{extra.scale.x != 0 ? (point.x - extra.position.x) / extra.scale.x : 0,
                          extra.scale.y != 0 ? (point.y - extra.position.y) / extra.scale.y : 0};
      if (!static_cast<const HitTestFilter*>(extra.what)->isRaycastLocationValid(fromTop, local)) return false;
    }
    return true;
  }
};

EventSystem::EventSystem(Engine& engine) : engine_(engine), placed_(std::make_unique<Placed>()) {}
EventSystem::~EventSystem() = default;

Vector2 EventSystem::screenToCanvas(const Canvas& rootCanvas, Vector2 screenPoint) {
  float sf = rootCanvas.scaleFactor();
  if (sf <= 0) sf = 1;
  const RectTransform* rt = rootCanvas.gameObject()->rectTransform();
  const Rect r = rt ? rt->rect() : Rect{};
  return {screenPoint.x / sf + r.x, screenPoint.y / sf + r.y};
}

const Camera* EventSystem::eventCamera(const Canvas& rootCanvas) {
  const GameObject* go = rootCanvas.gameObject();
  if (!go) return nullptr;
  const Camera* best = nullptr;
  for (const Camera* c : go->scene().findObjectsOfType<Camera>())
    if (c->enabled() && c->seesLayer(go->layer()) && (!best || c->depth >= best->depth)) best = c;
  return best;
}

namespace {

// World-space canvas: the camera's ray meets the canvas's plane (z of its position).
bool worldCanvasPoint(const Camera& camera, Vector3 position, Vector3 lossy, Vector2 screen, Vector2& out,
                      float& distance) {
  if (lossy.x == 0 || lossy.y == 0) return false;
  Vector3 hit;
  if (!facesRay(camera, screen, position.z, hit, distance)) return false;
  out = {(hit.x - position.x) / lossy.x, (hit.y - position.y) / lossy.y};
  return true;
}

}  // namespace

bool EventSystem::canvasPoint(const Canvas& rootCanvas, Vector2 screenPoint, Vector2& out, float* distance) {
  float d = 0;
  if (rootCanvas.renderMode != RenderMode::WorldSpace) {
    out = screenToCanvas(rootCanvas, screenPoint);
  } else {
    const Camera* camera = eventCamera(rootCanvas);
    const Transform& t = rootCanvas.gameObject()->transform();
    if (!camera || !worldCanvasPoint(*camera, t.position(), t.lossyScale(), screenPoint, out, d)) return false;
  }
  if (distance) *distance = d;
  return true;
}

bool EventSystem::rectangleContainsScreenPoint(const GameObject& object, Vector2 screenPoint) {
  const Canvas* root = rootCanvasOf(object);
  if (!root) return false;
  Rect r;
  Vector2 p;
  return canvasRect(object, *root, r) && canvasPoint(*root, screenPoint, p) && contains(r, p);
}

bool EventSystem::screenPointOf(const GameObject& object, Vector2& out) {
  const Canvas* root = rootCanvasOf(object);
  if (!root) return false;
  Rect r;
  if (!canvasRect(object, *root, r)) return false;
  const Vector2 c = r.center();
  if (root->renderMode == RenderMode::WorldSpace) {
    const Camera* camera = eventCamera(*root);
    if (!camera) return false;
    const Transform& t = root->gameObject()->transform();
    const Vector3 pos = t.position(), lossy = t.lossyScale();
    const Vector3 screen = camera->worldToScreenPoint({pos.x + c.x * lossy.x, pos.y + c.y * lossy.y, pos.z});
    if (screen.z <= 0) return false;  // behind the camera
    out = {screen.x, screen.y};
    return true;
  }
  float sf = root->scaleFactor();
  if (sf <= 0) sf = 1;
  const RectTransform* rt = root->gameObject()->rectTransform();
  const Rect canvas = rt ? rt->rect() : Rect{};
  out = {(c.x - canvas.x) * sf, (c.y - canvas.y) * sf};
  return true;
}

namespace {

// Front first: screen-space hits before world-space ones, then by sorting order, nearest to
// the camera, later drawn.
bool inFront(const RaycastResult& a, const RaycastResult& b) {
  if (a.worldSpace != b.worldSpace) return !a.worldSpace;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.depth > b.depth;
}

}  // namespace

void EventSystem::Placed::raycast(Engine& engine, Vector2 screenPoint, std::vector<RaycastResult>& hits) {
  hits.clear();
  refresh(engine);
  for (const Root& root : roots) {
    if (root.mode != RenderMode::WorldSpace) {
      const float sf = root.scale > 0 ? root.scale : 1;
      query(root, {screenPoint.x / sf + root.rect.x, screenPoint.y / sf + root.rect.y}, screenPoint, false, 0, hits);
      continue;
    }
    const Camera* camera = nullptr;
    const int layer = root.canvas->gameObject()->layer();
    for (const Camera* c : cameras)
      if (c->seesLayer(layer) && (!camera || c->depth >= camera->depth)) camera = c;
    Vector2 point;
    float distance = 0;
    if (camera && worldCanvasPoint(*camera, root.position, root.lossy, screenPoint, point, distance))
      query(root, point, screenPoint, true, distance, hits);
  }
}

std::vector<RaycastResult> EventSystem::raycastAll(Vector2 screenPoint) const {
  std::vector<RaycastResult> hits;
  placed_->raycast(engine_, screenPoint, hits);
  std::stable_sort(hits.begin(), hits.end(), inFront);
  return hits;
}

GameObject* EventSystem::raycast(Vector2 screenPoint) const {
  // The front hit without sorting, into kept scratch: no allocation per pointer event.
  std::vector<RaycastResult>& hits = placed_->hits;
  placed_->raycast(engine_, screenPoint, hits);
  const RaycastResult* best = nullptr;
  for (const RaycastResult& h : hits)
    if (!best || inFront(h, *best)) best = &h;
  return best ? best->gameObject : nullptr;
}

GameObject* EventSystem::handlerFor(GameObject* object, PointerEventType type) {
  for (GameObject* o = object; o; o = o->parent()) {
    if (o->destroyed() || !o->activeInHierarchy()) return nullptr;
    for (const auto& c : o->components()) {
      if (c->destroyed() || !c->isActiveAndEnabled()) continue;
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->handlesPointerEvent(type)) return o;
    }
  }
  return nullptr;
}

bool EventSystem::execute(GameObject* object, PointerEventType type, PointerEventData& data) {
  if (!object || object->destroyed() || !object->activeInHierarchy()) return false;
  const auto components = object->components();  // a handler may add or remove components
  bool any = false;
  for (const auto& c : components) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    auto* h = dynamic_cast<PointerHandler*>(c.get());
    if (!h || !h->handlesPointerEvent(type)) continue;
    any = true;
    try {
      h->onPointerEvent(type, data);
    } catch (...) {
      // One failing handler does not keep the event from the others.
      object->scene().engine().reportCallbackError("pointer event " + std::to_string(static_cast<int>(type)) + " on '" +
                                                   object->path() + "'");
    }
    if (object->destroyed()) break;
  }
  return any;
}

void EventSystem::moveTo(Vector2 p) {
  data_.delta = p - last_;
  data_.position = p;
  last_ = p;
  GameObject* hit = raycast(p);
  data_.pointerCurrentRaycast = hit;
  data_.pointerEnter = hit;
  if (hit != hovered_.get()) {
    if (GameObject* old = hovered_.get())
      execute(handlerFor(old, PointerEventType::PointerExit), PointerEventType::PointerExit, data_);
    hovered_.reset(hit);
    if (hit) execute(handlerFor(hit, PointerEventType::PointerEnter), PointerEventType::PointerEnter, data_);
  }
  if (!pressed_) return;
  GameObject* drag = dragHandler_.get();
  if (!drag) return;
  if (!data_.dragging) {
    const Vector2 moved = p - data_.pressPosition;
    if (std::sqrt(moved.x * moved.x + moved.y * moved.y) < dragThreshold) return;
    data_.dragging = true;
    data_.eligibleForClick = false;
    execute(drag, PointerEventType::BeginDrag, data_);
  }
  if ((drag = dragHandler_.get())) execute(drag, PointerEventType::Drag, data_);
}

void EventSystem::pointerDown(Vector2 p) {
  if (pressed_) pointerUp(last_);
  last_ = p;
  moveTo(p);
  data_.pressPosition = p;
  data_.delta = {};
  data_.dragging = false;
  data_.eligibleForClick = true;
  data_.clickCount = 0;
  GameObject* hit = data_.pointerCurrentRaycast;
  GameObject* down = handlerFor(hit, PointerEventType::PointerDown);
  GameObject* clickHandler = handlerFor(hit, PointerEventType::PointerClick);
  press_.reset(down ? down : clickHandler);
  clickHandler_.reset(clickHandler);
  GameObject* drag = handlerFor(hit, PointerEventType::Drag);
  if (!drag) drag = handlerFor(hit, PointerEventType::BeginDrag);
  dragHandler_.reset(drag);
  data_.pointerPress = press_.get();
  data_.pointerDrag = drag;
  pressed_ = true;
  if (down) execute(down, PointerEventType::PointerDown, data_);
  if (GameObject* d = dragHandler_.get()) execute(d, PointerEventType::InitializePotentialDrag, data_);
}

void EventSystem::pointerUp(Vector2 p) {
  if (!pressed_) return;
  if (p.x != last_.x || p.y != last_.y) moveTo(p);
  pressed_ = false;
  if (GameObject* press = press_.get()) execute(press, PointerEventType::PointerUp, data_);
  GameObject* hit = raycast(p);
  GameObject* clickHere = handlerFor(hit, PointerEventType::PointerClick);
  if (data_.eligibleForClick && clickHere && clickHere == clickHandler_.get()) {
    data_.clickCount = 1;
    execute(clickHere, PointerEventType::PointerClick, data_);
  }
  if (data_.dragging) {
    if (hit) execute(handlerFor(hit, PointerEventType::Drop), PointerEventType::Drop, data_);
    if (GameObject* drag = dragHandler_.get()) execute(drag, PointerEventType::EndDrag, data_);
  }
  data_.dragging = false;
  data_.eligibleForClick = false;
  press_.reset();
  clickHandler_.reset();
  dragHandler_.reset();
  data_.pointerPress = nullptr;
  data_.pointerDrag = nullptr;
}

void EventSystem::scroll(Vector2 p, Vector2 delta) {
  moveTo(p);
  data_.scrollDelta = delta;
  if (GameObject* hit = data_.pointerCurrentRaycast)
    execute(handlerFor(hit, PointerEventType::Scroll), PointerEventType::Scroll, data_);
  data_.scrollDelta = {};
}

void EventSystem::click(Vector2 p) {
  pointerDown(p);
  pointerUp(p);
}

void EventSystem::drag(Vector2 from, Vector2 to, int steps) {
  pointerDown(from);
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  pointerUp(to);
}

}  // namespace platform
