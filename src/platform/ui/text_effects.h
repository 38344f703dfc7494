// Shadow and Outline: effects that draw copies of their node's text behind it.
//
// Shadow draws one copy moved by effectDistance (layout units, y up); Outline draws four,
// at (±x, ±y). Both are registered in the component factory under their names with the
// properties effectDistance and effectColor.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/math_types.h"

namespace platform {

class Shadow : public Component {
 public:
  Vector2 effectDistance{1, -1};
  Color effectColor{0, 0, 0, 0.5f};
  std::shared_ptr<Component> clone() const override { return std::make_shared<Shadow>(*this); }
};

class Outline : public Shadow {
 public:
  std::shared_ptr<Component> clone() const override { return std::make_shared<Outline>(*this); }
};

}  // namespace platform
