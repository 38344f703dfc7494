#include "scripting/api/bind_battle.h"

#include "battle/geometry.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {

namespace {

// Script classes that only hold static functions.
struct GeometryClass {};
struct AstarClass {};

}  // namespace

void BindBattleApi(Lua::LuaBinder& bind) {
  namespace G = Bases::Geometry;
  namespace A = Bases::Astar;
  using platform::Vector2;

  bind.class_<GeometryClass>("Bases", "Geometry")
      .staticMethod("getRadian", &G::getRadian)
      .staticMethod("getDegrees", &G::getDegrees)
      .staticMethod("getRadianByDegress", &G::getRadianByDegress)
      .staticMethod("getDistance", &G::getDistance)
      .staticMethod("get3DDistance", &G::get3DDistance)
      .staticMethod("getParabolaVertex", &G::getParabolaVertex)
      .staticMethod("getReviseDistances", &G::getReviseDistances)
      .staticMethod("GetIntersection", &G::GetIntersection)
      .staticMethod("GetPointDistanceToLine", &G::GetPointDistanceToLine);

  bind.class_<AstarClass>("Bases", "Astar")
      .staticMethod("findPath", &A::findPath)
      .staticMethod("get3DSpeed", &A::get3DSpeed)
      .staticMethod("findParabola",
                    [](Vector2 start, Vector2 end, float speed, float revise, float stop, bool check, float margin) {
                      return A::findParabola(start, end, speed, revise, stop, check, margin);
                    })
      .staticMethod("findParabola",
                    [](Vector2 start, Vector2 end, float speed, float revise, float stop) {
                      return A::findParabola(start, end, speed, revise, stop);
                    })
      .staticMethod("getReviseDistances", &A::getReviseDistances)
      .staticMethod("GetVectorTroopMatrix", &A::GetVectorTroopMatrix)
      .staticMethod("GetRowMatrixVectors", &A::GetRowMatrixVectors);
}

}  // namespace Shell
