// A slider control: a value between a minimum and a maximum, with a change event.
//
// As in the engine, the value is always kept inside [minValue, maxValue] (rounded when
// wholeNumbers is set): setting the value clamps it, and changing either end clamps the
// current value again. onValueChanged fires with the new value whenever it changes, not when
// it is set to what it already was. The order of the calls matters: with the range 0..1,
// setValue(50) keeps 1, and a later setMaxValue(100) leaves it at 1.
// The fill rectangle (a child path such as "Fill Area/Fill", as the engine's slider template
// has it) follows the value: its anchors run from 0 to normalizedValue across, so the fill
// covers that part of its parent.
// Registered in the component factory as "Slider" with the properties minValue, maxValue,
// value, wholeNumbers, interactable and fillRect.
#pragma once

#include <memory>
#include <string>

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

  // Path of the fill object below the slider's own; "" for none.
  const std::string& fillRect() const { return fillRect_; }
  void setFillRect(std::string path);

  Event<float> onValueChanged;

  std::shared_ptr<Component> clone() const override { return std::make_shared<Slider>(*this); }

 protected:
  void attached() override;
  // The children exist by now, so an authored fill path can be followed.
  void awake() override { updateFill(); }

 private:
  float clamp(float v) const;
  void set(float v, bool notify);
  void updateFill() const;

  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
  bool interactable_ = true;
  std::string fillRect_;
};

}  // namespace platform
