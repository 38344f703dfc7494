// Each control registers itself in the global component factory from its own source file,
// so any program that uses a control (even only through getComponent) can also author it
// from a scene description. registerUiComponents() runs them all for other factories.
#pragma once

namespace platform {

class ComponentFactory;

namespace ui_registration {
void text(ComponentFactory& factory);
void image(ComponentFactory& factory);
void slider(ComponentFactory& factory);
void button(ComponentFactory& factory);
void polygonCollider2D(ComponentFactory& factory);
void textEffects(ComponentFactory& factory);
void controls(ComponentFactory& factory);
void layout(ComponentFactory& factory);
}  // namespace ui_registration

}  // namespace platform
