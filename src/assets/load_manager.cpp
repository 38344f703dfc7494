/*
 * Runs the bundle loading behind ResourceManager's task mode. LoadPipeline turns load requests
 * into callbacks for CreateTask, whose LoadTask gathers its units through CreateUnit; the
 * per-frame Update polls the tasks and lets finished ones run their callbacks, which look the unit
 * up again by name and take the assets from it. Releases go the other way: RemoveTask counts down,
 * AddWaitForUnloadTask parks the task and DisposeTaskInternal gives the units back. LoadTask and
 * LoadUnit edit the same static registries directly, so a loop here walks a copy, or searches
 * again, when its calls may change them.
 */
#include "assets/load_manager.h"

#include <algorithm>
#include <exception>

#include "assets/asset_callbacks.h"
#include "assets/resource_manager.h"
#include "assets/task_pipeline.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "resources/md5_manager.h"
#include "resources/util_paths.h"
#include "scripting/tick_manager.h"

namespace Shell {

namespace {

constexpr float kResInfoWriteInterval = 20;  // seconds between writes of the local list
constexpr float kDefaultDisposeDelay = 10;

const char* const kAssetFailed = "Load Asset '{0}' from AssetBundle '{1}' failed!";

float gameTime() { return static_cast<float>(platform::engine().time().time); }

// Looked up on each call and not cached, so a manager registered later is picked up. Callers must
// cope with null: ResolveName keeps the name, Dependencies returns nullopt and CreateUnit leaves
// isForever false.
ResourceManager* resManager() {
  if (!platform::installed()) return nullptr;
  if (auto* found = AppFacade::Instance().GetManager<ResourceManager>("ResourceManager")) return found;
  if (platform::GameObject* holder = platform::engine().scene().find("GameManager"))
    return holder->getComponent<ResourceManager>();
  return nullptr;
}

// Gives the unitDict keys one form. A name that already ends in ExtName comes back unchanged, so
// applying this twice does no harm.
std::string withExtension(const std::string& name) {
  return name.ends_with(AppConst::ExtName) ? name : name + AppConst::ExtName;
}

// The asynchronous request: one asynchronous load per name, then the callbacks.
platform::Task loadAssetsAsync(std::string abName, std::vector<std::string> assetNames, platform::AssetType type,
                               AssetsAction action, std::shared_ptr<ScriptFunction> func) {
  // The parameters are taken by value because the coroutine outlives the call that starts it;
  // references could dangle after the first suspension.
  std::shared_ptr<LoadUnit> unit = LoadManager::GetUnit(abName, false);
  // This copy keeps the bundle object alive across the waits below, even when the unit is disposed
  // meanwhile and drops its own pointer.
  std::shared_ptr<platform::AssetBundle> bundle = unit ? unit->m_AssetBundle : nullptr;
  if (!bundle) co_return;
  AssetList results;
  results.reserve(assetNames.size());
  for (const std::string& name : assetNames) {
    std::shared_ptr<platform::AssetLoadRequest> load = bundle->loadAssetAsync(name, type);
    platform::WaitFor loaded = platform::waitUntil([load] { return load->isDone(); });
    co_await loaded;
    if (!load->asset()) Util::LogError(Util::FormatComposite(kAssetFailed, {name, bundle->name()}));
    // A missing asset is pushed as null, so results[i] still belongs to assetNames[i].
    results.push_back(load->asset());
  }
  if (action) action(&results);
  if (func) CallScriptWithAssets(*func, &results);
}

// What ResourceManager's task mode calls.
class LoadPipeline final : public TaskPipeline {
 public:
  void LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames, platform::AssetType type,
                 AssetsAction action, std::shared_ptr<ScriptFunction> func) override {
    // Captures the names and not the unit: the callback runs later from LoadTask::Complete, or at
    // once on a finished task, and looks up whatever unit is registered then.
    LoadTask::Callback done = [abName, assetNames, type, action, func] {
      std::shared_ptr<LoadUnit> unit = LoadManager::GetUnit(abName, false);
      // Sized up front with nulls, so a missing unit or asset leaves null at its own index.
      AssetList results(assetNames.size());
      for (std::size_t i = 0; i < assetNames.size(); ++i) {
        if (unit) results[i] = unit->LoadAsset(assetNames[i], type);
        if (!results[i]) Util::LogError(Util::FormatComposite(kAssetFailed, {assetNames[i], abName}));
      }
      if (action) action(&results);
      if (func) CallScriptWithAssets(*func, &results);
    };
    // A failed bundle is reported as a null list, which receivers must tell apart from a list with
    // null entries (bundle open, asset missing). The error text is not passed on.
    LoadTask::ErrorCallback failed = [action, func](const std::string&) {
      if (action) action(nullptr);
      if (func) CallScriptWithAssets(*func, nullptr);
    };
    LoadManager::CreateTask(abName, std::move(done), std::move(failed));
  }

  void LoadAssetAsync(const std::string& abName, const std::vector<std::string>& assetNames, platform::AssetType type,
                      AssetsAction action, std::shared_ptr<ScriptFunction> func) override {
    LoadTask::Callback done = [abName, assetNames, type, action, func] {
      // The coroutine starts once the units are done, because it looks for the open bundle a
      // single time and does not wait for it.
      platform::engine().startTask(loadAssetsAsync(abName, assetNames, type, action, func));
    };
    LoadManager::CreateTask(abName, std::move(done), nullptr);
  }

  std::shared_ptr<platform::Asset> GetUnitAsset(const std::string& abName, const std::string& assetName,
                                                platform::AssetType type) override {
    // Neither starts a load nor takes a reference: it serves what is already open and gives null
    // otherwise.
    std::shared_ptr<LoadUnit> unit = LoadManager::GetUnit(abName, false);
    return unit ? unit->LoadAsset(assetName, type) : nullptr;
  }

  // The raw pointer owns nothing; it is good while unitDict or a task still holds the unit.
  LoadUnit* GetUnit(const std::string& fullName) override { return LoadManager::GetUnit(fullName, true).get(); }

  void RemoveTask(const std::string& taskName, float delayTime) override {
    LoadManager::RemoveTask(taskName, delayTime);
  }
  void UnloadUnusedTask() override { LoadManager::UnloadUnusedTask(); }

  // Marks a unit that is already registered; an unknown name is ignored, not remembered for later.
  void SetUnitForever(const std::string& fullName) override {
    auto it = LoadManager::unitDict.find(withExtension(fullName));
    if (it != LoadManager::unitDict.end()) it->second->isForever = true;
  }

  std::vector<std::pair<std::string, std::int32_t>> UnitUseCounts() const override {
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (const auto& [name, unit] : LoadManager::unitDict) out.emplace_back(name, unit->useCount);
    return out;
  }
};

// Holds no state. Its address is what Reset compares, so that a pipeline installed by someone else
// is left in place.
LoadPipeline pipeline;
// Kept between Init and Reset so that RemoveTick gets the same action that AddTick was given.
TickAction updateTick;

}  // namespace

std::string LoadManager::ResolveName(const std::string& name) {
  ResourceManager* manager = resManager();
  return manager ? manager->GetRealAssetPath(name) : name;
}

std::optional<std::vector<std::string>> LoadManager::Dependencies(const std::string& fullName) {
  ResourceManager* manager = resManager();
  if (!manager) return std::nullopt;
  return manager->GetDependencies(fullName);
}

void LoadManager::Init() {
  // CreateTask calls Init on each request; without this guard the clearing below would drop the
  // live tasks and units.
  if (isInited) return;
  isInited = true;
  loadTaskDict.clear();
  loadTaskList.clear();
  WaitForUnLoads.clear();
  unitDict.clear();
  appendingToLocalResInfoList = false;
  _lastResInfoTime = 0;
  // Must be set before the first unit is made, since LoadUnit's constructor builds its local URL
  // from it.
  m_BaseDownloadingURL = "file://" + Util::DataPath();
  if (!updateTick) updateTick = MakeTickAction([] { Update(); });
  TickManager::AddTick(updateTick);
  SetTaskPipeline(&pipeline);
}

void LoadManager::Reset() {
  if (updateTick) TickManager::RemoveTick(updateTick);
  if (InstalledTaskPipeline() == &pipeline) SetTaskPipeline(nullptr);
  // Tasks first (they give their units back), then whatever is left, forever units too.
  const auto tasks = loadTaskDict;
  // Walks a copy because DisposeTaskInternal erases from loadTaskDict.
  for (const auto& [name, task] : tasks) DisposeTaskInternal(task);
  // Unit disposal erases from unitDict, hence the copy again; it also keeps each unit alive until
  // its Dispose has returned.
  const auto units = unitDict;
  for (const auto& [name, unit] : units) unit->Dispose();
  loadTaskDict.clear();
  loadTaskList.clear();
  WaitForUnLoads.clear();
  unitDict.clear();
  appendingToLocalResInfoList = false;
  _lastResInfoTime = 0;
  m_BaseDownloadingURL.clear();
  isInited = false;
}

std::shared_ptr<LoadTask> LoadManager::CreateTask(const std::string& taskName, LoadTask::Callback callback,
                                                  LoadTask::ErrorCallback errorCallback) {
  Init();
  const std::string name = ResolveName(taskName);
  auto it = loadTaskDict.find(name);
  if (it != loadTaskDict.end()) {
    const std::shared_ptr<LoadTask> task = it->second;
    // The reference comes before the callback, which may run at once and release the task itself.
    // A waiting task at count 0 goes to 1 and leaves the wait list; a RemoveTask inside the
    // callback then takes it back to 0 and parks it again.
    task->AddRef();
    task->AddCallback(std::move(callback), std::move(errorCallback));
    return task;
  }
  // A new task is not done yet, so its callbacks are stored and run from a later Update, never
  // before CreateTask returns.
  auto task = std::make_shared<LoadTask>(name, std::move(callback), std::move(errorCallback));
  loadTaskDict.emplace(name, task);
  loadTaskList.push_back(task);
  task->AddRef();
  return task;
}

void LoadManager::LoadAssetForLua(const std::string& abName, const std::string& assetName, platform::AssetType type,
                                  std::function<void(std::shared_ptr<platform::Asset>)> luaFun) {
  // The reference taken by CreateTask is not given back here; that is left to RemoveTask.
  LoadTask::Callback done = [abName, assetName, type, luaFun = std::move(luaFun)] {
    std::shared_ptr<LoadUnit> unit = GetUnit(abName, false);
    std::shared_ptr<platform::Asset> asset = unit ? unit->LoadAssetByType(assetName, type) : nullptr;
    if (luaFun) luaFun(std::move(asset));
  };
  CreateTask(abName, std::move(done), nullptr);
}

std::shared_ptr<LoadUnit> LoadManager::CreateUnit(const std::string& unitName) {
  const std::string name = withExtension(unitName);
  // Map nodes do not move, so the reference stays valid while the unit is built and stored in it.
  std::shared_ptr<LoadUnit>& slot = unitDict[name];
  if (!slot) {
    slot = std::make_shared<LoadUnit>(name);
    if (ResourceManager* manager = resManager()) {
      const auto& forever = manager->forerverList;
      slot->isForever = std::find(forever.begin(), forever.end(), name) != forever.end();
    }
  }
  // One count per membership: two tasks sharing a dependency bring it to 2, and the unit is
  // disposed when the second of them gives it back, unless it is forever.
  slot->AddRef();
  return slot;
}

// Leaves useCount alone. The returned pointer keeps the unit object alive, but not its bundle,
// which a Dispose elsewhere still unloads.
std::shared_ptr<LoadUnit> LoadManager::GetUnit(const std::string& unitName, bool isAlreadyRealAssetPath) {
  if (!isInited) return nullptr;
  const std::string name = withExtension(isAlreadyRealAssetPath ? unitName : ResolveName(unitName));
  auto it = unitDict.find(name);
  return it == unitDict.end() ? nullptr : it->second;
}

void LoadManager::Update() {
  for (std::size_t i = 0; i < loadTaskList.size();) {
    const std::shared_ptr<LoadTask> task = loadTaskList[i];
    if (!task->Update()) {
      ++i;
      continue;
    }
    loadTaskList.erase(loadTaskList.begin() + static_cast<std::ptrdiff_t>(i));
    // The callbacks may add or dispose tasks: carry on from the task that followed this one.
    const std::shared_ptr<LoadTask> next = i < loadTaskList.size() ? loadTaskList[i] : nullptr;
    task->Complete();
    if (next) {
      auto at = std::find(loadTaskList.begin(), loadTaskList.end(), next);
      // Needed when a callback removes an earlier task. With X, A, B and A finished at index 1,
      // erasing A leaves X, B; if A's callback disposes X, B moves to index 0, and staying at 1
      // would skip it this frame.
      if (at != loadTaskList.end()) i = static_cast<std::size_t>(at - loadTaskList.begin());
    }
  }

  const float now = gameTime();
  // Zero means the clock has not started, so the first write also waits for the interval. Started
  // at 5, a change at 6 is written in the first frame after 25; a later change at 100 is written
  // in the next Update, as the stamp moves only on writes.
  if (_lastResInfoTime == 0) _lastResInfoTime = now;
  if (appendingToLocalResInfoList && now - _lastResInfoTime > kResInfoWriteInterval) {
    _lastResInfoTime = now;
    appendingToLocalResInfoList = false;
    Md5Manager::SaveLocal();
  }
}

void LoadManager::UnloadUnusedTask() {
  Util::Log("UnloadUnusedTask " + std::to_string(WaitForUnLoads.size()));
  const std::vector<std::shared_ptr<LoadTask>> waiting = WaitForUnLoads;
  for (const auto& task : waiting) DisposeTaskInternal(task);
}

void LoadManager::RemoveTask(const std::string& taskName, float delayTime) {
  const std::string name = ResolveName(taskName);
  auto it = loadTaskDict.find(name);
  if (it == loadTaskDict.end()) {
    Util::LogWarning("remove task not found. taskName = " + name);
    return;
  }
  const std::shared_ptr<LoadTask> task = it->second;
  --task->useCount;
  if (task->useCount > 0) return;
  // An extra release at 0 gives -1; resetting it to 0 lets the next AddRef reach 1 and not 0.
  if (task->useCount < 0) {
    Util::LogWarning("loadtask use count less then zero!" + name);
    task->useCount = 0;
  }
  AddWaitForUnloadTask(task, delayTime);
}

void LoadManager::AddWaitForUnloadTask(const std::shared_ptr<LoadTask>& loadTask, float delayTime) {
  // A task already waiting keeps its first DisposeTime.
  if (!loadTask || std::find(WaitForUnLoads.begin(), WaitForUnLoads.end(), loadTask) != WaitForUnLoads.end()) return;
  WaitForUnLoads.push_back(loadTask);
  // At game time 50, a delay of -1 gives 60 and a delay of 3 gives 53.
  loadTask->DisposeTime = gameTime() + (delayTime == -1 ? kDefaultDisposeDelay : delayTime);
}

void LoadManager::DisposeTaskInternal(const std::shared_ptr<LoadTask>& loadTask) {
  if (!loadTask) return;
  const std::shared_ptr<LoadTask> task = loadTask;  // the caller's may be a slot of a list below
  std::erase(loadTaskList, task);
  auto it = loadTaskDict.find(task->taskName);
  // Compares the task as well as the name, so a newer task registered under the same name stays.
  if (it != loadTaskDict.end() && it->second == task) loadTaskDict.erase(it);
  std::erase(WaitForUnLoads, task);
  task->Dispose();
}

// Expects the exact key, extension included, and drops just the map's reference without calling
// Dispose.
void LoadManager::RemoveUnit(const std::string& unitName) { unitDict.erase(unitName); }

void LoadManager::ShowAllUnit() {
  for (const auto& [name, unit] : unitDict) Util::Log(name + "____" + std::to_string(unit->useCount));
}

}  // namespace Shell
