// The UI controls as a whole: their registration in the component factory and the input
// helpers that press them by object path.
//
// registerUiComponents adds "Text", "Image", "Slider", "Button", "PolygonCollider2D",
// "Shadow" and "Outline" with their properties
// (see each control's header); Shell::RegisterShellComponents calls it for the runner.
// Registering again just replaces the same creators.
#pragma once

#include <string_view>

namespace platform {

class ComponentFactory;
class Scene;
class Button;
class Slider;

void registerUiComponents(ComponentFactory& factory);

namespace ui {

// Presses the button of the object at `path` (a Scene::find path such as
// "ForwardRoot/SystemTips/Content/Actions/Btn1"). Throws std::runtime_error naming the path
// when no active object is there, it has no Button, or the button does not take clicks
// (disabled or not interactable). Exceptions of the click's listeners pass through.
Button& clickButton(Scene& scene, std::string_view path);

// The slider of the active object at `path`; throws std::runtime_error naming the path
// when there is none.
Slider& findSlider(Scene& scene, std::string_view path);

}  // namespace ui
}  // namespace platform
