// TickManager: the per-frame list of actions that the game manager runs once a frame.
//
// An action is a TickAction: a shared handle to a function, compared by the handle (not by
// what the function does), so the same handle added twice runs twice a frame and RemoveTick
// takes away its first occurrence. Keep the handle you added to remove it later.
//
// Update runs the actions in list order. An action added during Update runs in the same
// pass; one removed during Update before its turn does not run. An action that throws is
// logged as an error and the others still run. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Shell {

using TickAction = std::shared_ptr<const std::function<void()>>;

// A handle for fn, ready to pass to AddTick and later to RemoveTick.
inline TickAction MakeTickAction(std::function<void()> fn) {
  return std::make_shared<const std::function<void()>>(std::move(fn));
}

class TickManager {
 public:
  // Appends the action (a null handle is ignored).
  static void AddTick(TickAction action);
  // Removes the first occurrence of this handle, when present.
  static void RemoveTick(const TickAction& action);
  static void Update();

  static std::size_t Count() { return actions.size(); }
  // Forgets every action (tests, and a fresh boot in one process).
  static void Clear();

  static inline std::vector<TickAction> actions;

 private:
  // Position of the action Update is running; npos outside Update.
  static inline std::size_t running_ = static_cast<std::size_t>(-1);
};

}  // namespace Shell
