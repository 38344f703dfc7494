// The Arabic text shaper, an outside component: turns logical-order Arabic into the
// display form a left-to-right renderer can draw, and a display component that does so for a
// text control.
//
// Shaping joins the letters into their contextual presentation forms (isolated, initial,
// medial, final; lam-alef ligatures), mirrors brackets inside right-to-left runs and puts
// every line into visual order with a right-to-left paragraph direction. Each '\n' starts a
// new line, shaped on its own, and stays in place. Main thread only for the component; the
// functions are pure.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/utf8.h"

namespace platform {

class Text;

struct ArabicShapeOptions {
  // Harakat and the other Arabic marks are dropped unless asked for; most fonts draw them
  // badly once the letters are in presentation forms.
  bool keepDiacritics = false;
  // Western digits become Arabic-Indic digits (U+0660..U+0669).
  bool hinduDigits = false;
};

// Shaped text in display order, with the position in the input of every character.
struct ArabicShaping {
  std::u32string text;
  // source[i] is the input index of text[i]; a lam-alef ligature carries the lam's index.
  std::vector<std::size_t> source;
};

// The shaping engine (an outside library: FriBidi on the desktop), installed in the Services
// registry (arabicShaper()).
class ArabicShaper {
 public:
  virtual ~ArabicShaper() = default;
  virtual ArabicShaping shape(std::u32string_view logical, const ArabicShapeOptions& options) = 0;
};

// Shapes through the installed shaper.
ArabicShaping shapeArabic(std::u32string_view logical, const ArabicShapeOptions& options = {});
// The same on UTF-8 text.
std::string shapeArabicText(std::string_view utf8, const ArabicShapeOptions& options = {});

// The display component: sits beside a text control and shows the shaped form of its raw
// text there. Each line the control would lay out (its explicit line feeds and its wrap
// width) is shaped on its own, so the first line of the text stays on top after the
// right-to-left reordering. When the control's wrap width changes the text is laid out again
// in the next late update.
class ArabicText : public Component {
 public:
  // The control to show the text in; by default the first text control of this object.
  void setTextControl(Text* control);
  Text* textControl() const;

  // Stores the logical-order text and shows its shaped form in the control (nothing is shown
  // while there is no control). The control's text is not touched before the first setText.
  void setText(std::string raw);
  // The text as handed in.
  const std::string& text() const { return raw_; }
  // The text the control shows.
  const std::string& shapedText() const { return shaped_; }

  void setOptions(const ArabicShapeOptions& options);
  const ArabicShapeOptions& options() const { return options_; }

  // Lays the raw text out for the control again.
  void refresh();

  std::shared_ptr<Component> clone() const override { return std::make_shared<ArabicText>(*this); }
  void remapAfterClone(const CloneMap& map) override;

 protected:
  void lateUpdate() override;

 private:
  std::weak_ptr<Component> control_;
  bool assigned_ = false;  // setText ran; until then the control's own text is left alone
  std::string raw_;
  std::string shaped_;
  ArabicShapeOptions options_;
  int laidOutWidth_ = 0;  // the control's wrap width at the last layout
};

}  // namespace platform
