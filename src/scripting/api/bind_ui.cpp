/*
 * Registers the user interface side of the script API: platform controls, event and tween
 * managers, panels, object pools and sound. BindUiApi first has bindControls register the platform
 * types, then adds the shell's own classes. Many wrappers take an ObjectArg, whose Stack
 * specialisation reduces a game object, a transform or another component to one GameObject
 * pointer, with null for nil, before the C++ helper is called. Other wrappers pick one overload of
 * a C++ method by its argument list, since a plain member pointer to an overloaded name would be
 * ambiguous.
 */
#include "scripting/api/bind_ui.h"

#include <string>
#include <vector>

#include "assets/object_pools.h"
#include "assets/panel_manager.h"
#include "assets/sound_manager.h"
#include "boot/base.h"
#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/event_system.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "platform/transform.h"
#include "platform/ui/slider.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_behaviour.h"
#include "scripting/pointer_behaviours.h"
#include "scripting/timer_manager.h"
#include "scripting/ui_helper.h"
#include "scripting/tween_manager.h"
#include "scripting/ui_event_manager.h"

namespace Shell {

namespace ScriptApi {
// A scene object given as itself, its transform, its layout rectangle or one of its
// components, as the scripts hand them around; nil is no object.
struct ObjectArg {
  // Borrowed, not owned: the pointer is meant for the duration of the call. Null stands for nil or
  // an argument that was not given.
  platform::GameObject* go = nullptr;
};
}  // namespace ScriptApi

namespace Lua {
// Has to be declared above the wrappers that take an ObjectArg, because C++ forbids specialising a
// template after it has been used. It lives in the Lua namespace because the primary Stack
// template does.
template <>
struct Stack<ScriptApi::ObjectArg> {
  static constexpr bool kValue = true;
  // Answers 2 for a real scene object, 1 for nil or a missing argument and 0 for everything else,
  // so a string or a number is not taken for an object. An actual object thus scores above a nil.
  static int match(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return 1;
    // These are the four types that get can turn into a GameObject. A type added here needs its
    // own branch there, or it would fall through to the Component case.
    if (matchObject<platform::GameObject>(L, idx, false) || matchObject<platform::Transform>(L, idx, false) ||
        matchObject<platform::RectTransform>(L, idx, false) || matchObject<platform::Component>(L, idx, false))
      return 2;
    return 0;
  }
  // Relies on match having accepted the value: the last line converts whatever is left to a
  // Component without another test. The tests run from the specific types to the general one.
  static ScriptApi::ObjectArg get(lua_State* L, int idx) {
    // Nil ends here with go = nullptr, so the conversions below see only real values.
    if (lua_isnoneornil(L, idx)) return {};
    if (matchObject<platform::GameObject>(L, idx, false)) return {toObject<platform::GameObject>(L, idx, false)};
    // The transform's gameObject() yields a reference, hence the address-of; a RectTransform is
    // handled the same way below.
    if (matchObject<platform::Transform>(L, idx, false))
      return {&toObject<platform::Transform>(L, idx, false)->gameObject()};
    if (matchObject<platform::RectTransform>(L, idx, false))
      return {&toObject<platform::RectTransform>(L, idx, false)->gameObject()};
    // Component's gameObject() already yields a pointer, so it is stored as it is. A button or a
    // toggle, both bound as components, arrives at its owning object through this line.
    return {toObject<platform::Component>(L, idx, false)->gameObject()};
  }
  static std::string name(lua_State*) { return "GameObject or Transform"; }
};
}  // namespace Lua

namespace {

using ScriptApi::ObjectArg;

using platform::Component;
using platform::GameObject;
using Fn = UIEventManager::Fn;
using Table = UIEventManager::Table;

// Finds the trigger for the overloads that take a GameObject. A null object gives a null trigger
// without calling getComponent, and the callers hand the result on unchanged, null included.
platform::EventTrigger* triggerOf(GameObject* go) { return go ? go->getComponent<platform::EventTrigger>() : nullptr; }

// Registers the platform types that scripts receive from or pass to the shell's classes. Values
// whose change has side effects go through a getter and setter pair, while plain settings are
// bound as fields. A property given just one function has no setter here, so scripts can read it
// but not assign it.
void bindControls(Lua::LuaBinder& bind) {
  using platform::PointerEventData;
  // The position, button and drag values are fields, whereas the four object references have
  // getters and no setters: a script can see which object was hit but cannot redirect the event by
  // assigning another.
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
  // The values come from the C++ enumerators, so Lua and C++ agree even if the enum is renumbered.
  // The list itself is kept by hand: a new enumerator stays unknown to scripts until it is added
  // here. The trigger functions further down take such a value as a plain int.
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
  // Assigning isOn in a script runs setIsOn instead of writing a variable. SetIsOnWithoutNotify is
  // the separate way to change the state from code.
  bind.class_<Toggle, Component>("", "Toggle")
      .property("isOn", &Toggle::isOn, &Toggle::setIsOn)
      .field("interactable", &Toggle::interactable)
      .method("SetIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify);
  using platform::Dropdown;
  // value has the same split as isOn on the toggle: assignment goes through setValue, with a
  // second method for the change without notification. The option count is cast to int so that
  // scripts get an ordinary number and not a size_t.
  bind.class_<Dropdown, Component>("", "Dropdown")
      .property("value", &Dropdown::value, &Dropdown::setValue)
      .field("interactable", &Dropdown::interactable)
      .method("SetValueWithoutNotify", &Dropdown::setValueWithoutNotify)
      .method("ClearOptions", &Dropdown::clearOptions)
      .method("AddOptions", &Dropdown::addOptions)
      .method("RefreshShownValue", &Dropdown::refreshShownValue)
      .property("optionCount", [](Dropdown& d) { return static_cast<int>(d.options.size()); })
      .method("GetOption", [](Dropdown& d, int i) {
        // Indices start at 0, unlike Lua arrays. With three options, 0 to 2 give their texts,
        // while -1 and 3 give an empty string; an empty list gives an empty string for every
        // index. The test for a negative index comes first, and the cast keeps the comparison
        // signed.
        return i >= 0 && i < static_cast<int>(d.options.size()) ? d.options[i] : std::string();
      });
  using platform::InputField;
  // Both directions of text go through small lambdas, so that the binder sees one plain getter and
  // one setter taking a string by value, which is then moved into setText without a further copy.
  bind.class_<InputField, Component>("", "InputField")
      .property(
          "text", [](InputField& f) { return f.text(); }, [](InputField& f, std::string t) { f.setText(std::move(t)); })
      .field("characterLimit", &InputField::characterLimit)
      .field("interactable", &InputField::interactable)
      .property("isFocused", &InputField::isFocused)
      .method("ActivateInputField", &InputField::activate)
      .method("DeactivateInputField", &InputField::deactivate);
  using platform::ScrollRect;
  // content is handed to scripts as the scene object itself, and assigning it calls setContent.
  // normalizedPosition also goes through its setter, while the two direction switches are written
  // directly.
  bind.class_<ScrollRect, Component>("", "ScrollRect")
      .property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::setNormalizedPosition)
      .property(
          "content", [](ScrollRect& s) { return s.content(); }, [](ScrollRect& s, GameObject* c) { s.setContent(c); })
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical);
  using platform::CanvasGroup;
  bind.class_<CanvasGroup, Component>("", "CanvasGroup")
      .field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  // Has no members of its own. Registering it lets a script hold a trigger as a typed component
  // and pass it to the listener functions that accept an EventTrigger.
  bind.class_<platform::EventTrigger, Component>("", "EventTrigger");
  // All four are plain fields, so assigning one writes the component's variable directly.
  bind.class_<platform::RawImage, Component>("", "RawImage")
      .field("color", &platform::RawImage::color)
      .field("texture", &platform::RawImage::texture)
      .field("uvRect", &platform::RawImage::uvRect)
      .field("raycastTarget", &platform::RawImage::raycastTarget);
  using platform::Camera;
  // The six conversions cover each direction between world, screen and viewport space. aspect has
  // no setter here.
  bind.class_<Camera, Component>("", "Camera")
      .method("WorldToScreenPoint", &Camera::worldToScreenPoint)
      .method("ScreenToWorldPoint", &Camera::screenToWorldPoint)
      .method("WorldToViewportPoint", &Camera::worldToViewportPoint)
      .method("ViewportToWorldPoint", &Camera::viewportToWorldPoint)
      .method("ScreenToViewportPoint", &Camera::screenToViewportPoint)
      .method("ViewportToScreenPoint", &Camera::viewportToScreenPoint)
      .property("aspect", &Camera::aspect);
  using platform::AudioSource;
  // The clip is a shared pointer, so the source and a script can both hold it; the setter takes
  // its own copy and moves that into setClip. volume, pitch and time go through setters, loop and
  // mute are written directly, and isPlaying can just be read, since Play, Stop, Pause and UnPause
  // are the way to change it.
  bind.class_<AudioSource, Component>("", "AudioSource")
      .property(
          "clip", [](AudioSource& a) { return a.clip(); },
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

// Managers are registered with Manager as their base, so the registry's classes have to be bound
// before this runs. Nothing here creates a manager or touches a scene: the lambdas are merely
// stored, and run when scripts call them.
void BindUiApi(Lua::LuaBinder& bind) {
  // Comes first so that the control and event types named in the signatures below are already
  // known to the binder.
  bindControls(bind);

  // The tween functions are static although the class is a Manager, so scripts call them on the
  // class and need no manager object.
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
  // Several names are registered more than once, and the lambdas spell out each form. Some differ
  // in length, as AddEventListener(ui, f) and AddEventListener(ui, f, t) do. The trigger functions
  // differ in the type of their first argument: an EventTrigger is used directly, while a
  // GameObject goes through triggerOf first. A new form needs an argument list that can be told
  // apart from those already present.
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
      .method("AddEventTriggerListenerEx", [](U& u, platform::EventTrigger* t, int id, Fn f,
                                              Table tb) { u.AddEventTriggerListenerEx(t, id, f, tb); })
      .method("AddEventTriggerListenerEx", [](U& u, GameObject* go, int id, Fn f,
                                              Table tb) { u.AddEventTriggerListenerEx(triggerOf(go), id, f, tb); })
      .method("RemoveEventTriggerListener",
              [](U& u, platform::EventTrigger* t, int id) { u.RemoveEventTriggerListener(t, id); })
      .method("RemoveEventTriggerListener",
              [](U& u, GameObject* go, int id) { u.RemoveEventTriggerListener(triggerOf(go), id); })
      .method("RemoveAllListener", &U::RemoveAllListener);

  // Setting Interval goes through SetInterval and does not write a variable, so the manager gets
  // to react to the new value.
  bind.class_<TimerManager, Manager>("Shell", "TimerManager")
      .property("Interval", &TimerManager::Interval, &TimerManager::SetInterval)
      .method("StartTimer", &TimerManager::StartTimer)
      .method("StopTimer", &TimerManager::StopTimer);

  using L = LuaBehaviour;
  // Offers much the same listener functions as UIEventManager, but on the panel's own behaviour.
  // The form of AddEventListener without a table passes nullptr for it explicitly, so both forms
  // end in the same three-argument call. The trigger functions again accept either an EventTrigger
  // or a GameObject resolved by triggerOf. fonts yields the number of entries and not the
  // collection, so a script can check its size but cannot reach into it.
  bind.class_<LuaBehaviour, View>("Shell", "LuaBehaviour")
      .field("abName", &L::abName)
      .field("param1", &L::param1)
      .field("param2", &L::param2)
      .field("param3", &L::param3)
      .field("param4", &L::param4)
      .method("Destroy", &L::Destroy)
      .method("OnClick", &L::OnClick)
      .method("OnClickEvent", &L::OnClickEvent)
      .method("BindLangText", &L::BindLangText)
      .method("ClearClick", &L::ClearClick)
      .method("AddClick", &L::AddClick)
      .method("AddClick2", &L::AddClick2)
      .method("AddEventListener", [](L& l, Component* ui, Fn f) { l.AddEventListener(ui, f, nullptr); })
      .method("AddEventListener", [](L& l, Component* ui, Fn f, Table t) { l.AddEventListener(ui, f, t); })
      .method("AddInputListener", &L::AddInputListener)
      .method("RemoveClick", &L::RemoveClick)
      .method("RemoveEventListener", [](L& l, Component* ui) { l.RemoveEventListener(ui); })
      .method("RemoveEventListener", [](L& l, Component* ui, Fn f) { l.RemoveEventListener(ui, f); })
      .method("HasEventListener", [](L& l, Component* ui) { return l.HasEventListener(ui); })
      .method("HasEventListener", [](L& l, Component* ui, Fn f) { return l.HasEventListener(ui, f); })
      .method("AddEventTriggerListener",
              [](L& l, platform::EventTrigger* t, int id, Fn f) { l.AddEventTriggerListener(t, id, f); })
      .method("AddEventTriggerListener",
              [](L& l, GameObject* go, int id, Fn f) { l.AddEventTriggerListener(triggerOf(go), id, f); })
      .method("RemoveEventTriggerListener",
              [](L& l, platform::EventTrigger* t, int id) { l.RemoveEventTriggerListener(t, id); })
      .method("RemoveEventTriggerListener",
              [](L& l, GameObject* go, int id) { l.RemoveEventTriggerListener(triggerOf(go), id); })
      .staticProperty("fonts", [] { return static_cast<int>(LuaBehaviour::fonts.size()); });

  using platform::Vector2;
  // Builds one setter per anchor preset. x runs from 0 at the left to 1 at the right and y from 0
  // at the bottom to 1 at the top, so anchor(0, 1) is the top left corner and anchor(0.5f, 0.5f)
  // the middle. The inner lambda captures both numbers by value, because it is called long after
  // this function's parameters are gone.
  auto anchor = [](float x, float y) { return [x, y](ObjectArg o) { UIHelper::SetAnchorPoint(o.go, Vector2{x, y}); }; };
  // The wrappers taking an ObjectArg let scripts pass an object, its transform or one of its
  // components interchangeably, and forward null for nil. The layout functions registered twice
  // have a form without the offset, which leaves the choice to the C++ side: a member pointer
  // would not carry a default argument. SetSliderValue and the three slider getters are bound
  // directly, so they take the types their C++ signatures ask for and do not go through ObjectArg.
  bind.class_<UIHelper>("Shell", "UIHelper")
      .constructor<>()
      .staticMethod(
          "FindAndSetGridLayoutGroupPadding",
          [](ObjectArg o, int l, int r, int t, int b) { UIHelper::FindAndSetGridLayoutGroupPadding(o.go, l, r, t, b); })
      .staticMethod("FindAndSetGridLayoutGroupCell",
                    [](ObjectArg o, Vector2 size) { UIHelper::FindAndSetGridLayoutGroupCell(o.go, size); })
      .staticMethod("SetGridLayoutGroupAutoHeight", [](ObjectArg o) { UIHelper::SetGridLayoutGroupAutoHeight(o.go); })
      .staticMethod("SetGridLayoutGroupAutoWidth", [](ObjectArg o) { UIHelper::SetGridLayoutGroupAutoWidth(o.go); })
      .staticMethod("SetGridLayoutGroupAutoWidth",
                    [](ObjectArg o, float off) { UIHelper::SetGridLayoutGroupAutoWidth(o.go, off); })
      .staticMethod("SetVerticalLayoutGroupAutoHeight",
                    [](ObjectArg o) { UIHelper::SetVerticalLayoutGroupAutoHeight(o.go); })
      .staticMethod("SetVerticalLayoutGroupAutoHeight",
                    [](ObjectArg o, float off) { UIHelper::SetVerticalLayoutGroupAutoHeight(o.go, off); })
      .staticMethod("SetHorizontalLayoutGroupAutoWidth",
                    [](ObjectArg o) { UIHelper::SetHorizontalLayoutGroupAutoWidth(o.go); })
      .staticMethod("SetHorizontalLayoutGroupAutoWidth",
                    [](ObjectArg o, float off) { UIHelper::SetHorizontalLayoutGroupAutoWidth(o.go, off); })
      .staticMethod("RebuildRecttransformImmediate", [](ObjectArg o) { UIHelper::RebuildRecttransformImmediate(o.go); })
      .staticMethod("RebuildRecttransform", [](ObjectArg o) { UIHelper::RebuildRecttransform(o.go); })
      .staticMethod("SetSliderValue", &UIHelper::SetSliderValue)
      .staticMethod("FindAndSetSliderValue",
                    [](ObjectArg o, float c, float mn, float mx) { UIHelper::FindAndSetSliderValue(o.go, c, mn, mx); })
      .staticMethod("GetSliderCurValue", &UIHelper::GetSliderCurValue)
      .staticMethod("GetSliderMinValue", &UIHelper::GetSliderMinValue)
      .staticMethod("GetSliderMaxValue", &UIHelper::GetSliderMaxValue)
      .staticMethod("FindAndSetDropdownData",
                    [](ObjectArg o, std::string list) { UIHelper::FindAndSetDropdownData(o.go, list); })
      .staticMethod("ResetObjectZero", [](ObjectArg o) { UIHelper::ResetObjectZero(o.go); })
      .staticMethod("SetObjLocalScale",
                    [](ObjectArg o, float x, float y, float z) { UIHelper::SetObjLocalScale(o.go, x, y, z); })
      .staticMethod("SetObjAnchoredPosition3D",
                    [](ObjectArg o, float x, float y, float z) { UIHelper::SetObjAnchoredPosition3D(o.go, x, y, z); })
      .staticMethod("SetObjAnchoredRotation3D",
                    [](ObjectArg o, float x, float y, float z) { UIHelper::SetObjAnchoredRotation3D(o.go, x, y, z); })
      .staticMethod("SetObjAnchoredPositionX", [](ObjectArg o, float v) { UIHelper::SetObjAnchoredPositionX(o.go, v); })
      .staticMethod("SetObjAnchoredPositionY", [](ObjectArg o, float v) { UIHelper::SetObjAnchoredPositionY(o.go, v); })
      .staticMethod("SetObjAnchoredPositionZ", [](ObjectArg o, float v) { UIHelper::SetObjAnchoredPositionZ(o.go, v); })
      .staticMethod("SetAnchorCovered", [](ObjectArg o) { UIHelper::SetAnchorCovered(o.go); })
      .staticMethod("SetAnchorTopLeft", anchor(0, 1))
      .staticMethod("SetAnchorTopRight", anchor(1, 1))
      .staticMethod("SetAnchorBottomLeft", anchor(0, 0))
      .staticMethod("SetAnchorBottomRight", anchor(1, 0))
      .staticMethod("SetAnchorTopCenter", anchor(0.5f, 1))
      .staticMethod("SetAnchorBottomCenter", anchor(0.5f, 0))
      .staticMethod("SetAnchorLeftCenter", anchor(0, 0.5f))
      .staticMethod("SetAnchorRightCenter", anchor(1, 0.5f))
      .staticMethod("SetAnchorMidCenter", anchor(0.5f, 0.5f))
      .staticMethod("SetPivot", [](ObjectArg o, Vector2 p) { UIHelper::SetPivot(o.go, p); })
      .staticMethod("HideChild", [](ObjectArg o) { UIHelper::HideChild(o.go); })
      .staticMethod("ShowChild", [](ObjectArg o) { UIHelper::ShowChild(o.go); })
      .staticMethod("SetObjLastSibling", [](ObjectArg o) { UIHelper::SetObjLastSibling(o.go); });

  // Adds the scene functions to the same Shell.Util that the service bindings extend, using the
  // same UtilClass type. SetChildLayer exists twice so that a layer can be given by name or by
  // number. Instantiate takes two ObjectArgs, the template and the parent, and a nil parent
  // reaches C++ as a null pointer. The canvas sizes are bound by the address of PanelManager's
  // static variables, so they are not fixed at the values they had during registration.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("Child", [](ObjectArg o, std::string path) { return Util::Child(o.go, path); })
      .staticMethod("Peer", [](ObjectArg o, std::string path) { return Util::Peer(o.go, path); })
      .staticMethod("AddEmply", [](ObjectArg o) { return Util::AddEmply(o.go); })
      .staticMethod("SetLayerToTop", [](ObjectArg o) { Util::SetLayerToTop(o.go); })
      .staticMethod("SetChildLayer", [](ObjectArg o, std::string layer) { Util::SetChildLayer(o.go, layer); })
      .staticMethod("SetChildLayer", [](ObjectArg o, int layer) { Util::SetChildLayer(o.go, layer); })
      .staticMethod("SetUIDepth", [](ObjectArg o, int depth) { Util::SetUIDepth(o.go, depth); })
      .staticMethod("DisposeGameObject", [](ObjectArg o) { Util::DisposeGameObject(o.go); })
      .staticMethod("ClearChild", [](ObjectArg o, std::string except) { Util::ClearChild(o.go, except); })
      .staticMethod("RefreshTextFont", [](ObjectArg o) { Util::RefreshTextFont(o.go); })
      .staticMethod("RefreshTextFont2", [](ObjectArg) {})
      .staticMethod("Instantiate", [](ObjectArg t, std::string layer, int count,
                                      ObjectArg parent) { return Util::Instantiate(t.go, layer, count, parent.go); })
      .staticMethod("AddComponent", [](ObjectArg o, std::string name) { return Util::AddComponent(o.go, name); })
      .staticField("CanvasWidth", &PanelManager::CanvasWidth)
      .staticField("CanvasHeight", &PanelManager::CanvasHeight);

  // Registered as a Component, so its instances also pass as an ObjectArg wherever a scene object
  // is expected.
  bind.class_<EventTriggerBehaviour, Component>("", "EventTriggerBehaviour")
      .method("AddEventTriggerHandler", &EventTriggerBehaviour::AddEventTriggerHandler)
      .method("RemoveEventTriggerHandler", &EventTriggerBehaviour::RemoveEventTriggerHandler);
  // Scripts can feed a drag event in by hand through OnPointerEvent, using the same handler as C++
  // callers.
  bind.class_<DragBehaviour, Component>("", "DragBehaviour")
      .field("isOpen", &DragBehaviour::isOpen)
      .field("luat", &DragBehaviour::luat)
      .method("OnPointerEvent", [](DragBehaviour& d, int type, platform::PointerEventData data) {
        // The number is cast without a range check, so the caller must pass one of the
        // EventTriggerType values. The event data arrives by value, and the handler therefore
        // works on a copy and not on the script's object.
        d.onPointerEvent(static_cast<platform::PointerEventType>(type), data);
      });

  using Pm = PanelManager;
  using PFn = PanelManager::Func;
  // CreatePanel has four forms with two to five arguments. CreatePanel(ab, f) names no asset; the
  // longer ones add the asset, then top, then cache, and whatever is left out is decided by the
  // C++ overload or default. The callback keeps its place after the asset, so the flags follow it.
  // Instance is fetched by a call at each access, and neither it nor Parent or MapLayer has a
  // setter here. lockTime is a plain field that scripts may change.
  bind.class_<Pm, Manager>("Shell", "PanelManager")
      .staticProperty("Instance", [] { return PanelManager::Instance(); })
      .method("CreatePanel", [](Pm& p, std::string ab, PFn f) { p.CreatePanel(ab, f); })
      .method("CreatePanel", [](Pm& p, std::string ab, std::string asset, PFn f) { p.CreatePanel(ab, asset, f); })
      .method("CreatePanel",
              [](Pm& p, std::string ab, std::string asset, PFn f, bool top) { p.CreatePanel(ab, asset, f, top); })
      .method("CreatePanel", [](Pm& p, std::string ab, std::string asset, PFn f, bool top,
                                bool cache) { p.CreatePanel(ab, asset, f, top, cache); })
      .method("CreateCustomPanel", &Pm::CreateCustomPanel)
      .method("ClosePanel", &Pm::ClosePanel)
      .method("ClearChild", &Pm::ClearChild)
      .method("ResizeAuto", [](Pm& p, ObjectArg o) { p.ResizeAuto(o.go); })
      .method("ResizeCovered", [](Pm& p, ObjectArg o) { p.ResizeCovered(o.go); })
      .method("WorldToScreenPoint", [](Pm& p, ObjectArg o) { return p.WorldToScreenPoint(o.go); })
      .property("Parent", &Pm::Parent)
      .property("MapLayer", &Pm::MapLayer)
      .field("lockTime", &Pm::lockTime);

  // Scripts create a pool with GameObjectPool.New, as no constructor is registered. idleCount is
  // cast to int for Lua and is read-only, like poolRoot and poolObjectPrefab, while the sizes and
  // names are bound as fields. Changing such a field from a script writes the variable alone; no
  // pool function runs.
  bind.class_<GameObjectPool>("Shell", "GameObjectPool")
      .staticMethod("New",
                    [](std::string name, GameObject* prefab, int init, int max, GameObject* pool) {
                      // Without a prefab no pool is built and the result is an empty shared
                      // pointer, so the constructor never sees a null prefab. Otherwise the pool
                      // is held by a shared pointer and lives as long as someone keeps a reference
                      // to it. A null parent in the last argument is passed on unchanged.
                      return prefab ? std::make_shared<GameObjectPool>(name, prefab, init, max, pool) : nullptr;
                    })
      .field("maxSize", &GameObjectPool::maxSize)
      .field("poolSize", &GameObjectPool::poolSize)
      .property("idleCount", [](GameObjectPool& p) { return static_cast<int>(p.idleCount()); })
      .field("abName", &GameObjectPool::abName)
      .field("poolName", &GameObjectPool::poolName)
      .property("poolRoot", &GameObjectPool::poolRoot)
      .property("poolObjectPrefab", &GameObjectPool::poolObjectPrefab)
      .method("NextAvailableObject", &GameObjectPool::NextAvailableObject)
      .method("ReturnObjectToPool", &GameObjectPool::ReturnObjectToPool)
      .method("Destroy", &GameObjectPool::Destroy);
  using P = ObjectPoolManager;
  // Two parallel sets of five functions: create, look up and destroy a pool, then take an object
  // from it and give it back. The second set is for pools kept by type. An object should go back
  // through the set it was taken from: Get pairs with Release, and GetWithType with
  // ReleaseWithType.
  bind.class_<P, Manager>("Shell", "ObjectPoolManager")
      .method("CreatePool", &P::CreatePool)
      .method("GetPool", &P::GetPool)
      .method("DestroyPool", &P::DestroyPool)
      .method("Get", &P::Get)
      .method("Release", &P::Release)
      .method("CreatePoolWithType", &P::CreatePoolWithType)
      .method("GetPoolWithType", &P::GetPoolWithType)
      .method("GetWithType", &P::GetWithType)
      .method("DestroyTypePool", &P::DestroyTypePool)
      .method("ReleaseWithType", &P::ReleaseWithType);
  using S = SingletonObjectManager;
  // ReleaseSingleton accepts either the name or the object itself. The lambdas select the matching
  // C++ overload, which a bare member pointer could not do.
  bind.class_<S, Manager>("Shell", "SingletonObjectManager")
      .method("CreateSingleton", &S::CreateSingleton)
      .method("HasSingleton", &S::HasSingleton)
      .method("GetSingleton", &S::GetSingleton)
      .method("ReleaseSingleton", [](S& s, std::string name) { s.ReleaseSingleton(name); })
      .method("ReleaseSingleton", [](S& s, GameObject* go) { s.ReleaseSingleton(go); });

  // LoadBackgroundClip goes through a lambda that fixes the callback as a function without
  // arguments or result, so a script's callback receives nothing. The other methods are bound
  // directly with their C++ signatures. back_audio and sound_audio have no setters: scripts can
  // adjust the sources they get but cannot replace them.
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
