// EventTriggerBehaviour and DragBehaviour: the two pointer components of the UI event bridge.
//
// EventTriggerBehaviour owns the pointer-event handlers of one scene object (its event
// trigger, added when missing), one script function per event code, each called with
// (event data, the object); pointer-down has the component's own throttle on game time.
//
// DragBehaviour lets a UI element be dragged as a copy: while isOpen is not 0, the first
// drag event makes a copy of the element under the panel root (layer "UI") and every drag
// moves it to the pointer and calls the element's table function StartDrag(table); at the
// end of the drag the copy goes, and every other draggable element under that root is
// tested against the pointer: one that contains it and has a table gets
// AcceptDrag(its table, the dragged element's table); each one that does not makes the
// dragged element's EndDrag(table) run once. A failing script function is logged and the
// drag goes on. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/event_system.h"
#include "platform/ui/controls.h"
#include "platform/ui/handle.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

namespace Lua {
class LuaFunctionRef;
class LuaTableRef;
}  // namespace Lua

class EventTriggerBehaviour : public platform::Component {
 public:
  using Fn = std::shared_ptr<Lua::LuaFunctionRef>;
  static void Register(platform::ComponentFactory& factory);

  void AddEventTriggerHandler(int eventID, const Fn& luaf);
  void RemoveEventTriggerHandler(int eventID);
  float lastTriggerTime() const { return lastTriggerTime_; }
  std::size_t HandlerCount() const { return handlers_.size(); }

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  struct Handler {
    std::shared_ptr<platform::EventTrigger::Entry> entry;
    Fn luaf;
  };
  void OnEvent(int code, platform::PointerEventData& data);
  platform::EventTrigger* Trigger();

  platform::Handle<platform::EventTrigger> trigger_;
  std::map<int, Handler> handlers_;
  float lastTriggerTime_ = -100;
};

class DragBehaviour : public platform::Component, public platform::PointerHandler {
 public:
  using Table = std::shared_ptr<Lua::LuaTableRef>;
  static void Register(platform::ComponentFactory& factory);

  int isOpen = 0;
  Table luat;
  platform::GameObject* dragCopy() const { return copy_.get(); }

  bool handlesPointerEvent(platform::PointerEventType type) const override;
  void onPointerEvent(platform::PointerEventType type, platform::PointerEventData& data) override;

 private:
  platform::GameObject* Par();
  void CallTable(const Table& table, const char* func, const Table& second);

  platform::Handle<platform::GameObject> par_;
  platform::Handle<platform::GameObject> copy_;
};

}  // namespace Shell
