// LanguageSetting: marks a text object of a panel whose text depends on the language.
//
// It has no behaviour of its own; the scripts find these objects through
// Util.GetLangGameObjects and set their texts. messageId is authored with the panel and only
// read by the scripts.
#pragma once

#include <cstdint>
#include <memory>

#include "boot/view.h"

namespace Shell {

class LanguageSetting : public View {
 public:
  std::int32_t messageId = 0;

  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<LanguageSetting>(*this); }
};

}  // namespace Shell
