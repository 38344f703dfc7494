// Number text conversions shared by the number node and the path lookup.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Shell::detail {

// Reads a decimal floating-point number (optional sign, digits, fraction, exponent),
// tolerating surrounding white space. Throws std::invalid_argument when the text is not such
// a number and std::out_of_range when it is too large for a double (tiny values become 0).
double ParseDouble(std::string_view text);

constexpr bool IsDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits at `p` into `mantissa` (mantissa * 10 + digit per digit,
// wrapping like that loop would) and returns where the run stops. Where eight bytes can be
// read it takes them at once: a number's length then costs no mispredicted loop exit.
[[gnu::always_inline]] inline const char* ScanDigitRun(const char* p, const char* end,
                                                       std::uint64_t& mantissa) noexcept {
  static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  while (std::endian::native == std::endian::little && end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // A byte is a digit when it and it plus 6 both have the high nibble 3; carries only run
    // toward later bytes, so the first non-digit is found exactly.
    std::uint64_t nibbles = (w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4);
    std::uint64_t other = nibbles ^ 0x3333333333333333ull;
    const int n = other == 0 ? 8 : std::countr_zero(other) / 8;
    if (n == 0) return p;
    // The digits go to the top bytes (leading zeros below), then pairs, quads and octets are
    // combined by multiplication.
    std::uint64_t d = (w - 0x3030303030303030ull) << (8 * (8 - n));
    d = d * 10 + (d >> 8);
    d = (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    mantissa = mantissa * kScale[n] + d;
    p += n;
    if (n < 8) return p;
  }
  for (; p != end && IsDecimalDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// ScanPlainNumber for numbers of more than 19 digits in all: leading zeros do not count.
const char* ScanPlainNumberCareful(const char* p, const char* end, double& out) noexcept;

// An exponent part ("e", "E", a sign, digits) at p, added to scale; p itself when there is none,
// null when it is malformed or out of any double's reach.
[[gnu::always_inline]] inline const char* ScanExponent(const char* p, const char* end, int& scale) noexcept {
  if (p == end || (*p != 'e' && *p != 'E')) return p;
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
  return p;
}

// Reads a plain number ([-]digits[.digits][e[+|-]digits]) starting at `p` and returns where
// it stops, or nullptr when there is no such number there or it needs the exact converter.
// Digits that fit a double exactly, scaled by at most 10^22, convert with one correctly
// rounded multiplication or division (Clinger's fast path). That covers nearly every number
// in practice; the rest goes to from_chars through ParseDouble.
[[gnu::always_inline]] inline const char* ScanPlainNumber(const char* p, const char* end, double& out) noexcept {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* const first = p;
  const bool negative = p != end && *p == '-';
  p += negative;
  // Up to 19 digits in all fit the mantissa whatever their leading zeros; longer numbers, and
  // text with no digit at all, take the careful reader, which skips leading zeros.
  const char* digits_start = p;
  std::uint64_t mantissa = 0;
  p = ScanDigitRun(p, end, mantissa);
  std::ptrdiff_t digits = p - digits_start;
  int scale = 0;  // power of ten that the mantissa is to be multiplied by
  if (p != end && *p == '.') {
    const char* fraction = ++p;
    p = ScanDigitRun(p, end, mantissa);
    digits += p - fraction;
    scale = -static_cast<int>(p - fraction);
  }
  if (digits == 0 || digits > 19) return ScanPlainNumberCareful(first, end, out);
  p = ScanExponent(p, end, scale);
  if (p == nullptr) return nullptr;
  if (mantissa > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) [[unlikely]] {
    if (mantissa != 0) return nullptr;
    scale = 0;  // zero at any scale
  }
  double v = static_cast<double>(mantissa);
  v = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
  // Signs come mixed: set the bit rather than branch.
  out = std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) | (std::uint64_t{negative} << 63));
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
