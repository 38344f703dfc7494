#include "platform/ui/slider.h"

#include <cmath>

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"

namespace platform {

void Slider::attached() { gameObject()->addRectTransform(); }

float Slider::clamp(float v) const {
  // The engine's Mathf.Clamp: the minimum wins when the range is inverted.
  if (v < min_)
    v = min_;
  else if (v > max_)
    v = max_;
  // Halves round to even, as the engine's Mathf.Round does.
  return wholeNumbers_ ? std::nearbyint(v) : v;
}

void Slider::set(float v, bool notify) {
  const float next = clamp(v);
  const bool changed = next != value_;
  value_ = next;
  // The range may have changed even when the value did not, so the fill follows either way.
  updateFill();
  if (changed && notify) onValueChanged.invoke(value_);
}

void Slider::setFillRect(std::string path) {
  fillRect_ = std::move(path);
  updateFill();
}

void Slider::updateFill() const {
  if (fillRect_.empty() || !gameObject()) return;
  GameObject* fill = gameObject()->findChild(fillRect_);
  RectTransform* rt = fill ? fill->rectTransform() : nullptr;
  if (!rt) return;
  rt->setAnchorMin({0, rt->anchorMin().y});
  rt->setAnchorMax({normalizedValue(), rt->anchorMax().y});
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::setMinValue(float v) {
  if (v == min_) return;
  min_ = v;
  set(value_, true);
}

void Slider::setMaxValue(float v) {
  if (v == max_) return;
  max_ = v;
  set(value_, true);
}

void Slider::setWholeNumbers(bool on) {
  if (on == wholeNumbers_) return;
  wholeNumbers_ = on;
  set(value_, true);
}

float Slider::normalizedValue() const {
  if (!(max_ > min_)) return 0;
  return (value_ - min_) / (max_ - min_);
}

namespace ui_registration {
void slider(ComponentFactory& factory) {
  factory.add<Slider>("Slider", [](Slider& s, const ComponentProps& p) {
    // Range before value, so that the value is clamped to the authored range.
    s.setWholeNumbers(p.getBool("wholeNumbers", s.wholeNumbers()));
    s.setMinValue(p.getFloat("minValue", s.minValue()));
    s.setMaxValue(p.getFloat("maxValue", s.maxValue()));
    s.setValue(p.getFloat("value", s.value()));
    s.setInteractable(p.getBool("interactable", s.interactable()));
    s.setFillRect(p.getString("fillRect", s.fillRect()));
  });
}
}  // namespace ui_registration

}  // namespace platform
