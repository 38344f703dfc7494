// UTF-8 <-> UTF-32. Malformed input bytes decode as U+FFFD; code points outside Unicode (or
// surrogates) encode as U+FFFD. Header-only: a port keeps it as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Both directions substitute this value, so a bad unit stays U+FFFD through later round trips. It
// encodes as EF BF BD.
inline constexpr char32_t kUtfReplacement = 0xFFFD;

inline std::u32string utf8ToUtf32(std::string_view s) {
  std::u32string out;
  // Each code point or replacement uses up at least one byte, so the byte count is an upper bound.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It rejects overlong forms: C0 80 would give
    // 0, below 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      // A stray continuation byte (80..BF) or F8..FF cannot start a sequence, so it costs one
      // replacement alone.
      out.push_back(kUtfReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. Stopping early leaves
    // j short of the full length, which the check below detects.
    for (; j < s.size() && j <= i + static_cast<std::size_t>(extra); ++j) {
      const auto b = static_cast<unsigned char>(s[j]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (j != i + 1 + static_cast<std::size_t>(extra) || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A broken sequence costs one replacement; decoding resumes at the byte that broke it.
      out.push_back(kUtfReplacement);
      // E2 82 41 gives U+FFFD and then "A", while a complete but invalid ED A0 80 is skipped
      // whole.
      i = (j == i + 1) ? i + 1 : j;
      continue;
    }
    out.push_back(cp);
    i = j;
  }
  return out;
}

inline std::string utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Replaced before the length is chosen, so the substitute takes the three-byte branch.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kUtfReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace platform
