// Path, arc and formation geometry of the battle plane, for the battle scripts.
//
// Nothing here keeps state. Points are battle-plane (x, y) floats; arc samples carry a
// heading in degrees as their z. A path is always the straight segment from start to end,
// sampled in steps; vertical movement is foreshortened by the battle view, so steps along a
// path of direction θ are longer by √(1 + sin²θ).
//
// Where the plain formulas would never finish, the operations stop instead:
// - a non-positive or non-finite speed cannot advance, so the path (and its arcs) is empty;
// - a step that passes the end without ever coming within the stop distance (a stop distance
//   shorter than half a step, or a negative one) ends the path at the end itself;
// - no list grows beyond kMaxSamples; a longer path is cut there and ends at the end.
// Coincident start and end give empty lists; a flat arc (zero height) heads along the path.
#pragma once

#include <vector>

#include "platform/math_types.h"

namespace Bases {

using platform::Vector2;
using platform::Vector3;

inline constexpr float kPi = 3.1415927f;
// Upper bound on the samples of one path or height list.
inline constexpr int kMaxSamples = 100000;

namespace Geometry {

float getRadian(Vector2 p1, Vector2 p2);
float getDegrees(Vector2 p1, Vector2 p2);
float getRadianByDegress(float angle);
float getDistance(Vector2 p1, Vector2 p2);
// The distance lengthened by the view's foreshortening of the direction from p1 to p2.
float get3DDistance(Vector2 p1, Vector2 p2);
// The points of a low arc from start to end, one per path step.
std::vector<Vector2> getParabolaVertex(Vector2 start_pos, Vector2 end_pos, float speed);
// Heights revise − x²/(2p) for x from start_x upwards in steps of speed, up to and
// including the first x at or past −start_x.
std::vector<float> getReviseDistances(float start_x, float speed, float p, float revise);
// Where the line through p_online at `degress` meets the line through p_out at 180 − `degress`.
// Parallel lines (0 or 180 degrees) have no meeting point: the result is not finite.
Vector2 GetIntersection(Vector2 p_online, float degress, Vector2 p_out);
// The distance from p_out to the segment start–end measured along the mirrored angle, or
// 1000 when the meeting point lies outside the segment (or does not exist).
float GetPointDistanceToLine(Vector2 start, Vector2 end, float degress, Vector2 p_out);

}  // namespace Geometry

namespace Astar {

// Samples of the straight path from start towards end, one step of the (foreshortened)
// speed apart. With stopDistance 0 the path ends exactly at end; otherwise at the first
// sample within stopDistance of end.
std::vector<Vector2> findPath(Vector2 start_pos, Vector2 end_pos, float stopDistance, float speed);
float get3DSpeed(float radian, float speed);
// A projectile's arc: (x, y, heading in degrees) per path step, leaving out samples closer
// than stopDistance to end. checkInScreen and margin are accepted for the scripts' sake.
std::vector<Vector3> findParabola(Vector2 start_pos, Vector2 end_pos, float speed, float revise_offset,
                                  float stopDistance, bool checkInScreen = false, float margin = 0);
std::vector<float> getReviseDistances(float start_x, float speed, float p, float revise);
// `row` rows of `cow` units: row i centred row_dis × i along `degress` from start_vect.
std::vector<Vector2> GetVectorTroopMatrix(Vector2 start_vect, int row, int cow, float row_dis, float cow_dis,
                                          float degress);
// One row of `cow` units centred on vect, cow_dis wide in all, along `degress`.
std::vector<Vector2> GetRowMatrixVectors(Vector2 vect, int cow, float cow_dis, float degress);

}  // namespace Astar
}  // namespace Bases
