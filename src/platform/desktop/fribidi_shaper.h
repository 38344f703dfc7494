// The desktop Arabic shaper, on FriBidi: joining and shaping to presentation forms, then
// visual order, line by line.
#pragma once

#include "platform/arabic_text.h"

namespace platform {

class FribidiShaper final : public ArabicShaper {
 public:
  ArabicShaping shape(std::u32string_view logical, const ArabicShapeOptions& options) override;
};

}  // namespace platform
