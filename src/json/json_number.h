// Number text conversions shared by the number node and the path lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Shell::detail {

// Reads a decimal floating-point number (optional sign, digits, fraction, exponent),
// tolerating surrounding white space. Throws std::invalid_argument when the text is not such
// a number and std::out_of_range when it is too large for a double (tiny values become 0).
double ParseDouble(std::string_view text);

constexpr bool IsDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads a plain number ([-]digits[.digits][e[+|-]digits]) starting at `p` and returns where
// it stops, or nullptr when there is no such number there or it needs the exact converter.
// Digits that fit a double exactly, scaled by at most 10^22, convert with one correctly
// rounded multiplication or division (Clinger's fast path). That covers nearly every number
// in practice; the rest goes to from_chars through ParseDouble.
inline const char* ScanPlainNumber(const char* p, const char* end, double& out) noexcept {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool negative = false;
  if (p != end && *p == '-') {
    negative = true;
    ++p;
  }
  // Leading zeros are skipped; more than 19 significant digits would not fit the mantissa.
  const char* start = p;
  while (p != end && *p == '0') ++p;
  std::uint64_t mantissa = 0;
  const char* significant = p;
  for (; p != end && IsDecimalDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  std::ptrdiff_t digits = p - significant;
  bool any = p != start;
  int scale = 0;  // power of ten that the mantissa is to be multiplied by
  if (p != end && *p == '.') {
    const char* fraction = ++p;
    if (mantissa == 0) {
      while (p != end && *p == '0') ++p;
    }
    const char* fraction_significant = p;
    for (; p != end && IsDecimalDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    digits += p - fraction_significant;
    if (p - fraction > 10000) return nullptr;
    scale = -static_cast<int>(p - fraction);
    any = any || p != fraction;
  }
  if (!any || digits > 19) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '-' || *p == '+')) negative_exponent = *p++ == '-';
    if (p == end || !IsDecimalDigit(*p)) return nullptr;
    int exponent = 0;
    for (; p != end && IsDecimalDigit(*p); ++p) {
      if (exponent > 10000) return nullptr;
      exponent = exponent * 10 + (*p - '0');
    }
    scale += negative_exponent ? -exponent : exponent;
  }
  if (mantissa == 0) {
    out = negative ? -0.0 : 0.0;
    return p;
  }
  if (mantissa > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return nullptr;
  double v = static_cast<double>(mantissa);
  v = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
  out = negative ? -v : v;
  return p;
}

// The common case of ParseDouble without its checks: true and `out` set when `text` is plain
// decimal (no white space, no '+') that converts exactly this way; false otherwise.
bool TryFastDouble(std::string_view text, double& out) noexcept;

// Reads a decimal 32-bit integer with optional sign and surrounding white space; throws
// std::invalid_argument otherwise (too large included).
std::int32_t ParseInt32(std::string_view text);

// Appends `v` in the general format with at most 15 significant digits: "3", "0.5",
// "0.0001", "1E-05", "1E+15", "1.23456789012346E+17", "NaN", "Infinity", "-Infinity".
void AppendNumber(std::string& sb, double v);

// Truncation toward zero that saturates at the type's limits; NaN gives 0.
std::int32_t TruncToInt32(double v) noexcept;
std::uint32_t TruncToUInt32(double v) noexcept;

// White space as the number reader tolerates it: tab, line feed, vertical tab, form feed,
// carriage return and space.
constexpr bool IsNumberSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace Shell::detail
