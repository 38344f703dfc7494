// The desktop Arabic shaper, on FriBidi, and its display component.
#include "platform/arabic_text.h"

#include <fribidi.h>

#include <numeric>
#include <stdexcept>

#include "platform/scene.h"
#include "platform/ui/text.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isArabicDiacritic(char32_t c) {
  return (c >= 0x0610 && c <= 0x061A) ||  // honorifics and small signs above
         (c >= 0x064B && c <= 0x065F) ||  // harakat: fathatan .. wavy hamza below
         c == 0x0670 ||                   // superscript alef
         (c >= 0x06D6 && c <= 0x06DC) ||  // Quranic annotation signs
         (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 ||
         (c >= 0x06EA && c <= 0x06ED);
}

// Shapes one line (no '\n' in it) and appends it in visual order.
void shapeLine(const std::u32string& line, const std::vector<std::size_t>& lineSource, ArabicShaping& out) {
  const auto len = static_cast<FriBidiStrIndex>(line.size());
  if (len == 0) return;

  // A working copy: shaping and reordering overwrite it in place, while line keeps the logical
  // characters for the filler test at the end.
  std::vector<FriBidiChar> str(line.begin(), line.end());
  std::vector<FriBidiCharType> types(line.size());
  std::vector<FriBidiBracketType> brackets(line.size());
  std::vector<FriBidiLevel> levels(line.size());
  std::vector<FriBidiArabicProp> joining(line.size());

  fribidi_get_bidi_types(str.data(), len, types.data());
  fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
  // The text is Arabic: the line reads right to left whatever its first strong letter.
  FriBidiParType base = FRIBIDI_PAR_RTL;
  // The result is the highest level plus one, so 0 can only mean failure.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
    throw std::runtime_error("Arabic shaping failed: FriBidi could not resolve the embedding levels (out of memory?)");

  fribidi_get_joining_types(str.data(), len, joining.data());
  // Turns each letter's joining type into the form it takes beside its neighbours. It needs the
  // levels, because letters join only within a run of one direction.
  fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
  const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  // Swaps letters for their presentation forms and forms the ligatures. This has to happen before
  // the reordering, while neighbours in the array are still neighbours in the text.
  fribidi_shape(flags, levels.data(), len, joining.data(), str.data());

  std::vector<FriBidiStrIndex> map(line.size());
  // Starts as the identity and is permuted together with str, so that afterwards map[v] is the
  // logical index of the character shown at position v.
  std::iota(map.begin(), map.end(), 0);
  if (fribidi_reorder_line(flags, types.data(), len, 0, base, levels.data(), str.data(), map.data()) == 0)
    throw std::runtime_error("Arabic shaping failed: FriBidi could not reorder the line (out of memory?)");

  for (std::size_t v = 0; v < line.size(); ++v) {
    // The filler test looks at the input as well, so a character of that same value which the
    // caller wrote is kept.
    const auto logical = static_cast<std::size_t>(map[v]);
    // A lam-alef ligature leaves a filler where the alef was; it must not reach the screen.
    if (str[v] == FRIBIDI_CHAR_FILL && line[logical] != FRIBIDI_CHAR_FILL) continue;
    out.text.push_back(static_cast<char32_t>(str[v]));
    // lineSource leads back to the caller's index, which differs from the index in the line once
    // newlines or dropped diacritics came before it.
    out.source.push_back(lineSource[logical]);
  }
}

}  // namespace

// Shapes each line between newlines on its own, so lines keep their order from top to bottom and
// only the characters within a line are reordered. text and source grow in step: source[k] is the
// index in logical that text[k] came from.
ArabicShaping shapeArabic(std::u32string_view logical, const ArabicShapeOptions& options) {
  ArabicShaping out;
  out.text.reserve(logical.size());
  out.source.reserve(logical.size());
  std::u32string line;
  std::vector<std::size_t> lineSource;
  // Runs one step past the end so that a last line without a newline is flushed by the same
  // branch: "a\nb" shapes lines at i = 1 and i = 3.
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
    // Dropped before shaping, so the marks take no part in joining and leave no entry in source.
    if (!options.keepDiacritics && isArabicDiacritic(c)) continue;
    // Replaces one digit by one digit, so indices are unaffected: '3' becomes U+0663.
    if (options.hinduDigits && c >= U'0' && c <= U'9') c = 0x0660 + (c - U'0');
    line.push_back(c);
    lineSource.push_back(i);
  }
  return out;
}

std::string shapeArabicText(std::string_view utf8, const ArabicShapeOptions& options) {
  return utf32ToUtf8(shapeArabic(utf8ToUtf32(utf8), options).text);
}

// Decodes without ever refusing the input: malformed bytes turn into replacement characters and
// decoding carries on.
std::u32string utf8ToUtf32(std::string_view s) {
  std::u32string out;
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
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      // A stray continuation byte, or a lead byte that no valid sequence has, costs one
      // replacement by itself.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Stops early at the end of the input or at a byte that is not a continuation, which leaves j
    // short of the full length.
    for (; j < s.size() && j <= i + static_cast<std::size_t>(extra); ++j) {
      const auto b = static_cast<unsigned char>(s[j]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (j != i + 1 + static_cast<std::size_t>(extra) || cp < min || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A broken sequence costs one replacement; decoding resumes at the byte that broke it.
      out.push_back(kReplacement);
      // For E2 82 41, j stops at 41, so the result is one replacement followed by 'A'. At least
      // one byte is always consumed, so the loop ends.
      i = (j == i + 1) ? i + 1 : j;
      continue;
    }
    out.push_back(cp);
    i = j;
  }
  return out;
}

std::string utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so the output stays valid whatever
    // comes in.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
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

// ---- ArabicText ----

void ArabicText::setTextControl(Text* control) {
  // Held weakly, so this component does not keep the control alive. Passing null returns to the
  // Text on the same object.
  control_ = control ? control->weak() : std::weak_ptr<Component>();
  refresh();
}

Text* ArabicText::textControl() const {
  if (auto c = control_.lock(); c && !c->destroyed()) return static_cast<Text*>(c.get());
  return gameObject() ? gameObject()->getComponent<Text>() : nullptr;
}

void ArabicText::setText(std::string raw) {
  raw_ = std::move(raw);
  // Until the first setText() the control is left alone, so text it already shows is not wiped by
  // an empty raw_.
  assigned_ = true;
  refresh();
}

void ArabicText::setOptions(const ArabicShapeOptions& options) {
  options_ = options;
  refresh();
}

void ArabicText::refresh() {
  Text* control = assigned_ ? textControl() : nullptr;
  if (!control) {
    // With no control to measure lines, only the newlines in the raw text separate them.
    shaped_ = shapeArabicText(raw_, options_);
    return;
  }
  // Let the control break the logical text into its lines, then shape each line on its own:
  // reordering the whole text first would put its end on the top line. Shaping never makes
  // a line longer, so the control keeps these breaks.
  control->setText(raw_);
  std::string shaped;
  bool first = true;
  for (const std::string& line : control->lines()) {
    if (!first) shaped += '\n';
    first = false;
    shaped += shapeArabicText(line, options_);
  }
  shaped_ = std::move(shaped);
  control->setText(shaped_);
  // Remembers the width these breaks were made for, which lateUpdate() compares against.
  laidOutWidth_ = control->charactersPerLine();
}

void ArabicText::lateUpdate() {
  Text* control = assigned_ ? textControl() : nullptr;
  // A resized control would break the already reordered text in the wrong places, so it is laid
  // out again from raw_. refresh() stores the new width, so this runs once per change.
  if (control && control->charactersPerLine() != laidOutWidth_) refresh();
}

void ArabicText::remapAfterClone(const CloneMap& map) {
  if (auto c = control_.lock()) {
    Component* copy = map.component(c.get());
    control_ = copy->weak();
  }
}

}  // namespace platform
