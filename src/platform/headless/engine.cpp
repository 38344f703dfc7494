/*
 * Runs the frames and keeps the tasks, delayed calls, listeners and posted messages that live
 * between them. runFrame() fixes the order of the phases, and later phases rely on what earlier
 * ones did, such as the time being advanced first. Callbacks may change the lists being walked, so
 * the loops use copies, fixed counts or removal marks. Exceptions from callbacks and tasks go to
 * error handlers and the frame carries on. Posted messages and pressed keys sit behind mutexes;
 * the other state is used without locks and belongs to the thread that runs the frames.
 */
#include "platform/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "platform/headless/engine_internal.h"
#include "platform/web_request.h"
#include "platform/ui/layout.h"

namespace platform {

namespace {

// Rethrowing is the way to look inside an exception_ptr; the pointer must not be null.
std::string exceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void printError(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "[engine] %s: %s\n", where.c_str(), what.c_str());
}

const char* listenerName(FramePhase phase) {
  switch (phase) {
    case FramePhase::FixedUpdate:
      return "FixedUpdate listener";
    case FramePhase::Update:
      return "Update listener";
    case FramePhase::LateUpdate:
      return "LateUpdate listener";
  }
  return "listener";
}

}  // namespace

// Whether Start has run is not part of this test. The phase loops check that themselves, while
// pause and quit also reach components that have not started.
bool ComponentAccess::canRun(const Component& c) {
  return c.enabled_ && !c.destroyed_ && c.gameObject_ && c.gameObject_->live();
}

std::string describe(const char* callback, const Component& c) {
  int status = 0;
  // The demangled name is allocated with malloc, hence the free() below. If demangling fails, the
  // raw type name is used.
  char* demangled = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
  std::string type = status == 0 && demangled ? demangled : typeid(c).name();
  std::free(demangled);
  std::string where = std::string(callback) + " of '";
  where += c.gameObject() ? c.gameObject()->path() : std::string("?");
  return where + "' (" + type + ")";
}

// ---------------------------------------------------------------------------------------
// Engine::Impl

Engine::Impl::Impl(Engine& engine, std::unique_ptr<Clock> c, double rate)
    : self(engine), clock(std::move(c)), targetFrameRate(rate), scene(engine) {
  // Tests the member, since the parameter c is already empty after the move.
  if (!clock) throw std::invalid_argument("Engine needs a clock");
  clockStart = clock->now();
  wallStart = clock->wallNow();
  lastFrameStart = clockStart;
  taskError = printError;
  callbackError = printError;
  undelivered = [](const PostedMessage& m, const std::string& reason) {
    std::fprintf(stderr, "[engine] message %s(\"%s\") to '%s' not delivered: %s\n", m.method.c_str(), m.text.c_str(),
                 m.target.c_str(), reason.c_str());
  };
}

void Engine::Impl::runFrame() {
  if (inFrame) throw std::logic_error("Engine::runFrame called from inside a frame");
  if (shutDown) throw std::logic_error("Engine::runFrame called after shutdown");
  inFrame = true;
  // Clears the flag even when an exception leaves the frame; otherwise each later runFrame() would
  // throw as if nested.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inFrame};

  advanceTime();
  deliverPosted();
  {
    // Keys pressed since the last frame become this frame's down keys, and clear() drops the old
    // ones that the swap moved over. A key is thus down for one frame, and one pressed during a
    // frame shows up in the next.
    std::lock_guard lock(keyMutex);
    down.swap(pressed);
    pressed.clear();
  }
  // Runs before the update phases, so a component gets Start ahead of its first Update. One added
  // during Update has to wait for the next frame.
  runStarts();
  runFixedSteps();
  runPhase(FramePhase::Update);
  runInvokes();
  resumeWaitingTasks();
  runPhase(FramePhase::LateUpdate);
  // Placed after LateUpdate so that layout changes made by the update callbacks are settled before
  // the overlay runs.
  layout::rebuildMarked(scene);
  audio.advanceTo(time.unscaledTime);
  runOverlay();
  runEndOfFrame();
  scene.processPendingDestroys();
  // A quit requested anywhere in the frame is held until here, after the other phases have
  // finished.
  if (quitRequested && !quitDelivered) deliverQuit();
}

void Engine::Impl::advanceTime() {
  const double interval = targetFrameRate > 0 ? 1.0 / targetFrameRate : 0;
  // lastFrameStart still holds the previous frame's start here, so the wait is measured from
  // there.
  clock->waitForFrame(lastFrameStart, interval);
  if (wake->working()) clock->idle(*wake, lastFrameStart, interval, idleMinWall, idleMaxWall);
  lastFrameStart = clock->now();
  const double now = lastFrameStart - clockStart;
  // Must come before unscaledTime is overwritten, as the delta is the difference from the previous
  // frame. With a time scale of 0.5, an unscaled delta of 0.02 moves game time by 0.01.
  time.unscaledDeltaTime = now - time.unscaledTime;
  time.unscaledTime = now;
  time.deltaTime = time.unscaledDeltaTime * time.timeScale;
  time.time += time.deltaTime;
  time.realtimeSinceStartup = now;
  time.wallSinceStartup = clock->wallNow() - wallStart;
  ++time.frameCount;
}

void Engine::Impl::deliverPosted() {
  std::vector<std::variant<PostedMessage, std::function<void()>>> batch;
  {
    std::lock_guard lock(postMutex);
    // Taking the whole batch out releases the lock before any callback runs. A posted function can
    // then post again without deadlock, and its message waits for the next frame.
    batch.swap(posted);
  }
  for (auto& item : batch) {
    if (auto* fn = std::get_if<std::function<void()>>(&item)) {
      guarded("posted function", *fn);
      continue;
    }
    const auto& m = std::get<PostedMessage>(item);
    GameObject* target = scene.find(m.target);
    if (!target) {
      if (undelivered) guarded("undelivered-message handler", [&] { undelivered(m, "no object"); });
      continue;
    }
    if (!target->sendMessage(m.method, m.text) && undelivered)
      guarded("undelivered-message handler", [&] { undelivered(m, "no receiver"); });
  }
}

void Engine::Impl::runStarts() {
  for (const auto& c : scene.liveComponents()) {
    if (ComponentAccess::started(*c) || !ComponentAccess::canRun(*c)) continue;
    // Marked before the call, so a Start that throws is not repeated, and the component still gets
    // its updates.
    ComponentAccess::markStarted(*c);
    call("Start", *c, [&] { ComponentAccess::start(*c); });
  }
}

void Engine::Impl::runFixedSteps() {
  const double step = time.fixedDeltaTime;
  // The most steps one frame may run: 0.1 over 0.03 is 3.33, so 4. The epsilon keeps a quotient a
  // hair above 5 from becoming 6, and at least one step is always allowed.
  const long long maxSteps =
      std::max<long long>(1, std::llround(std::ceil(time.maximumDeltaTime / step - kTimeEpsilon)));
  long long ran = 0;
  // With a step of 0.02 and a first frame of 0.05, steps run at 0.02 and 0.04, and the remaining
  // 0.01 carries over to the next frame.
  while (time.fixedTime + step <= time.time + kTimeEpsilon) {
    // With a limit of 5 steps of 0.02, a stall of 1 second simulates 0.1 and skips the other 0.9.
    if (ran == maxSteps) {
      time.fixedTime = time.time;  // drop the backlog rather than spiral
      break;
    }
    time.fixedTime += step;
    ++fixedSteps;
    ++ran;
    runPhase(FramePhase::FixedUpdate);
    const long long current = fixedSteps;
    for (const auto& s : std::vector(tasks)) {
      // A task that began to wait during this very step has waitFixedStep equal to current and
      // stays until the next one; without that test it could resume twice in a step.
      if (!s->waiting || s->wait.kind != detail::Wait::Kind::FixedUpdate || s->waitFixedStep >= current) continue;
      if (ownerGone(*s))
        stop(s);
      else
        resume(s);
    }
  }
}

void Engine::Impl::runPhase(FramePhase phase) {
  for (const auto& c : scene.liveComponents()) {
    // Checked right before each call, because an earlier callback in this loop may have disabled
    // or destroyed the component.
    if (!ComponentAccess::started(*c) || !ComponentAccess::canRun(*c)) continue;
    switch (phase) {
      case FramePhase::FixedUpdate:
        call("FixedUpdate", *c, [&] { ComponentAccess::fixedUpdate(*c); });
        break;
      case FramePhase::Update:
        call("Update", *c, [&] { ComponentAccess::update(*c); });
        break;
      case FramePhase::LateUpdate:
        call("LateUpdate", *c, [&] { ComponentAccess::lateUpdate(*c); });
        break;
    }
  }
  runListeners(phase);
}

void Engine::Impl::runListeners(FramePhase phase) {
  // The copy shares the listener records, so one removed by an earlier listener is seen as removed
  // and skipped. Listeners added meanwhile first run when their phase next comes round.
  for (const auto& l : std::vector(listeners)) {
    if (l->removed || l->phase != phase) continue;
    guarded(listenerName(phase), l->fn);
  }
  std::erase_if(listeners, [](const auto& l) { return l->removed; });
}

void Engine::Impl::runInvokes() {
  // Calls added by the functions below lie beyond this count and wait for the next frame. Indexing
  // is needed because such additions can reallocate the vector.
  const std::size_t count = invokes.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (invokes[i].cancelled) continue;
    auto owner = invokes[i].owner.lock();
    if (!owner || owner->destroyed()) {
      invokes[i].cancelled = true;
      continue;
    }
    if (time.time + kTimeEpsilon < invokes[i].due) continue;
    // Counted from the old due time, so lateness doesn't add up: due 1.0 at rate 0.5, called at
    // 1.1, is next due at 1.5. After a long frame it catches up by one call per frame. Updating
    // before the call also lets the function cancel itself, and a single call no longer counts as
    // pending while it runs.
    if (invokes[i].rate > 0)
      invokes[i].due += invokes[i].rate;
    else
      invokes[i].cancelled = true;
    auto fn = invokes[i].fn;  // the vector may grow during the call
    try {
      fn();
    } catch (...) {
      self.reportCallbackError(describe(("Invoke \"" + invokes[i].name + "\"").c_str(), *owner));
    }
  }
  std::erase_if(invokes, [](const Invoke& i) { return i.cancelled; });
}

void Engine::Impl::resumeWaitingTasks() {
  using Kind = detail::Wait::Kind;
  for (const auto& s : std::vector(tasks)) {
    // These two kinds are resumed by runFixedSteps() and by the end-of-frame queue.
    if (!s->waiting || s->wait.kind == Kind::FixedUpdate || s->wait.kind == Kind::EndOfFrame) continue;
    if (ownerGone(*s)) {
      stop(s);
      continue;
    }
    // A wait begun in frame 7 resumes in frame 8 at the earliest, so even a wait of 0 seconds or a
    // condition that already holds takes one frame.
    if (time.frameCount <= s->waitFrame) continue;
    bool ready = false;
    switch (s->wait.kind) {
      case Kind::NextFrame:
        ready = true;
        break;
      case Kind::GameSeconds:
        ready = time.time + kTimeEpsilon >= s->due;
        break;
      case Kind::RealSeconds:
        ready = time.realtimeSinceStartup + kTimeEpsilon >= s->due;
        break;
      case Kind::Request:
        ready = s->wait.request->isDone();
        break;
      case Kind::Predicate:
        // A predicate that throws ends its task: the error is reported and the coroutine is not
        // resumed.
        try {
          ready = s->wait.predicate();
        } catch (...) {
          reportTaskError(*s, std::current_exception());
          stop(s);
          continue;
        }
        break;
      case Kind::FixedUpdate:
      case Kind::EndOfFrame:
        break;
    }
    if (ready) resume(s);
  }
}

void Engine::Impl::runOverlay() {
  overlay.beginPass();
  for (const auto& c : scene.liveComponents()) {
    if (!ComponentAccess::started(*c) || !ComponentAccess::canRun(*c)) continue;
    call("OnGUI", *c, [&] { ComponentAccess::onGUI(*c, overlay); });
  }
}

void Engine::Impl::runEndOfFrame() {
  // Functions queued while the batch runs go to the emptied list and wait for the next frame. A
  // task that awaits the end of frame in a loop therefore runs once per frame.
  auto batch = std::move(endOfFrame);
  endOfFrame.clear();
  for (auto& fn : batch) guarded("end-of-frame function", fn);
}

void Engine::Impl::deliverQuit() {
  // Set first, so a requestQuit() from inside OnApplicationQuit doesn't deliver the callbacks
  // again.
  quitDelivered = true;
  for (const auto& c : scene.liveComponents()) {
    if (!ComponentAccess::canRun(*c)) continue;
    call("OnApplicationQuit", *c, [&] { ComponentAccess::onApplicationQuit(*c); });
  }
}

void Engine::Impl::shutdown() {
  if (shutDown) return;
  auto stopAll = [this] {
    for (const auto& s : std::vector(tasks)) stop(s);
    tasks.clear();  // only a task that is running right now can be left; its frames stay with it
  };
  // Tasks stop while the scene's objects still exist, since destroying their frames runs
  // destructors that may use them.
  stopAll();
  scene.destroyAll();
  stopAll();  // tasks started by onDestroy
  // Set after the scene is gone, so the second stopAll() catches late tasks; from here on start()
  // returns an empty handle.
  shutDown = true;
  invokes.clear();
  endOfFrame.clear();
  listeners.clear();
}

// ---- tasks ----

TaskHandle Engine::Impl::start(Task::Handle root, Component* owner) {
  Task task(root);  // owns the frame from here on
  // On the early returns below, task destroys the coroutine frame without ever resuming it.
  if (shutDown) return {};
  if (owner && (owner->destroyed() || !owner->gameObject() || !owner->gameObject()->activeInHierarchy())) {
    const std::string where = owner->gameObject() ? owner->gameObject()->path() : std::string("?");
    taskError("task", "Coroutine couldn't be started because the game object '" + where + "' is inactive");
    return {};
  }
  auto s = std::make_shared<detail::TaskState>();
  s->engine = this;
  s->leaf = root;
  // A plain pointer, because the state owns the frame and a shared one would form a cycle. It must
  // be set before the first resume, when the body may start to wait.
  root.promise().state = s.get();
  s->root = std::move(task);
  if (owner) {
    s->owned = true;
    // The weak pointer tells whether the owner still lives, the key is just compared by address,
    // and the name is saved for error reports made after the owner is gone.
    s->owner = owner->weak();
    s->ownerKey = owner;
    s->ownerName = owner->gameObject()->path();
  }
  // Listed before the first resume, because finish() removes it from the list if the task ends
  // right away. The body runs up to its first wait before the caller gets the handle.
  tasks.push_back(s);
  resume(s);
  return TaskHandle(s);
}

void Engine::Impl::suspend(detail::TaskState& s, detail::Wait&& wait) {
  if (s.stopped || s.finished) return;
  using Kind = detail::Wait::Kind;
  s.wait = std::move(wait);
  s.waiting = true;
  // These two marks let the resuming loops tell a fresh wait from one begun in an earlier frame or
  // fixed step.
  s.waitFrame = time.frameCount;
  s.waitFixedStep = fixedSteps;
  if (s.wait.kind == Kind::GameSeconds) s.due = time.time + s.wait.seconds;
  // Reads the clock now instead of the time stored at the frame's start, so the wait is not
  // shortened by the part of the frame already spent.
  if (s.wait.kind == Kind::RealSeconds) s.due = self.realtimeSinceStartup() + s.wait.seconds;
  if (s.wait.kind == Kind::EndOfFrame) {
    // The weak pointer keeps the queue from holding a finished task alive, and the checks skip a
    // task that was stopped in the meantime.
    endOfFrame.push_back([this, weak = s.weak_from_this()] {
      auto state = weak.lock();
      if (!state || !state->waiting || state->wait.kind != Kind::EndOfFrame) return;
      if (ownerGone(*state))
        stop(state);
      else
        resume(state);
    });
  }
}

void Engine::Impl::resume(const std::shared_ptr<detail::TaskState>& s) {
  if (s->finished || s->stopped) return;
  // The old wait must be cleared before resuming: the coroutine may call suspend() while it runs,
  // and clearing afterwards would wipe its new wait.
  s->waiting = false;
  s->wait = {};
  s->running = true;
  s->leaf.resume();
  s->running = false;
  // A task stopped during its own run is cleaned up here, once control has left its frames.
  if (s->finished || s->stopped) finish(s);
}

void Engine::Impl::stop(const std::shared_ptr<detail::TaskState>& s) {
  if (s->finished) return;
  if (!s->stopped) {
    s->stopped = true;
    s->waiting = false;
    s->wait = {};
  }
  // Destroying a coroutine that is executing is undefined behaviour, so a running task is only
  // marked and resume() finishes it.
  if (!s->running) finish(s);
}

void Engine::Impl::finish(const std::shared_ptr<detail::TaskState>& s) {
  // The reference may point into the tasks list, whose entry is erased on the next line.
  auto keep = s;
  std::erase(tasks, keep);
  std::exception_ptr error;
  // The error lives in the coroutine's promise, so it is copied out before the frames are
  // destroyed. A task that was stopped reports none.
  if (keep->finished && keep->root.valid()) error = keep->root.handle_.promise().error;
  Task frames = std::move(keep->root);  // destroying it releases every frame of the task
  keep->leaf = {};
  frames = Task();
  // Reported last, so the handler runs when the task is off the list and its locals are gone.
  if (error) reportTaskError(*keep, error);
}

// Deactivating the owner's object ends the task for good at its next check instead of pausing it.
// Merely disabling the component doesn't, and a task without an owner is not affected.
bool Engine::Impl::ownerGone(const detail::TaskState& s) const {
  if (!s.owned) return false;
  auto owner = s.owner.lock();
  return !owner || owner->destroyed() || !owner->gameObject() || !owner->gameObject()->activeInHierarchy();
}

void Engine::Impl::reportTaskError(const detail::TaskState& s, std::exception_ptr error) {
  const std::string where = s.owned ? "task of '" + s.ownerName + "'" : std::string("task");
  const std::string what = exceptionText(error);
  try {
    if (taskError) taskError(where, what);
  } catch (...) {
    printError("task error handler", exceptionText(std::current_exception()));
  }
}

// ---- delayed calls ----

void Engine::Impl::addInvoke(Component& owner, const std::string& name, double delay, double rate,
                             std::function<void()> fn) {
  if (owner.destroyed()) return;
  Invoke entry;
  entry.owner = owner.weak();
  entry.key = &owner;
  entry.name = name;
  // A negative delay counts as 0. Such a call added during Update still runs in the same frame,
  // because runInvokes() follows that phase.
  entry.due = time.time + std::max(0.0, delay);
  entry.rate = rate;
  entry.fn = std::move(fn);
  invokes.push_back(std::move(entry));
}

void Engine::Impl::cancelInvokes(const Component& owner, const std::string* name) {
  // Entries are only marked, since runInvokes() may be walking the vector by index and erasing
  // would shift the rest. It sweeps them out after its loop.
  for (auto& i : invokes)
    if (i.key == &owner && (!name || i.name == *name)) i.cancelled = true;
}

bool Engine::Impl::hasInvoke(const Component& owner, const std::string* name) const {
  return std::any_of(invokes.begin(), invokes.end(),
                     [&](const Invoke& i) { return !i.cancelled && i.key == &owner && (!name || i.name == *name); });
}

// ---------------------------------------------------------------------------------------
// Engine

Engine::Engine(std::unique_ptr<Clock> clock, double targetFrameRate)
    : impl_(std::make_unique<Impl>(*this, std::move(clock), targetFrameRate)) {}

// Shuts down while Impl is still whole, because destroy callbacks may call back into the engine.
Engine::~Engine() { impl_->shutdown(); }

Scene& Engine::scene() { return impl_->scene; }
Clock& Engine::clock() { return *impl_->clock; }
Overlay& Engine::overlay() { return impl_->overlay; }
AudioMixer& Engine::audio() { return impl_->audio; }
EventSystem& Engine::eventSystem() { return impl_->events; }

void Engine::runFrame() { impl_->runFrame(); }

RunOutcome Engine::run(double maxSeconds) { return run(nullptr, maxSeconds); }

// Runs at least one frame unless a quit is already pending, so maxSeconds = 0 gives exactly one. A
// quit takes precedence over the condition, and the condition over the time limit. The limit is in
// clock seconds, not wall seconds.
RunOutcome Engine::run(const std::function<bool()>& until, double maxSeconds) {
  const double start = realtimeSinceStartup();
  for (;;) {
    if (impl_->quitRequested) return RunOutcome::QuitRequested;
    runFrame();
    if (impl_->quitRequested) return RunOutcome::QuitRequested;
    if (until && until()) return RunOutcome::ConditionMet;
    if (realtimeSinceStartup() - start + kTimeEpsilon >= maxSeconds) return RunOutcome::TimeLimit;
  }
}

bool Engine::inFrame() const { return impl_->inFrame; }
double Engine::targetFrameRate() const { return impl_->targetFrameRate; }
void Engine::setTargetFrameRate(double rate) { impl_->targetFrameRate = rate; }

const Time& Engine::time() const { return impl_->time; }

void Engine::setTimeScale(double scale) {
  // Zero is allowed and freezes game time while unscaled time goes on; NaN is refused.
  if (!(scale >= 0)) throw std::invalid_argument("time scale must not be negative");
  impl_->time.timeScale = scale;
}

void Engine::setFixedDeltaTime(double step) {
  // runFixedSteps() divides by this value, so zero must not get in.
  if (!(step > 0)) throw std::invalid_argument("fixed delta time must be positive");
  impl_->time.fixedDeltaTime = step;
}

void Engine::setMaximumDeltaTime(double seconds) {
  if (!(seconds > 0)) throw std::invalid_argument("maximum delta time must be positive");
  impl_->time.maximumDeltaTime = seconds;
}

double Engine::realtimeSinceStartup() const { return impl_->clock->now() - impl_->clockStart; }

void Engine::requestQuit(int exitCode) {
  // The first request sets the exit code and later ones don't change it.
  if (!impl_->quitRequested) {
    impl_->quitRequested = true;
    impl_->exitCode = exitCode;
  }
  // Outside a frame the callbacks run at once; inside one, runFrame() delivers them at its end.
  if (!impl_->inFrame && !impl_->quitDelivered && !impl_->shutDown) impl_->deliverQuit();
}

bool Engine::quitRequested() const { return impl_->quitRequested; }
int Engine::exitCode() const { return impl_->exitCode; }

void Engine::setPaused(bool paused) {
  // Pausing just informs the components; runFrame() doesn't look at the flag.
  if (paused == impl_->paused) return;
  impl_->paused = paused;
  for (const auto& c : impl_->scene.liveComponents()) {
    if (!ComponentAccess::canRun(*c)) continue;
    impl_->call("OnApplicationPause", *c, [&] { ComponentAccess::onApplicationPause(*c, paused); });
  }
}

bool Engine::paused() const { return impl_->paused; }

void Engine::postMessage(std::string target, std::string method, std::string text) {
  {
    std::lock_guard lock(impl_->postMutex);
    impl_->posted.emplace_back(PostedMessage{std::move(target), std::move(method), std::move(text)});
  }
  // Notified after the lock is released, so a thread that wakes up doesn't run straight into a
  // held mutex.
  impl_->wake->notify();
}

void Engine::post(std::function<void()> fn) {
  {
    std::lock_guard lock(impl_->postMutex);
    impl_->posted.emplace_back(std::move(fn));
  }
  impl_->wake->notify();
}

const std::shared_ptr<FrameWake>& Engine::frameWake() const { return impl_->wake; }

void Engine::setIdleWait(double minWall, double maxWall) {
  if (!(minWall >= 0) || !(maxWall >= minWall)) throw std::invalid_argument("idle wait: need 0 <= min <= max");
  impl_->idleMinWall = minWall;
  impl_->idleMaxWall = maxWall;
}

void Engine::setUndeliveredMessageHandler(UndeliveredHandler handler) { impl_->undelivered = std::move(handler); }

void Engine::pressKey(KeyCode key) {
  {
    std::lock_guard lock(impl_->keyMutex);
    impl_->pressed.push_back(key);
  }
  impl_->wake->notify();
}

bool Engine::getKeyDown(KeyCode key) const {
  return std::find(impl_->down.begin(), impl_->down.end(), key) != impl_->down.end();
}

void Engine::atEndOfFrame(std::function<void()> fn) { impl_->endOfFrame.push_back(std::move(fn)); }

Engine::ListenerId Engine::addFrameListener(FramePhase phase, std::function<void()> fn) {
  auto l = std::make_shared<Impl::Listener>();
  l->id = impl_->nextListener++;
  l->phase = phase;
  l->fn = std::move(fn);
  impl_->listeners.push_back(l);
  return l->id;
}

void Engine::removeFrameListener(ListenerId id) {
  // Marked rather than erased, as this may be called from a listener; runListeners() removes it
  // after its loop. An unknown id has no effect.
  for (auto& l : impl_->listeners)
    if (l->id == id) l->removed = true;
}

TaskHandle Engine::startTask(Task task, Component* owner) {
  if (!task.valid()) throw std::invalid_argument("Engine::startTask: empty task");
  // Empties the caller's task, because start() wraps the handle in a new one and two owners would
  // destroy the frame twice.
  auto handle = std::exchange(task.handle_, {});
  return impl_->start(handle, owner);
}

void Engine::stopTasks(const Component& owner) {
  // Walks a copy, since stop() can erase entries from the list.
  for (const auto& s : std::vector(impl_->tasks))
    if (s->ownerKey == &owner) impl_->stop(s);
}

std::size_t Engine::taskCount() const { return impl_->tasks.size(); }

void Engine::setTaskErrorHandler(ErrorHandler handler) { impl_->taskError = std::move(handler); }
void Engine::setCallbackErrorHandler(ErrorHandler handler) { impl_->callbackError = std::move(handler); }

// Must be called from within a catch block, as it reports the exception being handled at that
// moment.
void Engine::reportCallbackError(const std::string& where) {
  const std::string what = exceptionText(std::current_exception());
  try {
    if (impl_->callbackError) impl_->callbackError(where, what);
  } catch (...) {
    // An exception thrown by the handler itself goes to stderr, so it can't break off the frame.
    printError("callback error handler", exceptionText(std::current_exception()));
  }
}

int Engine::screenWidth() const { return impl_->screenWidth; }
int Engine::screenHeight() const { return impl_->screenHeight; }

void Engine::setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("screen size must be positive");
  impl_->screenWidth = width;
  impl_->screenHeight = height;
}

ScreenSettings& Engine::screenSettings() { return impl_->screen; }
void Engine::unloadUnusedAssets() { ++impl_->unloadCount; }
int Engine::unloadUnusedAssetsCount() const { return impl_->unloadCount; }

}  // namespace platform
