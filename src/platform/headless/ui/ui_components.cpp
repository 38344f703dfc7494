/*
 * Registers the UI controls with a given factory and lets callers reach buttons and sliders in a
 * scene by path. Both lookups go through findActive and throw an error naming the call and the
 * path instead of returning null.
 */
#include "platform/ui/ui_components.h"

#include <stdexcept>
#include <string>

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

namespace platform {

void registerUiComponents(ComponentFactory& factory) {
  ui_registration::text(factory);
  ui_registration::image(factory);
  ui_registration::slider(factory);
  ui_registration::button(factory);
  ui_registration::polygonCollider2D(factory);
  ui_registration::textEffects(factory);
  ui_registration::controls(factory);
  ui_registration::layout(factory);
}

namespace ui {

namespace {
// The what argument is the calling function's name, put at the front of the error text.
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
  // A refusal throws before click() is reached; a button that is both disabled and not
  // interactable is reported as disabled.
  if (!button->acceptsClicks())
    throw std::runtime_error("clickButton: the Button at '" + std::string(path) + "' does not take clicks (" +
                             (button->enabled() ? "not interactable" : "disabled") + ")");
  button->click();
  return *button;
}

// Unlike clickButton, this does not test whether the control accepts input, so a slider that is
// not interactable is returned as well.
Slider& findSlider(Scene& scene, std::string_view path) {
  GameObject& object = findActive(scene, path, "findSlider");
  Slider* slider = object.getComponent<Slider>();
  if (!slider) throw std::runtime_error("findSlider: the object at '" + std::string(path) + "' has no Slider");
  return *slider;
}

}  // namespace ui
}  // namespace platform
