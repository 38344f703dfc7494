#include "scripting/tick_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "boot/util_log.h"

namespace Shell {

namespace {
constexpr std::size_t kNotRunning = static_cast<std::size_t>(-1);
}

void TickManager::AddTick(TickAction action) {
  if (action) actions.push_back(std::move(action));
}

void TickManager::RemoveTick(const TickAction& action) {
  auto it = std::find(actions.begin(), actions.end(), action);
  if (it == actions.end()) return;
  const auto at = static_cast<std::size_t>(it - actions.begin());
  actions.erase(it);
  // Keep the running position on the same next action.
  if (running_ != kNotRunning && at <= running_) --running_;
}

void TickManager::Update() {
  // Nested Update (an action calling it) would confuse the running position; run flat.
  if (running_ != kNotRunning) return;
  for (running_ = 0; running_ < actions.size(); ++running_) {
    const TickAction action = actions[running_];  // the list may change while it runs
    try {
      (*action)();
    } catch (const std::exception& e) {
      Util::LogError(std::string("TickManager.Update: a tick action failed: ") + e.what());
    }
  }
  running_ = kNotRunning;
}

void TickManager::Clear() {
  actions.clear();
  running_ = kNotRunning;
}

}  // namespace Shell
