// The seam between the asset bundle manager and the task-mode load pipeline (LoadManager,
// LoadTask, LoadUnit).
//
// Once the manifest has loaded, the manager runs in task mode (ResourceManager::newLoad) and
// hands every load, release and flush to the pipeline installed here. The pipeline installs
// itself with SetTaskPipeline when it is set up and removes itself (null) when it goes away.
// While none is installed, task-mode loads fail (actions get null, script functions no
// argument) and the other calls log an error naming the missing pipeline. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_callbacks.h"
#include "platform/asset_bundle.h"

namespace Shell {

class LoadUnit;

class TaskPipeline {
 public:
  virtual ~TaskPipeline() = default;

  // ResourceManager::LoadAsset and LoadAssetAsync in task mode (bundle name as the caller
  // gave it).
  virtual void LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames,
                         platform::AssetType type, AssetsAction action, std::shared_ptr<ScriptFunction> func) = 0;
  virtual void LoadAssetAsync(const std::string& abName, const std::vector<std::string>& assetNames,
                              platform::AssetType type, AssetsAction action, std::shared_ptr<ScriptFunction> func) = 0;
  // GetPrefab in task mode: the asset from the bundle's unit (resolving the name), without
  // changing any use count; null when there is no such unit or asset.
  virtual std::shared_ptr<platform::Asset> GetUnitAsset(const std::string& abName, const std::string& assetName,
                                                        platform::AssetType type) = 0;
  // The unit of a full name, or null.
  virtual LoadUnit* GetUnit(const std::string& fullName) = 0;
  // One release of a task (UnloadAssetBundle), and the flush of the task wait list.
  virtual void RemoveTask(const std::string& taskName, float delayTime) = 0;
  virtual void UnloadUnusedTask() = 0;
  // Marks the unit of that full name forever when it exists.
  virtual void SetUnitForever(const std::string& fullName) = 0;
  // Every unit's name and use count, for ShowAllBundle.
  virtual std::vector<std::pair<std::string, std::int32_t>> UnitUseCounts() const = 0;
};

inline TaskPipeline*& InstalledTaskPipeline() {
  static TaskPipeline* pipeline = nullptr;
  return pipeline;
}
inline void SetTaskPipeline(TaskPipeline* pipeline) { InstalledTaskPipeline() = pipeline; }

}  // namespace Shell
