// MaskImage: a highlight mask that covers its rectangle except a hole around a target
// control, and lets pointer input through that hole only.
//
// Without a target it draws its whole rectangle and blocks input everywhere. With one, its
// mesh is a frame of eight triangles around the target's bounds widened by the offsets, and
// a point hits the mask only outside the target's rectangle, so a press inside the hole
// reaches the control below. With replaceTarget the mask follows a copy of the target's
// layout rectangle made under the target's parent (one copy at a time, removed with the mask).
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/math_types.h"
#include "platform/ui/graphic.h"
#include "platform/ui/handle.h"
#include "platform/ui/image.h"

namespace Shell {

class MaskImage : public platform::Component, public platform::MeshSource, public platform::HitTestFilter {
 public:
  platform::Handle<platform::GameObject> _target;
  platform::Handle<platform::Image> _maskImg;
  float offsetX = 10;
  float offsetY = 10;
  platform::Vector3 _targetMin, _targetMax, _tarCenter, _tarSize;
  bool _canRefresh = true;
  platform::Handle<platform::GameObject> _cacheTrans;
  platform::Handle<platform::GameObject> clone_;
  // The graphic's colour.
  platform::Color color = platform::Color::white();
  bool raycastTarget = true;

  void SetTarget(platform::GameObject* target, bool replaceTarget);
  void _SetTarget(platform::Vector3 tarMin, platform::Vector3 tarMax, platform::Vector3 tarCenter,
                  platform::Vector3 tarSize);
  void _RefreshView();

  void populateMesh(platform::UIMesh& mesh) const override;
  bool meshRaycastTarget() const override { return raycastTarget; }
  bool isRaycastLocationValid(platform::Vector2 screenPoint, platform::Vector2 localPoint) const override;

  // A copy would share the target copy with this mask, so copies start without one.
  std::shared_ptr<platform::Component> clone() const override;

 protected:
  void awake() override;
  void onDestroy() override;
};

}  // namespace Shell
