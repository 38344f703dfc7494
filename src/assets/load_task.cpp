/*
 * Follows one bundle request from its units to its callbacks. The constructor obtains the units,
 * LoadManager's polling moves them on through Update, and Complete reports the outcome after
 * Update has returned true. Dispose then gives the units back, and an empty units list marks a
 * task that has been through it.
 */
#include "assets/load_task.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "assets/load_manager.h"
#include "assets/load_unit.h"
#include "boot/util_log.h"
#include "platform/platform.h"

namespace Shell {

namespace {

void logCallbackFailure(const std::string& taskName, const std::exception& e) {
  Util::LogError("LoadTask " + taskName + ": a load callback failed: " + e.what());
}

}  // namespace

LoadTask::LoadTask(std::string name, Callback callback, ErrorCallback errorCallback) : taskName(std::move(name)) {
  AddCallback(std::move(callback), std::move(errorCallback));
  std::vector<std::string> dependencies;
  if (auto found = LoadManager::Dependencies(taskName)) dependencies = std::move(*found);
  units.reserve(dependencies.size() + 1);
  for (const std::string& dependency : dependencies) units.push_back(LoadManager::CreateUnit(dependency));
  // The file requests run side by side, but Update does not get past a unit that is still loading,
  // so this task opens its own bundle after its dependencies.
  units.push_back(LoadManager::CreateUnit(taskName));
}

void LoadTask::AddRef() {
  ++useCount;
  // Drops the wait list's pointer to this task, so the caller must hold another.
  std::erase_if(LoadManager::WaitForUnLoads, [this](const auto& t) { return t.get() == this; });
  DisposeTime = 0;
}

void LoadTask::AddCallback(Callback callback, ErrorCallback errorCallback) {
  if (isDone) {
    if (error.empty()) {
      if (callback) callback();
    } else if (errorCallback) {
      errorCallback(error);
    }
    return;
  }
  if (callback) callbacks.push_back(std::move(callback));
  if (errorCallback) errorCallbacks.push_back(std::move(errorCallback));
}

bool LoadTask::Update() {
  for (const auto& unit : units) {
    unit->Update();
    if (!unit->isDone) return false;
    // A failure does not cut the wait short. If the second and third of three units fail, the
    // third is still waited for and the second's error is kept.
    if (error.empty() && !unit->error.empty()) error = unit->error;
  }
  isDone = true;
  return true;
}

void LoadTask::Complete() {
  // Taken out first: a callback may request, release or dispose this very task.
  std::vector<Callback> done = std::move(callbacks);
  std::vector<ErrorCallback> failed = std::move(errorCallbacks);
  callbacks.clear();
  errorCallbacks.clear();
  if (error.empty()) {
    for (const Callback& callback : done) {
      try {
        callback();
      } catch (const std::exception& e) {
        logCallbackFailure(taskName, e);
      }
    }
  } else {
    const std::string text = error;
    for (const ErrorCallback& callback : failed) {
      try {
        callback(text);
      } catch (const std::exception& e) {
        logCallbackFailure(taskName, e);
      }
    }
  }
}

void LoadTask::Dispose() {
  if (units.empty()) {
    Util::LogWarning(Util::FormatComposite("{0} is already disposed.", {taskName}));
    return;
  }
  // Emptying units first makes a second Dispose warn and not count the units down twice. The local
  // list also keeps each unit alive while its Dispose removes it from unitDict.
  const std::vector<std::shared_ptr<LoadUnit>> held = std::move(units);
  units.clear();
  callbacks.clear();
  errorCallbacks.clear();
  for (const auto& unit : held) {
    --unit->useCount;
    if (unit->useCount <= 0 && !unit->isForever) unit->Dispose();
  }
}

}  // namespace Shell
