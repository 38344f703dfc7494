#include "scripting/api/bind_widgets.h"

#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/text_effects.h"
#include "scripting/lua/lua_binder.h"
#include "widgets/colors.h"
#include "widgets/mask_image.h"
#include "widgets/ui_widgets.h"

namespace Shell {

void BindWidgetsApi(Lua::LuaBinder& bind) {
  using platform::Component;
  using platform::Image;

  bind.class_<MaskImage, Component>("", "MaskImage")
      .field("offsetX", &MaskImage::offsetX)
      .field("offsetY", &MaskImage::offsetY)
      .field("color", &MaskImage::color)
      .method("SetTarget", [](MaskImage& m, platform::RectTransform& target,
                              bool replaceTarget) { m.SetTarget(&target.gameObject(), replaceTarget); })
      .method("ClearTarget", [](MaskImage& m) { m.SetTarget(nullptr, false); });
  bind.class_<CustomImage, Component>("", "CustomImage")
      .property(
          "state", [](CustomImage& c) { return c.state(); }, [](CustomImage& c, std::string s) { c.setState(s); });
  bind.class_<CustomButtonArea, Image>("", "CustomButtonArea");
  bind.class_<ElasticButton, Component>("", "ElasticButton")
      .field("PowerMax", &ElasticButton::PowerMax)
      .field("NormalScale", &ElasticButton::NormalScale)
      .method("OnPointerDown", &ElasticButton::OnPointerDown)
      .method("OnPointerUp", &ElasticButton::OnPointerUp)
      .method("OnPointerExit", &ElasticButton::OnPointerExit);
  bind.class_<Gradient, Component>("", "Gradient")
      .field("topColor", &Gradient::topColor)
      .field("bottomColor", &Gradient::bottomColor);
  bind.class_<TextShadow, Component>("", "TextShadow");
  bind.class_<TextOutLine, Component>("", "TextOutLine");
  bind.class_<UIDepth, Component>("", "UIDepth").field("order", &UIDepth::order).field("isUI", &UIDepth::isUI);
  bind.class_<Rotate, Component>("", "Rotate");
  bind.class_<ImageMouseDisable, Image>("", "ImageMouseDisable");
  bind.class_<UVImage, Image>("", "UVImage");
  bind.class_<platform::Shadow, Component>("", "Shadow")
      .field("effectDistance", &platform::Shadow::effectDistance)
      .field("effectColor", &platform::Shadow::effectColor);
  bind.class_<platform::Outline, platform::Shadow>("", "Outline");

  struct ColorsClass {};
  bind.class_<ColorsClass>("", "Colors")
      .staticMethod("GetColorByColorType",
                    [](int type) { return Colors::GetColorByColorType(static_cast<Colors::ColorType>(type)); })
      .staticMethod("GetColorStrByColorType",
                    [](int type) { return Colors::GetColorStrByColorType(static_cast<Colors::ColorType>(type)); })
      .staticMethod("GetColorByFloat", &Colors::GetColorByFloat)
      .staticMethod("GetColorByOxStr", [](std::string hex) { return Colors::GetColorByOxStr(hex); })
      .staticMethod("InitColors", &Colors::InitColors);
}

}  // namespace Shell
