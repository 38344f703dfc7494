// TimerManager: the framework's repeating timer (registered as "TimeManager").
//
// At start it runs Run() at once and then every `interval` seconds of game time (1 by
// default; the scripts change it with StartTimer and stop it with StopTimer). Run() gives
// every listed record that is neither stopped nor deleted one timer update and one tick,
// in order, then drops the deleted records. The scripts use only the interval operations;
// the records are for shell code. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boot/base.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

// What a timer record drives.
class ITimerBehaviour {
 public:
  virtual ~ITimerBehaviour() = default;
  virtual void TimerUpdate() = 0;
};

struct TimerInfo {
  std::int64_t tick = 0;
  bool stop = false;
  bool delete_ = false;  // "delete" in the scripts' naming
  ITimerBehaviour* target = nullptr;
  std::string className;
};

class TimerManager : public Manager {
 public:
  static void Register(platform::ComponentFactory& factory);

  float Interval() const { return interval_; }
  void SetInterval(float value) { interval_ = value; }
  // A value of 0 or less stops the repetition instead (a repeating call needs a rate).
  void StartTimer(float value);
  void StopTimer();
  void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void Run();

  std::size_t Count() const { return timers_.size(); }

 protected:
  void start() override;

 private:
  bool Listed(const std::shared_ptr<TimerInfo>& info) const;
  float interval_ = 0;
  std::vector<std::shared_ptr<TimerInfo>> timers_;
};

}  // namespace Shell
