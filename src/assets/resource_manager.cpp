/*
 * Resolves bundle names and sends each load or unload down one of two paths, chosen by newLoad.
 * Initialize reads the manifest through ClassicLoader, fills the name and dependency tables, then
 * switches to the task pipeline, which keeps its own units. On the classic path the records in
 * m_LoadedAssetBundles carry reference counts: a count that runs out puts the record on
 * WaitForUnLoads with an expiry time, a new reference takes it off again, and
 * UnLoadUnUsedBundleCount hands expired records to DoUnLoad.
 */
#include "assets/resource_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <variant>

#include "assets/classic_loader.h"
#include "assets/load_manager.h"
#include "assets/task_pipeline.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "resources/util_paths.h"
#include "scripting/entry_points.h"
#include "scripting/script_calls.h"

namespace Shell {

namespace {

// An empty part returns at once, since find would match it forever. The search resumes at the cut
// and does not look back, so removing "ab" from "aabb" leaves "ab".
void removeAll(std::string& text, const std::string& part) {
  if (part.empty()) return;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// The scripts' value as text, the way the scripts' host prints it.
std::string scriptValueText(const ScriptValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) {
    // A whole number loses its decimals, so 3.0 becomes "3" and can be parsed as an integer, while
    // 2.5 becomes "2.500000". The finite test and the 1e15 bound keep the cast within long long.
    if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) < 1e15)
      return std::to_string(static_cast<long long>(*d));
    return std::to_string(*d);
  }
  if (const auto* b = std::get_if<bool>(&value)) return Util::BoolText(*b);
  return "";
}

}  // namespace

Shell::ResourceManager* Base::ResManager() { return cached<Shell::ResourceManager>(m_ResMgr, ManagerName::Resource); }

void ResourceManager::Register(platform::ComponentFactory& factory) { factory.add<ResourceManager>("ResourceManager"); }

float ResourceManager::GameTime() { return static_cast<float>(platform::engine().time().time); }

// The operation name only goes into the error line. A null result is passed on, and each caller
// decides what having no pipeline means for it.
TaskPipeline* ResourceManager::pipelineFor(const char* operation) const {
  TaskPipeline* pipeline = InstalledTaskPipeline();
  if (!pipeline)
    Util::LogError(std::string("ResourceManager.") + operation +
                   ": newLoad is true but no task load pipeline is installed (LoadManager not set up yet?)");
  return pipeline;
}

// ---- names and the manifest ----

std::string ResourceManager::GetRealAssetPath(const std::string& abName) {
  std::string name = abName;
  const std::string& ext = AppConst::ExtName;
  // The extension must end the name for anything to be cut, but then every occurrence of it goes.
  if (!ext.empty() && name.ends_with(ext)) removeAll(name, ext);
  // Until a manifest has been read there is nothing to resolve against, so the name comes back
  // without its extension and without an error.
  if (!realPaths) return name;
  auto it = realPaths->find(name);
  if (it != realPaths->end()) return it->second;
  // The table's keys hold no folder part, so a name with a slash finds no entry either. The result
  // is still a usable file name, with the extension put back on.
  Util::LogError("GetRealAssetPath Failed:" + name);
  return name + ext;
}

// Maps the last path segment without its extension to the full name, so "ui/main/shop" plus the
// extension is found as "shop". An existing table is added to, not emptied.
void ResourceManager::buildRealPaths() {
  if (!realPaths) realPaths.emplace();
  for (const std::string& full : m_AllManifest) {
    const std::size_t slash = full.rfind('/');
    std::string key = slash == std::string::npos ? full : full.substr(slash + 1);
    removeAll(key, AppConst::ExtName);
    (*realPaths)[key] = full;  // a later bundle of the same short name wins
  }
}

std::optional<std::vector<std::string>> ResourceManager::GetDependencies(const std::string& abName) const {
  // nullopt means no manifest has been read; an empty list means the manifest has no entry, or no
  // dependencies, for this name.
  if (!manifestDependencies_) return std::nullopt;
  auto it = manifestDependencies_->find(abName);
  if (it == manifestDependencies_->end()) return std::vector<std::string>{};
  return it->second;
}

void ResourceManager::Initialize(const std::string& manifestName, std::function<void()> initOK) {
  const std::string dataFolder = Util::DataPath();
  m_BaseDownloadingURL = "file://" + dataFolder;
  m_FileURL = m_BaseDownloadingURL;
  // Leaves the plain folder path in m_FileURL, while m_BaseDownloadingURL keeps the scheme.
  removeAll(m_FileURL, "file://");

  AssetsAction onManifest = [this, manifestName, initOK = std::move(initOK)](const AssetList* assets) {
    std::shared_ptr<platform::AssetBundleManifest> manifest;
    if (assets && !assets->empty())
      manifest = std::dynamic_pointer_cast<platform::AssetBundleManifest>(assets->front());
    // A missing manifest does not stop the start: the switch to task mode and initOK still follow,
    // with the tables left as they were.
    if (manifest) {
      m_AssetBundleManifest = manifest;
      m_AllManifest = manifest->allAssetBundles();
      manifestDependencies_.emplace();
      for (const auto& entry : manifest->entries()) (*manifestDependencies_)[entry.name] = entry.all;
      buildRealPaths();
    } else {
      Util::LogError("Initialize: the bundle '" + manifestName +
                     "' holds no AssetBundleManifest; names stay unresolved");
    }
    newLoad = true;
    // Task mode from here on: the load pipeline installs itself behind the seam.
    LoadManager::Init();
    // Must come after the name table, newLoad and LoadManager::Init: the names resolve through
    // that table, and MarkForever reaches the pipeline only when newLoad is set and a pipeline is
    // installed.
    SetForeverAsset();
    if (initOK) initOK();
  };
  ClassicLoader::LoadAsset(*this, manifestName, {"AssetBundleManifest"}, platform::AssetType::AssetBundleManifest,
                           std::move(onManifest), nullptr);
}

// ---- forever bundles ----

void ResourceManager::SetForeverAsset() {
  // The forever names are built in; content that ships none of some of them is normal, so
  // those are noted once instead of one error each from the name lookup.
  std::string absent;
  for (const std::string& name : ForeverShortNames) {
    // An absent name is marked under the same text GetRealAssetPath would fall back to, which
    // avoids its error line.
    if (realPaths && !realPaths->count(name)) {
      absent += (absent.empty() ? "" : ", ") + name;
      MarkForever(name + AppConst::ExtName);
      continue;
    }
    SetAbForever(name);
  }
  if (!absent.empty())
    Util::Log("SetForeverAsset: the content has no bundle " + absent +
              " (built-in names of bundles kept loaded for good); nothing is kept for them");
}

void ResourceManager::SetAbForever(const std::string& abName) { MarkForever(GetRealAssetPath(abName)); }

// Expects a full name, already resolved. On the classic path only a record that is loaded now gets
// the flag; for others just the entry in forerverList remains.
void ResourceManager::MarkForever(const std::string& full) {
  if (std::find(forerverList.begin(), forerverList.end(), full) == forerverList.end()) forerverList.push_back(full);
  if (newLoad) {
    // Without a pipeline there are no units to mark.
    if (TaskPipeline* pipeline = InstalledTaskPipeline()) pipeline->SetUnitForever(full);
    return;
  }
  auto it = m_LoadedAssetBundles.find(full);
  if (it != m_LoadedAssetBundles.end()) it->second->m_forever = true;
}

// ---- lookups and counting ----

std::shared_ptr<AssetBundleInfo> ResourceManager::GetLoadedAssetBundle(const std::string& abName) {
  auto it = m_LoadedAssetBundles.find(abName);
  if (it == m_LoadedAssetBundles.end()) return nullptr;
  // A bundle counts as loaded only while every dependency recorded for it is loaded too, so null
  // can also mean that one of those is missing.
  auto deps = m_Dependencies.find(abName);
  if (deps != m_Dependencies.end()) {
    for (const std::string& dependency : deps->second)
      if (!m_LoadedAssetBundles.contains(dependency)) return nullptr;
  }
  return it->second;
}

// Compares the record's address, not its name, so another record of the same bundle is not
// mistaken for it.
bool ResourceManager::IsWaiting(const AssetBundleInfo& record) const {
  return std::any_of(WaitForUnLoads.begin(), WaitForUnLoads.end(), [&](const auto& r) { return r.get() == &record; });
}

void ResourceManager::RemoveFromWaitList(const AssetBundleInfo& record) {
  std::erase_if(WaitForUnLoads, [&](const auto& r) { return r.get() == &record; });
}

// Adds one reference to the bundle and one to each loaded dependency named by the manifest. If A
// needs B and C, with counts 0, 1 and 2, they become 1, 2 and 3. Forever records are not counted,
// and a bundle that is not fully loaded changes nothing.
void ResourceManager::AddReferencedCount(const std::string& abName) {
  std::shared_ptr<AssetBundleInfo> record = GetLoadedAssetBundle(abName);
  if (!record) return;
  if (!record->m_forever) ++record->m_ReferencedCount;
  // A new reference cancels the scheduled unload; left on the list, the bundle would be unloaded
  // at its old expiry time while in use.
  if (IsWaiting(*record)) {
    RemoveFromWaitList(*record);
    record->unLoadTime = 0;
  }
  const std::optional<std::vector<std::string>> dependencies = GetDependencies(abName);
  if (!dependencies) return;
  for (const std::string& name : *dependencies) {
    std::shared_ptr<AssetBundleInfo> dependency = GetLoadedAssetBundle(name);
    if (!dependency || dependency->m_forever) continue;
    ++dependency->m_ReferencedCount;
    if (IsWaiting(*dependency)) {
      RemoveFromWaitList(*dependency);
      dependency->unLoadTime = 0;
    }
  }
}

// Serves task mode only; classic callers get an error line and null, because their records are
// found through GetLoadedAssetBundle.
LoadUnit* ResourceManager::GetLoadUnit(const std::string& abName) {
  if (!newLoad) {
    Util::LogError("非newLoad,请调用GetLoadedAssetBundle接口");
    return nullptr;
  }
  TaskPipeline* pipeline = pipelineFor("GetLoadUnit");
  return pipeline ? pipeline->GetUnit(abName) : nullptr;
}

void ResourceManager::UnloadAssetBundle(const std::string& abName, bool isThorough) {
  (void)isThorough;
  if (newLoad) {
    if (TaskPipeline* pipeline = pipelineFor("UnloadAssetBundle")) pipeline->RemoveTask(abName, 10);
    return;
  }
  const std::string full = GetRealAssetPath(abName);
  // The counterpart of AddReferencedCount: one reference comes off the bundle and one off each
  // dependency. The names come from m_Dependencies here, not from the manifest.
  UnloadAssetBundleInternal(full);
  auto deps = m_Dependencies.find(full);
  if (deps == m_Dependencies.end()) return;
  const std::vector<std::string> dependencies = deps->second;
  for (const std::string& dependency : dependencies) UnloadAssetBundleInternal(dependency);
}

// Lowers the count and, when none is left, schedules the unload instead of doing it, so a bundle
// wanted again soon need not be read again.
void ResourceManager::UnloadAssetBundleInternal(const std::string& abName) {
  std::shared_ptr<AssetBundleInfo> record = GetLoadedAssetBundle(abName);
  if (!record || record->m_forever) return;
  --record->m_ReferencedCount;
  if (record->m_ReferencedCount < 0)
    Util::LogWarning("UnloadAssetBundleInternal.." + abName + "_" + std::to_string(record->m_ReferencedCount));
  // A bundle with an open load request is about to be used and is not scheduled. One already
  // waiting keeps its first expiry time and is not listed twice.
  if (record->m_ReferencedCount > 0 || m_LoadRequests.contains(abName) || IsWaiting(*record)) return;
  const float survival = record->surivalTime > 0 ? record->surivalTime : AppConst::GC_TIME;
  const auto& time = platform::engine().time();
  // Scaling the survival time keeps it in real seconds while game time runs at that rate: at time
  // 100, with 10 s of survival and a timeScale of 2, the record expires at 120.
  record->unLoadTime = static_cast<float>(time.time + survival * time.timeScale);
  WaitForUnLoads.push_back(std::move(record));
}

// Takes effect the next time the bundle is scheduled; one already waiting keeps its expiry time.
// Zero or less falls back to AppConst::GC_TIME.
void ResourceManager::SetAbSurvivalTime(const std::string& abName, float seconds) {
  auto it = m_LoadedAssetBundles.find(GetRealAssetPath(abName));
  if (it != m_LoadedAssetBundles.end()) it->second->surivalTime = seconds;
}

// ---- unloading ----

void ResourceManager::DoUnLoad(const std::shared_ptr<AssetBundleInfo>& recordIn) {
  if (!recordIn) return;
  const std::shared_ptr<AssetBundleInfo> record = recordIn;  // the caller's may be a registry slot
  try {
    // Comes before the forever test so that the record leaves the list in either case. The loop in
    // UnLoadUnUsedBundleCount relies on this to move forward.
    RemoveFromWaitList(*record);
    if (record->m_forever) return;
    // Bundles listed in DependRoot under this one are unloaded first, each through the same steps,
    // so they do not outlive what they depend on. Their reference counts are not consulted, but a
    // forever record among them stays.
    auto dependents = DependRoot.find(record->m_abName);
    if (dependents != DependRoot.end()) {
      const std::vector<std::string> names = dependents->second;
      for (const std::string& name : names) {
        auto it = m_LoadedAssetBundles.find(name);
        if (it != m_LoadedAssetBundles.end()) DoUnLoad(it->second);
      }
    }
    if (record->m_AssetBundle) {
      record->m_AssetBundle->unload(AppConst::gc_type);
      record->m_AssetBundle = nullptr;
    }
    auto it = m_LoadedAssetBundles.find(record->m_abName);
    // The slot is erased only if it still holds this very record; a newer one loaded under the
    // same name is kept.
    if (it != m_LoadedAssetBundles.end() && it->second == record) m_LoadedAssetBundles.erase(it);
  } catch (const std::exception& e) {
    Util::LogError(e.what());
  }
  Util::Log(record->m_abName + " has been unloaded successfully " + Util::BoolText(AppConst::gc_type));
}

void ResourceManager::UnLoadUnUsedBundleCount(std::int32_t n) {
  if (newLoad) {
    if (TaskPipeline* pipeline = pipelineFor("UnLoadUnUsedBundleCount")) pipeline->UnloadUnusedTask();
    return;
  }
  Util::LogWarning("UnLoadUnUsedBundle:" + std::to_string(n));
  const float now = GameTime();
  std::int32_t unloaded = 0;
  std::size_t i = 0;
  // The limit n applies to expired records, and those not yet due are stepped over. With n = 2,
  // time 10 and independent records due at 5, 20, 7 and 8, the first and third go, and the one due
  // at 8 waits for a later call.
  while (unloaded < n && i < WaitForUnLoads.size()) {
    std::shared_ptr<AssetBundleInfo> record = WaitForUnLoads[i];
    if (record->unLoadTime < now) {
      DoUnLoad(record);  // takes it off the list, so position i now holds the next one
      ++unloaded;
    } else {
      ++i;
    }
  }
}

void ResourceManager::UnLoadUnUsedBundle() {
  // The list's length is an upper limit no run can exceed, so every expired record is handled. In
  // task mode the number plays no part.
  UnLoadUnUsedBundleCount(static_cast<std::int32_t>(WaitForUnLoads.size()));
}

void ResourceManager::UnLoadAllModel() {
  // Gathered first because DoUnLoad erases from the registry, which would break a loop running
  // over it. The same holds for the two methods below.
  std::vector<std::shared_ptr<AssetBundleInfo>> found;
  for (const auto& [name, record] : m_LoadedAssetBundles)
    if (name.find("3dmodel/r") != std::string::npos) found.push_back(record);
  for (const auto& record : found) DoUnLoad(record);
}

void ResourceManager::UnLoadAllBattleEff() {
  std::vector<std::shared_ptr<AssetBundleInfo>> found;
  for (const auto& [name, record] : m_LoadedAssetBundles)
    if (name.find("effect/eff") != std::string::npos) found.push_back(record);
  // A record may already be gone as a dependent of an earlier one. The pointer in found keeps it
  // alive, and with its bundle already null the second call has nothing left to unload.
  for (const auto& record : found) DoUnLoad(record);
}

void ResourceManager::UnLoadAllBundle() {
  std::vector<std::shared_ptr<AssetBundleInfo>> all;
  for (const auto& [name, record] : m_LoadedAssetBundles) all.push_back(record);
  for (const auto& record : all) {
    // Without this DoUnLoad would leave the record loaded. A dependent whose flag is still set is
    // passed over by the recursion and goes on its own turn.
    record->m_forever = false;
    Util::Log("UnLoadAllBundle:" + record->m_abName + "_" + Util::BoolText(record->m_forever));
    DoUnLoad(record);
  }
  WaitForUnLoads.clear();
}

void ResourceManager::UnLoadOne() {
  for (const auto& [name, record] : m_LoadedAssetBundles) {
    if (name.find("shared_asset") != std::string::npos || name.find("chat") != std::string::npos) continue;
    // DoUnLoad erases the slot that record refers to, so a pointer of its own is needed for the
    // log line. The return right after it matters too, as the loop's iterator is no longer valid.
    const std::shared_ptr<AssetBundleInfo> chosen = record;
    chosen->m_forever = false;
    DoUnLoad(chosen);
    Util::Log("UnLoadOne:" + chosen->m_abName);
    return;
  }
}

// Skips the reference count, the survival time and the forever flag; bundles that depend on this
// one go with it unless they are marked forever.
void ResourceManager::UnLoadByAbImmediately(const std::string& abName) {
  auto it = m_LoadedAssetBundles.find(GetRealAssetPath(abName));
  if (it == m_LoadedAssetBundles.end()) return;
  const std::shared_ptr<AssetBundleInfo> record = it->second;
  record->m_forever = false;
  DoUnLoad(record);
}

// ---- diagnostics ----

void ResourceManager::ShowAllBundle() {
  if (newLoad) {
    if (TaskPipeline* pipeline = InstalledTaskPipeline())
      for (const auto& [name, useCount] : pipeline->UnitUseCounts()) Util::Log(name + " " + std::to_string(useCount));
    return;
  }
  for (const auto& [name, record] : m_LoadedAssetBundles)
    Util::Log(name + "_" + std::to_string(record->m_ReferencedCount));
}

// Asks the scripts each time and throws when the answer is missing or is not an integer.
// remoteCdnOpen is assigned only after a full parse, so a failure keeps the last good value.
std::int32_t ResourceManager::isRemoteCdnOpen() {
  Util::Log("isRemoteCdnOpen");
  const auto results = Util::CallMethod(EntryPoints::GlobalDataModule, EntryPoints::GlobalDataGetValue,
                                        {ScriptValue{std::string(EntryPoints::RemoteCdnOpenKey)}});
  if (!results || results->empty())
    throw std::runtime_error(
        "isRemoteCdnOpen: GlobalData.GetValue(\"remoteCdnOpen\") gave no value (is GlobalData loaded?)");
  const std::string text = scriptValueText(results->front());
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "1" passes, while "1x", "2.500000" and an empty text are
  // refused, as is "3000000000", which does not fit in 32 bits.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw std::runtime_error("isRemoteCdnOpen: GlobalData.GetValue(\"remoteCdnOpen\") gave '" + text +
                             "', not a 32-bit integer");
  remoteCdnOpen = value;
  Util::Log("isRemoteCdnOpen:" + std::to_string(remoteCdnOpen));
  return remoteCdnOpen;
}

// ---- load entry points ----

void ResourceManager::LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames,
                                platform::AssetType type, AssetsAction action, std::shared_ptr<ScriptFunction> func) {
  if (!newLoad) {
    ClassicLoader::LoadAsset(*this, abName, assetNames, type, std::move(action), std::move(func));
    return;
  }
  if (TaskPipeline* pipeline = pipelineFor("LoadAsset")) {
    pipeline->LoadAsset(abName, assetNames, type, std::move(action), std::move(func));
    return;
  }
  // With no pipeline both callbacks still get a null answer, so a caller waiting for one is not
  // left hanging. LoadAssetAsync makes no such promise.
  if (action) action(nullptr);
  if (func) CallScriptWithAssets(*func, nullptr);
}

void ResourceManager::LoadAssetAsync(const std::string& abName, const std::vector<std::string>& assetNames,
                                     platform::AssetType type, AssetsAction action,
                                     std::shared_ptr<ScriptFunction> func) {
  if (!newLoad) {
    ClassicLoader::LoadAsset(*this, abName, assetNames, type, std::move(action), std::move(func));
    return;
  }
  // A failed asynchronous task calls nothing.
  if (TaskPipeline* pipeline = pipelineFor("LoadAssetAsync"))
    pipeline->LoadAssetAsync(abName, assetNames, type, std::move(action), std::move(func));
}

void ResourceManager::LoadPrefab(const std::string& abName, const std::string& assetName, AssetsAction action) {
  std::vector<std::string> names;
  // An empty asset name is passed on as an empty list, not as a list holding an empty name.
  if (!assetName.empty()) names.push_back(assetName);
  LoadAsset(abName, names, platform::AssetType::GameObject, std::move(action));
}

void ResourceManager::LoadPrefab(const std::string& abName, const std::vector<std::string>& assetNames,
                                 AssetsAction action) {
  LoadAsset(abName, assetNames, platform::AssetType::GameObject, std::move(action));
}

void ResourceManager::LoadPrefab(const std::string& abName, const std::vector<std::string>& assetNames,
                                 std::shared_ptr<ScriptFunction> func) {
  LoadAsset(abName, assetNames, platform::AssetType::GameObject, nullptr, std::move(func));
}

// Gives a prefab only from what is already loaded and starts no load on the classic path, where an
// absent bundle yields null.
std::shared_ptr<platform::GameObjectTemplate> ResourceManager::GetPrefab(const std::string& abName,
                                                                         const std::string& assetName) {
  if (newLoad) {
    TaskPipeline* pipeline = pipelineFor("GetPrefab");
    if (!pipeline) return nullptr;
    return std::dynamic_pointer_cast<platform::GameObjectTemplate>(
        pipeline->GetUnitAsset(abName, assetName, platform::AssetType::GameObject));
  }
  const std::string full = GetRealAssetPath(abName);
  std::shared_ptr<AssetBundleInfo> record = GetLoadedAssetBundle(full);
  if (!record) return nullptr;
  // Also takes the bundle off the wait list, so a scheduled unload does not remove it while the
  // caller uses the prefab. UnloadAssetBundle gives this reference back.
  AddReferencedCount(full);
  if (!record->m_AssetBundle) return nullptr;
  return record->m_AssetBundle->loadAsset<platform::GameObjectTemplate>(assetName);
}

platform::Task ResourceManager::OnLoadAssetBundle(const std::string& abName, platform::AssetType type) {
  return ClassicLoader::OnLoadAssetBundle(this, abName, type);
}

}  // namespace Shell
