/*
 * Lets the component factory build text, image, slider and button controls from authored
 * properties, and finds live controls by scene path. Each registered lambda passes the component's
 * present value as the fallback, so an omitted property keeps what the component already had.
 * Registration with the global factory happens during static initialisation. The lookups in ui
 * throw std::runtime_error naming the path instead of returning null.
 */
#include "platform/ui/ui_components.h"

#include <stdexcept>
#include <string>

#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace platform {

void registerUiComponents(ComponentFactory& factory) {
  factory.add<Text>("Text", [](Text& t, const ComponentProps& p) {
    t.setText(p.getString("text", t.text()));
    t.setColor(p.getColor("color", t.color()));
    t.setFontSize(p.getInt("fontSize", t.fontSize()));
    // The lookup by name works on plain integers, so the enum is cast on the way in and back.
    t.setAlignment(static_cast<TextAnchor>(p.getEnum("alignment", textAnchorNames(), static_cast<int>(t.alignment()))));
    t.setCharactersPerLine(p.getInt("charactersPerLine", t.charactersPerLine()));
    t.setSupportRichText(p.getBool("richText", t.supportRichText()));
  });
  factory.add<Image>("Image", [](Image& i, const ComponentProps& p) {
    i.setColor(p.getColor("color", i.color()));
    i.setRaycastTarget(p.getBool("raycastTarget", i.raycastTarget()));
  });
  factory.add<Slider>("Slider", [](Slider& s, const ComponentProps& p) {
    // Range before value, so that the value is clamped to the authored range.
    s.setWholeNumbers(p.getBool("wholeNumbers", s.wholeNumbers()));
    s.setMinValue(p.getFloat("minValue", s.minValue()));
    s.setMaxValue(p.getFloat("maxValue", s.maxValue()));
    s.setValue(p.getFloat("value", s.value()));
    s.setInteractable(p.getBool("interactable", s.interactable()));
  });
  factory.add<Button>("Button", [](Button& b, const ComponentProps& p) {
    b.setInteractable(p.getBool("interactable", b.interactable()));
  });
}

namespace {
// The global factory knows the controls whenever this module is part of the program.
const bool registered = (registerUiComponents(ComponentFactory::global()), true);
}  // namespace

namespace ui {

namespace {
// what is the calling function's name; it opens the message so that a failure shows which lookup
// was at fault.
GameObject& findActive(Scene& scene, std::string_view path, const char* what) {
  GameObject* object = scene.find(path);
  if (!object)
    throw std::runtime_error(std::string(what) + ": no active object at '" + std::string(path) +
                             "' (misspelt path, or it or a parent is inactive)");
  return *object;
}
}  // namespace

Button& clickButton(Scene& scene, std::string_view path) {
  GameObject& object = findActive(scene, path, "clickButton");
  Button* button = object.getComponent<Button>();
  if (!button) throw std::runtime_error("clickButton: the object at '" + std::string(path) + "' has no Button");
  // Checked here because click() would merely return false; this way a refused click becomes an
  // error that tells a disabled button from one that is not interactable.
  if (!button->acceptsClicks())
    throw std::runtime_error("clickButton: the Button at '" + std::string(path) + "' does not take clicks (" +
                             (button->enabled() ? "not interactable" : "disabled") + ")");
  button->click();
  return *button;
}

// Does not look at the interactable flag, so a slider that refuses input is returned as well.
Slider& findSlider(Scene& scene, std::string_view path) {
  GameObject& object = findActive(scene, path, "findSlider");
  Slider* slider = object.getComponent<Slider>();
  if (!slider) throw std::runtime_error("findSlider: the object at '" + std::string(path) + "' has no Slider");
  return *slider;
}

}  // namespace ui
}  // namespace platform
