// Resumable tasks: C++20 coroutines that the engine resumes on the main thread.
//
// A task is a function returning Task that uses co_await on the waits below:
//
//   Task fadeIn(Image* img) {
//     co_await waitSeconds(0.5);
//     img->show();
//     co_await nextFrame();
//   }
//   engine.startTask(fadeIn(img));            // or, tied to a component: startTask(...) on it
//
// A Task does nothing until it is started: Engine::startTask runs the body at once up to its
// first wait (as an engine coroutine does), then the frame loop resumes it. Every wait lasts
// at least until the next frame; only co_await of another Task continues at once when the
// inner task ends without waiting. An exception that leaves a nested task is rethrown at the
// co_await; one that leaves the outermost body ends the task and goes to the engine's task
// error handler.
//
// Write task bodies as functions (or lambdas without captures) that take what they need as
// parameters: a capturing lambda's captures die with the lambda, long before the task ends.
// The waits can only be awaited inside a Task.
//
// GCC 12 destroys a lambda written inside a co_await expression twice when the task is
// stopped during that wait (`co_await waitUntil([&] { ... })` crashes at shutdown). Build the
// wait first, then await it: `WaitFor done = waitUntil([&] { ... }); co_await done;`.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace platform {

class WebRequest;

namespace detail {
struct TaskState;

struct Wait {
  enum class Kind { NextFrame, FixedUpdate, EndOfFrame, GameSeconds, RealSeconds, Predicate, Request };
  Kind kind = Kind::NextFrame;
  double seconds = 0;
  std::function<bool()> predicate;
  std::shared_ptr<WebRequest> request;
};
}  // namespace detail

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    // Shared by every frame of one started task (the outermost one and those it awaits).
    // The engine's record of the task, which owns the outermost frame and so outlives them all.
    detail::TaskState* state = nullptr;
    // The frame that awaits this one, resumed when this one ends.
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  // co_await of a nested task: starts it now, continues when it ends, rethrows its error.
  struct Awaiter {
    Handle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept;
    void await_resume() const;
  };

  Task() = default;
  Task(Task&& other) noexcept;
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  bool valid() const { return static_cast<bool>(handle_); }
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

 private:
  friend class Engine;
  explicit Task(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// A started task, as Engine::startTask returns it. Copyable; holds no ownership, so a
// handle outliving its task (or the engine) simply reads done().
class TaskHandle {
 public:
  TaskHandle() = default;
  // Ends the task: it is never resumed again and its frames are released (at once, or when
  // the body reaches its next wait if it is the one calling stop()). No effect when done.
  void stop();
  // True once the task ended, failed or was stopped (also for a default-made handle).
  bool done() const;

 private:
  friend class Engine;
  explicit TaskHandle(std::weak_ptr<detail::TaskState> state) : state_(std::move(state)) {}
  std::weak_ptr<detail::TaskState> state_;
};

// One wait. Awaiting it suspends the task; the engine resumes it when the wait is over.
class [[nodiscard]] WaitFor {
 public:
  explicit WaitFor(detail::Wait wait) : wait_(std::move(wait)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle handle);
  void await_resume() const noexcept {}

 private:
  detail::Wait wait_;
};

// The next frame, after the updates.
WaitFor nextFrame();
// The next fixed-update step, after its callbacks.
WaitFor nextFixedUpdate();
// The end of this frame (of the next one when already at the end of this frame), after
// the overlay was drawn and before deferred destruction.
WaitFor endOfFrame();
// `seconds` of game time (scaled by the time scale); checked once a frame, after the
// updates; <= 0 waits one frame.
WaitFor waitSeconds(double seconds);
// `seconds` of clock time, whatever the time scale.
WaitFor waitSecondsRealtime(double seconds);
// Until the predicate returns true; it is first checked in the next frame, then once a
// frame after the updates. A predicate that throws fails the task.
WaitFor waitUntil(std::function<bool()> predicate);
// Until request->isDone(); polled once a frame after the updates. Throws
// std::invalid_argument for a null request.
WaitFor awaitRequest(std::shared_ptr<WebRequest> request);

}  // namespace platform
