// Path, arc and formation geometry against closed forms, and the script-facing names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "battle/geometry.h"
#include "scripting/api/bind_battle.h"
#include "scripting/api/bind_engine.h"
#include "scripting/lua_test_support.h"

namespace {

using Bases::Vector2;
using Bases::Vector3;
namespace G = Bases::Geometry;
namespace A = Bases::Astar;

constexpr float kEps = 1e-4f;
const float kSqrt2 = std::sqrt(2.0f);

void expectNear(const std::vector<Vector2>& got, const std::vector<Vector2>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, kEps) << what << " sample " << i;
    EXPECT_NEAR(got[i].y, want[i].y, kEps) << what << " sample " << i;
  }
}

bool allFinite(const std::vector<Vector2>& v) {
  for (auto p : v)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

TEST(GeometryTest, AnglesDistancesAndSpeeds) {
  struct Case {
    Vector2 a, b;
    float degrees, distance, distance3d;
  } cases[] = {
      {{0, 0}, {1, 1}, 45, kSqrt2, kSqrt2 * std::sqrt(1.5f)},
      {{0, 0}, {-1, 0}, 180, 1, 1},
      {{0, 0}, {0, -5}, -90, 5, 5 * kSqrt2},
      {{1, 1}, {4, 5}, std::atan2(4.0f, 3.0f) * 180 / Bases::kPi, 5, 5 * std::sqrt(1 + 0.64f)},
      {{2, 2}, {2, 2}, 0, 0, 0},  // coincident points: angle 0, never NaN
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(G::getDegrees(c.a, c.b), c.degrees, kEps);
    EXPECT_NEAR(G::getRadian(c.a, c.b), c.degrees * Bases::kPi / 180, kEps);
    EXPECT_NEAR(G::getDistance(c.a, c.b), c.distance, kEps);
    EXPECT_NEAR(G::get3DDistance(c.a, c.b), c.distance3d, kEps);
  }
  EXPECT_FLOAT_EQ(G::getRadianByDegress(180), 3.1415927f);
  EXPECT_FLOAT_EQ(A::get3DSpeed(0, 3), 3);
  EXPECT_NEAR(A::get3DSpeed(Bases::kPi / 2, 3), 3 * kSqrt2, kEps);
  EXPECT_NEAR(A::get3DSpeed(-Bases::kPi / 2, 3), 3 * kSqrt2, kEps);
}

// Samples k × step from the start while farther than the threshold, then the end (stop
// distance 0) or the first sample within the stop distance.
std::vector<Vector2> closedFormPath(Vector2 s, Vector2 e, float stop, float speed) {
  const float d = G::getDistance(s, e);
  const float th = std::atan2(e.y - s.y, e.x - s.x);
  const float L = speed * std::sqrt(1 + std::sin(th) * std::sin(th));
  const float threshold = stop == 0 ? speed : stop;
  std::vector<Vector2> out;
  if (d <= threshold) return out;
  int k = 0;
  while (d - k * L > threshold) ++k;  // samples 0 … k−1 lie outside the threshold
  for (int i = 0; i < k; ++i) out.push_back({s.x + std::cos(th) * L * i, s.y + std::sin(th) * L * i});
  out.push_back(stop == 0 ? e : Vector2{s.x + std::cos(th) * L * k, s.y + std::sin(th) * L * k});
  return out;
}

TEST(GeometryTest, StraightPathsMatchTheirClosedForm) {
  struct Case {
    Vector2 s, e;
    float stop, speed;
  } cases[] = {
      {{0, 0}, {10, 0}, 0, 3},     {{0, 0}, {10, 0}, 2, 3},     {{0, 0}, {0, 10}, 0, 1},
      {{0, 0}, {0, -10}, 1.5f, 1}, {{5, 5}, {-7, 13}, 0, 0.7f}, {{5, 5}, {-7, 13}, 3, 0.7f},
      {{-3, 4}, {9, -8}, 0, 2.5f}, {{0, 0}, {100, 37}, 4, 5},
  };
  for (const auto& c : cases) {
    const std::string what = "path to (" + std::to_string(c.e.x) + "," + std::to_string(c.e.y) + ") stop " +
                             std::to_string(c.stop) + " speed " + std::to_string(c.speed);
    expectNear(A::findPath(c.s, c.e, c.stop, c.speed), closedFormPath(c.s, c.e, c.stop, c.speed), what);
  }
  // The two examples written out.
  expectNear(A::findPath({0, 0}, {10, 0}, 0, 3), {{0, 0}, {3, 0}, {6, 0}, {10, 0}}, "to the end");
  expectNear(A::findPath({0, 0}, {10, 0}, 2, 3), {{0, 0}, {3, 0}, {6, 0}, {9, 0}}, "stop 2");
  // A vertical path steps speed × √2.
  const auto vertical = A::findPath({0, 0}, {0, 10}, 0, 1);
  ASSERT_GE(vertical.size(), 3u);
  EXPECT_NEAR(vertical[1].y - vertical[0].y, kSqrt2, kEps);
  EXPECT_EQ(vertical.back(), (Vector2{0, 10}));
}

TEST(GeometryTest, PathsThatCannotStartOrWouldNeverEnd) {
  // Within the threshold, coincident, or no usable speed: nothing to walk.
  EXPECT_TRUE(A::findPath({0, 0}, {2, 0}, 0, 3).empty());
  EXPECT_TRUE(A::findPath({0, 0}, {5, 0}, 6, 1).empty());
  EXPECT_TRUE(A::findPath({4, 4}, {4, 4}, 0, 1).empty());
  for (float speed : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_TRUE(A::findPath({0, 0}, {10, 0}, 0, speed).empty()) << speed;
  // A stop zone narrower than a step is stepped over: the path ends at the end.
  expectNear(A::findPath({0, 0}, {10, 0}, 0.5f, 3), {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}, "narrow stop");
  expectNear(A::findPath({0, 0}, {10, 0}, -1, 3), {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}, "negative stop");
  // A step too small to move a far-out point, and a path longer than the sample limit.
  expectNear(A::findPath({1e8f, 0}, {2e8f, 0}, 0, 1), {{1e8f, 0}, {2e8f, 0}}, "no progress");
  const auto longPath = A::findPath({0, 0}, {1e9f, 0}, 0, 1);
  EXPECT_EQ(longPath.size(), static_cast<std::size_t>(Bases::kMaxSamples));
  EXPECT_EQ(longPath.back(), (Vector2{1e9f, 0}));
}

TEST(GeometryTest, ArcHeightsFormTheirParabola) {
  // p = (d/2)² / (2 × revise) with start −d/2: 0 at both ends, revise in the middle.
  const auto h = G::getReviseDistances(-5, 1, 12.5f, 1);
  ASSERT_EQ(h.size(), 11u);
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(h[i], 1 - (i - 5.0f) * (i - 5.0f) / 25, kEps) << i;
  EXPECT_NEAR(h.front(), 0, kEps);
  EXPECT_NEAR(h[5], 1, kEps);
  EXPECT_NEAR(h.back(), 0, kEps);
  // Steps that do not land on the far end: the first x past it is the last value.
  const auto coarse = A::getReviseDistances(-5, 3, 12.5f, 1);
  const std::vector<float> want{0, 0.84f, 0.96f, 0.36f, -0.96f};
  ASSERT_EQ(coarse.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(coarse[i], want[i], kEps);
  EXPECT_TRUE(G::getReviseDistances(0, 1, 1, 1).empty());
  EXPECT_TRUE(G::getReviseDistances(-5, 0, 1, 1).empty());
  EXPECT_EQ(G::getReviseDistances(-std::numeric_limits<float>::infinity(), 1, 1, 1).size(), 1u);
}

TEST(GeometryTest, ParabolaVerticesRiseOverTheirPath) {
  // Horizontal path 10 long at speed 3: h = 1, p = 12.5; each base sample raised by the
  // height for x = −5 + 3i (the arc bulges upwards for paths either way).
  expectNear(G::getParabolaVertex({0, 0}, {10, 0}, 3), {{0, 0}, {3, 0.84f}, {6, 0.96f}, {10, 0.36f}}, "rightwards");
  expectNear(G::getParabolaVertex({10, 0}, {0, 0}, 3), {{10, 0}, {7, 0.84f}, {4, 0.96f}, {0, 0.36f}}, "leftwards");
  // A vertical path has no height (cos θ ≈ 0): the samples are the path's, finite.
  const auto flat = G::getParabolaVertex({0, 0}, {0, 10}, 1);
  expectNear(flat, A::findPath({0, 0}, {0, 10}, 0, 1), "vertical");
  EXPECT_TRUE(allFinite(flat));
  EXPECT_TRUE(G::getParabolaVertex({3, 3}, {3, 3}, 1).empty());
  EXPECT_TRUE(G::getParabolaVertex({0, 0}, {2, 0}, 3).empty());
}

TEST(GeometryTest, ProjectileArcsHeadAlongTheirCurve) {
  // d = 10, h = 2, p = 6.25: y = 2 − x²/12.5 over the base samples; the last stays at the end.
  const auto arc = A::findParabola({0, 0}, {10, 0}, 3, 0, 0);
  const std::vector<Vector2> points{{0, 0}, {3, 1.68f}, {6, 1.92f}, {10, 0}};
  ASSERT_EQ(arc.size(), points.size());
  const Vector2 centre{5, -6.25f};
  for (std::size_t i = 0; i < arc.size(); ++i) {
    EXPECT_NEAR(arc[i].x, points[i].x, kEps) << i;
    EXPECT_NEAR(arc[i].y, points[i].y, kEps) << i;
    // The heading is square to the line to the centre the arc turns around.
    const float r = arc[i].z * Bases::kPi / 180;
    EXPECT_NEAR(std::cos(r) * (centre.x - arc[i].x) + std::sin(r) * (centre.y - arc[i].y), 0, 1e-3f) << i;
  }
  // At the ends the heading is the parabola's tangent: atan(d / 2p) up, then down.
  const float tangent = std::atan(5 / 6.25f) * 180 / Bases::kPi;
  EXPECT_NEAR(arc.front().z, tangent, 1e-3f);
  EXPECT_NEAR(arc.back().z, -tangent, 1e-3f);
  // Leftwards the same arc mirrored: heading 180 − tangent at the start.
  const auto back = A::findParabola({10, 0}, {0, 0}, 3, 0, 0);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_NEAR(std::fmod(back.front().z + 360, 360), 180 - tangent, 1e-3f);
  EXPECT_NEAR(back[1].y, 1.68f, kEps);
  // revise_offset adds to the height: h = 3, p = 25/6.
  EXPECT_NEAR(A::findParabola({0, 0}, {10, 0}, 3, 1, 0)[1].y, 3 - 4 / (2 * 25 / 6.0f), kEps);
  // The stop distance drops the samples close to the end.
  const auto stopped = A::findParabola({0, 0}, {10, 0}, 3, 0, 4.4f);
  ASSERT_EQ(stopped.size(), 3u);
  EXPECT_NEAR(stopped.back().x, 6, kEps);
  // A flat arc (height 0) heads along the path, never NaN.
  const auto flat = A::findParabola({0, 0}, {10, 0}, 3, -2, 0);
  ASSERT_EQ(flat.size(), 4u);
  for (auto s : flat) {
    EXPECT_NEAR(s.y, 0, kEps);
    EXPECT_NEAR(std::fmod(s.z + 360, 360), 0, 1e-3f);
  }
  EXPECT_TRUE(A::findParabola({1, 1}, {1, 1}, 3, 0, 0).empty());
  EXPECT_TRUE(A::findParabola({0, 0}, {2, 0}, 3, 0, 0).empty());
}

TEST(GeometryTest, IntersectionsAndDistancesToALine) {
  // y = x through the origin meets the line through (2, 0) at 135 degrees at (1, 1).
  const Vector2 meet = G::GetIntersection({0, 0}, 45, {2, 0});
  EXPECT_NEAR(meet.x, 1, kEps);
  EXPECT_NEAR(meet.y, 1, kEps);
  const Vector2 meet2 = G::GetIntersection({0, 2}, 30, {4, 0});
  const float k = std::tan(30 * Bases::kPi / 180);
  EXPECT_NEAR(meet2.y, 2 + k * meet2.x, kEps);
  EXPECT_NEAR(meet2.y, -k * (meet2.x - 4), kEps);

  struct Case {
    Vector2 p;
    float degrees, want;
  } cases[] = {
      {{2, 0}, 45, kSqrt2},                           // foot (1, 1) on the segment
      {{4, 0}, 45, 2 * kSqrt2}, {{10, 0}, 45, 1000},  // foot (5, 5) beyond the end
      {{-4, 0}, 45, 1000},                            // foot (−2, −2) before the start
      {{2, 1}, 0, 1000},                              // nearly parallel: they meet far outside
  };
  for (const auto& c : cases)
    EXPECT_NEAR(G::GetPointDistanceToLine({0, 0}, {4, 4}, c.degrees, c.p), c.want, kEps) << c.p.x << " " << c.degrees;
}

TEST(GeometryTest, Formations) {
  expectNear(A::GetRowMatrixVectors({0, 0}, 3, 10, 0), {{-5, 0}, {0, 0}, {5, 0}}, "row of 3");
  expectNear(A::GetRowMatrixVectors({1, 1}, 5, 10, 90), {{1, -4}, {1, -1.5f}, {1, 1}, {1, 3.5f}, {1, 6}}, "row of 5");
  expectNear(A::GetRowMatrixVectors({7, 8}, 1, 10, 33), {{7, 8}}, "one unit");
  expectNear(A::GetRowMatrixVectors({0, 0}, 2, 4, 180), {{2, 0}, {-2, 0}}, "two units");
  EXPECT_TRUE(A::GetRowMatrixVectors({0, 0}, 0, 10, 0).empty());
  EXPECT_TRUE(A::GetRowMatrixVectors({0, 0}, -2, 10, 0).empty());

  // Rows at 90 degrees are laid out at 180 − 90 = 90; rows at or below 0 degrees along x.
  expectNear(A::GetVectorTroopMatrix({0, 0}, 3, 2, 4, 2, 90), {{0, -1}, {0, 1}, {0, 3}, {0, 5}, {0, 7}, {0, 9}},
             "troop at 90");
  const float c = std::cos(-30 * Bases::kPi / 180), s = std::sin(-30 * Bases::kPi / 180);
  expectNear(A::GetVectorTroopMatrix({1, 0}, 2, 3, 2, 4, -30),
             {{-1, 0}, {1, 0}, {3, 0}, {1 + 2 * c - 2, 2 * s}, {1 + 2 * c, 2 * s}, {1 + 2 * c + 2, 2 * s}},
             "troop at -30");
  // At 30 degrees the rows run at 150.
  const auto troop = A::GetVectorTroopMatrix({0, 0}, 1, 2, 1, 2, 30);
  ASSERT_EQ(troop.size(), 2u);
  EXPECT_NEAR(G::getDegrees(troop[0], troop[1]), 150, 1e-3f);
  EXPECT_TRUE(A::GetVectorTroopMatrix({0, 0}, 0, 3, 1, 1, 0).empty());
  EXPECT_EQ(A::GetVectorTroopMatrix({0, 0}, 10, 10, 1, 1, 45).size(), 100u);
}

class GeometryScriptTest : public lua_test::LuaTest {
 protected:
  GeometryScriptTest() {
    Shell::BindEngineApi(lua->binder());
    Shell::BindBattleApi(lua->binder());
  }
};

TEST_F(GeometryScriptTest, TheScriptsReachBothClasses) {
  EXPECT_EQ(evalString(R"(
    local path = Bases.Astar.findPath(Vector2.New(0, 0), Vector2.New(10, 0), 0, 3)
    local xs = {}
    for i, p in ipairs(path) do xs[#xs + 1] = string.format('%g', p.x) end
    local arc = Bases.Astar.findParabola(Vector2.New(0, 0), Vector2.New(10, 0), 3, 0, 0)
    local row = Bases.Astar.GetRowMatrixVectors(Vector2.New(0, 0), 3, 10, 0)
    return table.concat(xs, ' ') .. ' | ' .. #arc .. string.format(' %.2f', arc[1].z) ..
           ' | ' .. row[1].x .. ' | ' .. Bases.Geometry.getDegrees(Vector2.New(0, 0), Vector2.New(0, 1)) ..
           ' | ' .. Bases.Geometry.GetPointDistanceToLine(Vector2.New(0, 0), Vector2.New(4, 4), 45, Vector2.New(10, 0)) ..
           ' | ' .. #Bases.Geometry.getReviseDistances(-5, 1, 12.5, 1) ..
           ' | ' .. #Bases.Astar.GetVectorTroopMatrix(Vector2.New(0, 0), 2, 3, 1, 1, 0)
  )"),
            "0 3 6 10 | 4 38.66 | -5 | 90 | 1000 | 11 | 6");
}

}  // namespace
