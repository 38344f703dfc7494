// Weak handles to the parts of a scene object that live inside it (its transform, its layout
// rectangle): they share the object's lifetime, so a script or a tween holding one sees it
// expire with the object.
#pragma once

#include <memory>

#include "platform/scene.h"
#include "platform/transform.h"

namespace Shell {

inline std::weak_ptr<platform::Transform> transformOf(platform::GameObject* go) {
  if (!go) return {};
  return std::shared_ptr<platform::Transform>(go->shared_from_this(), &go->transform());
}

inline std::weak_ptr<platform::RectTransform> rectOf(platform::GameObject* go) {
  if (!go || !go->rectTransform()) return {};
  return std::shared_ptr<platform::RectTransform>(go->shared_from_this(), go->rectTransform());
}

}  // namespace Shell
