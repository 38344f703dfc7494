// A camera as data: what it clears to, its draw order and which layers it sees. Nothing is
// drawn headless; the shell and its tests read and set these values.
#pragma once

#include "platform/component.h"
#include "platform/math_types.h"

namespace platform {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
 public:
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
  float depth = 0;
  bool orthographic = false;
  float orthographicSize = 5;
  float fieldOfView = 60;
  // The viewport, in parts of the screen: (0, 0, 1, 1) is all of it.
  Rect rect{0, 0, 1, 1};
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  // One bit per layer; -1 (all bits) sees everything.
  int cullingMask = -1;

  bool seesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1; }
  std::shared_ptr<Component> clone() const override { return std::make_shared<Camera>(*this); }
};

}  // namespace platform
