/*
 * Connects native control and pointer events to script functions. Register attaches a native
 * listener when a control gets its first function; after that it edits the entry list in
 * behaviours_, which ClickListener and ValueChangeListener read when the event fires. Pointer
 * handlers live apart in triggerHandlers_, by trigger and event code, and OnTrigger looks them up
 * at the moment of the event. The maps are keyed by raw address, so Find compares the stored
 * handle before using a control's record. Script references that leave either map pass through
 * Release into clears_, and the native callbacks check a weak reference before they touch the
 * manager.
 */
#include "scripting/ui_event_manager.h"

#include <algorithm>
#include <exception>

#include "assets/sound_manager.h"
#include "boot/app_const.h"
#include "boot/facade.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_stack.h"

namespace Shell {

using platform::Button;
using platform::Component;

namespace {

// A script function's error is logged with its traceback; the caller goes on.
template <class F>
void guarded(const char* what, F&& call) {
  // LuaError has its own branch because it carries a traceback to append. An exception that
  // matches neither branch still reaches the caller.
  try {
    call();
  } catch (const Lua::LuaError& e) {
    Util::LogError(std::string("UIEventManager: ") + what + " failed: " + e.message() +
                   (e.traceback().empty() ? "" : "\n" + e.traceback()));
  } catch (const std::exception& e) {
    Util::LogError(std::string("UIEventManager: ") + what + " failed: " + e.what());
  }
}

double gameTime() { return platform::engine().time().time; }

}  // namespace

void UIEventManager::Register(platform::ComponentFactory& factory) { factory.add<UIEventManager>("UIEventManager"); }

// The order matters: RemoveAllListener moves the removed entries into clears_, so clearing must
// come second to drop them here. The callback Release may have scheduled returns early once the
// manager has expired.
void UIEventManager::onDestroy() {
  RemoveAllListener();
  clears_.clear();
}

// Returns the record for a live control, or null. The pointer leads into behaviours_ and stays
// valid until that record is erased, so callers must not keep it across a script call.
UIEventManager::Subscription* UIEventManager::Find(Component* ui) {
  auto it = behaviours_.find(ui);
  if (it == behaviours_.end()) return nullptr;
  if (it->second.control.get() != ui) {
    // The control is gone (and something new may live at its address): forget it.
    for (auto& e : it->second.entries) Release(std::move(e));
    // The unsubscribe closures go unrun with the record, since the control they would detach from
    // no longer exists.
    behaviours_.erase(it);
    return nullptr;
  }
  return &it->second;
}

// Being const, this one reports a stale record as absent but leaves it in the map, so
// subscribedControls() still counts it until the other Find or a full removal erases it.
const UIEventManager::Subscription* UIEventManager::Find(Component* ui) const {
  auto it = behaviours_.find(ui);
  if (it == behaviours_.end() || it->second.control.get() != ui) return nullptr;
  return &it->second;
}

// Takes over the entry and keeps its references alive for the rest of the frame. The flag lets one
// callback serve a whole batch: three releases in a frame schedule one clearing.
void UIEventManager::Release(LuaTableAndFunction entry) {
  clears_.push_back(std::move(entry));
  if (releaseScheduled_) return;
  releaseScheduled_ = true;
  std::weak_ptr<Component> self = weak();
  platform::engine().atEndOfFrame([self, this] {
    // This test must come before any member is used, because the manager may be destroyed between
    // the scheduling and the end of the frame.
    if (self.expired()) return;
    releaseScheduled_ = false;
    clears_.clear();  // drops the script references
  });
}

void UIEventManager::AddClick(platform::GameObject* go, const Fn& luafunc) { AddClick2(go, luafunc, nullptr); }

void UIEventManager::AddClick2(platform::GameObject* go, const Fn& luafunc, const Table& luat) {
  if (!go || !luafunc) return;
  if (Button* b = go->getComponent<Button>()) AddEventListener(b, luafunc, luat);
}

void UIEventManager::AddEventListener(Component* ui, const Fn& luafunc, const Table& table) {
  Register(ui, luafunc, table, false);
}

void UIEventManager::AddInputListener(Component* ui, const Fn& luafunc) { Register(ui, luafunc, nullptr, true); }

// Adds a function at the end of the control's list, subscribing the control first if it has no
// record. everyChange matters for text inputs alone and is read when the record is made; the field
// then stays on that event until its last function is removed.
void UIEventManager::Register(Component* ui, const Fn& luafunc, const Table& table, bool everyChange) {
  if (!ui || !luafunc || ui->destroyed()) return;
  Subscription* s = Find(ui);
  if (!s) {
    Subscription fresh;
    fresh.control.reset(ui);
    std::weak_ptr<Component> self = weak();
    // The listeners capture a raw this, so they ask this test first whether the manager still
    // exists.
    auto live = [self] { return !self.expired(); };
    if (auto* b = dynamic_cast<Button*>(ui)) {
      auto id = b->onClick.addListener([this, b, live] {
        if (live()) ClickListener(b);
      });
      // The closure holds a handle instead of the raw pointer because it may run after the button
      // was destroyed, for example from RemoveAllListener; the handle then yields null and nothing
      // is detached.
      platform::Handle<Button> h(b);
      fresh.unsubscribe.push_back([h, id] {
        if (Button* x = h.get()) x->onClick.removeListener(id);
      });
    } else if (auto* sr = dynamic_cast<platform::ScrollRect*>(ui)) {
      auto id = sr->onValueChanged.addListener([this, sr, live](platform::Vector2 v) {
        if (live()) ValueChangeListener(sr, v);
      });
      platform::Handle<platform::ScrollRect> h(sr);
      fresh.unsubscribe.push_back([h, id] {
        if (auto* x = h.get()) x->onValueChanged.removeListener(id);
      });
    } else if (auto* t = dynamic_cast<platform::Toggle*>(ui)) {
      auto id = t->onValueChanged.addListener([this, t, live](bool v) {
        if (live()) ValueChangeListener(t, v);
      });
      platform::Handle<platform::Toggle> h(t);
      fresh.unsubscribe.push_back([h, id] {
        if (auto* x = h.get()) x->onValueChanged.removeListener(id);
      });
    } else if (auto* d = dynamic_cast<platform::Dropdown*>(ui)) {
      auto id = d->onValueChanged.addListener([this, d, live](int v) {
        if (live()) ValueChangeListener(d, v);
      });
      platform::Handle<platform::Dropdown> h(d);
      fresh.unsubscribe.push_back([h, id] {
        if (auto* x = h.get()) x->onValueChanged.removeListener(id);
      });
    } else if (auto* f = dynamic_cast<platform::InputField*>(ui)) {
      auto& event = everyChange ? f->onValueChanged : f->onEndEdit;
      auto id = event.addListener([this, f, live](const std::string& v) {
        if (live()) ValueChangeListener(f, v);
      });
      platform::Handle<platform::InputField> h(f);
      const bool change = everyChange;
      // Stores the choice of event as a flag and picks the event again through the handle, as a
      // kept reference to it would dangle once the field is gone.
      fresh.unsubscribe.push_back([h, id, change] {
        if (auto* x = h.get()) (change ? x->onValueChanged : x->onEndEdit).removeListener(id);
      });
    }
    // The key is free here, because Find has just returned null and erased any stale record at
    // this address.
    s = &behaviours_.emplace(ui, std::move(fresh)).first->second;
  }
  auto& entries = s->entries;
  // Functions are matched with sameValue, not by comparing the shared pointers.
  auto same = std::find_if(entries.begin(), entries.end(),
                           [&](const LuaTableAndFunction& e) { return e.luaf && e.luaf->sameValue(*luafunc); });
  // Registering a function again replaces its table and moves it to the end: with f, g in the
  // list, adding f gives g, f. It therefore runs once per event.
  if (same != entries.end()) {
    Release(std::move(*same));
    entries.erase(same);
  }
  entries.push_back({table, luafunc});
}

void UIEventManager::RemoveClick(platform::GameObject* go) {
  if (!go) return;
  if (Button* b = go->getComponent<Button>()) RemoveEventListener(b);
}

// Empties the record but leaves it in behaviours_. The caller erases it, which lets
// RemoveAllListener call this while looping over the map.
void UIEventManager::Unsubscribe(Subscription& s) {
  for (auto& off : s.unsubscribe) off();
  s.unsubscribe.clear();
  for (auto& e : s.entries) Release(std::move(e));
  s.entries.clear();
}

void UIEventManager::RemoveEventListener(Component* ui) {
  if (Subscription* s = Find(ui)) {
    Unsubscribe(*s);
    behaviours_.erase(ui);
  }
}

void UIEventManager::RemoveEventListener(Component* ui, const Fn& luafunc) {
  Subscription* s = Find(ui);
  if (!s || !luafunc) return;
  auto it = std::find_if(s->entries.begin(), s->entries.end(),
                         [&](const LuaTableAndFunction& e) { return e.luaf && e.luaf->sameValue(*luafunc); });
  if (it == s->entries.end()) return;
  Release(std::move(*it));
  s->entries.erase(it);
  // Removing the last function also drops the native listener and the record. The pointer s
  // dangles after this call.
  if (s->entries.empty()) RemoveEventListener(ui);
}

bool UIEventManager::HasEventListener(Component* ui, const Fn& luafunc) const {
  const Subscription* s = Find(ui);
  if (!s || !luafunc) return false;
  return std::any_of(s->entries.begin(), s->entries.end(),
                     [&](const LuaTableAndFunction& e) { return e.luaf && e.luaf->sameValue(*luafunc); });
}

// A record is enough of an answer: Register always puts a function in it, and removing the last
// one erases it.
bool UIEventManager::HasEventListener(Component* ui) const { return Find(ui) != nullptr; }

void UIEventManager::SetButtonSound(Button* button, const std::string& sound) {
  if (sound.empty()) {
    Util::LogWarning("sound must not be empty!");
    return;
  }
  // The bundle prefix is added here, so "tap" is stored as "common/tap"; the default sound's
  // constant already includes it.
  if (button) buttonSounds_[button] = "common/" + sound;
}

void UIEventManager::RemoveButtonSound(Button* button) { buttonSounds_.erase(button); }

void UIEventManager::PlayClickSound(Button* button) {
  auto it = buttonSounds_.find(button);
  const std::string sound = it != buttonSounds_.end() ? it->second : std::string(kDefaultClickSound);
  if (auto* sounds = facade() ? facade()->GetManager<SoundManager>(ManagerName::Sound) : nullptr)
    sounds->PlayEffectSound(sound, "common", 1);
}

// The throttle is shared by the buttons of this manager. An ignored click leaves lastClickTime_
// alone, so rapid clicking doesn't prolong the wait: with an interval of 0.2 and a click accepted
// at 10.0, one at 10.1 is dropped and one at 10.3 passes. With the time scale at 0 the clock
// stands still, so the test is skipped.
void UIEventManager::ClickListener(Button* button) {
  const double now = gameTime();
  const double scale = platform::engine().time().timeScale;
  if (scale > 0 && now - lastClickTime_ < AppConst::clickInterval) return;
  lastClickTime_ = static_cast<float>(now);
  PlayClickSound(button);
  Subscription* s = Find(button);
  if (!s) return;
  // The copy also holds the references, so a function that an earlier handler removes during this
  // click is still called.
  const auto entries = s->entries;  // a handler may change the list
  for (const auto& e : entries) {
    guarded("a click handler", [&] {
      if (e.table)
        Lua::callLua<void>(*e.luaf, e.table, button);
      else
        Lua::callLua<void>(*e.luaf, button);
    });
  }
}

// Looks the record up again on every round, since a handler may remove it or make the vector
// reallocate. A function appended by a handler is reached within the same event.
template <class V>
void UIEventManager::ValueChangeListener(Component* control, const V& value) {
  for (std::size_t i = 0;; ++i) {
    Subscription* s = Find(control);
    if (!s || i >= s->entries.size()) return;
    // A copy, so the function and table outlive the entry if the handler removes it during the
    // call.
    const LuaTableAndFunction e = s->entries[i];
    guarded("a value handler", [&] {
      if (e.table)
        Lua::callLua<void>(*e.luaf, e.table, control, value);
      else
        Lua::callLua<void>(*e.luaf, control, value);
    });
  }
}

void UIEventManager::AddEventTriggerListener(platform::EventTrigger* trigger, int eventID, const Fn& luaf) {
  AddEventTriggerListenerEx(trigger, eventID, luaf, nullptr);
}

// Detaches the native entry and releases the script references; erasing the map element is left to
// the caller. Clearing the fields means a second call finds nothing to do.
void UIEventManager::DropTrigger(TriggerFunction& t) {
  if (t.removeListeners) t.removeListeners();
  t.removeListeners = nullptr;
  if (t.luaf) Release({t.luat, t.luaf});
  t.luaf = nullptr;
  t.luat = nullptr;
}

void UIEventManager::AddEventTriggerListenerEx(platform::EventTrigger* trigger, int eventID, const Fn& luaf,
                                               const Table& luat) {
  if (!trigger || trigger->destroyed()) return;
  auto& handlers = triggerHandlers_[trigger];
  // The old handler is detached before the new entry is added; otherwise both native entries would
  // call OnTrigger for this code.
  if (auto old = handlers.find(eventID); old != handlers.end()) {
    DropTrigger(old->second);
    handlers.erase(old);
  }
  auto entry = trigger->addEntry(static_cast<platform::PointerEventType>(eventID));
  std::weak_ptr<Component> self = weak();
  // Whether a table was given is fixed at registration and decides the number of arguments the
  // script function gets.
  const bool ex = luat != nullptr;
  entry->callback.addListener([this, self, trigger, eventID, ex](platform::PointerEventData& data) {
    if (!self.expired()) OnTrigger(trigger, eventID, data, ex);
  });
  TriggerFunction t;
  t.trigger.reset(trigger);
  t.eventID = eventID;
  t.eventEntry = entry;
  platform::Handle<platform::EventTrigger> h(trigger);
  // The closure shares ownership of the entry, so it can clear its listeners even when the trigger
  // is gone; the trigger itself is reached through a handle.
  t.removeListeners = [h, entry] {
    entry->callback.removeAllListeners();
    if (auto* tr = h.get()) tr->removeEntry(entry);
  };
  t.luaf = luaf;
  t.luat = luat;
  handlers[eventID] = std::move(t);
}

// Pointer-down alone is throttled, with one timestamp for all triggers. Other codes pass straight
// on, so the pointer-up after a dropped pointer-down still reaches its handler.
void UIEventManager::OnTrigger(platform::EventTrigger* trigger, int code, platform::PointerEventData& data, bool ex) {
  if (code == static_cast<int>(platform::PointerEventType::PointerDown)) {
    const double now = gameTime();
    if (now - lastTriggerTime_ < AppConst::clickInterval) return;
    lastTriggerTime_ = static_cast<float>(now);
  }
  auto hs = triggerHandlers_.find(trigger);
  if (hs == triggerHandlers_.end()) return;
  auto h = hs->second.find(code);
  if (h == hs->second.end() || !h->second.luaf) return;
  // Local copies keep the function and table alive if the handler removes or replaces itself
  // during the call.
  const Fn luaf = h->second.luaf;
  const Table luat = h->second.luat;
  const platform::PointerEventData copy = data;
  guarded("a pointer handler", [&] {
    // The table comes last here, whereas click and value handlers receive it as their first
    // argument.
    if (ex)
      Lua::callLua<void>(*luaf, trigger, code, copy, luat);
    else
      Lua::callLua<void>(*luaf, trigger, code, copy);
  });
}

void UIEventManager::RemoveEventTriggerListener(platform::EventTrigger* trigger, int eventID) {
  auto hs = triggerHandlers_.find(trigger);
  if (hs == triggerHandlers_.end()) return;
  auto h = hs->second.find(eventID);
  if (h == hs->second.end()) return;
  DropTrigger(h->second);
  hs->second.erase(h);
  // Dropping the empty inner map keeps no key behind for a trigger without handlers.
  if (hs->second.empty()) triggerHandlers_.erase(hs);
}

// Erasing inside the loops would invalidate their iterators, so the maps are cleared afterwards.
// Button sounds are kept.
void UIEventManager::RemoveAllListener() {
  for (auto& [control, s] : behaviours_) Unsubscribe(s);
  behaviours_.clear();
  for (auto& [trigger, handlers] : triggerHandlers_)
    for (auto& [code, t] : handlers) DropTrigger(t);
  triggerHandlers_.clear();
}

}  // namespace Shell
