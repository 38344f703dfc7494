// A text label: the text, its colour, font size and alignment.
//
// Headless there is no font, so the only layout done is a fixed wrap width:
// charactersPerLine > 0 breaks lines() at that many characters (UTF-8 code points), at the
// last space when there is one, and always at '\n'. 0 means no wrapping.
// Best fit (drawing only): the renderer picks the largest size from bestFitMinSize to
// bestFitMaxSize at which the text fits its rectangle.
// Registered in the component factory as "Text" with the properties text, color, font, fontSize,
// alignment (the TextAnchor names, e.g. "MiddleCenter"), charactersPerLine, richText,
// bestFit, bestFitMinSize and bestFitMaxSize.
// The control gives its object a layout rectangle when it joins it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/materials.h"
#include "platform/math_types.h"

namespace platform {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// The names above, in order, as the scene file writes them.
const std::vector<std::string>& textAnchorNames();

class Text : public Component {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }

  // The font by name (headless there are no font files; the name is what a port loads).
  const std::string& font() const { return font_; }
  void setFont(std::string font) { font_ = std::move(font); }

  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size; }

  TextAnchor alignment() const { return alignment_; }
  void setAlignment(TextAnchor anchor) { alignment_ = anchor; }

  // Rich-text tags (<color=...>) are kept in text() either way; this only records the flag.
  bool supportRichText() const { return richText_; }
  void setSupportRichText(bool on) { richText_ = on; }

  // The material the text is drawn with; null draws with the default UI material. Copies
  // of the text share it.
  const std::shared_ptr<Material>& material() const { return material_; }
  void setMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

  int charactersPerLine() const { return charactersPerLine_; }
  // Negative values count as 0 (no wrapping).
  void setCharactersPerLine(int count) { charactersPerLine_ = count < 0 ? 0 : count; }

  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // The text as it would be laid out: split at '\n' and wrapped at charactersPerLine.
  std::vector<std::string> lines() const;

  std::shared_ptr<Component> clone() const override { return std::make_shared<Text>(*this); }

 protected:
  // A text is laid out in a rectangle, so its object gets one.
  void attached() override;

 private:
  std::string text_;
  Color color_ = Color::white();
  std::string font_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool richText_ = true;
  int charactersPerLine_ = 0;
  std::shared_ptr<Material> material_;
};

}  // namespace platform
