#include "json/json_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Shell::detail {
namespace {

std::string_view TrimNumberSpace(std::string_view s) noexcept {
  while (!s.empty() && IsNumberSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsNumberSpace(s.back())) s.remove_suffix(1);
  return s;
}

[[noreturn]] void ThrowFormat(std::string_view text) {
  throw std::invalid_argument("Input string was not in a correct format: '" + std::string(text) + "'");
}

// Whether a well-formed number that from_chars found out of range is too large (rather than
// too small). The decimal magnitude decides: out of range means beyond 1e308 or below 1e-324.
constexpr double kLargestDouble = std::numeric_limits<double>::max();

// Whether an overflowing decimal is no larger than the largest double printed with 15
// significant digits.
bool WithinPrintedLargestDouble(std::string_view s) {
  std::string digits(s.front() == '-' ? s.substr(1) : s);
  char* end = nullptr;
  const long double magnitude = std::strtold(digits.c_str(), &end);
  return end == digits.c_str() + digits.size() && magnitude <= 1.79769313486232e308L;
}

bool IsOverflow(std::string_view s) noexcept {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long long magnitude = 0;
  bool seen_nonzero = false;
  for (; i < s.size() && IsDecimalDigit(s[i]); ++i) {
    if (s[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDecimalDigit(s[i]); ++i) {
      if (seen_nonzero) continue;
      if (s[i] != '0')
        seen_nonzero = true;
      else
        --magnitude;
    }
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    for (; i < s.size() && IsDecimalDigit(s[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// Lays out "[-]d[.ddd]e[+-]XX" (shortest scientific) in the general format: fixed for
// exponents -5 < X < 15, else "d.dddE+XX". False when it has more than 15 digits.
bool AppendShortestAsGeneral(std::string& sb, const char* p, const char* end) {
  char digits[20];
  int count = 0;
  bool negative = *p == '-';
  if (negative) ++p;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (count == 15) return false;
    digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  if (negative) sb += '-';
  if (exponent >= 15 || exponent < -4) {
    sb += digits[0];
    if (count > 1) {
      sb += '.';
      sb.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    sb += 'E';
    sb += exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) sb += '0';
    char e[8];
    auto r = std::to_chars(e, e + sizeof e, magnitude);
    sb.append(e, r.ptr);
  } else if (exponent < 0) {
    sb += "0.";
    sb.append(static_cast<std::size_t>(-exponent - 1), '0');
    sb.append(digits, static_cast<std::size_t>(count));
  } else if (count <= exponent + 1) {
    sb.append(digits, static_cast<std::size_t>(count));
    sb.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    sb.append(digits, static_cast<std::size_t>(exponent + 1));
    sb += '.';
    sb.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
  }
  return true;
}

}  // namespace

const char* ScanPlainNumberCareful(const char* p, const char* end, double& out) noexcept {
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
  p = ScanDigitRun(p, end, mantissa);
  std::ptrdiff_t digits = p - significant;
  bool any = p != start;
  int scale = 0;  // power of ten that the mantissa is to be multiplied by
  if (p != end && *p == '.') {
    const char* fraction = ++p;
    if (mantissa == 0) {
      while (p != end && *p == '0') ++p;
    }
    const char* fraction_significant = p;
    p = ScanDigitRun(p, end, mantissa);
    digits += p - fraction_significant;
    if (p - fraction > 10000) return nullptr;
    scale = -static_cast<int>(p - fraction);
    any = any || p != fraction;
  }
  if (!any || digits > 19) return nullptr;
  p = ScanExponent(p, end, scale);
  if (p == nullptr) return nullptr;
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

bool TryFastDouble(std::string_view text, double& out) noexcept {
  const char* end = text.data() + text.size();
  double v = 0;
  if (ScanPlainNumber(text.data(), end, v) != end || text.empty()) return false;
  out = v;
  return true;
}

double ParseDouble(std::string_view text) {
  double fast = 0;
  if (TryFastDouble(text, fast)) return fast;
  std::string_view s = TrimNumberSpace(text);
  std::string_view body = s;
  // from_chars takes no leading '+'; a second sign after it stays an error.
  if (!body.empty() && body.front() == '+') {
    body.remove_prefix(1);
    if (!body.empty() && body.front() == '-') ThrowFormat(text);
  }
  // Only decimal text: from_chars would also take "inf" and "nan".
  std::size_t first = !body.empty() && body.front() == '-' ? 1 : 0;
  if (first >= body.size() || !(IsDecimalDigit(body[first]) || body[first] == '.')) ThrowFormat(text);

  double value = 0;
  const char* end = body.data() + body.size();
  auto [ptr, ec] = std::from_chars(body.data(), end, value, std::chars_format::general);
  if (ptr != end) ThrowFormat(text);
  if (ec == std::errc::result_out_of_range) {
    if (IsOverflow(body)) {
      // The printers round the largest double to 15 digits, one step past it
      // ("1.79769313486232E+308"); that text must read back as the number it came from.
      if (WithinPrintedLargestDouble(body)) return body.front() == '-' ? -kLargestDouble : kLargestDouble;
      throw std::out_of_range("Value was either too large or too small for a Double: '" + std::string(text) + "'");
    }
    return body.front() == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc()) ThrowFormat(text);
  return value;
}

std::int32_t ParseInt32(std::string_view text) {
  std::string_view s = TrimNumberSpace(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') ThrowFormat(text);
  }
  std::int32_t value = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (s.empty() || ec != std::errc() || ptr != end) ThrowFormat(text);
  return value;
}

void AppendNumber(std::string& sb, double v) {
  if (std::isnan(v)) {
    sb += "NaN";
    return;
  }
  if (std::isinf(v)) {
    sb += v < 0 ? "-Infinity" : "Infinity";
    return;
  }
  char buf[32];
  // Whole numbers below 1e15 print exactly as integers: the common case on the socket path.
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
    if (v == 0) {
      sb += '0';  // negative zero too
      return;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    sb.append(buf, r.ptr);
    return;
  }
  // Short decimals (prices, ratios): if m = v * 10^k is whole and m / 10^k gives v back, the
  // decimal m * 10^-k is the 15-digit rounding of v (see below), and needs no digit generation.
  const double magnitude = std::fabs(v);
  if (magnitude >= 1e-4 && magnitude < 1e15) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    for (int k = 1; k <= 8; ++k) {
      double scaled = magnitude * kPow10[k];
      if (scaled >= 1e15) break;
      if (scaled != std::trunc(scaled) || scaled / kPow10[k] != magnitude) continue;
      auto m = static_cast<long long>(scaled);
      while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
      }
      char digits[24];
      auto r = std::to_chars(digits, digits + sizeof digits, m);
      const int count = static_cast<int>(r.ptr - digits);
      if (v < 0) sb += '-';
      if (count <= k) {
        sb += "0.";
        sb.append(static_cast<std::size_t>(k - count), '0');
        sb.append(digits, r.ptr);
      } else {
        sb.append(digits, static_cast<std::size_t>(count - k));
        sb += '.';
        sb.append(digits + count - k, static_cast<std::size_t>(k));
      }
      return;
    }
  }
  // A shortest round-trip form of at most 15 digits is also the 15-digit rounding, because
  // 15-digit decimals are spaced wider than doubles of full precision (so not for subnormals);
  // and the shortest form is much faster to get.
  if (std::fabs(v) >= std::numeric_limits<double>::min()) {
    auto shortest = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (AppendShortestAsGeneral(sb, buf, shortest.ptr)) return;
  }
  // %g with precision 15 has exactly the wanted shape: fixed for exponents -5 < e < 15,
  // trailing zeros dropped, at least two exponent digits.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  for (char* c = buf; c != r.ptr; ++c) {
    if (*c == 'e') {
      *c = 'E';
      break;
    }
  }
  sb.append(buf, r.ptr);
}

std::int32_t TruncToInt32(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::uint32_t TruncToUInt32(double v) noexcept {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 4294967296.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace Shell::detail
