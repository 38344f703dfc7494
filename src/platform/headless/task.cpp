/*
 * Connects coroutine tasks to the engine that resumes them. Awaiting a task passes the outer
 * task's state inward and starts the inner one at once; when the inner one finishes, control goes
 * straight back to the outer. A wait records the coroutine it suspends as the leaf of that shared
 * state and hands the engine the condition to resume on.
 */
#include "platform/task.h"

#include <stdexcept>
#include <utility>

#include "platform/headless/engine_internal.h"

namespace platform {

// ---- Task ----

Task::Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle finished) noexcept {
  auto& promise = finished.promise();
  // Only a task that nobody awaits marks the state finished; an inner task ending must leave the
  // whole chain running.
  if (promise.continuation) return promise.continuation;
  if (promise.state) promise.state->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Task::Awaiter::await_suspend(Handle outer) noexcept {
  // The state must be in place before the inner task runs, because its waits read it from their
  // own promise.
  inner.promise().state = outer.promise().state;
  inner.promise().continuation = outer;
  return inner;
}

void Task::Awaiter::await_resume() const {
  // An error in the inner task surfaces here, inside the outer coroutine.
  if (inner && inner.promise().error) std::rethrow_exception(inner.promise().error);
}

// ---- TaskHandle ----

void TaskHandle::stop() {
  if (auto state = state_.lock()) state->engine->stop(state);
}

bool TaskHandle::done() const {
  auto state = state_.lock();
  // An expired state counts as done.
  return !state || state->finished || state->stopped;
}

// ---- waits ----

void WaitFor::await_suspend(Task::Handle handle) {
  detail::TaskState* state = handle.promise().state;
  // With nested tasks this is the innermost coroutine, the one to resume.
  state->leaf = handle;
  state->engine->suspend(*state, std::move(wait_));
}

namespace {
WaitFor make(detail::Wait::Kind kind, double seconds = 0) {
  detail::Wait w;
  w.kind = kind;
  w.seconds = seconds;
  return WaitFor(std::move(w));
}
}  // namespace

WaitFor nextFrame() { return make(detail::Wait::Kind::NextFrame); }
WaitFor nextFixedUpdate() { return make(detail::Wait::Kind::FixedUpdate); }
WaitFor endOfFrame() { return make(detail::Wait::Kind::EndOfFrame); }
WaitFor waitSeconds(double seconds) { return make(detail::Wait::Kind::GameSeconds, seconds); }
WaitFor waitSecondsRealtime(double seconds) { return make(detail::Wait::Kind::RealSeconds, seconds); }

WaitFor waitUntil(std::function<bool()> predicate) {
  if (!predicate) throw std::invalid_argument("waitUntil: empty predicate");
  detail::Wait w;
  w.kind = detail::Wait::Kind::Predicate;
  w.predicate = std::move(predicate);
  return WaitFor(std::move(w));
}

WaitFor awaitRequest(std::shared_ptr<WebRequest> request) {
  if (!request) throw std::invalid_argument("awaitRequest: null request");
  detail::Wait w;
  w.kind = detail::Wait::Kind::Request;
  w.request = std::move(request);
  return WaitFor(std::move(w));
}

}  // namespace platform
