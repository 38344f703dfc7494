// The headless engine: the frame loop, game time, input, messages and tasks around a Scene.
//
// Everything here runs on the main thread (the one that calls runFrame) except
// postMessage(), post(), pressKey() and the frame wake, which any thread may use.
//
// One runFrame() does, in this order:
//   1. time: waits for the frame through the clock (an unpaced frame while other threads
//      work idles until one of them, or a post, wakes it: see frameWake), then reads it
//      (Time below);
//   2. posted messages and posted functions, in the order they were posted;
//   3. key input: keys pressed since the last frame read as down during this frame;
//   4. start() of components enabled since the last frame;
//   5. fixed steps, as many as the game time since the last one holds (at most
//      maximumDeltaTime's worth): fixedUpdate() of each component, FixedUpdate listeners,
//      then tasks waiting for nextFixedUpdate();
//   6. update() of each component, then Update listeners;
//   7. delayed calls (Component::invoke) that are due, then tasks whose wait is over
//      (next frame, seconds, predicate, web request);
//   8. lateUpdate() of each component, then LateUpdate listeners, then the layouts marked
//      for rebuild (ui/layout.h), then the audio mixer renders this frame's clock time
//      (audio.h);
//   9. the overlay: cleared, then onGUI() of each component;
//  10. end of frame: atEndOfFrame() functions and tasks waiting for endOfFrame(), in the
//      order they were queued;
//  11. deferred destruction;
//  12. a quit requested during the frame: onApplicationQuit() of every component, once.
// Components added during a phase take part from the next phase that gathers them (a
// component needs its start() before any update).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/event_system.h"
#include "platform/overlay.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace platform {

enum class KeyCode {
  Escape,  // also the Android back key
  Home,
  Menu,
  Return,
  Space,
  Backspace,
  Tab,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  F1,
};

enum class FramePhase { FixedUpdate, Update, LateUpdate };

struct Time {
  double time = 0;               // game time: sum of the scaled frame steps
  double deltaTime = 0;          // this frame's scaled step
  double unscaledTime = 0;       // clock time at the start of this frame
  double unscaledDeltaTime = 0;  // this frame's clock step
  double timeScale = 1;
  double fixedDeltaTime = 0.02;
  double fixedTime = 0;               // game time of the last fixed step
  double maximumDeltaTime = 1.0 / 3;  // cap on the fixed steps run in one frame
  long long frameCount = 0;           // frames begun, 1 during the first
  double realtimeSinceStartup = 0;    // clock time when this frame began
  // Wall time when this frame began: realtimeSinceStartup, but in a simulated or sped-up run,
  // where it is the wall the transfers and copies really take.
  double wallSinceStartup = 0;
};

// Screen settings the shell sets and nothing headless acts on.
struct ScreenSettings {
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;
  int sleepTimeout = kSystemSetting;
  bool autorotateToLandscapeLeft = true;
  bool autorotateToLandscapeRight = true;
  bool autorotateToPortrait = true;
  bool autorotateToPortraitUpsideDown = true;
};

struct PostedMessage {
  std::string target;
  std::string method;
  std::string text;
};

enum class RunOutcome { QuitRequested, ConditionMet, TimeLimit };

class Engine {
 public:
  // where: what failed ("task", "update of 'GameManager'", ...); what: the exception text.
  using ErrorHandler = std::function<void(const std::string& where, const std::string& what)>;
  // reason: "no object" (no active object of that name) or "no receiver".
  using UndeliveredHandler = std::function<void(const PostedMessage& message, const std::string& reason)>;
  using ListenerId = std::uint64_t;

  // targetFrameRate > 0 paces frames at 1 / rate through the clock; <= 0 leaves pacing to
  // the clock (a manual clock still moves by its step).
  explicit Engine(std::unique_ptr<Clock> clock, double targetFrameRate = 30);
  // Ends every task, then destroys every object with its callbacks.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Scene& scene();
  Clock& clock();
  Overlay& overlay();
  AudioMixer& audio();
  // Pointer input: raycasts and pointer events (event_system.h).
  EventSystem& eventSystem();

  // ---- frames ----
  void runFrame();
  // Runs frames until a quit is requested or maxSeconds of clock time have passed.
  RunOutcome run(double maxSeconds);
  // Also stops when `until` returns true (checked after every frame).
  RunOutcome run(const std::function<bool()>& until, double maxSeconds = std::numeric_limits<double>::infinity());
  bool inFrame() const;
  double targetFrameRate() const;
  void setTargetFrameRate(double rate);
  // The wake that services working for the main thread (transfers, copies) count their work
  // on and notify as pieces end; posts and key presses notify it too. While work is counted,
  // a frame that its clock would not pace for at least minWall seconds of wall time idles
  // until notified, no sooner than minWall and no later than maxWall after the previous
  // frame began (defaults 2 ms and 20 ms). Only a real clock idles: manual and simulated
  // runs are unchanged.
  const std::shared_ptr<FrameWake>& frameWake() const;
  // 0 <= minWall <= maxWall; throws std::invalid_argument otherwise.
  void setIdleWait(double minWall, double maxWall);

  // ---- time ----
  const Time& time() const;
  void setTimeScale(double scale);           // >= 0
  void setFixedDeltaTime(double step);       // > 0
  void setMaximumDeltaTime(double seconds);  // > 0
  // Clock time now (not only at the start of the frame).
  double realtimeSinceStartup() const;

  // ---- application ----
  // Quits after the current frame (at once outside a frame): onApplicationQuit() on every
  // component, once; run() then returns. The first exit code sticks.
  void requestQuit(int exitCode = 0);
  bool quitRequested() const;
  int exitCode() const;
  // Focus lost (true) or regained: onApplicationPause(paused) on every component when the
  // state changes. Frames still run; a paused runner simply stops calling runFrame.
  void setPaused(bool paused);
  bool paused() const;

  // ---- messages ----
  // Any thread. Delivered at the start of the next frame to the components of the active
  // object found as Scene::find(target) through Component::onMessage.
  void postMessage(std::string target, std::string method, std::string text);
  // Any thread. Runs fn on the main thread at the start of the next frame.
  void post(std::function<void()> fn);
  // Told of every message that found no object or no component handling it (by default a
  // line on stderr).
  void setUndeliveredMessageHandler(UndeliveredHandler handler);

  // ---- input ----
  // Any thread. The key reads as down during the next frame.
  void pressKey(KeyCode key);
  bool getKeyDown(KeyCode key) const;

  // ---- hooks ----
  // Runs fn once at the end of the current frame (of the next one when called outside a
  // frame or from the end of a frame).
  void atEndOfFrame(std::function<void()> fn);
  // fn runs every frame (every fixed step) after the components' callbacks of that phase.
  ListenerId addFrameListener(FramePhase phase, std::function<void()> fn);
  void removeFrameListener(ListenerId id);

  // ---- tasks ----
  // Runs the task's body now up to its first wait and schedules the rest. With an owner,
  // the task ends when the owner is destroyed or its object becomes inactive; with an owner
  // on an inactive object it is not started (see Component::startTask). An empty task
  // throws std::invalid_argument.
  TaskHandle startTask(Task task, Component* owner = nullptr);
  // Ends the tasks owned by this component.
  void stopTasks(const Component& owner);
  std::size_t taskCount() const;
  // Exceptions that end a task (default: a line on stderr).
  void setTaskErrorHandler(ErrorHandler handler);
  // Exceptions thrown by component callbacks, listeners, delayed calls and posted
  // functions (default: a line on stderr).
  void setCallbackErrorHandler(ErrorHandler handler);
  // Reports the current exception (call inside a catch block) to the callback handler.
  void reportCallbackError(const std::string& where);

  // ---- screen and assets ----
  int screenWidth() const;
  int screenHeight() const;
  void setScreenSize(int width, int height);
  ScreenSettings& screenSettings();
  // Counts the calls; nothing is cached headless.
  void unloadUnusedAssets();
  int unloadUnusedAssetsCount() const;

  class Impl;

 private:
  friend class Component;
  friend class GameObject;
  friend class Scene;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
