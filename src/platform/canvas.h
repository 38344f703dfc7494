// A UI canvas and its scaler, as data plus the one computation that matters headless: the
// scale factor, which sets the size of a root canvas's layout rectangle (screen size /
// scale factor).
#pragma once

#include "platform/component.h"
#include "platform/math_types.h"

namespace platform {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  bool overrideSorting = false;
  int sortingOrder = 0;
  float planeDistance = 100;

  // No enabled canvas above it.
  bool isRootCanvas() const;
  // From a CanvasScaler on the same object for a screen-space root canvas; 1 otherwise.
  float scaleFactor() const;
  std::shared_ptr<Component> clone() const override { return std::make_shared<Canvas>(*this); }

 protected:
  void attached() override;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 matches the width, 1 the height, in between blends on a log scale.
  float matchWidthOrHeight = 0;
  // Used by ConstantPixelSize.
  float scaleFactor = 1;

  // The canvas scale factor for a screen of that size in pixels. ConstantPhysicalSize is
  // treated as ConstantPixelSize (a desktop has no reliable DPI).
  float computeScaleFactor(float screenWidth, float screenHeight) const;
  std::shared_ptr<Component> clone() const override { return std::make_shared<CanvasScaler>(*this); }
};

}  // namespace platform
