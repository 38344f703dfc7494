/*
 * Computes local and world placement by walking up the parents on every call, using scale and
 * translation only, and stamps edits from a shared rising counter. An object with a RectTransform
 * keeps x and y as an anchored position, relative to a point in the parent's rectangle, while z
 * stays in the Transform. Rectangle sizes also resolve upward, until a canvas sized from the
 * screen or a parent without a rectangle ends the walk.
 */
#include "platform/transform.h"

#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace platform {

// ---- Transform ----

std::uint64_t Transform::stampParents() {
  // fetch_add returns the old value, so adding 1 gives this edit's own number: a counter at 41
  // yields 42.
  const std::uint64_t stamp = moveEdits.fetch_add(1, std::memory_order_relaxed) + 1;
  subtreeMovedAt_ = stamp;
  for (GameObject* o = owner_->parent(); o; o = o->parent()) o->transform().subtreeMovedAt_ = stamp;
  return stamp;
}

void Transform::noteMoved() { movedAt_ = stampParents(); }

void noteSubtreeEdit(GameObject* object) {
  if (!object) {
    notePlacementEdit();
    return;
  }
  Transform& t = object->transform();
  // Ancestors are stamped as for a move, but movedAt_ stays as it was.
  t.editedAt_ = t.stampParents();
}

Vector3 Transform::localPosition() const {
  if (const RectTransform* r = owner_->rectTransform())
    return {r->anchorReference() + r->anchoredPosition(), localPosition_.z};
  return localPosition_;
}

void Transform::setLocalPosition(Vector3 position) {
  if (RectTransform* r = owner_->rectTransform()) {
    // Inverse of localPosition(), so reading back gives the position that was set.
    const Vector2 anchored = position.xy() - r->anchorReference();
    if (anchored == r->anchoredPosition_ && position.z == localPosition_.z) return;
    r->anchoredPosition_ = anchored;
    localPosition_.z = position.z;
  } else {
    if (position == localPosition_) return;
    localPosition_ = position;
  }
  noteMoved();
}

Vector3 Transform::lossyScale() const {
  const GameObject* parent = owner_->parent();
  return parent ? Vector3::scale(parent->transform().lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::position() const {
  const Vector3 local = localPosition();
  const GameObject* parent = owner_->parent();
  if (!parent) return local;
  const Transform& p = parent->transform();
  // A parent at 10 with scale 2 puts a local 3 at 10 + 2 * 3 = 16.
  return p.position() + Vector3::scale(p.lossyScale(), local);
}

void Transform::setPosition(Vector3 position) {
  const GameObject* parent = owner_->parent();
  if (!parent) {
    setLocalPosition(position);
    return;
  }
  const Transform& p = parent->transform();
  const Vector3 origin = p.position();
  const Vector3 scale = p.lossyScale();
  const Vector3 current = localPosition();
  // Inverts position() per axis: (16 - 10) / 2 = 3. A zero scale cannot be inverted, so that axis
  // keeps its local value.
  auto solve = [](float world, float o, float s, float keep) { return s != 0 ? (world - o) / s : keep; };
  setLocalPosition({solve(position.x, origin.x, scale.x, current.x), solve(position.y, origin.y, scale.y, current.y),
                    solve(position.z, origin.z, scale.z, current.z)});
}

// ---- RectTransform ----

void RectTransform::noteMoved() { owner_->transform().noteMoved(); }

Vector3 RectTransform::anchoredPosition3D() const { return {anchoredPosition_, owner_->transform().localPosition_.z}; }

void RectTransform::setAnchoredPosition3D(Vector3 v) {
  Transform& t = owner_->transform();
  if (v.xy() == anchoredPosition_ && v.z == t.localPosition_.z) return;
  anchoredPosition_ = v.xy();
  t.localPosition_.z = v.z;
  noteMoved();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Vector2::scale(sizeDelta_, Vector2{1, 1} - pivot_);
}

void RectTransform::setOffsetMin(Vector2 v) {
  noteMoved();
  // Moves one edge and leaves offsetMax alone. With position 10, size 100 and pivot 0.5 the edges
  // are -40 and 60; setting -20 gives size 80 and position 20, so the upper edge is still 60.
  const Vector2 offset = v - offsetMin();
  sizeDelta_ -= offset;
  anchoredPosition_ += Vector2::scale(offset, Vector2{1, 1} - pivot_);
}

void RectTransform::setOffsetMax(Vector2 v) {
  noteMoved();
  const Vector2 offset = v - offsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += Vector2::scale(offset, pivot_);
}

void RectTransform::stretchToParent() {
  noteMoved();
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  setOffsetMin({0, 0});
  setOffsetMax({0, 0});
}

bool RectTransform::drivenByCanvas() const {
  const Canvas* canvas = owner_->getComponent<Canvas>();
  return canvas && canvas->enabled() && canvas->renderMode != RenderMode::WorldSpace && canvas->isRootCanvas();
}

Rect RectTransform::parentRect() const {
  const GameObject* parent = owner_->parent();
  if (parent && parent->rectTransform()) return parent->rectTransform()->rect();
  return {};
}

Rect RectTransform::rect() const {
  Vector2 size;
  if (drivenByCanvas()) {
    const Engine& engine = owner_->scene().engine();
    const float scale = owner_->getComponent<Canvas>()->scaleFactor();
    // A 1920 pixel screen at scale 2 is 960 units wide.
    size = Vector2{static_cast<float>(engine.screenWidth()), static_cast<float>(engine.screenHeight())} *
           (scale > 0 ? 1 / scale : 1.0f);
  } else {
    // In a parent 800 wide, anchors 0.25 and 0.75 with a size delta of 20 give 400 + 20 = 420.
    size = Vector2::scale(parentRect().size(), anchorMax_ - anchorMin_) + sizeDelta_;
  }
  // The pivot is the origin, so a width of 100 with pivot 0.5 starts at -50.
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::anchorReference() const {
  const Rect parent = parentRect();
  return parent.min() + Vector2::scale(parent.size(), Vector2::lerp(anchorMin_, anchorMax_, pivot_));
}

}  // namespace platform
