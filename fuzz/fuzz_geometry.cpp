// The battle geometry on arbitrary numbers. Raw float bit patterns (NaN, infinities, huge
// values) must end and stay within the sample limit; numbers in the battle plane's range
// (coordinates within ±2048, positive speeds) must also give finite results only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle/geometry.h"

namespace {

using Bases::Vector2;
using Bases::Vector3;

// Hands out the fuzz input as consecutive typed values. Once the bytes run out every further read
// gives zero, so an input of any length yields a full set of arguments.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  template <class T>
  T take() {
    T v{};
    // Copied with memcpy because the position may not be aligned for T. A value that only partly
    // fits is dropped whole: with 5 bytes and pos 3, a float reads as 0 and pos moves to 7, past
    // the end for good.
    if (pos + sizeof(T) <= size) std::memcpy(&v, data + pos, sizeof(T));
    pos += sizeof(T);
    return v;
  }
};

// Aborts rather than using assert, so the check also holds in builds with NDEBUG and the fuzzer
// records the input as a crash.
void check(bool ok) {
  if (!ok) std::abort();
}

bool finite(Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void run(Vector2 a, Vector2 b, float speed, float stop, float revise, float degrees, int row, int cow,
         bool requireFinite) {
  namespace G = Bases::Geometry;
  namespace A = Bases::Astar;
  const auto limit = static_cast<std::size_t>(Bases::kMaxSamples);

  const auto path = A::findPath(a, b, stop, speed);
  check(path.size() <= limit);
  const auto vertices = G::getParabolaVertex(a, b, speed);
  check(vertices.size() <= limit);
  const auto arc = A::findParabola(a, b, speed, revise, stop, false, 0);
  check(arc.size() <= limit);
  const auto heights = G::getReviseDistances(-std::fabs(a.x), speed, revise, stop);
  check(heights.size() <= limit);
  const float distance = G::GetPointDistanceToLine(a, b, degrees, Vector2{stop, revise});
  const auto troop = A::GetVectorTroopMatrix(a, row, cow, stop, revise, degrees);
  // A zero or negative row or cow must give an empty matrix; otherwise the size is exact, at most
  // 31 * 31 = 961.
  check(troop.size() == static_cast<std::size_t>(row > 0 && cow > 0 ? row * cow : 0));
  (void)G::GetIntersection(a, degrees, b);
  (void)G::get3DDistance(a, b);

  // Raw bit patterns may already be NaN or infinite, so for them only the size limits above apply.
  if (!requireFinite) return;
  for (auto p : path) check(finite(p));
  for (auto p : vertices) check(finite(p));
  for (auto s : arc) check(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
  for (auto p : troop) check(finite(p));
  check(std::isfinite(distance));
  check(std::isfinite(G::getDegrees(a, b)) && std::isfinite(G::get3DDistance(a, b)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const std::uint8_t mode = in.take<std::uint8_t>();
  // The remainder keeps the sign, giving -31 to 31: a byte of -100 becomes -4.
  const int row = in.take<std::int8_t>() % 32;
  const int cow = in.take<std::int8_t>() % 32;
  if (mode & 1) {
    const Vector2 a{in.take<float>(), in.take<float>()};
    const Vector2 b{in.take<float>(), in.take<float>()};
    const float speed = in.take<float>(), stop = in.take<float>(), revise = in.take<float>();
    const float degrees = in.take<float>();
    run(a, b, speed, stop, revise, degrees, row, cow, false);
  } else {
    // Steps of 1/16 from -2048 to 2047.9375.
    const auto coord = [&] { return static_cast<float>(in.take<std::int16_t>()) / 16; };
    // Braces fix the order of the reads, x before y, so an input always replays the same way.
    const Vector2 a{coord(), coord()};
    const Vector2 b{coord(), coord()};
    // The + 1 is done in int, so 65535 does not wrap to 0; speed runs from 1/256 to 256.
    const float speed = static_cast<float>(in.take<std::uint16_t>() + 1) / 256;
    const float stop = std::fabs(coord()) / 8;
    const float revise = coord() / 8;
    const float degrees = coord();
    run(a, b, speed, stop, revise, degrees, row, cow, true);
  }
  return 0;
}
