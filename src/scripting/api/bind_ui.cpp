#include "scripting/api/bind_ui.h"

#include <string>
#include <vector>

#include "assets/sound_manager.h"
#include "boot/base.h"
#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/event_system.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/tween_manager.h"
#include "scripting/ui_event_manager.h"

namespace Shell {

namespace {

using platform::Component;
using platform::GameObject;
using Fn = UIEventManager::Fn;
using Table = UIEventManager::Table;

platform::EventTrigger* triggerOf(GameObject* go) { return go ? go->getComponent<platform::EventTrigger>() : nullptr; }

void bindControls(Lua::LuaBinder& bind) {
  using platform::PointerEventData;
  bind.class_<PointerEventData>("", "PointerEventData")
      .field("position", &PointerEventData::position)
      .field("delta", &PointerEventData::delta)
      .field("pressPosition", &PointerEventData::pressPosition)
      .field("scrollDelta", &PointerEventData::scrollDelta)
      .field("button", &PointerEventData::button)
      .field("clickCount", &PointerEventData::clickCount)
      .field("dragging", &PointerEventData::dragging)
      .property("pointerEnter", [](PointerEventData& d) { return d.pointerEnter; })
      .property("pointerPress", [](PointerEventData& d) { return d.pointerPress; })
      .property("pointerDrag", [](PointerEventData& d) { return d.pointerDrag; })
      .property("pointerCurrentRaycast", [](PointerEventData& d) { return d.pointerCurrentRaycast; });

  using platform::PointerEventType;
  bind.enum_<PointerEventType>("", "EventTriggerType",
                               {{"PointerEnter", PointerEventType::PointerEnter},
                                {"PointerExit", PointerEventType::PointerExit},
                                {"PointerDown", PointerEventType::PointerDown},
                                {"PointerUp", PointerEventType::PointerUp},
                                {"PointerClick", PointerEventType::PointerClick},
                                {"Drag", PointerEventType::Drag},
                                {"Drop", PointerEventType::Drop},
                                {"Scroll", PointerEventType::Scroll},
                                {"UpdateSelected", PointerEventType::UpdateSelected},
                                {"Select", PointerEventType::Select},
                                {"Deselect", PointerEventType::Deselect},
                                {"Move", PointerEventType::Move},
                                {"InitializePotentialDrag", PointerEventType::InitializePotentialDrag},
                                {"BeginDrag", PointerEventType::BeginDrag},
                                {"EndDrag", PointerEventType::EndDrag},
                                {"Submit", PointerEventType::Submit},
                                {"Cancel", PointerEventType::Cancel}});

  using platform::Toggle;
  bind.class_<Toggle, Component>("", "Toggle")
      .property("isOn", &Toggle::isOn, &Toggle::setIsOn)
      .field("interactable", &Toggle::interactable)
      .method("SetIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify);
  using platform::Dropdown;
  bind.class_<Dropdown, Component>("", "Dropdown")
      .property("value", &Dropdown::value, &Dropdown::setValue)
      .field("interactable", &Dropdown::interactable)
      .method("SetValueWithoutNotify", &Dropdown::setValueWithoutNotify)
      .method("ClearOptions", &Dropdown::clearOptions)
      .method("AddOptions", &Dropdown::addOptions)
      .method("RefreshShownValue", &Dropdown::refreshShownValue)
      .property("optionCount", [](Dropdown& d) { return static_cast<int>(d.options.size()); })
      .method("GetOption", [](Dropdown& d, int i) {
        return i >= 0 && i < static_cast<int>(d.options.size()) ? d.options[i] : std::string();
      });
  using platform::InputField;
  bind.class_<InputField, Component>("", "InputField")
      .property("text", [](InputField& f) { return f.text(); }, [](InputField& f, std::string t) { f.setText(std::move(t)); })
      .field("characterLimit", &InputField::characterLimit)
      .field("interactable", &InputField::interactable)
      .property("isFocused", &InputField::isFocused)
      .method("ActivateInputField", &InputField::activate)
      .method("DeactivateInputField", &InputField::deactivate);
  using platform::ScrollRect;
  bind.class_<ScrollRect, Component>("", "ScrollRect")
      .property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::setNormalizedPosition)
      .property("content", [](ScrollRect& s) { return s.content(); }, [](ScrollRect& s, GameObject* c) { s.setContent(c); })
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical);
  using platform::CanvasGroup;
  bind.class_<CanvasGroup, Component>("", "CanvasGroup")
      .field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  bind.class_<platform::EventTrigger, Component>("", "EventTrigger");
  bind.class_<platform::RawImage, Component>("", "RawImage")
      .field("color", &platform::RawImage::color)
      .field("raycastTarget", &platform::RawImage::raycastTarget);
  using platform::AudioSource;
  bind.class_<AudioSource, Component>("", "AudioSource")
      .property("clip", [](AudioSource& a) { return a.clip(); },
                [](AudioSource& a, std::shared_ptr<platform::AudioClip> c) { a.setClip(std::move(c)); })
      .property("volume", &AudioSource::volume, &AudioSource::setVolume)
      .property("pitch", &AudioSource::pitch, &AudioSource::setPitch)
      .property("time", &AudioSource::time, &AudioSource::setTime)
      .property("isPlaying", &AudioSource::isPlaying)
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute)
      .method("Play", &AudioSource::play)
      .method("Stop", &AudioSource::stop)
      .method("Pause", &AudioSource::pause)
      .method("UnPause", &AudioSource::unPause);
}

}  // namespace

void BindUiApi(Lua::LuaBinder& bind) {
  bindControls(bind);

  bind.class_<TweenManager, Manager>("Shell", "TweenManager")
      .staticMethod("DoMove", &TweenManager::DoMove)
      .staticMethod("DoMoveX", &TweenManager::DoMoveX)
      .staticMethod("DoMoveY", &TweenManager::DoMoveY)
      .staticMethod("DoMoveAnchorPos3D", &TweenManager::DoMoveAnchorPos3D)
      .staticMethod("DoMoveAnchorPosX", &TweenManager::DoMoveAnchorPosX)
      .staticMethod("DoMoveAnchorPosY", &TweenManager::DoMoveAnchorPosY)
      .staticMethod("DoScale", &TweenManager::DoScale)
      .staticMethod("DoRotate", &TweenManager::DoRotate)
      .staticMethod("DoImgFade", &TweenManager::DoImgFade)
      .staticMethod("DoTxtFade", &TweenManager::DoTxtFade)
      .staticMethod("DoKill", &TweenManager::DoKill);

  using U = UIEventManager;
  bind.class_<U, Manager>("Shell", "UIEventManager")
      .method("AddClick", &U::AddClick)
      .method("AddClick2", &U::AddClick2)
      .method("AddEventListener", [](U& u, Component* ui, Fn f) { u.AddEventListener(ui, f); })
      .method("AddEventListener", [](U& u, Component* ui, Fn f, Table t) { u.AddEventListener(ui, f, t); })
      .method("AddInputListener", &U::AddInputListener)
      .method("RemoveClick", &U::RemoveClick)
      .method("RemoveEventListener", [](U& u, Component* ui) { u.RemoveEventListener(ui); })
      .method("RemoveEventListener", [](U& u, Component* ui, Fn f) { u.RemoveEventListener(ui, f); })
      .method("HasEventListener", [](U& u, Component* ui) { return u.HasEventListener(ui); })
      .method("HasEventListener", [](U& u, Component* ui, Fn f) { return u.HasEventListener(ui, f); })
      .method("SetButtonSound", &U::SetButtonSound)
      .method("RemoveButtonSound", &U::RemoveButtonSound)
      .method("AddEventTriggerListener",
              [](U& u, platform::EventTrigger* t, int id, Fn f) { u.AddEventTriggerListener(t, id, f); })
      .method("AddEventTriggerListener",
              [](U& u, GameObject* go, int id, Fn f) { u.AddEventTriggerListener(triggerOf(go), id, f); })
      .method("AddEventTriggerListenerEx",
              [](U& u, platform::EventTrigger* t, int id, Fn f, Table tb) { u.AddEventTriggerListenerEx(t, id, f, tb); })
      .method("AddEventTriggerListenerEx", [](U& u, GameObject* go, int id, Fn f, Table tb) {
        u.AddEventTriggerListenerEx(triggerOf(go), id, f, tb);
      })
      .method("RemoveEventTriggerListener",
              [](U& u, platform::EventTrigger* t, int id) { u.RemoveEventTriggerListener(t, id); })
      .method("RemoveEventTriggerListener",
              [](U& u, GameObject* go, int id) { u.RemoveEventTriggerListener(triggerOf(go), id); })
      .method("RemoveAllListener", &U::RemoveAllListener);

  bind.class_<SoundManager, Manager>("Shell", "SoundManager")
      .method("Add", &SoundManager::Add)
      .method("Get", &SoundManager::Get)
      .method("LoadAudioClip", &SoundManager::LoadAudioClip)
      .method("LoadBackgroundClip",
              [](SoundManager& s, std::string name, std::function<void()> back) { s.LoadBackgroundClip(name, back); })
      .method("CanPlayBackSound", &SoundManager::CanPlayBackSound)
      .method("CanPlayEffectSound", &SoundManager::CanPlayEffectSound)
      .method("PlayBackSound", &SoundManager::PlayBackSound)
      .method("StopBackSound", &SoundManager::StopBackSound)
      .method("PlayEffectSound", &SoundManager::PlayEffectSound)
      .method("PlaySkillEffectSound", &SoundManager::PlaySkillEffectSound)
      .property("back_audio", &SoundManager::back_audio)
      .property("sound_audio", &SoundManager::sound_audio);
}

}  // namespace Shell
