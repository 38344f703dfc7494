// The UI mesh and the hooks that custom controls use to shape drawing and pointer hits.
//
// A graphic's mesh is a triangle stream (three vertices a triangle) in its object's layout
// space (y up, relative to the pivot). An image's rectangle is two triangles in the order
// top-left, top-right, bottom-right, bottom-right, bottom-left, top-left, so every group of
// six vertices is one quad.
//
// Before a graphic is drawn, the components of its object that are MeshModifiers change its
// mesh, in component order (a gradient recolours it). A component that is a MeshSource draws
// a mesh of its own (a frame with a hole). A HitTestFilter on the object of a raycast target
// decides which points may hit it. The three are interfaces a Component also derives from.
#pragma once

#include <memory>
#include <vector>

#include "platform/math_types.h"
#include "platform/ui/texture2d.h"

namespace platform {

struct UIVertex {
  Vector2 position;
  Color color = Color::white();
  Vector2 uv;  // 0..1, v = 0 at the top of the texture
};

struct UIMesh {
  std::vector<UIVertex> vertices;      // a triangle stream
  std::shared_ptr<Texture2D> texture;  // null: plain colour

  void clear() { vertices.clear(); }
  // Two triangles over the corners, in the stream order described above.
  void addQuad(const UIVertex& topLeft, const UIVertex& topRight, const UIVertex& bottomRight,
               const UIVertex& bottomLeft) {
    vertices.insert(vertices.end(), {topLeft, topRight, bottomRight, bottomRight, bottomLeft, topLeft});
  }
};

class MeshModifier {
 public:
  virtual ~MeshModifier() = default;
  virtual void modifyMesh(UIMesh& mesh) const = 0;
};

class MeshSource {
 public:
  virtual ~MeshSource() = default;
  // Fills `mesh` (empty on entry); an empty mesh draws nothing.
  virtual void populateMesh(UIMesh& mesh) const = 0;
  // Whether pointer hits may stop at it (checked with the object's HitTestFilter, if any).
  virtual bool meshRaycastTarget() const { return true; }
};

class HitTestFilter {
 public:
  virtual ~HitTestFilter() = default;
  // screenPoint in pixels (y down); localPoint the same point in the object's layout space.
  virtual bool isRaycastLocationValid(Vector2 screenPoint, Vector2 localPoint) const = 0;
};

// The engine's RectTransformUtility.CalculateRelativeRectTransformBounds: the box around
// `target`'s rectangle corners in `root`'s layout space (min and max). Both must have a
// layout rectangle and share a root canvas (or both have none); zero bounds otherwise.
class GameObject;
struct Bounds2D {
  Vector2 min, max;
  Vector2 center() const { return (min + max) * 0.5f; }
  Vector2 size() const { return max - min; }
};
Bounds2D relativeRectBounds(const GameObject& root, const GameObject& target);

}  // namespace platform
