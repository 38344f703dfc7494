/*
 * Describes the custom UI widgets to the Lua binder, so that scripts can name them, read and set
 * their members and call their methods. Each class_ call ties a C++ type to a script name and,
 * where there is one, to a base, and the chained calls add members. Fields and member pointers are
 * bound directly, while lambdas adapt the places where the C++ signature does not suit a script.
 * The work is split over two functions because the second group extends classes that are
 * registered between the two calls. Nothing is kept here: all results go into the binder.
 */
#include "scripting/api/bind_widgets.h"

#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/text_effects.h"
#include "scripting/lua/lua_binder.h"
#include "platform/video.h"
#include "widgets/av_play_on_ui.h"
#include "widgets/colors.h"
#include "widgets/control_widgets.h"
#include "widgets/mask_image.h"
#include "widgets/ui_widgets.h"

namespace Shell {

void BindWidgetsApi(Lua::LuaBinder& bind) {
  using platform::Component;
  using platform::Image;

  // Scripts hold a RectTransform, while the widget wants the game object, so SetTarget converts
  // one into the other. A reference parameter cannot stand for "no target", hence the separate
  // ClearTarget, which passes nullptr and false.
  bind.class_<MaskImage, Component>("", "MaskImage")
      .field("offsetX", &MaskImage::offsetX)
      .field("offsetY", &MaskImage::offsetY)
      .field("color", &MaskImage::color)
      .method("SetTarget", [](MaskImage& m, platform::RectTransform& target,
                              bool replaceTarget) { m.SetTarget(&target.gameObject(), replaceTarget); })
      .method("ClearTarget", [](MaskImage& m) { m.SetTarget(nullptr, false); });
  // state is a property rather than a field, so that an assignment from a script runs setState
  // instead of only storing the text.
  bind.class_<CustomImage, Component>("", "CustomImage")
      .property(
          "state", [](CustomImage& c) { return c.state(); }, [](CustomImage& c, std::string s) { c.setState(s); });
  bind.class_<CustomButtonArea, Image>("", "CustomButtonArea");
  // The pointer handlers are bound as well as the settings, so a script can drive the press and
  // release itself.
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
  // Shadow has to be registered before Outline, which names it as its base.
  bind.class_<platform::Shadow, Component>("", "Shadow")
      .field("effectDistance", &platform::Shadow::effectDistance)
      .field("effectColor", &platform::Shadow::effectColor);
  // No members are listed because effectDistance and effectColor are already declared on Shadow.
  bind.class_<platform::Outline, platform::Shadow>("", "Outline");

  // An empty local type that serves only as the binder's key for the script class. All functions
  // of Colors are static, so no instance is needed.
  struct ColorsClass {};
  // Scripts pass the colour type as a plain integer, so two of the functions cast it to ColorType
  // before the call.
  bind.class_<ColorsClass>("", "Colors")
      .staticMethod("GetColorByColorType",
                    [](int type) { return Colors::GetColorByColorType(static_cast<Colors::ColorType>(type)); })
      .staticMethod("GetColorStrByColorType",
                    [](int type) { return Colors::GetColorStrByColorType(static_cast<Colors::ColorType>(type)); })
      .staticMethod("GetColorByFloat", &Colors::GetColorByFloat)
      .staticMethod("GetColorByOxStr", [](std::string hex) { return Colors::GetColorByOxStr(hex); })
      .staticMethod("InitColors", &Colors::InitColors);
}

void BindControlWidgetsApi(Lua::LuaBinder& bind) {
  using platform::Component;
  // ZDropdown sits in the Shell table, so scripts reach it as Shell.ZDropdown. AddOptions is the
  // one member added to those of Dropdown.
  bind.class_<ZDropdown, platform::Dropdown>("Shell", "ZDropdown").method("AddOptions", &ZDropdown::AddOptions);
  // With the engine's UI classes, beside Toggle.
  bind.class_<MyToggle, platform::Toggle>("", "MyToggle");
  bind.enum_<AlphaEffType>("", "AlphaEffType",
                           {{"None", AlphaEffType::None}, {"UP", AlphaEffType::UP}, {"DOWN", AlphaEffType::DOWN}});
  // canvasGroup has a getter and no setter: a script can work on the group it gets but cannot swap
  // it for another. The other settings are plain fields and can be written.
  bind.class_<CanvasGroupEffect, Component>("", "CanvasGroupEffect")
      .property("canvasGroup", [](CanvasGroupEffect& e) { return e.canvasGroup.get(); })
      .field("alphalifetime", &CanvasGroupEffect::alphalifetime)
      .field("alphaSwitch", &CanvasGroupEffect::alphaSwitch)
      .field("alphaType", &CanvasGroupEffect::alphaType)
      .field("suicide", &CanvasGroupEffect::suicide)
      .method("OpenAlphaEffect", &CanvasGroupEffect::OpenAlphaEffect);

  using platform::VideoPlayer;
  // Assigning url calls open with the path, so the assignment itself starts work on the file and
  // is more than a stored value. From isPlaying to texture the properties have getters only, and
  // frame reports framesShown. Playback is therefore changed through url, isLooping, Play and
  // Stop.
  bind.class_<VideoPlayer>("", "VideoPlayer")
      .property(
          "url", [](VideoPlayer& v) { return v.url(); }, [](VideoPlayer& v, std::string path) { v.open(path); })
      .field("isLooping", &VideoPlayer::isLooping)
      .property("isPlaying", &VideoPlayer::isPlaying)
      .property("time", &VideoPlayer::time)
      .property("length", &VideoPlayer::length)
      .property("frameRate", &VideoPlayer::frameRate)
      .property("frame", &VideoPlayer::framesShown)
      .property("texture", &VideoPlayer::texture)
      .method("Play", &VideoPlayer::play)
      .method("Stop", &VideoPlayer::stop);
  bind.enum_<AVPlayOnUI::UIMode>("", "UIMode",
                                 {{"None", AVPlayOnUI::UIMode::None},
                                  {"Image", AVPlayOnUI::UIMode::Image},
                                  {"RawImage", AVPlayOnUI::UIMode::RawImage}});
  // Only UI can be assigned from a script; the other four are getters. movie is converted to a
  // pointer to Texture2D, so scripts see an ordinary texture whatever the member's own type is.
  bind.class_<AVPlayOnUI, Component>("", "AVPlayOnUI")
      .field("UI", &AVPlayOnUI::UI)
      .property("movie", [](AVPlayOnUI& a) { return std::shared_ptr<platform::Texture2D>(a.movie); })
      .property("player", [](AVPlayOnUI& a) { return a.player; })
      .property("image", [](AVPlayOnUI& a) { return a.image.get(); })
      .property("rawImage", [](AVPlayOnUI& a) { return a.rawImage.get(); });
}

}  // namespace Shell
