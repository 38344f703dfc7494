// The other UI controls: toggles and their groups, dropdowns, text inputs, scroll views,
// raw images, canvas groups, masks and event triggers.
//
// Each is a component with its state and change events (event.h: listeners added by
// whoever subscribes, not copied with the control). Events fire when a value changes, not
// when it is set to what it already was; the *WithoutNotify setters change silently. The
// pointer-driven ones take input from the event system (event_system.h): a toggle flips on
// click, a scroll view moves with drags, a text input takes focus on click and then keys
// typed into it. Controls refuse input when disabled, not interactable, or under a canvas
// group that is not interactable. Registered in the component factory under their engine
// names ("Toggle", "ToggleGroup", "Dropdown", "InputField", "ScrollRect", "RawImage",
// "CanvasGroup", "Mask", "EventTrigger").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/event_system.h"
#include "platform/math_types.h"
#include "platform/ui/event.h"
#include "platform/ui/handle.h"
#include "platform/ui/text.h"

namespace platform {

class Texture2D;
class ToggleGroup;

// Whether the controls at and under the object's canvas groups take input.
bool groupsAllowInteraction(const GameObject& object);

class Toggle : public Component, public PointerHandler {
 public:
  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  bool interactable = true;
  bool acceptsInput() const;

  ToggleGroup* group() const;
  void setGroup(ToggleGroup* group);

  // The mark that shows the state (a checkmark image or text): enabled while on.
  Component* graphic() const { return graphic_.get(); }
  void setGraphic(Component* graphic);

  Event<bool> onValueChanged;

  bool handlesPointerEvent(PointerEventType type) const override { return type == PointerEventType::PointerClick; }
  void onPointerEvent(PointerEventType type, PointerEventData& data) override;
  std::shared_ptr<Component> clone() const override;
  void remapAfterClone(const CloneMap& map) override;

 protected:
  void attached() override;
  void onDestroy() override;
  // What clone() copies, for the clones of derived toggles.
  void copySettingsTo(Toggle& copy) const;

 private:
  friend class ToggleGroup;
  void set(bool on, bool notify);
  void setState(bool on);
  bool isOn_ = false;
  Handle<Component> group_;  // a ToggleGroup (declared below)
  Handle<Component> graphic_;
};

// At most one toggle of a group is on; with allowSwitchOff false a click cannot turn the
// last one off.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  const std::vector<Handle<Toggle>>& toggles() const { return toggles_; }
  bool anyTogglesOn() const;
  void setAllTogglesOff();
  std::shared_ptr<Component> clone() const override { return std::make_shared<ToggleGroup>(*this); }

 private:
  friend class Toggle;
  std::vector<Handle<Toggle>> toggles_;
};

class Dropdown : public Component, public PointerHandler {
 public:
  std::vector<std::string> options;
  int value() const { return value_; }
  // Clamped to the options; fires onValueChanged when it changes; the caption follows.
  void setValue(int index);
  void setValueWithoutNotify(int index);
  void clearOptions();
  void addOptions(const std::vector<std::string>& more);
  // Shows options[value] (or "") in the caption text.
  void refreshShownValue();
  Text* captionText() const;
  void setCaptionText(Text* text);
  bool interactable = true;

  Event<int> onValueChanged;

  // A click cycles to the next option: the headless stand-in for the drop list.
  bool handlesPointerEvent(PointerEventType type) const override { return type == PointerEventType::PointerClick; }
  void onPointerEvent(PointerEventType type, PointerEventData& data) override;
  std::shared_ptr<Component> clone() const override;

 protected:
  void attached() override;
  // What clone() copies, for the clones of derived drop-downs.
  void copySettingsTo(Dropdown& copy) const;

 private:
  void set(int index, bool notify);
  int value_ = 0;
  Handle<Text> caption_;
};

class InputField : public Component, public PointerHandler {
 public:
  const std::string& text() const { return text_; }
  // Fires onValueChanged when it changes (as the engine does for code too).
  void setText(std::string text);
  void setTextWithoutNotify(std::string text);
  // 0: no limit; counts UTF-8 code points.
  int characterLimit = 0;
  bool interactable = true;
  bool isFocused() const { return focused_; }

  // Keys typed while focused: each character is one change (onValueChanged per keystroke);
  // '\b' deletes the last character; '\n' ends the edit. Without focus nothing happens.
  void type(const std::string& keys);
  void activate();
  // Ends the edit: onEndEdit with the text, focus lost. Nothing without focus.
  void deactivate();

  Text* textComponent() const;
  void setTextComponent(Text* text);

  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  bool handlesPointerEvent(PointerEventType type) const override { return type == PointerEventType::PointerClick; }
  void onPointerEvent(PointerEventType type, PointerEventData& data) override;
  std::shared_ptr<Component> clone() const override;

 protected:
  void attached() override;
  void onDisable() override;

 private:
  void set(std::string text, bool notify);
  std::string text_;
  bool focused_ = false;
  Handle<Text> textComponent_;
};

// A scroll view: content larger than the view moves with drags and scrolls. The
// normalized position is 0..1 per axis (0 left/bottom, 1 right/top of the content).
class ScrollRect : public Component, public PointerHandler {
 public:
  bool horizontal = true;
  bool vertical = true;
  float scrollSensitivity = 1;

  Vector2 normalizedPosition() const { return normalized_; }
  void setNormalizedPosition(Vector2 p);
  GameObject* content() const { return content_.get(); }
  void setContent(GameObject* content) { content_.reset(content); }

  Event<Vector2> onValueChanged;

  bool handlesPointerEvent(PointerEventType type) const override;
  void onPointerEvent(PointerEventType type, PointerEventData& data) override;
  std::shared_ptr<Component> clone() const override;
  void remapAfterClone(const CloneMap& map) override;

 protected:
  void attached() override;

 private:
  // Content size minus view size per axis (0 when the content fits).
  Vector2 scrollableSize() const;
  Vector2 normalized_{0, 1};
  Handle<GameObject> content_;
};

class RawImage : public Component {
 public:
  std::shared_ptr<Texture2D> texture;
  Color color = Color::white();
  Rect uvRect{0, 0, 1, 1};
  bool raycastTarget = true;
  std::shared_ptr<Component> clone() const override { return std::make_shared<RawImage>(*this); }

 protected:
  void attached() override;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  std::shared_ptr<Component> clone() const override { return std::make_shared<CanvasGroup>(*this); }
};

// Marks a clipping rectangle; headless nothing is drawn, but raycasts outside a mask's
// rectangle miss the children it clips.
class Mask : public Component {
 public:
  bool showMaskGraphic = true;
  std::shared_ptr<Component> clone() const override { return std::make_shared<Mask>(*this); }

 protected:
  void attached() override;
};

// Pointer events to callbacks by event code, as the engine's EventTrigger.
class EventTrigger : public Component, public PointerHandler {
 public:
  struct Entry {
    PointerEventType eventID = PointerEventType::PointerClick;
    Event<PointerEventData&> callback;
  };
  // The entries in order; shared so a holder can find its own again.
  std::vector<std::shared_ptr<Entry>>& triggers() { return triggers_; }
  std::shared_ptr<Entry> addEntry(PointerEventType id);
  bool removeEntry(const std::shared_ptr<Entry>& entry);

  bool handlesPointerEvent(PointerEventType type) const override;
  void onPointerEvent(PointerEventType type, PointerEventData& data) override;
  // A copy starts without entries: their callbacks belong to whoever added them.
  std::shared_ptr<Component> clone() const override { return std::make_shared<EventTrigger>(); }

 private:
  std::vector<std::shared_ptr<Entry>> triggers_;
};

}  // namespace platform
