#include "platform/event_system.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/controls.h"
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

// One pass down the tree that places every rectangle from its parent's (the same layout
// rules as RectTransform, without their walks up to the root for each node). Positions and
// scales are in the root canvas's units, relative to its pivot.
struct Walk {
  Vector2 screen;
  std::vector<RaycastResult>& hits;
  int order = 0;

  struct Frame {
    Rect rect;         // the node's own rectangle (pivot-relative); empty without one
    Vector2 position;  // where its pivot sits in canvas units
    Vector2 scale{1, 1};
  };

  // Looks at a node's components once: which of the kinds that matter here it has.
  struct Kinds {
    const Canvas* canvas = nullptr;
    bool hiddenByGroup = false;
    const Mask* mask = nullptr;
    bool target = false;
  };
  enum Kind { kOther, kImage, kRawImage, kCanvas, kGroup, kMask };
  // type_info equality may compare names as strings; the kinds of the few component types
  // a scene has are remembered by address instead (per thread: no lock needed).
  static Kind kindOf(const std::type_info& t) {
    thread_local std::vector<std::pair<const std::type_info*, Kind>> known;
    for (const auto& [type, kind] : known)
      if (type == &t) return kind;
    Kind kind = t == typeid(Image)         ? kImage
                : t == typeid(RawImage)    ? kRawImage
                : t == typeid(Canvas)      ? kCanvas
                : t == typeid(CanvasGroup) ? kGroup
                : t == typeid(Mask)        ? kMask
                                           : kOther;
    known.emplace_back(&t, kind);
    return kind;
  }
  static Kinds kindsOf(const GameObject& go) {
    Kinds k;
    for (const auto& c : go.components()) {
      const Component* p = c.get();
      if (!p->enabled()) continue;
      switch (kindOf(typeid(*p))) {
        case kImage:
          k.target = k.target || static_cast<const Image*>(p)->raycastTarget();
          break;
        case kRawImage:
          k.target = k.target || static_cast<const RawImage*>(p)->raycastTarget;
          break;
        case kCanvas:
          if (!k.canvas) k.canvas = static_cast<const Canvas*>(p);
          break;
        case kGroup:
          k.hiddenByGroup = k.hiddenByGroup || !static_cast<const CanvasGroup*>(p)->blocksRaycasts;
          break;
        case kMask:
          k.mask = static_cast<const Mask*>(p);
          break;
        case kOther:
          break;
      }
    }
    return k;
  }

  void visit(GameObject& go, bool inCanvas, const Frame& parent, Vector2 point, int sorting) {
    if (!go.activeSelf()) return;
    const Kinds k = kindsOf(go);
    if (k.hiddenByGroup) return;
    Frame mine;
    if (!inCanvas) {
      // Only screen-space canvases take pointer input here.
      if (!k.canvas || k.canvas->renderMode == RenderMode::WorldSpace) {
        const std::size_t n = go.childCount();
        for (std::size_t i = 0; i < n; ++i) visit(*go.child(i), false, mine, point, sorting);
        return;
      }
      inCanvas = true;
      point = EventSystem::screenToCanvas(*k.canvas, screen);
      sorting = k.canvas->sortingOrder;
      if (const RectTransform* rt = go.rectTransform()) mine.rect = rt->rect();
    } else {
      if (k.canvas && k.canvas->overrideSorting) sorting = k.canvas->sortingOrder;
      const Transform& t = go.transform();
      const Vector3 ls = t.localScale();
      Vector2 local;
      if (const RectTransform* rt = go.rectTransform()) {
        const Vector2 aMin = rt->anchorMin(), aMax = rt->anchorMax(), pivot = rt->pivot();
        const Vector2 size = Vector2::scale(parent.rect.size(), aMax - aMin) + rt->sizeDelta();
        mine.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        local = parent.rect.min() + Vector2::scale(parent.rect.size(), Vector2::lerp(aMin, aMax, pivot)) +
                rt->anchoredPosition();
      } else {
        local = t.localPosition().xy();
      }
      mine.position = parent.position + Vector2::scale(parent.scale, local);
      mine.scale = Vector2::scale(parent.scale, ls.xy());
    }
    const int index = order++;
    if ((k.target || k.mask) && go.rectTransform()) {
      const float x0 = mine.position.x + mine.rect.x * mine.scale.x;
      const float x1 = mine.position.x + (mine.rect.x + mine.rect.width) * mine.scale.x;
      const float y0 = mine.position.y + mine.rect.y * mine.scale.y;
      const float y1 = mine.position.y + (mine.rect.y + mine.rect.height) * mine.scale.y;
      const bool inside = point.x >= std::min(x0, x1) && point.x <= std::max(x0, x1) && point.y >= std::min(y0, y1) &&
                          point.y <= std::max(y0, y1);
      if (k.mask && !inside) return;  // what the mask clips cannot be hit
      if (k.target && inside) hits.push_back({&go, sorting, index});
    }
    const std::size_t n = go.childCount();
    for (std::size_t i = 0; i < n; ++i) visit(*go.child(i), true, mine, point, sorting);
  }
};

}  // namespace

Vector2 EventSystem::screenToCanvas(const Canvas& rootCanvas, Vector2 screenPoint) {
  float sf = rootCanvas.scaleFactor();
  if (sf <= 0) sf = 1;
  const RectTransform* rt = rootCanvas.gameObject()->rectTransform();
  const Rect r = rt ? rt->rect() : Rect{};
  return {screenPoint.x / sf + r.x, screenPoint.y / sf + r.y};
}

bool EventSystem::rectangleContainsScreenPoint(const GameObject& object, Vector2 screenPoint) {
  const Canvas* root = rootCanvasOf(object);
  if (!root) return false;
  Rect r;
  return canvasRect(object, *root, r) && contains(r, screenToCanvas(*root, screenPoint));
}

bool EventSystem::screenPointOf(const GameObject& object, Vector2& out) {
  const Canvas* root = rootCanvasOf(object);
  if (!root || root->renderMode == RenderMode::WorldSpace) return false;
  Rect r;
  if (!canvasRect(object, *root, r)) return false;
  float sf = root->scaleFactor();
  if (sf <= 0) sf = 1;
  const RectTransform* rt = root->gameObject()->rectTransform();
  const Rect canvas = rt ? rt->rect() : Rect{};
  const Vector2 c = r.center();
  out = {(c.x - canvas.x) * sf, (c.y - canvas.y) * sf};
  return true;
}

std::vector<RaycastResult> EventSystem::raycastAll(Vector2 screenPoint) const {
  std::vector<RaycastResult> hits;
  Walk walk{screenPoint, hits};
  for (GameObject* root : engine_.scene().roots()) walk.visit(*root, false, {}, {}, 0);
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    return a.depth > b.depth;
  });
  return hits;
}

GameObject* EventSystem::raycast(Vector2 screenPoint) const {
  auto hits = raycastAll(screenPoint);
  return hits.empty() ? nullptr : hits.front().gameObject;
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
