// A slider control: a value between a minimum and a maximum, with a change event.
//
// As in the engine, the value is always kept inside [minValue, maxValue] (rounded when
// wholeNumbers is set): setting the value clamps it, and changing either end clamps the
// current value again. onValueChanged fires with the new value whenever it changes, not when
// it is set to what it already was. The order of the calls matters: with the range 0..1,
// setValue(50) keeps 1, and a later setMaxValue(100) leaves it at 1.
// Registered in the component factory as "Slider" with the properties minValue, maxValue,
// value, wholeNumbers and interactable.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/ui/event.h"

namespace platform {

class Slider : public Component {
 public:
  float minValue() const { return min_; }
  void setMinValue(float v);
  float maxValue() const { return max_; }
  void setMaxValue(float v);
  float value() const { return value_; }
  void setValue(float v);
  // Sets the value (clamped) without firing onValueChanged.
  void setValueWithoutNotify(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void setWholeNumbers(bool on);
  // (value - min) / (max - min); 0 when the range is empty.
  float normalizedValue() const;

  // Whether the player can drag it; code can always set the value.
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }

  Event<float> onValueChanged;

  std::shared_ptr<Component> clone() const override { return std::make_shared<Slider>(*this); }

 protected:
  void attached() override;

 private:
  float clamp(float v) const;
  void set(float v, bool notify);

  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
  bool interactable_ = true;
};

}  // namespace platform
