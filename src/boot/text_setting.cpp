/*
 * Keeps a text control in the colour of its stored type. A type set before awake finds no control
 * and is just stored; awake then applies it. Once the control is destroyed, recolouring does
 * nothing.
 */
#include "boot/text_setting.h"

#include "platform/scene.h"
#include "platform/ui/text.h"

namespace Shell {

void TextSetting::awake() {
  auto* text = gameObject()->getComponent<platform::Text>();
  m_text = text ? text->weak() : std::weak_ptr<platform::Component>();
  applyColor();
}

void TextSetting::TEXT_COLOR_TYPE(Colors::ColorType type) {
  m_text_colorType = type;
  applyColor();
}

platform::Text* TextSetting::textControl() const {
  auto text = m_text.lock();
  return text && !text->destroyed() ? static_cast<platform::Text*>(text.get()) : nullptr;
}

void TextSetting::applyColor() {
  if (platform::Text* text = textControl()) text->setColor(Colors::GetColorByColorType(m_text_colorType));
}

}  // namespace Shell
