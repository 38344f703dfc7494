// TextSetting: gives the text control of its object a colour of the shared colour table.
//
// At creation it takes the object's text control and colours it with the colour of its
// type; setting TEXT_COLOR_TYPE stores the new type and recolours. Main thread only.
#pragma once

#include <memory>

#include "platform/component.h"
#include "widgets/colors.h"

namespace platform {
class Text;
}

namespace Shell {

class TextSetting : public platform::Component {
 public:
  Colors::ColorType TEXT_COLOR_TYPE() const { return m_text_colorType; }
  void TEXT_COLOR_TYPE(Colors::ColorType type);

  // The control taken at creation; null before awake, without one, or once it is destroyed.
  platform::Text* textControl() const;

  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<TextSetting>(*this); }

  std::weak_ptr<platform::Component> m_text;
  Colors::ColorType m_text_colorType = Colors::ColorType::Default;

 protected:
  void awake() override;

 private:
  void applyColor();
};

}  // namespace Shell
