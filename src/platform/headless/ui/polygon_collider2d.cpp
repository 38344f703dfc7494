/*
 * Tests points against a polygon by the even-odd rule and reads that polygon's points and offset
 * from a component description.
 */
#include "platform/ui/polygon_collider2d.h"

#include <sstream>
#include <stdexcept>

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"

namespace platform {

bool PolygonCollider2D::overlapLocalPoint(Vector2 p) const {
  bool inside = false;
  const std::size_t n = points.size();
  // Starting j at the last point closes the outline; with no points the wrapped n - 1 is never
  // used.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = points[i] + offset, b = points[j] + offset;
    // The ends must straddle p.y, so the divisor is never zero. In the square 0,0;2,0;2,2;0,2 the
    // point (1,1) flips only at the x = 2 edge: inside.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

namespace ui_registration {
void polygonCollider2D(ComponentFactory& factory) {
  factory.add<PolygonCollider2D>("PolygonCollider2D", [](PolygonCollider2D& c, const ComponentProps& p) {
    const std::string text = p.getString("points", "");
    std::istringstream in(text);
    std::string pair;
    while (std::getline(in, pair, ';')) {
      float x = 0, y = 0;
      char comma = 0;
      std::istringstream one(pair);
      if (!(one >> x >> comma >> y) || comma != ',')
        throw std::runtime_error("PolygonCollider2D: points must read \"x,y;x,y;...\", not \"" + text + "\"");
      c.points.push_back({x, y});
    }
    c.offset = p.getVector2("offset", c.offset);
  });
}
}  // namespace ui_registration

}  // namespace platform
