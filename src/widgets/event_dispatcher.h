// Bases.EventDispatcher: a process-wide registry of named events and their listeners.
//
// A listener is an argument-less script function; two listeners are the same when they
// are the same Lua function. Each list holds a listener at most once, in registration
// order. Removing one installs a new list, and Dispatch walks the count taken before it
// starts, so a listener that adds or removes listeners during a dispatch does not change
// that dispatch. The map itself may be dropped entirely (RemoveEventListeners without a
// name). Main thread only; no locks.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scripting/script_value.h"

namespace Bases {

class EventDispatcher {
 public:
  using Listener = std::shared_ptr<Shell::ScriptFunction>;
  using ListenerList = std::shared_ptr<const std::vector<Listener>>;

  static void AddEventListener(const std::string& type, const Listener& listener);
  static void RegisterEventListener(const std::string& type, const Listener& listener);
  static void RemoveEventListener(const std::string& type, const Listener& listener);
  static void DeleteEventListener(const std::string& type, const Listener& listener);
  // With a name: that event's list goes. Without one (or with no map yet): the whole map.
  static void RemoveEventListeners(const std::optional<std::string>& type);
  // Calls every listener of `type` in order; `o` is not passed on. A listener's error
  // reaches the caller and ends this dispatch.
  static void Dispatch(const std::string& type, const Shell::ScriptValue& o = {});
  static bool HasEventListener(const std::string& type);

  // Whether the map exists (for tests of RemoveEventListeners).
  static bool HasMap() { return mEventListeners.has_value(); }

 private:
  static inline std::optional<std::map<std::string, ListenerList>> mEventListeners;
};

}  // namespace Bases
