// UIEventManager: script functions on UI controls and pointer events (registered as
// "UIEventManager").
//
// Controls: buttons (click), scroll views (normalised position), toggles (bool), dropdowns
// (index) and text inputs (end of editing, or every change with AddInputListener). A
// control is subscribed to its event from its first registered function until it has none.
// Button clicks share one throttle: with the time scale above 0, a click less than
// AppConst.clickInterval seconds of game time after the last accepted one is ignored; each
// accepted click plays the button's sound (or "common/u_000_001-1") as an effect from the
// bundle group "common", then calls a copy of the button's list, so a handler may change
// the list. Value changes walk the live list, unthrottled.
//
// Pointer events of an event trigger: one handler per trigger and event code; pointer-down
// has its own throttle on game time (ignoring the time scale: while the game is paused,
// after one accepted pointer-down the others wait until time runs again).
//
// A script function that raises an error is logged (with the Lua traceback) and the other
// functions of the same event still run. Removed entries keep their script references
// until the end of the frame, so a function that removes itself finishes its call first.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boot/base.h"
#include "platform/event_system.h"
#include "platform/math_types.h"
#include "platform/ui/event.h"
#include "platform/ui/handle.h"

namespace platform {
class ComponentFactory;
class Button;
class EventTrigger;
class GameObject;
}  // namespace platform

namespace Shell {

namespace Lua {
class LuaFunctionRef;
class LuaTableRef;
}  // namespace Lua

struct LuaTableAndFunction {
  std::shared_ptr<Lua::LuaTableRef> table;
  std::shared_ptr<Lua::LuaFunctionRef> luaf;
};

class UIEventManager : public Manager {
 public:
  using Fn = std::shared_ptr<Lua::LuaFunctionRef>;
  using Table = std::shared_ptr<Lua::LuaTableRef>;

  static constexpr const char* kDefaultClickSound = "common/u_000_001-1";

  static void Register(platform::ComponentFactory& factory);

  void AddClick(platform::GameObject* go, const Fn& luafunc);
  void AddClick2(platform::GameObject* go, const Fn& luafunc, const Table& luat);
  void AddEventListener(platform::Component* ui, const Fn& luafunc, const Table& table = nullptr);
  void AddInputListener(platform::Component* ui, const Fn& luafunc);
  void RemoveClick(platform::GameObject* go);
  void RemoveEventListener(platform::Component* ui);
  void RemoveEventListener(platform::Component* ui, const Fn& luafunc);
  bool HasEventListener(platform::Component* ui, const Fn& luafunc) const;
  bool HasEventListener(platform::Component* ui) const;
  void SetButtonSound(platform::Button* button, const std::string& sound);
  void RemoveButtonSound(platform::Button* button);
  void AddEventTriggerListener(platform::EventTrigger* trigger, int eventID, const Fn& luaf);
  void AddEventTriggerListenerEx(platform::EventTrigger* trigger, int eventID, const Fn& luaf, const Table& luat);
  void RemoveEventTriggerListener(platform::EventTrigger* trigger, int eventID);
  void RemoveAllListener();

  // What the click throttle remembers (game time).
  float lastClickTime() const { return lastClickTime_; }
  float lastTriggerTime() const { return lastTriggerTime_; }
  std::size_t subscribedControls() const { return behaviours_.size(); }
  std::size_t pendingReleases() const { return clears_.size(); }

 protected:
  void onDestroy() override;

 private:
  struct Subscription {
    platform::Handle<platform::Component> control;
    std::vector<LuaTableAndFunction> entries;
    std::vector<std::function<void()>> unsubscribe;  // removes the control's listeners
  };
  struct TriggerFunction {
    platform::Handle<platform::Component> trigger;
    int eventID = 0;
    std::shared_ptr<void> eventEntry;  // the trigger's entry
    std::function<void()> removeListeners;
    Fn luaf;
    Table luat;
  };

  void Register(platform::Component* ui, const Fn& luafunc, const Table& table, bool everyChange);
  Subscription* Find(platform::Component* ui);
  const Subscription* Find(platform::Component* ui) const;
  void Unsubscribe(Subscription& s);
  void Release(LuaTableAndFunction entry);
  void ClickListener(platform::Button* button);
  template <class V>
  void ValueChangeListener(platform::Component* control, const V& value);
  void OnTrigger(platform::EventTrigger* trigger, int code, platform::PointerEventData& data, bool ex);
  void PlayClickSound(platform::Button* button);
  void DropTrigger(TriggerFunction& t);

  std::map<const platform::Component*, Subscription> behaviours_;
  std::vector<LuaTableAndFunction> clears_;
  bool releaseScheduled_ = false;
  std::map<const platform::Component*, std::map<int, TriggerFunction>> triggerHandlers_;
  std::map<const platform::Component*, std::string> buttonSounds_;
  float lastClickTime_ = 0;
  float lastTriggerTime_ = -100;
};

}  // namespace Shell
