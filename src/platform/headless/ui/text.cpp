#include "platform/ui/text.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"

namespace platform {

namespace {

// Byte offsets of the code points of a UTF-8 text, plus its size at the end. A continuation
// byte always belongs to the character before it, so broken text still wraps somewhere.
std::vector<std::size_t> codePointStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if ((byte & 0xC0) != 0x80 || i == 0) starts.push_back(i);
  }
  starts.push_back(s.size());
  return starts;
}

void wrapLine(const std::string& line, int width, std::vector<std::string>& out) {
  if (width <= 0) {
    out.push_back(line);
    return;
  }
  const auto starts = codePointStarts(line);
  const std::size_t count = starts.size() - 1;
  std::size_t first = 0;  // code point index where the current line begins
  while (count - first > static_cast<std::size_t>(width)) {
    const std::size_t limit = first + static_cast<std::size_t>(width);
    // Break at the last space that keeps the line within the width, the space itself
    // dropped; a word longer than the width is cut.
    std::size_t space = limit;
    while (space > first && line[starts[space]] != ' ') --space;
    if (space > first) {
      out.push_back(line.substr(starts[first], starts[space] - starts[first]));
      first = space + 1;
    } else {
      out.push_back(line.substr(starts[first], starts[limit] - starts[first]));
      first = limit;
    }
  }
  out.push_back(line.substr(starts[first]));
}

}  // namespace

const std::vector<std::string>& textAnchorNames() {
  static const std::vector<std::string> names = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                 "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                 "LowerLeft",  "LowerCenter",  "LowerRight"};
  return names;
}

void Text::attached() { gameObject()->addRectTransform(); }

std::vector<std::string> Text::lines() const {
  std::vector<std::string> out;
  std::size_t begin = 0;
  for (;;) {
    const auto newline = text_.find('\n', begin);
    wrapLine(text_.substr(begin, newline == std::string::npos ? std::string::npos : newline - begin),
             charactersPerLine_, out);
    if (newline == std::string::npos) return out;
    begin = newline + 1;
  }
}

namespace ui_registration {
void text(ComponentFactory& factory) {
  factory.add<Text>("Text", [](Text& t, const ComponentProps& p) {
    t.setText(p.getString("text", t.text()));
    t.setColor(p.getColor("color", t.color()));
    t.setFont(p.getString("font", t.font()));
    t.setFontSize(p.getInt("fontSize", t.fontSize()));
    t.setAlignment(static_cast<TextAnchor>(p.getEnum("alignment", textAnchorNames(), static_cast<int>(t.alignment()))));
    t.setCharactersPerLine(p.getInt("charactersPerLine", t.charactersPerLine()));
    t.setSupportRichText(p.getBool("richText", t.supportRichText()));
    t.resizeTextForBestFit = p.getBool("bestFit", t.resizeTextForBestFit);
    t.resizeTextMinSize = p.getInt("bestFitMinSize", t.resizeTextMinSize);
    t.resizeTextMaxSize = p.getInt("bestFitMaxSize", t.resizeTextMaxSize);
  });
}
}  // namespace ui_registration

}  // namespace platform
