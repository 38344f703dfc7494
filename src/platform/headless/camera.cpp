/*
 * Converts points between world, viewport and screen space, with a small private 3x3 matrix type
 * doing the rotations. Going from world to viewport removes the camera's position and rotation and
 * then projects; viewport to world projects back first and then applies rotation and position. The
 * world/screen pairs are chained through viewport space. Screen size is read from the engine on
 * each call, so results follow a resize. Point conversions on a camera without an object return a
 * default vector.
 */
#include "platform/camera.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace platform {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180;

// Starts as the identity, so rotation() fills in just the four entries that differ for each axis.
struct Matrix3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vector3 operator*(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  Matrix3 operator*(const Matrix3& o) const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
  }
  // For a rotation the transpose is also the inverse, which is how worldToViewportPoint() turns
  // world directions into camera ones.
  Matrix3 transposed() const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
    return r;
  }
};

// The engine's Euler order: z first, then x, then y (R = Ry * Rx * Rz).
Matrix3 rotation(Vector3 degrees) {
  const float x = degrees.x * kDegrees, y = degrees.y * kDegrees, z = degrees.z * kDegrees;
  Matrix3 rx, ry, rz;
  rx.m[1][1] = std::cos(x), rx.m[1][2] = -std::sin(x), rx.m[2][1] = std::sin(x), rx.m[2][2] = std::cos(x);
  ry.m[0][0] = std::cos(y), ry.m[0][2] = std::sin(y), ry.m[2][0] = -std::sin(y), ry.m[2][2] = std::cos(y);
  rz.m[0][0] = std::cos(z), rz.m[0][1] = -std::sin(z), rz.m[1][0] = std::sin(z), rz.m[1][1] = std::cos(z);
  return ry * rx * rz;
}

// Each ancestor's rotation is multiplied on the left while walking up, so the object's own
// rotation acts first and the root's last.
Matrix3 worldRotation(const GameObject& go) {
  Matrix3 r = rotation(go.transform().localEulerAngles());
  for (const GameObject* p = go.parent(); p; p = p->parent()) r = rotation(p->transform().localEulerAngles()) * r;
  return r;
}

}  // namespace

float Camera::aspect() const {
  if (!gameObject()) return 1;
  const Engine& e = gameObject()->scene().engine();
  // The casts come before the division: 1334 / 750 as integers would give 1 instead of about 1.78.
  return e.screenHeight() > 0 ? static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) : 1;
}

Vector3 Camera::worldToViewportPoint(Vector3 world) const {
  if (!gameObject()) return {};
  // The position must be subtracted before rotating; afterwards p.z is the depth along the
  // camera's own z axis.
  const Vector3 p = worldRotation(*gameObject()).transposed() * (world - gameObject()->transform().position());
  float nx = 0, ny = 0;
  if (orthographic) {
    const float h = orthographicSize != 0 ? orthographicSize : 1;
    nx = p.x / (h * aspect());
    ny = p.y / h;
  } else {
    // Half the view height at depth 1. With a 60 degree field t is about 0.577, so at depth 10 a
    // point 5.77 up gives ny = 1, the top edge.
    const float t = std::tan(fieldOfView * kDegrees / 2);
    // A point in the camera's plane has no projection, so the view centre stands in for it. Points
    // behind the camera do go through, mirrored, and can be told by their negative z.
    if (p.z == 0 || t == 0) return {0.5f, 0.5f, p.z};
    nx = p.x / (p.z * t * aspect());
    ny = p.y / (p.z * t);
  }
  return {(nx + 1) / 2, (ny + 1) / 2, p.z};
}

Vector3 Camera::viewportToWorldPoint(Vector3 viewport) const {
  if (!gameObject()) return {};
  const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1, z = viewport.z;
  Vector3 p;
  if (orthographic) {
    p = {nx * orthographicSize * aspect(), ny * orthographicSize, z};
  } else {
    const float t = std::tan(fieldOfView * kDegrees / 2);
    // The view widens with depth, so x and y scale with z; at z = 0 every viewport point lands on
    // the camera's position.
    p = {nx * t * aspect() * z, ny * t * z, z};
  }
  return gameObject()->transform().position() + worldRotation(*gameObject()) * p;
}

Vector3 Camera::viewportToScreenPoint(Vector3 viewport) const {
  if (!gameObject()) return {};
  const Engine& e = gameObject()->scene().engine();
  return {viewport.x * static_cast<float>(e.screenWidth()), viewport.y * static_cast<float>(e.screenHeight()),
          viewport.z};
}

Vector3 Camera::screenToViewportPoint(Vector3 screen) const {
  if (!gameObject()) return {};
  const Engine& e = gameObject()->scene().engine();
  const float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  return {w > 0 ? screen.x / w : 0, h > 0 ? screen.y / h : 0, screen.z};
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const { return viewportToScreenPoint(worldToViewportPoint(world)); }
Vector3 Camera::screenToWorldPoint(Vector3 screen) const { return viewportToWorldPoint(screenToViewportPoint(screen)); }

}  // namespace platform
