// LoadTask: one requested bundle of the task-mode load pipeline, with its dependencies.
//
// units holds one unit per dependency, in the manifest's order, then the bundle's own unit
// last; all of them started loading when the task was made. LoadManager polls the task once
// a frame (Update) until every unit is done, then calls Complete: the success callbacks in
// order, or, when a unit failed, the error callbacks with the first unit error. A callback
// added to a finished task runs at once. useCount counts the callers' references; at zero
// the task waits on LoadManager::WaitForUnLoads until the scripts flush it. Disposing gives
// back one membership of each unit (disposing the units nobody else holds); a task disposed
// while loading never calls its callbacks. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Shell {

class LoadUnit;

class LoadTask {
 public:
  using Callback = std::function<void()>;
  using ErrorCallback = std::function<void(const std::string& error)>;

  std::vector<std::shared_ptr<LoadUnit>> units;
  std::string taskName;  // full name of the bundle
  bool isDone = false;
  std::string error;  // first unit error met
  std::vector<Callback> callbacks;
  std::vector<ErrorCallback> errorCallbacks;
  std::int32_t useCount = 0;
  float DisposeTime = 0;  // game time set when the task joins the wait list

  // Makes (or shares) the units of the bundle and its dependencies through LoadManager.
  LoadTask(std::string taskName, Callback callback, ErrorCallback errorCallback);
  LoadTask(const LoadTask&) = delete;
  LoadTask& operator=(const LoadTask&) = delete;

  // One more reference: the task leaves the wait list.
  void AddRef();
  // On a finished task runs the callback (or, after a failure, the error callback) now and
  // keeps nothing; otherwise stores them (empty ones are skipped).
  void AddCallback(Callback callback, ErrorCallback errorCallback);
  // Advances the units in order, stopping at the first one still loading; true once all
  // are done.
  bool Update();
  // Runs and then forgets the callbacks for the outcome. A callback that throws is logged
  // and the others still run.
  void Complete();
  void Dispose();
};

}  // namespace Shell
