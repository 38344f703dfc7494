// Internals shared by the desktop engine's files: the engine's state, the record of a
// started task, and access to the components' protected callbacks. Not part of the
// platform contract.
#pragma once

#include <coroutine>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine.h"

namespace platform {

// The scene and the frame loop call component callbacks through this.
struct ComponentAccess {
  static void awake(Component& c) { c.awake(); }
  static void onEnable(Component& c) { c.onEnable(); }
  static void start(Component& c) { c.start(); }
  static void update(Component& c) { c.update(); }
  static void lateUpdate(Component& c) { c.lateUpdate(); }
  static void fixedUpdate(Component& c) { c.fixedUpdate(); }
  static void onDisable(Component& c) { c.onDisable(); }
  static void onDestroy(Component& c) { c.onDestroy(); }
  static void onApplicationPause(Component& c, bool paused) { c.onApplicationPause(paused); }
  static void onApplicationQuit(Component& c) { c.onApplicationQuit(); }
  static void onGUI(Component& c, Overlay& o) { c.onGUI(o); }
  static void attached(Component& c) { c.attached(); }

  static bool started(const Component& c) { return c.started_; }
  static void markStarted(Component& c) { c.started_ = true; }
  // Enabled, not destroyed, on an object whose callbacks may run.
  static bool canRun(const Component& c);
};

// "Update of 'Canvas/Panel' (MyComponent)".
std::string describe(const char* callback, const Component& c);

namespace detail {

struct TaskState : std::enable_shared_from_this<TaskState> {
  Engine::Impl* engine = nullptr;
  Task root;                     // owns the outermost frame
  std::coroutine_handle<> leaf;  // the frame to resume
  Wait wait;
  bool waiting = false;
  long long waitFrame = 0;      // frame count when the wait began
  long long waitFixedStep = 0;  // fixed steps run when the wait began
  double due = 0;
  bool owned = false;
  std::weak_ptr<Component> owner;
  const Component* ownerKey = nullptr;
  std::string ownerName;
  bool running = false;
  bool finished = false;
  bool stopped = false;
};

}  // namespace detail

class Engine::Impl {
 public:
  Impl(Engine& self, std::unique_ptr<Clock> clock, double targetFrameRate);

  // Frame phases.
  void runFrame();
  void advanceTime();
  void deliverPosted();
  void runStarts();
  void runFixedSteps();
  void runPhase(FramePhase phase);
  void runListeners(FramePhase phase);
  void runInvokes();
  void resumeWaitingTasks();
  void runOverlay();
  void runEndOfFrame();
  void deliverQuit();
  void shutdown();

  // Tasks.
  TaskHandle start(Task::Handle root, Component* owner);
  void suspend(detail::TaskState& state, detail::Wait&& wait);
  void stop(const std::shared_ptr<detail::TaskState>& state);
  void resume(const std::shared_ptr<detail::TaskState>& state);
  void finish(const std::shared_ptr<detail::TaskState>& state);
  bool ownerGone(const detail::TaskState& state) const;
  void reportTaskError(const detail::TaskState& state, std::exception_ptr error);

  // Delayed calls.
  struct Invoke {
    std::weak_ptr<Component> owner;
    const Component* key = nullptr;
    std::string name;
    double due = 0;
    double rate = 0;  // 0: once
    std::function<void()> fn;
    bool cancelled = false;
  };
  void addInvoke(Component& owner, const std::string& name, double delay, double rate, std::function<void()> fn);
  void cancelInvokes(const Component& owner, const std::string* name);
  bool hasInvoke(const Component& owner, const std::string* name) const;

  // Runs a component callback; an exception goes to the callback error handler, described
  // only then (the description costs a demangling).
  template <class F>
  void call(const char* callback, Component& component, F&& fn) {
    try {
      fn();
    } catch (...) {
      self.reportCallbackError(describe(callback, component));
    }
  }

  template <class F>
  void guarded(const std::string& where, F&& fn) {
    try {
      fn();
    } catch (...) {
      self.reportCallbackError(where);
    }
  }

  Engine& self;
  std::unique_ptr<Clock> clock;
  double targetFrameRate;
  AudioMixer audio;  // before the scene: sources leave it when they are destroyed
  Scene scene;
  EventSystem events{self};
  Overlay overlay;
  Time time;
  double clockStart = 0;
  double wallStart = 0;
  double lastFrameStart = 0;
  std::shared_ptr<FrameWake> wake = std::make_shared<FrameWake>();
  double idleMinWall = 0.002;
  double idleMaxWall = 0.02;
  bool inFrame = false;
  bool shutDown = false;

  bool quitRequested = false;
  bool quitDelivered = false;
  int exitCode = 0;
  bool paused = false;

  std::mutex postMutex;  // guards posted
  std::vector<std::variant<PostedMessage, std::function<void()>>> posted;
  UndeliveredHandler undelivered;

  std::mutex keyMutex;  // guards pressed
  std::vector<KeyCode> pressed;
  std::vector<KeyCode> down;  // main thread only

  std::vector<std::function<void()>> endOfFrame;

  struct Listener {
    ListenerId id;
    FramePhase phase;
    std::function<void()> fn;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Listener>> listeners;
  ListenerId nextListener = 1;

  std::vector<std::shared_ptr<detail::TaskState>> tasks;
  long long fixedSteps = 0;
  ErrorHandler taskError;
  ErrorHandler callbackError;

  std::vector<Invoke> invokes;

  int screenWidth = 1334;
  int screenHeight = 750;
  ScreenSettings screen;
  int unloadCount = 0;
};

// Tolerance for comparing accumulated times with due times.
inline constexpr double kTimeEpsilon = 1e-9;

}  // namespace platform
