// LoadManager: the registry of the task-mode load pipeline (see load_task.h, load_unit.h).
//
// Requests are coalesced: one task per bundle (keyed by its full name) and one unit per
// file (keyed by the full name with extension), shared by every task that needs it; each
// request adds one to its task's use count. A released task (RemoveTask) whose count reaches
// zero waits on WaitForUnLoads until UnloadUnusedTask disposes everything there.
//
// Init (run once, also by CreateTask) registers Update on TickManager and installs the
// pipeline behind ResourceManager's task mode (task_pipeline.h). Each frame Update advances
// the loading tasks in creation order, completes the finished ones, and writes the local
// resource list when CDN downloads changed it, at most once every 20 seconds of game time.
// Reset disposes everything and uninstalls (tests, and a fresh run in one process).
//
// Names are resolved through the ResourceManager registered as "ResourceManager" (or the one
// on the "GameManager" object); without one they are used as given. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/load_task.h"
#include "assets/load_unit.h"
#include "platform/asset_bundle.h"

namespace Shell {

class LoadManager {
 public:
  static inline std::map<std::string, std::shared_ptr<LoadTask>> loadTaskDict;
  static inline std::vector<std::shared_ptr<LoadTask>> loadTaskList;  // still loading, creation order
  static inline std::vector<std::shared_ptr<LoadTask>> WaitForUnLoads;
  static inline float _lastResInfoTime = 0;
  static inline bool appendingToLocalResInfoList = false;
  static inline std::string m_BaseDownloadingURL;  // "file://" + the data folder
  static inline std::map<std::string, std::shared_ptr<LoadUnit>> unitDict;
  static inline bool isInited = false;

  static void Init();
  // The task of the bundle, made on first request; takes one reference and adds the
  // callbacks (run at once when the task has finished).
  static std::shared_ptr<LoadTask> CreateTask(const std::string& taskName, LoadTask::Callback callback,
                                              LoadTask::ErrorCallback errorCallback);
  // Loads the bundle and hands luaFun the one asset (null when missing). Nothing is called
  // when the bundle fails.
  static void LoadAssetForLua(const std::string& abName, const std::string& assetName, platform::AssetType type,
                              std::function<void(std::shared_ptr<platform::Asset>)> luaFun);
  // The unit of the file (ExtName appended when missing), made on first use; adds one to
  // its use count.
  static std::shared_ptr<LoadUnit> CreateUnit(const std::string& unitName);
  // The unit, or null (also before Init). The name is resolved unless isAlreadyRealAssetPath.
  static std::shared_ptr<LoadUnit> GetUnit(const std::string& unitName, bool isAlreadyRealAssetPath);
  static void Update();
  // Disposes every task on the wait list, whatever its DisposeTime.
  static void UnloadUnusedTask();
  // One release; at zero the task joins the wait list (delayTime -1 means 10 seconds).
  static void RemoveTask(const std::string& taskName, float delayTime);
  static void AddWaitForUnloadTask(const std::shared_ptr<LoadTask>& loadTask, float delayTime);
  static void DisposeTaskInternal(const std::shared_ptr<LoadTask>& loadTask);
  static void RemoveUnit(const std::string& unitName);
  static void ShowAllUnit();

  static void Reset();
  // The full name of a bundle name, as ResourceManager resolves it.
  static std::string ResolveName(const std::string& name);
  // ResourceManager::GetDependencies of a full name; nullopt without a manager or manifest.
  static std::optional<std::vector<std::string>> Dependencies(const std::string& fullName);
};

}  // namespace Shell
