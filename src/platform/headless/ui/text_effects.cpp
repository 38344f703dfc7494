/*
 * Registers the shadow and outline effects, which read the same properties and pass their current
 * values as fallbacks.
 */
#include "platform/ui/text_effects.h"

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"

namespace platform::ui_registration {

void textEffects(ComponentFactory& factory) {
  auto configure = [](Shadow& s, const ComponentProps& p) {
    s.effectDistance = p.getVector2("effectDistance", s.effectDistance);
    s.effectColor = p.getColor("effectColor", s.effectColor);
  };
  factory.add<Shadow>("Shadow", configure);
  // An Outline binds to Shadow&, so one configure serves both.
  factory.add<Outline>("Outline", [configure](Outline& o, const ComponentProps& p) { configure(o, p); });
}

}  // namespace platform::ui_registration
