#include "scripting/timer_manager.h"

#include <algorithm>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/object_desc.h"

namespace Shell {

void TimerManager::Register(platform::ComponentFactory& factory) { factory.add<TimerManager>("TimerManager"); }

void TimerManager::start() { StartTimer(static_cast<float>(AppConst::TimerInterval)); }

void TimerManager::StartTimer(float value) {
  interval_ = value;
  cancelInvoke("Run");
  if (!(value > 0)) {
    Util::LogWarning("TimerManager.StartTimer: the interval must be above 0, the timer stays stopped");
    return;
  }
  invokeRepeating("Run", 0, value, [this] { Run(); });
}

void TimerManager::StopTimer() { cancelInvoke("Run"); }

bool TimerManager::Listed(const std::shared_ptr<TimerInfo>& info) const {
  return info && std::find(timers_.begin(), timers_.end(), info) != timers_.end();
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (info && !Listed(info)) timers_.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Listed(info)) info->delete_ = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Listed(info)) info->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Listed(info)) info->delete_ = false;
}

void TimerManager::Run() {
  const auto snapshot = timers_;  // an update may add records
  for (const auto& info : snapshot) {
    if (info->delete_ || info->stop) continue;
    if (info->target) info->target->TimerUpdate();
    ++info->tick;
  }
  for (std::size_t i = timers_.size(); i-- > 0;)
    if (timers_[i]->delete_) timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace Shell
