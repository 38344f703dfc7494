// The Arabic display component, and the shaping calls that go to the installed shaper.
#include "platform/arabic_text.h"

#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/ui/text.h"

namespace platform {

ArabicShaping shapeArabic(std::u32string_view logical, const ArabicShapeOptions& options) {
  return arabicShaper().shape(logical, options);
}

std::string shapeArabicText(std::string_view utf8, const ArabicShapeOptions& options) {
  return utf32ToUtf8(shapeArabic(utf8ToUtf32(utf8), options).text);
}

void ArabicText::setTextControl(Text* control) {
  control_ = control ? control->weak() : std::weak_ptr<Component>();
  refresh();
}

Text* ArabicText::textControl() const {
  if (auto c = control_.lock(); c && !c->destroyed()) return static_cast<Text*>(c.get());
  return gameObject() ? gameObject()->getComponent<Text>() : nullptr;
}

void ArabicText::setText(std::string raw) {
  raw_ = std::move(raw);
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
  laidOutWidth_ = control->charactersPerLine();
}

void ArabicText::lateUpdate() {
  Text* control = assigned_ ? textControl() : nullptr;
  if (control && control->charactersPerLine() != laidOutWidth_) refresh();
}

void ArabicText::remapAfterClone(const CloneMap& map) {
  if (auto c = control_.lock()) {
    Component* copy = map.component(c.get());
    control_ = copy->weak();
  }
}

}  // namespace platform
