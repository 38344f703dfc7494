#include "platform/desktop/fribidi_shaper.h"

#include <fribidi.h>

#include <numeric>
#include <stdexcept>

namespace platform {

namespace {

bool isArabicDiacritic(char32_t c) {
  return (c >= 0x0610 && c <= 0x061A) ||  // honorifics and small signs above
         (c >= 0x064B && c <= 0x065F) ||  // harakat: fathatan .. wavy hamza below
         c == 0x0670 ||                   // superscript alef
         (c >= 0x06D6 && c <= 0x06DC) ||  // Quranic annotation signs
         (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED);
}

// Shapes one line (no '\n' in it) and appends it in visual order.
void shapeLine(const std::u32string& line, const std::vector<std::size_t>& lineSource, ArabicShaping& out) {
  const auto len = static_cast<FriBidiStrIndex>(line.size());
  if (len == 0) return;

  std::vector<FriBidiChar> str(line.begin(), line.end());
  std::vector<FriBidiCharType> types(line.size());
  std::vector<FriBidiBracketType> brackets(line.size());
  std::vector<FriBidiLevel> levels(line.size());
  std::vector<FriBidiArabicProp> joining(line.size());

  fribidi_get_bidi_types(str.data(), len, types.data());
  fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
  // The text is Arabic: the line reads right to left whatever its first strong letter.
  FriBidiParType base = FRIBIDI_PAR_RTL;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
    throw std::runtime_error("Arabic shaping failed: FriBidi could not resolve the embedding levels (out of memory?)");

  fribidi_get_joining_types(str.data(), len, joining.data());
  fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
  const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(flags, levels.data(), len, joining.data(), str.data());

  std::vector<FriBidiStrIndex> map(line.size());
  std::iota(map.begin(), map.end(), 0);
  if (fribidi_reorder_line(flags, types.data(), len, 0, base, levels.data(), str.data(), map.data()) == 0)
    throw std::runtime_error("Arabic shaping failed: FriBidi could not reorder the line (out of memory?)");

  for (std::size_t v = 0; v < line.size(); ++v) {
    const auto logical = static_cast<std::size_t>(map[v]);
    // A lam-alef ligature leaves a filler where the alef was; it must not reach the screen.
    if (str[v] == FRIBIDI_CHAR_FILL && line[logical] != FRIBIDI_CHAR_FILL) continue;
    out.text.push_back(static_cast<char32_t>(str[v]));
    out.source.push_back(lineSource[logical]);
  }
}

}  // namespace

ArabicShaping FribidiShaper::shape(std::u32string_view logical, const ArabicShapeOptions& options) {
  ArabicShaping out;
  out.text.reserve(logical.size());
  out.source.reserve(logical.size());
  std::u32string line;
  std::vector<std::size_t> lineSource;
  for (std::size_t i = 0; i <= logical.size(); ++i) {
    if (i == logical.size() || logical[i] == U'\n') {
      shapeLine(line, lineSource, out);
      if (i < logical.size()) {
        out.text.push_back(U'\n');
        out.source.push_back(i);
      }
      line.clear();
      lineSource.clear();
      continue;
    }
    char32_t c = logical[i];
    if (!options.keepDiacritics && isArabicDiacritic(c)) continue;
    if (options.hinduDigits && c >= U'0' && c <= U'9') c = 0x0660 + (c - U'0');
    line.push_back(c);
    lineSource.push_back(i);
  }
  return out;
}

}  // namespace platform
