#include "platform/event_system.h"

#include <algorithm>
#include <cmath>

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

bool contains(const Rect& r, Vector2 p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height; }

bool isRaycastTarget(const GameObject& go) {
  for (const Image* i : go.getComponents<Image>())
    if (i->enabled() && i->raycastTarget()) return true;
  for (const RawImage* i : go.getComponents<RawImage>())
    if (i->enabled() && i->raycastTarget) return true;
  return false;
}

struct Walk {
  Vector2 screen;
  std::vector<RaycastResult>& hits;
  int order = 0;

  void visit(GameObject& go, const Canvas* root, Vector2 point, int sorting) {
    if (!go.activeInHierarchy()) return;
    if (const CanvasGroup* g = go.getComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return;
    if (const Canvas* c = enabledCanvas(go)) {
      if (!root) {
        // Only screen-space canvases take pointer input here.
        if (c->renderMode == RenderMode::WorldSpace) return;
        root = c;
        point = EventSystem::screenToCanvas(*c, screen);
        sorting = c->sortingOrder;
      } else if (c->overrideSorting) {
        sorting = c->sortingOrder;
      }
    }
    const int mine = order++;
    if (root) {
      Rect r;
      const bool hasRect = canvasRect(go, *root, r);
      if (const Mask* m = go.getComponent<Mask>(); m && m->enabled() && hasRect && !contains(r, point)) return;
      if (hasRect && contains(r, point) && isRaycastTarget(go)) hits.push_back({&go, sorting, mine});
    }
    for (GameObject* child : go.children()) visit(*child, root, point, sorting);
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

std::vector<RaycastResult> EventSystem::raycastAll(Vector2 screenPoint) const {
  std::vector<RaycastResult> hits;
  Walk walk{screenPoint, hits};
  for (GameObject* root : engine_.scene().roots()) walk.visit(*root, nullptr, {}, 0);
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
      object->scene().engine().reportCallbackError("pointer event " + std::to_string(static_cast<int>(type)) +
                                                   " on '" + object->path() + "'");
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
    if (GameObject* old = hovered_.get()) execute(handlerFor(old, PointerEventType::PointerExit), PointerEventType::PointerExit, data_);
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
