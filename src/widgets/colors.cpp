/*
 * Turns a fixed list of hex texts into two parallel static tables, one of colours and one of
 * opening tags, both indexed by the colour type. The two lookups by type fill the tables on demand
 * and then only read them; the converters keep no state.
 */
#include "widgets/colors.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace Shell {

namespace {

// The position is the ColorType value: entry 9, "8db73a", belongs to QualityGreen. A list shorter
// than kCount still compiles, and its empty entries would read as white.
constexpr std::array<std::string_view, Colors::kCount> kHex = {
    "a9b2bc", "cfbf9a", "bfb8b9", "dce7f7", "f4e3da", "f3e5bd", "bac2cc",
    "8c9199", "a9b2bc", "8db73a", "369bcf", "c345c5", "f0db2b", "ff3b3b",
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rounds instead of cutting off, so 141 / 255 comes back as 141 even if the float product lands
// just below it.
int channel(float value) { return static_cast<int>(std::lround(value * 255.0f)); }

std::string openingTag(platform::Color c) {
  return fmt::format("<color=#{:02x}{:02x}{:02x}>", channel(c.r), channel(c.g), channel(c.b));
}

// Compares as a signed number, so None (-1) is refused before the lookups cast it to an index.
bool inRange(Colors::ColorType type) {
  const auto i = static_cast<std::int32_t>(type);
  return i >= 0 && i < static_cast<std::int32_t>(Colors::kCount);
}

}  // namespace

void Colors::InitColors() {
  for (std::size_t i = 0; i < kCount; ++i) {
    s_arr_color[i] = GetColorByOxStr(kHex[i]);
    s_arr_colorStr[i] = openingTag(s_arr_color[i]);
  }
  s_has_init = true;
}

platform::Color Colors::GetColorByColorType(ColorType type) {
  if (!s_has_init) InitColors();
  return inRange(type) ? s_arr_color[static_cast<std::size_t>(type)] : platform::Color::clear();
}

std::string Colors::GetColorStrByColorType(ColorType type) {
  if (!s_has_init) InitColors();
  return inRange(type) ? s_arr_colorStr[static_cast<std::size_t>(type)] : openingTag(platform::Color::white());
}

platform::Color Colors::GetColorByFloat(float r, float g, float b, float a) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

platform::Color Colors::GetColorByOxStr(std::string_view hex) {
  if (hex.empty()) return platform::Color::white();
  int v[6] = {};
  bool ok = hex.size() == 6;
  // Stops at the first bad digit. The length was tested before, so no index passes the end. "8d"
  // gives 8 * 16 + 13 = 141, a channel of about 0.553.
  for (std::size_t i = 0; ok && i < 6; ++i) ok = (v[i] = hexDigit(hex[i])) >= 0;
  if (!ok)
    throw std::invalid_argument(
        fmt::format("Colors.GetColorByOxStr: '{}' is not a colour; expected six hex digits rrggbb (no '#')", hex));
  return {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f, 1.0f};
}

}  // namespace Shell
