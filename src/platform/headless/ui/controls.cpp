/*
 * Implements the interactive UI controls and the rule by which canvas groups let them react.
 * Pointer events end in the same setters that code calls. A setter stores the value and updates
 * what shows it, such as a caption or a check mark, before it invokes the change event; the
 * variants without notify take the same path but skip the event. The registrations at the end fill
 * the components from properties, in an order that matters where one setting limits another.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/text.h"

namespace platform {

// Walks from the object to the root, skipping disabled groups. A group's own interactable is
// tested before ignoreParentGroups, so a group that ignores its parents can still refuse for
// itself. An interactable one that ignores them ends the walk with yes, even below a group that
// refuses.
bool groupsAllowInteraction(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (const CanvasGroup* g = o->getComponent<CanvasGroup>(); g && g->enabled()) {
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

// ---- Toggle ----

void Toggle::attached() { gameObject()->addRectTransform(); }

std::shared_ptr<Component> Toggle::clone() const {
  auto copy = std::make_shared<Toggle>();
  copySettingsTo(*copy);
  return copy;
}

void Toggle::copySettingsTo(Toggle& copy) const {
  copy.isOn_ = isOn_;
  copy.interactable = interactable;
  // The copy points at the original's graphic until remapAfterClone() replaces it; switching the
  // copy before that would show or hide the original's mark.
  copy.graphic_ = graphic_;
  copy.setEnabled(enabled());
}

void Toggle::remapAfterClone(const CloneMap& map) { graphic_.reset(map.component(graphic_.get())); }

bool Toggle::acceptsInput() const {
  return interactable && isActiveAndEnabled() && groupsAllowInteraction(*gameObject());
}

void Toggle::setIsOn(bool on) { set(on, true); }
void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

ToggleGroup* Toggle::group() const { return static_cast<ToggleGroup*>(group_.get()); }

void Toggle::set(bool on, bool notify) {
  // An unchanged value invokes nothing, which also stops a listener that sets the same value again
  // from recursing.
  if (on == isOn_) return;
  ToggleGroup* g = group();
  // The last toggle on in a group that does not allow none stays on.
  if (!on && g && !g->allowSwitchOff && isActiveAndEnabled()) {
    // Handles that read as null do not count as toggles that are on.
    bool otherOn = false;
    for (const auto& t : g->toggles_)
      if (t.get() && t.get() != this && t.get()->isOn_) otherOn = true;
    if (!otherOn) return;
  }
  // This toggle is on before the others go off, so their listeners already see the new choice in
  // the group.
  setState(on);
  if (on && g) {
    // Walks a copy, because a listener may join or leave the group and so change the list.
    for (const auto& t : std::vector<Handle<Toggle>>(g->toggles_))
      if (Toggle* other = t.get(); other && other != this && other->isOn_) {
        other->setState(false);
        if (notify) other->onValueChanged.invoke(false);
      }
  }
  // Passes the stored value rather than the argument, since a listener of another toggle may have
  // changed it by now.
  if (notify) onValueChanged.invoke(isOn_);
}

// Leaves the old group first and drops its null handles on the way. Passing null just leaves.
void Toggle::setGroup(ToggleGroup* newGroup) {
  if (ToggleGroup* old = group()) {
    std::erase_if(old->toggles_, [this](const Handle<Toggle>& t) { return t.get() == this || !t.get(); });
  }
  group_.reset(newGroup);
  if (newGroup) {
    // The others go off through setState(), so joining a group invokes no onValueChanged, unlike a
    // switch through setIsOn().
    newGroup->toggles_.emplace_back(this);
    // Joining while on turns the others off.
    if (isOn_)
      for (const auto& t : newGroup->toggles_)
        if (Toggle* other = t.get(); other && other != this) other->setState(false);
  }
}

// Changes the value and its mark together, with no event and no check of the group's rule; callers
// see to both.
void Toggle::setState(bool on) {
  isOn_ = on;
  if (Component* mark = graphic_.get()) mark->setEnabled(on);
}

void Toggle::setGraphic(Component* graphic) {
  graphic_.reset(graphic);
  if (graphic) graphic->setEnabled(isOn_);
}

// Takes this toggle out of its group's list while the component still exists.
void Toggle::onDestroy() { setGroup(nullptr); }

void Toggle::onPointerEvent(PointerEventType type, PointerEventData& data) {
  (void)data;
  if (type == PointerEventType::PointerClick && acceptsInput()) setIsOn(!isOn_);
}

bool ToggleGroup::anyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(),
                     [](const Handle<Toggle>& t) { return t.get() && t.get()->isOn(); });
}

void ToggleGroup::setAllTogglesOff() {
  // The rule that one toggle stays on is lifted for the loop, or the last one would refuse to go
  // off. Listeners are notified and see allowSwitchOff as true meanwhile.
  const bool allow = allowSwitchOff;
  allowSwitchOff = true;
  for (const auto& t : std::vector<Handle<Toggle>>(toggles_))
    if (Toggle* toggle = t.get()) toggle->setIsOn(false);
  allowSwitchOff = allow;
}

// ---- Dropdown ----

void Dropdown::attached() { gameObject()->addRectTransform(); }

std::shared_ptr<Component> Dropdown::clone() const {
  auto copy = std::make_shared<Dropdown>();
  copySettingsTo(*copy);
  return copy;
}

void Dropdown::copySettingsTo(Dropdown& copy) const {
  copy.options = options;
  copy.value_ = value_;
  copy.interactable = interactable;
  copy.setEnabled(enabled());
}

void Dropdown::setValue(int index) { set(index, true); }
void Dropdown::setValueWithoutNotify(int index) { set(index, false); }

void Dropdown::set(int index, bool notify) {
  const int last = static_cast<int>(options.size()) - 1;
  // With 3 options an index of 7 becomes 2. With none, last is -1, and the max keeps clamp's upper
  // bound from falling below its lower one, so the index becomes 0.
  index = std::clamp(index, 0, std::max(0, last));
  const bool changed = index != value_;
  value_ = index;
  // Refreshed even when the index is the same, because the option behind it may have new text.
  refreshShownValue();
  if (changed && notify) onValueChanged.invoke(value_);
}

void Dropdown::clearOptions() {
  options.clear();
  // Goes back to the first index without invoking onValueChanged.
  value_ = 0;
  refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  refreshShownValue();
}

void Dropdown::refreshShownValue() {
  if (Text* caption = caption_.get()) {
    caption->setText(value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_] : std::string());
  }
}

Text* Dropdown::captionText() const { return caption_.get(); }
void Dropdown::setCaptionText(Text* text) {
  caption_.reset(text);
  refreshShownValue();
}

void Dropdown::onPointerEvent(PointerEventType type, PointerEventData& data) {
  (void)data;
  // The test for empty options also keeps the modulo below from dividing by zero.
  if (type != PointerEventType::PointerClick || options.empty()) return;
  if (!interactable || !isActiveAndEnabled() || !groupsAllowInteraction(*gameObject())) return;
  // A click steps to the next option instead of opening a list, and wraps at the end: with 3
  // options, 2 goes to (2 + 1) % 3 = 0.
  setValue((value_ + 1) % static_cast<int>(options.size()));
}

// ---- InputField ----

void InputField::attached() { gameObject()->addRectTransform(); }

std::shared_ptr<Component> InputField::clone() const {
  auto copy = std::make_shared<InputField>();
  copy->text_ = text_;
  copy->characterLimit = characterLimit;
  copy->interactable = interactable;
  copy->setEnabled(enabled());
  return copy;
}

void InputField::setText(std::string text) { set(std::move(text), true); }
void InputField::setTextWithoutNotify(std::string text) { set(std::move(text), false); }

void InputField::set(std::string text, bool notify) {
  // A limit of zero or less means no limit.
  if (characterLimit > 0) {
    // Cut at the limit, on a code point boundary.
    std::size_t count = 0, i = 0;
    // The lead byte gives the length of each UTF-8 sequence, so the limit counts code points and
    // not bytes. With a limit of 2, "aéb" advances by 1 and then 2 bytes and is cut after 3,
    // leaving "aé".
    while (i < text.size() && count < static_cast<std::size_t>(characterLimit)) {
      const auto c = static_cast<unsigned char>(text[i]);
      i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ++count;
    }
    // A sequence cut short at the end can push i past the size; the test keeps resize() from
    // padding the text then.
    if (i < text.size()) text.resize(i);
  }
  // Compared after the cut, so typing into a full field changes nothing and invokes nothing.
  if (text == text_) return;
  text_ = std::move(text);
  if (Text* shown = textComponent_.get()) shown->setText(text_);
  if (notify) onValueChanged.invoke(text_);
}

void InputField::activate() {
  if (interactable && isActiveAndEnabled() && groupsAllowInteraction(*gameObject())) focused_ = true;
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls deactivate() again does not end the edit
  // twice.
  focused_ = false;
  onEndEdit.invoke(text_);
}

// Feeds the keys one code point at a time through set(), so each one that changes the text invokes
// its own event. A newline ends the edit and the loop stops with the focus: "ab\ncd" types "ab"
// and drops "cd", unless a listener activates the field again.
void InputField::type(const std::string& keys) {
  std::size_t i = 0;
  while (i < keys.size() && focused_) {
    const auto c = static_cast<unsigned char>(keys[i]);
    if (c == '\n') {
      ++i;
      deactivate();
      continue;
    }
    if (c == '\b') {
      ++i;
      if (text_.empty()) continue;
      // Steps back over continuation bytes to the lead byte, so a backspace removes a whole code
      // point: "aé" has 3 bytes, cut goes from 2 to 1, and "a" is left.
      std::size_t cut = text_.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
      set(text_.substr(0, cut), true);
      continue;
    }
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    set(text_ + keys.substr(i, len), true);
    i += len;
  }
}

Text* InputField::textComponent() const { return textComponent_.get(); }
void InputField::setTextComponent(Text* text) {
  textComponent_.reset(text);
  if (text) text->setText(text_);
}

// Drops the focus without onEndEdit, unlike deactivate().
void InputField::onDisable() { focused_ = false; }

void InputField::onPointerEvent(PointerEventType type, PointerEventData& data) {
  (void)data;
  if (type == PointerEventType::PointerClick) activate();
}

// ---- ScrollRect ----

void ScrollRect::attached() { gameObject()->addRectTransform(); }

std::shared_ptr<Component> ScrollRect::clone() const {
  auto copy = std::make_shared<ScrollRect>();
  copy->horizontal = horizontal;
  copy->vertical = vertical;
  copy->scrollSensitivity = scrollSensitivity;
  copy->normalized_ = normalized_;
  copy->content_.reset(content_.get());
  copy->setEnabled(enabled());
  return copy;
}

// A copy scrolls its own copy of the content (content outside the copied tree stays shared).
void ScrollRect::remapAfterClone(const CloneMap& map) {
  if (GameObject* content = content_.get()) content_.reset(map.object(content));
}

void ScrollRect::setNormalizedPosition(Vector2 p) {
  p.x = std::clamp(p.x, 0.0f, 1.0f);
  p.y = std::clamp(p.y, 0.0f, 1.0f);
  // Compared after clamping, so dragging on past an end invokes no event.
  if (p == normalized_) return;
  normalized_ = p;
  onValueChanged.invoke(normalized_);
}

// How far the content exceeds the view on each axis: content 1000 high in a view of 400 gives 600.
// An axis where it fits gives 0, as does a missing content or rectangle.
Vector2 ScrollRect::scrollableSize() const {
  const GameObject* c = content_.get();
  const RectTransform* view = gameObject()->rectTransform();
  if (!c || !c->rectTransform() || !view) return {};
  const Rect content = c->rectTransform()->rect();
  const Rect own = view->rect();
  return {std::max(0.0f, content.width - own.width), std::max(0.0f, content.height - own.height)};
}

// Claims the whole drag sequence, although onPointerEvent() acts on Drag and Scroll alone.
bool ScrollRect::handlesPointerEvent(PointerEventType type) const {
  return type == PointerEventType::BeginDrag || type == PointerEventType::Drag || type == PointerEventType::EndDrag ||
         type == PointerEventType::Scroll || type == PointerEventType::InitializePotentialDrag;
}

void ScrollRect::onPointerEvent(PointerEventType type, PointerEventData& data) {
  Vector2 move;
  if (type == PointerEventType::Drag) {
    // Dragging the content up shows what is below: the position goes down.
    move = {-data.delta.x, -data.delta.y};
  } else if (type == PointerEventType::Scroll) {
    move = {data.scrollDelta.x * scrollSensitivity, data.scrollDelta.y * scrollSensitivity};
  } else {
    return;
  }
  const Vector2 size = scrollableSize();
  Vector2 p = normalized_;
  // Turns a distance into a share of the overflow: with 600 to scroll, a drag up by 30 lowers y by
  // 0.05. An axis without overflow is skipped, which avoids a division by zero.
  if (horizontal && size.x > 0) p.x += move.x / size.x;
  if (vertical && size.y > 0) p.y += move.y / size.y;
  setNormalizedPosition(p);
}

// ---- RawImage, Mask ----

void RawImage::attached() { gameObject()->addRectTransform(); }
void Mask::attached() { gameObject()->addRectTransform(); }

// ---- EventTrigger ----

std::shared_ptr<EventTrigger::Entry> EventTrigger::addEntry(PointerEventType id) {
  auto entry = std::make_shared<Entry>();
  entry->eventID = id;
  triggers_.push_back(entry);
  return entry;
}

bool EventTrigger::removeEntry(const std::shared_ptr<Entry>& entry) {
  const auto before = triggers_.size();
  // Compares pointers, not contents, so the caller needs the very entry that addEntry() returned.
  std::erase(triggers_, entry);
  return triggers_.size() != before;
}

bool EventTrigger::handlesPointerEvent(PointerEventType type) const {
  return std::any_of(triggers_.begin(), triggers_.end(), [type](const auto& e) { return e->eventID == type; });
}

void EventTrigger::onPointerEvent(PointerEventType type, PointerEventData& data) {
  const auto entries = triggers_;  // a callback may change the list
  for (const auto& e : entries)
    if (e->eventID == type) e->callback.invoke(data);
}

namespace ui_registration {
void controls(ComponentFactory& factory) {
  factory.add<Toggle>("Toggle", [](Toggle& t, const ComponentProps& p) {
    // Set without notify, so that applying properties does not invoke listeners.
    t.setIsOnWithoutNotify(p.getBool("isOn", t.isOn()));
    t.interactable = p.getBool("interactable", t.interactable);
  });
  factory.add<ToggleGroup>("ToggleGroup", [](ToggleGroup& g, const ComponentProps& p) {
    g.allowSwitchOff = p.getBool("allowSwitchOff", g.allowSwitchOff);
  });
  factory.add<Dropdown>("Dropdown", [](Dropdown& d, const ComponentProps& p) {
    // Options as one text separated by '|'.
    const std::string all = p.getString("options", "");
    if (!all.empty()) {
      std::size_t start = 0;
      // Empty pieces are kept: "A||B" adds three options, the middle one blank. The pieces are
      // appended to the options already there.
      while (true) {
        const auto bar = all.find('|', start);
        d.options.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
    }
    // Must follow the options, because the index is clamped to them; set first on an empty list, 2
    // would become 0.
    d.setValueWithoutNotify(p.getInt("value", d.value()));
    d.interactable = p.getBool("interactable", d.interactable);
  });
  factory.add<InputField>("InputField", [](InputField& f, const ComponentProps& p) {
    // The limit comes before the text, so that the text is cut to it.
    f.characterLimit = p.getInt("characterLimit", f.characterLimit);
    f.setTextWithoutNotify(p.getString("text", f.text()));
    f.interactable = p.getBool("interactable", f.interactable);
  });
  factory.add<ScrollRect>("ScrollRect", [](ScrollRect& s, const ComponentProps& p) {
    s.horizontal = p.getBool("horizontal", s.horizontal);
    s.vertical = p.getBool("vertical", s.vertical);
    s.scrollSensitivity = p.getFloat("scrollSensitivity", s.scrollSensitivity);
    // The content is named by its path below the view ("Viewport/Content").
    if (p.has("content")) {
      // An empty path is treated like one that finds nothing: both throw.
      const std::string path = p.getString("content");
      GameObject* content = path.empty() ? nullptr : s.gameObject()->findChild(path);
      if (!content) throw std::invalid_argument("content: no object at '" + path + "' below the scroll view");
      s.setContent(content);
    }
  });
  factory.add<RawImage>("RawImage", [](RawImage& r, const ComponentProps& p) {
    r.color = p.getColor("color", r.color);
    r.raycastTarget = p.getBool("raycastTarget", r.raycastTarget);
  });
  factory.add<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const ComponentProps& p) {
    g.alpha = p.getFloat("alpha", g.alpha);
    g.interactable = p.getBool("interactable", g.interactable);
    g.blocksRaycasts = p.getBool("blocksRaycasts", g.blocksRaycasts);
    g.ignoreParentGroups = p.getBool("ignoreParentGroups", g.ignoreParentGroups);
  });
  factory.add<Mask>("Mask", [](Mask& m, const ComponentProps& p) {
    m.showMaskGraphic = p.getBool("showMaskGraphic", m.showMaskGraphic);
  });
  factory.add<EventTrigger>("EventTrigger");
}
}  // namespace ui_registration

}  // namespace platform
