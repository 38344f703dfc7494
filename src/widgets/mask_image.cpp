#include "widgets/mask_image.h"

#include "platform/scene.h"
#include "platform/transform.h"

namespace Shell {

using platform::Vector2;
using platform::Vector3;

void MaskImage::awake() {
  _cacheTrans.reset(gameObject());
  // An image assigned beforehand is kept; only an empty handle is filled from the child.
  if (!_maskImg) {
    if (platform::GameObject* child = gameObject()->findChild("MaskImage"))
      _maskImg.reset(child->getComponent<platform::Image>());
  }
}

void MaskImage::onDestroy() {
  // The copy sits under the target's parent, not under this node, so it has to be destroyed
  // explicitly.
  if (platform::GameObject* copy = clone_.get()) copy->scene().destroy(copy);
}

std::shared_ptr<platform::Component> MaskImage::clone() const {
  auto copy = std::make_shared<MaskImage>(*this);
  copy->clone_.reset();
  return copy;
}

void MaskImage::SetTarget(platform::GameObject* target, bool replaceTarget) {
  // _RefreshView clears this flag on each pass, so it must be set again or the new target would be
  // ignored.
  _canRefresh = true;
  if (replaceTarget && target && target->rectTransform()) {
    if (platform::GameObject* old = clone_.get()) old->scene().destroyImmediate(old);
    platform::GameObject* copy = target->scene().createObject(target->name() + "_MaskTarget", target->parent());
    platform::RectTransform& to = copy->addRectTransform();
    const platform::RectTransform& from = *target->rectTransform();
    // The layout is taken over once. Later changes to the original target do not reach the copy.
    to.setAnchorMin(from.anchorMin());
    to.setAnchorMax(from.anchorMax());
    to.setPivot(from.pivot());
    to.setAnchoredPosition3D(from.anchoredPosition3D());
    to.setSizeDelta(from.sizeDelta());
    clone_.reset(copy);
    _target.reset(copy);
  } else {
    _target.reset(target);
  }
  if (platform::GameObject* t = _target.get(); t && t->rectTransform()) {
    const Vector2 size = t->rectTransform()->rect().size();
    _tarSize = {size.x, size.y, 0};
  }
  _RefreshView();
}

void MaskImage::_RefreshView() {
  if (!_canRefresh) return;
  _canRefresh = false;
  platform::GameObject* target = _target.get();
  if (!target) {
    // All-zero corners are the mark by which populateMesh knows that there is no hole.
    _targetMin = _targetMax = _tarCenter = _tarSize = {};
    return;
  }
  const platform::Bounds2D b = platform::relativeRectBounds(*gameObject(), *target);
  _SetTarget({b.min, 0}, {b.max, 0}, {b.center(), 0}, {b.size(), 0});
  if (platform::Image* mask = _maskImg.get()) {
    platform::RectTransform* rt = mask->gameObject()->rectTransform();
    mask->gameObject()->transform().setLocalPosition({_tarCenter.x, _tarCenter.y, 0});
    // The offset counts on both sides: a target 100 wide with offsetX 10 gives a width of 120.
    if (rt) rt->setSizeDelta({_tarSize.x + 2 * offsetX, _tarSize.y + 2 * offsetY});
  }
}

void MaskImage::_SetTarget(Vector3 tarMin, Vector3 tarMax, Vector3 tarCenter, Vector3 tarSize) {
  // Centre and size belong to the same two corners, so unchanged corners leave all four values
  // alone.
  if (tarMin == _targetMin && tarMax == _targetMax) return;
  _targetMin = tarMin;
  _targetMax = tarMax;
  _tarCenter = tarCenter;
  _tarSize = tarSize;
}

void MaskImage::populateMesh(platform::UIMesh& mesh) const {
  const platform::RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  const platform::Rect r = rt->rect();
  auto v = [&](float x, float y) { return platform::UIVertex{{x, y}, color, {}}; };
  const platform::UIVertex tl = v(r.x, r.y + r.height), tr = v(r.x + r.width, r.y + r.height),
                           br = v(r.x + r.width, r.y), bl = v(r.x, r.y);
  if (_targetMin == Vector3{} && _targetMax == Vector3{}) {
    mesh.addQuad(tl, tr, br, bl);
    return;
  }
  // Entries 0 to 3 are the outer corners clockwise from the top left, 4 to 7 the hole's corners in
  // the same order. A target from -50 to 50 with an offset of 10 puts the hole's sides at -60 and
  // 60.
  const platform::UIVertex corners[8] = {tl,
                                         tr,
                                         br,
                                         bl,
                                         v(_targetMin.x - offsetX, _targetMax.y + offsetY),
                                         v(_targetMax.x + offsetX, _targetMax.y + offsetY),
                                         v(_targetMax.x + offsetX, _targetMin.y - offsetY),
                                         v(_targetMin.x - offsetX, _targetMin.y - offsetY)};
  // Each pair of triangles fills one side of the frame, in the order top, right, bottom, left. The
  // indices depend on the order of corners above.
  static constexpr int kTriangles[8][3] = {{4, 0, 1}, {4, 1, 5}, {5, 1, 2}, {5, 2, 6},
                                           {6, 2, 3}, {6, 3, 7}, {7, 3, 0}, {7, 0, 4}};
  for (const auto& t : kTriangles)
    for (int i : t) mesh.vertices.push_back(corners[i]);
}

bool MaskImage::isRaycastLocationValid(Vector2, Vector2 localPoint) const {
  const platform::GameObject* target = _target.get();
  if (!target || !target->rectTransform()) return true;
  // The hole is where the target is now, in the mask's own space.
  const platform::Bounds2D b = platform::relativeRectBounds(*gameObject(), *target);
  // The edges count as inside. The offsets play no part here: a point 5 units beyond the target
  // lies in the drawn hole but still hits the mask.
  const bool inside =
      localPoint.x >= b.min.x && localPoint.x <= b.max.x && localPoint.y >= b.min.y && localPoint.y <= b.max.y;
  return !inside;
}

}  // namespace Shell
