/*
 * Works out the factor that scales a canvas to the screen. A root canvas outside world space asks
 * the enabled CanvasScaler on its own object, passing the engine's current screen size; in the
 * other cases the factor is 1.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace platform {

void Canvas::attached() { gameObject()->addRectTransform(); }

// Disabled canvases further up don't count, so a canvas below only disabled ones is still a root.
bool Canvas::isRootCanvas() const {
  for (const GameObject* o = gameObject() ? gameObject()->parent() : nullptr; o; o = o->parent())
    for (const Canvas* c : o->getComponents<Canvas>())
      if (c->enabled()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  if (!gameObject() || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return 1;
  const CanvasScaler* scaler = gameObject()->getComponent<CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1;
  const Engine& engine = gameObject()->scene().engine();
  return scaler->computeScaleFactor(static_cast<float>(engine.screenWidth()),
                                    static_cast<float>(engine.screenHeight()));
}

float CanvasScaler::computeScaleFactor(float screenWidth, float screenHeight) const {
  if (uiScaleMode != ScaleMode::ScaleWithScreenSize) return scaleFactor;
  // Keeps both ratios below positive, which the logarithms need.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
  const float byWidth = screenWidth / referenceResolution.x;
  const float byHeight = screenHeight / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      // For a 1334x750 screen and an 800x600 reference the ratios are about 1.67 and 1.25; Expand
      // takes 1.25 and Shrink 1.67.
      return std::min(byWidth, byHeight);
    case ScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blend on a log scale so that matching halfway treats doubling and halving alike.
  const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Ratios 2 and 0.5 with t = 0.5 have logs 1 and -1, which blend to 0 and so to a scale of 1; a
  // plain average would give 1.25.
  const float logScale = std::log2(byWidth) + (std::log2(byHeight) - std::log2(byWidth)) * t;
  return std::exp2(logScale);
}

}  // namespace platform
