// Colors: the shared colour table of the UI, as colours and as rich-text opening tags.
//
// The table is filled on first use (or by InitColors). Colour types outside 0..13 have no
// entry: they read as the clear colour, and as the white tag in text. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math_types.h"

namespace Shell {

class Colors {
 public:
  enum class ColorType : std::int32_t {
    None = -1,
    Default = 0,
    MainIcon_1 = 1,
    MainIcon_2 = 2,
    ButtonGrey = 3,
    ButtonGolden = 4,
    Wheat = 5,
    LightGrey = 6,
    DarkGrey = 7,
    QualityWhite = 8,
    QualityGreen = 9,
    QualityBlue = 10,
    QualityPurple = 11,
    QualityGolden = 12,
    QualityRed = 13,
    Count = 14,
  };
  static constexpr std::size_t kCount = static_cast<std::size_t>(ColorType::Count);

  Colors() = delete;

  static inline bool s_has_init = false;
  static inline const std::string s_colorEnd = "</color>";
  static inline std::array<platform::Color, kCount> s_arr_color{};
  // "<color=#rrggbb>" for each type.
  static inline std::array<std::string, kCount> s_arr_colorStr{};

  // Fills both tables from the hex colours.
  static void InitColors();
  static platform::Color GetColorByColorType(ColorType type);
  static std::string GetColorStrByColorType(ColorType type);
  // Channels in 0..255.
  static platform::Color GetColorByFloat(float r, float g, float b, float a);
  // "rrggbb" (alpha 1); white for "". Throws std::invalid_argument for anything but six hex
  // digits.
  static platform::Color GetColorByOxStr(std::string_view hex);
};

}  // namespace Shell
