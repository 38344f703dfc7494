/*
 * Supplies stateless plane geometry for moving and placing things: angles, distances, sampled
 * straight and arched paths, and rows or blocks of positions. Despite its name, Astar::findPath
 * searches nothing; it samples a straight line. The arched paths take those samples and pair them
 * by index with heights from getReviseDistances, pushing each sample sideways from the line.
 * Angles are in degrees except where getRadian or a radian parameter is used. Path sampling
 * returns an empty list for a speed that is not positive and finite, and limits the sample count
 * so that extreme input cannot loop forever.
 */
#include "battle/geometry.h"

#include <cmath>

namespace Bases {

namespace {

bool finite(Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

Vector2 unitAt(float degrees) {
  const float r = Geometry::getRadianByDegress(degrees);
  return {std::cos(r), std::sin(r)};
}

// Heights may be fewer than the path's samples only through rounding; a missing one is flat.
float heightAt(const std::vector<float>& heights, std::size_t i) { return i < heights.size() ? heights[i] : 0.0f; }

// The side of the path the arc bulges to: −1 (to the left of a rightward path) when the
// path heads into the right half-plane, +1 otherwise.
float arcSide(float degrees) { return (degrees >= -90 && degrees < 90) ? -1.0f : 1.0f; }

}  // namespace

namespace Geometry {

// The result lies between -π and π. Two equal points give 0, so callers get a rightward direction
// and not a NaN.
float getRadian(Vector2 p1, Vector2 p2) { return std::atan2(p2.y - p1.y, p2.x - p1.x); }

float getDegrees(Vector2 p1, Vector2 p2) { return getRadian(p1, p2) / kPi * 180.0f; }

float getRadianByDegress(float angle) { return angle * kPi / 180.0f; }

float getDistance(Vector2 p1, Vector2 p2) {
  const float dx = p2.x - p1.x;
  const float dy = p2.y - p1.y;
  return std::sqrt(dx * dx + dy * dy);
}

float get3DDistance(Vector2 p1, Vector2 p2) {
  const float s = std::sin(getRadian(p1, p2));
  // This equals the square root of dx² + 2·dy², so vertical distance weighs more: 10 across stays
  // 10, while 10 straight up becomes about 14.14.
  return getDistance(p1, p2) * std::sqrt(1 + s * s);
}

// Samples the curve revise - x²/(2p) from start_x to -start_x, so start_x must be negative or the
// result is empty. For start_x -5, speed 2.5, p 12.5 and revise 1 the heights are 0, 0.75, 1,
// 0.75, 0.
std::vector<float> getReviseDistances(float start_x, float speed, float p, float revise) {
  std::vector<float> out;
  // Written as a negated comparison so that NaN is rejected too.
  if (!(speed > 0) || !std::isfinite(speed)) return out;
  const auto height = [&](float x) { return revise - x * x / (2 * p); };
  const float end_x = -start_x;
  float x = start_x;
  while (x < end_x && out.size() < static_cast<std::size_t>(kMaxSamples)) {
    out.push_back(height(x));
    const float next = x + speed;
    if (next == x) break;  // too far out for the step to count
    x = next;
    // One sample at or just past the far end closes the arc; if speed does not divide the span
    // evenly, its height falls below that of the first sample.
    if (x >= end_x) out.push_back(height(x));
  }
  return out;
}

std::vector<Vector2> getParabolaVertex(Vector2 start_pos, Vector2 end_pos, float speed) {
  const float d = getDistance(start_pos, end_pos);
  const float degrees = getRadian(start_pos, end_pos) / kPi * 180.0f;
  const float h = std::fabs(d * std::cos(getRadian(start_pos, end_pos)) / 10);
  const float half = d / 2;
  // Passing half²/(2h) as p makes the height exactly h in the middle and 0 at both ends. A
  // horizontal path of length 100 rises 10, and a vertical one stays practically flat.
  const std::vector<float> heights = getReviseDistances(-half, speed, half * half / (2 * h), h);
  std::vector<Vector2> out = Astar::findPath(start_pos, end_pos, 0, speed);
  const float side = arcSide(degrees);
  // The normal points to the right of the path and side picks its sign, so both horizontal
  // directions arch upwards: at 0 degrees it is (0, -1) times -1, at 180 degrees (0, 1) times 1.
  const Vector2 normal = unitAt(degrees - 90);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] += normal * (side * heightAt(heights, i));
  return out;
}

// Intersects the line through p_online at the given angle with the mirrored-slope line through
// p_out. At 45 degrees, (0, 0) and (2, 0) meet at (1, 1). At 90 degrees both slopes are equal, and
// the division by zero gives a result that is not finite.
Vector2 GetIntersection(Vector2 p_online, float degress, Vector2 p_out) {
  const float k1 = std::tan(getRadianByDegress(degress));
  const float k2 = std::tan(getRadianByDegress(180 - degress));
  const float q = p_online.y - p_online.x * k1;
  const float x = (p_out.y - p_out.x * k2 - q) / (k1 - k2);
  return {x, q + k1 * x};
}

float GetPointDistanceToLine(Vector2 start, Vector2 end, float degress, Vector2 p_out) {
  constexpr float kOutside = 1000;
  const Vector2 meet = GetIntersection(start, degress, p_out);
  if (!finite(meet)) return kOutside;
  const float length = getDistance(start, end);
  // A meeting point on the segment is no farther from either end than the segment is long;
  // otherwise it lies beyond an end and counts as outside.
  if (length < getDistance(start, meet) || length < getDistance(end, meet)) return kOutside;
  // The distance runs along the mirrored line, so it is the perpendicular distance only for lines
  // of slope 1 or -1.
  return getDistance(p_out, meet);
}

}  // namespace Geometry

namespace Astar {

// Matches the weighting in get3DDistance: horizontal steps keep their speed and vertical ones grow
// by a factor of about 1.41.
float get3DSpeed(float radian, float speed) {
  const float s = std::sin(radian);
  return speed * std::sqrt(1 + s * s);
}

// From (0, 0) to (10, 0) at speed 3, stopDistance 0 gives x = 0, 3, 6, 10, while stopDistance 2
// gives 0, 3, 6, 9. A start already within the threshold gives an empty path.
std::vector<Vector2> findPath(Vector2 start_pos, Vector2 end_pos, float stopDistance, float speed) {
  std::vector<Vector2> out;
  if (!(speed > 0) || !std::isfinite(speed)) return out;
  const float theta = Geometry::getRadian(start_pos, end_pos);
  const float stride = get3DSpeed(theta, speed);
  const Vector2 step{std::cos(theta) * stride, std::sin(theta) * stride};
  const float threshold = stopDistance == 0 ? speed : stopDistance;

  Vector2 current = start_pos;
  while (Geometry::getDistance(current, end_pos) > threshold) {
    // The last slot is kept for the end point, so a path cut short still arrives and stays within
    // kMaxSamples.
    if (out.size() + 1 >= static_cast<std::size_t>(kMaxSamples)) {
      out.push_back(end_pos);
      break;
    }
    out.push_back(current);
    const Vector2 next = current + step;
    if (Geometry::getDistance(next, end_pos) <= threshold) {
      out.push_back(stopDistance != 0 ? next : end_pos);
      break;
    }
    // Stepped over the stop zone, or too far out for the step to count: stop at the end
    // rather than walk on forever.
    if (dot(end_pos - next, step) <= 0 || next == current) {
      out.push_back(end_pos);
      break;
    }
    current = next;
  }
  return out;
}

std::vector<float> getReviseDistances(float start_x, float speed, float p, float revise) {
  return Geometry::getReviseDistances(start_x, speed, p, revise);
}

std::vector<Vector3> findParabola(Vector2 start_pos, Vector2 end_pos, float speed, float revise_offset,
                                  float stopDistance, bool /*checkInScreen*/, float /*margin*/) {
  std::vector<Vector3> out;
  const std::vector<Vector2> base = findPath(start_pos, end_pos, 0, speed);
  if (base.empty()) return out;

  const float d = Geometry::getDistance(start_pos, end_pos);
  const float theta = Geometry::getRadian(start_pos, end_pos);
  const float degrees = theta / kPi * 180.0f;
  const float h = std::fabs(d * std::cos(theta) / 5) + revise_offset;
  const float half = d / 2;
  const float p = half * half / (2 * h);
  const std::vector<float> heights = getReviseDistances(-half, speed, p, h);
  const float side = arcSide(degrees);
  const Vector2 normal = unitAt(degrees - 90);
  // The centre the headings turn around; a flat arc has it at infinity, straight across
  // the path, so every sample then heads along the path.
  const Vector2 mid{(start_pos.x + end_pos.x) / 2, (start_pos.y + end_pos.y) / 2};
  // The centre lies on the side away from the bulge. For a path from (0, 0) to (100, 0) with h 20,
  // p is 62.5 and the centre is (50, -62.5).
  const Vector2 centre = mid - normal * (side * p);
  const bool centreFinite = finite(centre);
  const Vector2 towardsCentre = normal * -side;

  out.reserve(base.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    Vector2 pt = base[i];
    // The last sample is not lifted, so the arc lands exactly on end_pos.
    if (i + 1 < base.size()) pt += normal * (side * heightAt(heights, i));
    const float toCentre =
        centreFinite ? Geometry::getDegrees(pt, centre) : std::atan2(towardsCentre.y, towardsCentre.x) / kPi * 180.0f;
    // In that example the heading is about 38.7 at the start, 0 at the top and -38.7 at the end.
    // The sum is not wrapped, so values above 180 can occur.
    const float heading = side * 90 + toCentre + 180;
    // The distance is measured from the lifted point, and samples closer than stopDistance are
    // left out.
    if (Geometry::getDistance(pt, end_pos) >= stopDistance) out.emplace_back(pt.x, pt.y, heading);
  }
  return out;
}

// cow_dis is the width of the whole row, not the gap: 3 positions over 4 units at 0 degrees sit at
// -2, 0 and 2 around vect.
std::vector<Vector2> GetRowMatrixVectors(Vector2 vect, int cow, float cow_dis, float degress) {
  std::vector<Vector2> out;
  if (cow <= 0) return out;
  if (cow == 1) return {vect};
  const Vector2 half = unitAt(degress) * (cow_dis / 2);
  const Vector2 p1 = vect - half;
  const Vector2 p2 = vect + half;
  out.reserve(static_cast<std::size_t>(cow));
  out.push_back(p1);
  for (int i = 1; i <= cow - 2; ++i)
    out.push_back(p1 + (p2 - p1) * (static_cast<float>(i) / static_cast<float>(cow - 1)));
  out.push_back(p2);
  return out;
}

// Here row_dis is the gap between neighbouring rows, while cow_dis is still a full row's width.
// Positions come row by row, so position j of row i is at i * cow + j.
std::vector<Vector2> GetVectorTroopMatrix(Vector2 start_vect, int row, int cow, float row_dis, float cow_dis,
                                          float degress) {
  std::vector<Vector2> out;
  if (row <= 0 || cow <= 0) return out;
  const Vector2 along = unitAt(degress);
  const float rowAngle = degress <= 0 ? 0 : 180 - degress;
  out.reserve(static_cast<std::size_t>(row) * static_cast<std::size_t>(cow));
  for (int i = 0; i < row; ++i) {
    const Vector2 centre = start_vect + along * (row_dis * static_cast<float>(i));
    const std::vector<Vector2> line = GetRowMatrixVectors(centre, cow, cow_dis, rowAngle);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

}  // namespace Astar
}  // namespace Bases
