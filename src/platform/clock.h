// Where the engine's time comes from.
//
// The engine reads now() once at the start of every frame and asks the clock to pace the
// frame before it begins. A real clock sleeps until the frame is due; a manual clock never
// sleeps and simply moves on by a fixed step, so a test can cover minutes of game time in
// milliseconds and every run is repeatable.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform {

// How other threads tell an idling frame loop that something is ready for the main thread.
// Threads doing work the main thread waits on (transfers, copies) count it with workBegun()
// and workEnded() and call notify() whenever a piece of it ends; the loop idles only while
// such work is under way, so an unpaced game with nothing in flight still runs flat out.
class FrameWake {
 public:
  // Any thread.
  void notify() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_one();
  }
  void workBegun() { working_.fetch_add(1, std::memory_order_relaxed); }
  void workEnded() {
    working_.fetch_sub(1, std::memory_order_relaxed);
    notify();
  }
  bool working() const { return working_.load(std::memory_order_relaxed) > 0; }
  // Main thread: returns true at once, or as soon as notify() is called within `seconds`;
  // false after `seconds` with no notify. Either way the wake is consumed.
  bool wait(double seconds) {
    std::unique_lock lock(mutex_);
    const bool woken = cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return woken_; });
    woken_ = false;
    return woken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::atomic<int> working_{0};
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock was made.
  virtual double now() const = 0;
  // Called before each frame: returns once the frame that began at frameStart has lasted
  // interval seconds (interval <= 0: no pacing).
  virtual void waitForFrame(double frameStart, double interval) = 0;
  // Wall seconds since the clock was made, for watchdogs over work that runs in real time
  // (transfers, copies). A clock whose time is the wall, or stands for it, answers now().
  virtual double wallNow() const { return now(); }
  // After waitForFrame, for an unpaced frame while other threads work and the main thread only
  // waits on them: returns once `wake` is notified, but not before minWall wall seconds after
  // frameStart, or at the latest maxWall after it. Frames whose pacing already lasts minWall,
  // and clocks whose time is not the wall (manual, simulated), return at once.
  virtual void idle(FrameWake& wake, double frameStart, double interval, double minWall, double maxWall) {
    (void)wake, (void)frameStart, (void)interval, (void)minWall, (void)maxWall;
  }
};

// Wall time from std::chrono::steady_clock; sleeps to hold the frame rate. With a speed
// above 1 time runs that many times faster than the wall (a fast-forward that still leaves
// real transfers real time to finish, unlike a manual clock).
class RealClock final : public Clock {
 public:
  // speed > 0; throws std::invalid_argument otherwise.
  explicit RealClock(double speed = 1);
  double now() const override;
  void waitForFrame(double frameStart, double interval) override;
  // The wall itself, whatever the speed.
  double wallNow() const override;
  void idle(FrameWake& wake, double frameStart, double interval, double minWall, double maxWall) override;

 private:
  std::chrono::steady_clock::time_point start_;
  double speed_;
};

// Test time: starts at 0, moves on by `step` seconds per frame and by whatever advance()
// adds. Time is kept as a frame count times the step plus the extra advances, so long runs
// don't drift.
class ManualClock final : public Clock {
 public:
  // step > 0; throws std::invalid_argument otherwise.
  explicit ManualClock(double step);
  double now() const override;
  // Moves on by one step; frameStart and interval are ignored.
  void waitForFrame(double frameStart, double interval) override;
  // Adds dt seconds at once (dt >= 0), as a stall between two frames would.
  void advance(double dt);
  double step() const { return step_; }

 private:
  double step_;
  long long frames_ = 0;
  double extra_ = 0;
};

// A simulated run: game time moves on by `step` a frame with no wait, as a ManualClock's does,
// while the wall is measured apart (the steady clock unless another source is given), so a
// watchdog over a real transfer does not see a minute pass in a second.
class SimulatedClock final : public Clock {
 public:
  // step > 0; throws std::invalid_argument otherwise. wall: seconds, any origin.
  explicit SimulatedClock(double step, std::function<double()> wall = {});
  double now() const override;
  void waitForFrame(double frameStart, double interval) override;
  double wallNow() const override;

 private:
  double step_;
  long long frames_ = 0;
  std::function<double()> wall_;
  double wallStart_;
};

}  // namespace platform
