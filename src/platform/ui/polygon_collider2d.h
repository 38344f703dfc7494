// A 2D polygon collider: an outline in its object's layout space that answers whether a
// point lies inside it (the even-odd rule, so any simple or self-crossing outline works).
//
// Registered in the component factory as "PolygonCollider2D" with the property points
// ("x,y;x,y;...") and offset.
#pragma once

#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/math_types.h"

namespace platform {

class PolygonCollider2D : public Component {
 public:
  std::vector<Vector2> points;
  Vector2 offset;

  // The point is in the object's layout space.
  bool overlapLocalPoint(Vector2 point) const;

  std::shared_ptr<Component> clone() const override { return std::make_shared<PolygonCollider2D>(*this); }
};

}  // namespace platform
