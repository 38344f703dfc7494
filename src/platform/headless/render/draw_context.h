// What the per-control drawers share while the draw list is built: the node's placement on
// the screen and the list being filled.
//
// Each control kind draws itself in its own function (draw_controls.cpp); a new control adds
// one function and one line to drawControl.
#pragma once

#include <array>

#include "platform/math_types.h"
#include "platform/render.h"

namespace platform {

class Camera;
class Component;
class GameObject;

namespace render {

// A 2D affine map: (x, y) -> (a*x + c*y + e, b*x + d*y + f).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Vector2 apply(Vector2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // this after other.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  // An object's local space into its parent's: scale, then rotation about z, then offset.
  static Affine local(Vector2 position, float degrees, Vector2 scale);
  // The map back; the identity when this one squashes space flat.
  Affine inverse() const;
  std::array<float, 6> array() const { return {a, b, c, d, e, f}; }
};

// An object's layout space into the space of the root of its hierarchy.
Affine toHierarchyRoot(const GameObject& object);

struct CanvasPass {
  DrawList* list = nullptr;
  // Canvas local space (layout units, y up) into screen pixels (y down).
  Affine toScreen;
  float scaleFactor = 1;
};

// One object's drawing state: its layout space into screen pixels.
struct NodeFrame {
  const GameObject* object = nullptr;
  Affine toScreen;
  float scaleFactor = 1;

  // The corners of a layout rectangle (y up) on the screen: top-left, top-right,
  // bottom-right, bottom-left.
  std::array<Vector2, 4> corners(const Rect& r) const;
  // The screen box around those corners.
  ScreenRect box(const Rect& r) const;
};

// Adds what the component shows; components that show nothing add nothing.
void drawControl(const Component& component, const NodeFrame& node, DrawList& list);

// An object and what is below it, as a canvas draws them (groups, masks, children in order).
void drawTree(const GameObject& object, const NodeFrame& frame, DrawList& list);

// What the camera sees of the world: renderers and world-space canvases on its layers.
void drawWorld(const Camera& camera, DrawList& list);

}  // namespace render
}  // namespace platform
