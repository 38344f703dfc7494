// Placement of a scene object: its transform and, for UI objects, its layout rectangle.
//
// World values honour the parents' positions and scales only; rotations are stored (Euler
// degrees) but play no part in world positions, which is all a headless shell needs.
//
// A layout rectangle (the engine's RectTransform) is placed by anchors, pivot, size delta
// and anchored position within its parent's rectangle. As in the engine, its local x and y
// are derived: localPosition.xy = the anchor reference point in the parent's rectangle +
// anchoredPosition, so setting either one moves the other. The parent's rectangle is:
//  - that of the parent's layout rectangle;
//  - for a root canvas (an object with a Canvas in a screen-space mode and no canvas
//    above it) its own rectangle is the screen size divided by the canvas scale factor,
//    whatever its anchors say; its position and scale are not driven;
//  - otherwise (no layout rectangle above) an empty one at the origin, so the size is
//    just the size delta.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/math_types.h"

namespace platform {

// Counts the changes that can change what a pointer raycast meets and cannot be pinned on
// one subtree: the tree itself (creation, destruction, reparenting, sibling order, added
// components) and edits of scene roots. A
// cache of placed rectangles (the event system's) is good while the count stays where it
// was. Every scene counts here; an edit elsewhere only costs a rebuild. Scenes are
// main-thread only, so a plain load and store is enough (an edit racing one of another
// thread's scene still changes the count).
inline std::atomic<std::uint64_t> placementEdits{0};
inline void notePlacementEdit() {
  placementEdits.store(placementEdits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
// Sets a value and counts an edit only when it changes (layout and tweens set the same
// values again and again).
template <class T>
void setPlaced(T& field, const T& value) {
  if (field == value) return;
  field = value;
  notePlacementEdit();
}

// Counts the moves: changes of a transform's position or scale or of a layout rectangle.
// Each move stamps the moved transform and every transform above it with the new count, so
// a cache that saw count n places again only the subtrees whose stamps passed n. Stamps are
// compared by order, so the count is a true increment: a lost update from another thread's
// scene could hand out a stamp the cache has already seen.
inline std::atomic<std::uint64_t> moveEdits{0};

class GameObject;

// Counts an edit that changes what raycasts meet within one object's subtree only (its
// activity, enabled components, layer, raycast flags): it stamps the object and its parents
// as a move does, and a cache visits that subtree again. Null (an object not yet placed
// anywhere) counts a placement edit instead.
void noteSubtreeEdit(GameObject* object);
template <class T>
void setPlacedOn(GameObject* object, T& field, const T& value) {
  if (field == value) return;
  field = value;
  noteSubtreeEdit(object);
}

class Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vector3 localPosition() const;
  void setLocalPosition(Vector3 position);
  Vector3 localScale() const { return localScale_; }
  void setLocalScale(Vector3 scale) { setMoved(localScale_, scale); }
  Vector3 localEulerAngles() const { return localEuler_; }
  // Rotations play no part in placement (see above), so they count no edit.
  void setLocalEulerAngles(Vector3 degrees) { localEuler_ = degrees; }

  // World position: parent's world position + parent's world scale * local position.
  Vector3 position() const;
  // Sets the local position so that the world position becomes `position` (a zero parent
  // scale on an axis leaves that axis' local value alone).
  void setPosition(Vector3 position);
  // Product of the local scales up to the root.
  Vector3 lossyScale() const;

  // The moveEdits stamp of the last move of this transform, and of the last move of it or
  // anything below it (0: none yet).
  std::uint64_t movedAt() const { return movedAt_; }
  std::uint64_t subtreeMovedAt() const { return subtreeMovedAt_; }
  // The moveEdits stamp of the last subtree edit of this object (noteSubtreeEdit).
  std::uint64_t editedAt() const { return editedAt_; }

 private:
  friend class GameObject;
  friend class RectTransform;
  friend class Scene;
  friend void noteSubtreeEdit(GameObject* object);
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  // Counts a move of this transform (or its layout rectangle) and stamps it and its parents.
  void noteMoved();
  // Stamps this transform's parents with a new moveEdits count and returns it.
  std::uint64_t stampParents();
  template <class T>
  void setMoved(T& field, const T& value) {
    if (field == value) return;
    field = value;
    noteMoved();
  }

  GameObject* owner_;
  std::uint64_t movedAt_ = 0;
  std::uint64_t editedAt_ = 0;
  std::uint64_t subtreeMovedAt_ = 0;
  Vector3 localPosition_{};  // x and y unused while the object has a layout rectangle
  Vector3 localScale_{1, 1, 1};
  Vector3 localEuler_{};
};

class RectTransform {
 public:
  RectTransform(const RectTransform&) = delete;
  RectTransform& operator=(const RectTransform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vector2 anchorMin() const { return anchorMin_; }
  void setAnchorMin(Vector2 v) { setMoved(anchorMin_, v); }
  Vector2 anchorMax() const { return anchorMax_; }
  void setAnchorMax(Vector2 v) { setMoved(anchorMax_, v); }
  Vector2 pivot() const { return pivot_; }
  void setPivot(Vector2 v) { setMoved(pivot_, v); }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(Vector2 v) { setMoved(sizeDelta_, v); }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void setAnchoredPosition(Vector2 v) { setMoved(anchoredPosition_, v); }
  // anchoredPosition with the local z.
  Vector3 anchoredPosition3D() const;
  void setAnchoredPosition3D(Vector3 v);

  // Lower-left and upper-right corners relative to the anchors; setting one keeps the other.
  Vector2 offsetMin() const;
  void setOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void setOffsetMax(Vector2 v);

  // The rectangle in its own local space, relative to the pivot:
  // (-pivot * size, size) with size = parent size * (anchorMax - anchorMin) + sizeDelta.
  Rect rect() const;
  // Anchors 0..1 and zero offsets: covers the parent's rectangle exactly.
  void stretchToParent();
  // True for a root canvas, whose size follows the screen.
  bool drivenByCanvas() const;

 private:
  friend class GameObject;
  friend class Transform;
  explicit RectTransform(GameObject& owner) : owner_(&owner) {}

  void noteMoved();
  template <class T>
  void setMoved(T& field, const T& value) {
    if (field == value) return;
    field = value;
    noteMoved();
  }

  // The parent's rectangle as described in the header comment.
  Rect parentRect() const;
  // Where anchoredPosition (0, 0) puts the pivot, in the parent's local space.
  Vector2 anchorReference() const;

  GameObject* owner_;
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Vector2 anchoredPosition_{};
};

}  // namespace platform
