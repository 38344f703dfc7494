/*
 * Supplies the frame loop's time from three sources: a steady clock run at a chosen speed, a step
 * counter that can also be pushed forward by hand, and a step counter paired with a separate wall
 * time. The engine calls waitForFrame() before it reads now(), so the counting clocks move exactly
 * one step per frame and don't sleep.
 */
#include "platform/clock.h"

#include <stdexcept>
#include <thread>

namespace platform {

RealClock::RealClock(double speed) : start_(std::chrono::steady_clock::now()), speed_(speed) {
  // Written as a negation so that NaN is rejected too.
  if (!(speed > 0)) throw std::invalid_argument("RealClock: the speed must be positive");
}

double RealClock::now() const {
  return speed_ * std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double RealClock::wallNow() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void RealClock::waitForFrame(double frameStart, double interval) {
  if (interval <= 0) return;
  const double due = frameStart + interval;
  const double left = due - now();
  // The remainder is in clock seconds and the sleep in wall seconds: at speed 2, 0.02 left means
  // sleeping 0.01.
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left / speed_));
}

void RealClock::idle(FrameWake& wake, double frameStart, double interval, double minWall, double maxWall) {
  // The normal frame pacing already keeps frames at least minWall apart, so no further wait is
  // needed.
  if (interval > 0 && interval / speed_ >= minWall) return;
  // frameStart counts clock seconds, while minWall and maxWall are wall seconds.
  const double startWall = frameStart / speed_;
  // Wakes that come sooner are taken together: nothing is gained by a frame for each one.
  const double spacing = startWall + minWall - wallNow();
  if (spacing > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spacing));
  const double left = startWall + maxWall - wallNow();
  wake.wait(left > 0 ? left : 0);
}

ManualClock::ManualClock(double step) : step_(step) {
  if (!(step > 0)) throw std::invalid_argument("ManualClock: the step must be positive");
}

// Multiplying the frame count avoids the rounding error that repeated adding would build up.
double ManualClock::now() const { return static_cast<double>(frames_) * step_ + extra_; }

void ManualClock::waitForFrame(double, double) { ++frames_; }

void ManualClock::advance(double dt) {
  if (!(dt >= 0)) throw std::invalid_argument("ManualClock::advance: dt must not be negative");
  extra_ += dt;
}

namespace {
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// An empty wall function falls back to the steady clock. wallStart_ calls wall_, so wall_ must
// stay declared before it in the class.
SimulatedClock::SimulatedClock(double step, std::function<double()> wall)
    : step_(step), wall_(wall ? std::move(wall) : steadySeconds), wallStart_(wall_()) {
  if (!(step > 0)) throw std::invalid_argument("SimulatedClock: the step must be positive");
}

double SimulatedClock::now() const { return static_cast<double>(frames_) * step_; }

void SimulatedClock::waitForFrame(double, double) { ++frames_; }

double SimulatedClock::wallNow() const { return wall_() - wallStart_; }

}  // namespace platform
