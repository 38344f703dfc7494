// ResourceManager: the manager through which the shell and the scripts ask for asset
// bundles and give them back (registered as "ResourceManager").
//
// It owns the manifest, the map from the short names the scripts use ("r101", "r101.abpk")
// to the full names that key every registry ("3dmodel/r101.abpk"), the forever list and
// the unload policies. Two modes, chosen by newLoad:
//  - classic (false): its own registry of AssetBundleInfo records with reference counts and
//    survival times, filled by the classic loader (classic_loader.h); a record whose count
//    reaches zero joins WaitForUnLoads and is unloaded when the scripts flush the list after
//    its due time;
//  - task (true): the task pipeline's registry (task_pipeline.h).
// It starts in classic mode, loads the manifest that way (Initialize) and then switches to
// task mode; the scripts may set newLoad back. The fields are public because the scripts
// read and write them. Main thread only; the manager does no per-frame work of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_bundle_info.h"
#include "assets/asset_callbacks.h"
#include "assets/load_asset_request.h"
#include "boot/base.h"
#include "platform/asset_bundle.h"

namespace platform {
class ComponentFactory;
class Image;
}  // namespace platform

namespace Shell {

class LoadUnit;
class TaskPipeline;

class ResourceManager : public Manager {
 public:
  // Adds the component type "ResourceManager" to the factory.
  static void Register(platform::ComponentFactory& factory);

  std::string m_BaseDownloadingURL;        // "file://" + the data folder; set by Initialize
  std::string m_FileURL;                   // the same without "file://"
  std::vector<std::string> m_AllManifest;  // every full name of the manifest, in its order
  std::int32_t remoteCdnOpen = 0;
  std::int32_t count = 0;  // bundle files the classic loader has requested
  bool newLoad = false;
  std::shared_ptr<platform::AssetBundleManifest> m_AssetBundleManifest;
  std::map<std::string, std::vector<std::string>> m_Dependencies;  // recorded by the classic loader
  std::map<std::string, std::shared_ptr<AssetBundleInfo>> m_LoadedAssetBundles;
  std::map<std::string, std::vector<LoadAssetRequest>> m_LoadRequests;
  std::vector<std::shared_ptr<AssetBundleInfo>> WaitForUnLoads;
  std::vector<std::string> forerverList;
  std::optional<std::map<std::string, std::string>> realPaths;  // short name -> full name
  std::map<std::string, std::vector<std::string>> DependRoot;   // dependency -> its dependents
  float updateTime = 0;

  // The forever set, as short names.
  static inline const std::vector<std::string> ForeverShortNames = {
      "shader", "common", "chat_asset", "friend_asset", "icon_skill", "mainui_asset", "shared_asset"};

  // Loads the manifest bundle in classic mode; once it answered (with or without the
  // manifest) switches to task mode, marks the forever set and calls initOK. When the
  // bundle cannot be loaded the failure is logged, the mode stays classic and initOK is not
  // called.
  void Initialize(const std::string& manifestName, std::function<void()> initOK);
  void SetForeverAsset();
  void SetAbForever(const std::string& abName);
  // SetAbForever of a name already resolved.
  void MarkForever(const std::string& full);

  // Any name to its full name: the extension is stripped, the short name looked up in the
  // manifest; before the manifest the stripped name comes back, and a name the manifest
  // does not know comes back with the extension (and an error line).
  std::string GetRealAssetPath(const std::string& abName);
  // All dependencies (direct and indirect) of a full name; nullopt while no manifest is loaded.
  // The manager keeps its own copy, so this still works after the manifest's bundle was
  // unloaded with its assets.
  std::optional<std::vector<std::string>> GetDependencies(const std::string& abName) const;
  // The classic record, but null when any of its recorded dependencies has no record.
  std::shared_ptr<AssetBundleInfo> GetLoadedAssetBundle(const std::string& abName);
  void AddReferencedCount(const std::string& abName);
  LoadUnit* GetLoadUnit(const std::string& abName);

  // Gives one reference back (and one of each recorded dependency). isThorough is ignored.
  void UnloadAssetBundle(const std::string& abName, bool isThorough = false);
  void UnloadAssetBundleInternal(const std::string& abName);
  void SetAbSurvivalTime(const std::string& abName, float seconds);
  void UnLoadByAbImmediately(const std::string& abName);
  void UnLoadUnUsedBundleCount(std::int32_t count);
  void UnLoadUnUsedBundle();
  void UnLoadAllModel();
  void UnLoadAllBattleEff();
  void UnLoadAllBundle();
  void UnLoadOne();
  // Unloads one classic record now (dependents first); forever records stay.
  void DoUnLoad(const std::shared_ptr<AssetBundleInfo>& record);

  void ShowAllBundle();
  // Asks the scripts (GlobalData.GetValue("remoteCdnOpen")) and keeps the answer. Throws
  // std::runtime_error when the scripts give nothing or something that is not an integer.
  std::int32_t isRemoteCdnOpen();

  // Load entry points: classic mode goes to the classic loader, task mode to the pipeline.
  // Results arrive in the order of the names; see asset_callbacks.h.
  void LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames, platform::AssetType type,
                 AssetsAction action, std::shared_ptr<ScriptFunction> func = nullptr);
  void LoadAssetAsync(const std::string& abName, const std::vector<std::string>& assetNames, platform::AssetType type,
                      AssetsAction action, std::shared_ptr<ScriptFunction> func = nullptr);
  template <class T>
  void LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames, AssetsAction action,
                 std::shared_ptr<ScriptFunction> func = nullptr) {
    LoadAsset(abName, assetNames, T::kType, std::move(action), std::move(func));
  }
  // Scene object templates; an empty asset name loads and references the bundle and answers
  // with an empty array.
  void LoadPrefab(const std::string& abName, const std::string& assetName, AssetsAction action);
  void LoadPrefab(const std::string& abName, const std::vector<std::string>& assetNames, AssetsAction action);
  void LoadPrefab(const std::string& abName, const std::vector<std::string>& assetNames,
                  std::shared_ptr<ScriptFunction> func);
  // A template from a bundle that is already loaded (classic mode: takes one reference).
  std::shared_ptr<platform::GameObjectTemplate> GetPrefab(const std::string& abName, const std::string& assetName);

  // Puts the sprite assetName of bundle abName on img, enabling img when it is disabled,
  // then calls luafunc (when set) with img once. Task mode loads the sprite through the
  // pipeline; classic mode takes it from the loaded record at once ("加载图片失败：abname={0},
  // asset={1}" when missing, no reference taken) or, when the bundle is not loaded, loads the
  // bundle first. A null img logs "Image Component is Null! abName = {0}, assetName = {1}";
  // an image destroyed while its sprite loads is left alone.
  using ImageCallback = std::function<void(platform::Image* img)>;
  void SetSourceForImage(platform::Image* img, const std::string& abName, const std::string& assetName,
                         ImageCallback luafunc = nullptr);
  void LoadSourceForImage(platform::Image* img, const std::string& abName, const std::string& assetName,
                          ImageCallback luafunc = nullptr) {
    SetSourceForImage(img, abName, assetName, std::move(luafunc));
  }

  // The classic bundle task (also used for the manifest).
  platform::Task OnLoadAssetBundle(const std::string& abName, platform::AssetType type);

  // The engine's game time (scaled) in seconds.
  static float GameTime();
  bool IsWaiting(const AssetBundleInfo& record) const;
  void RemoveFromWaitList(const AssetBundleInfo& record);

 private:
  // The installed task pipeline, or null after an error line naming the operation.
  TaskPipeline* pipelineFor(const char* operation) const;
  void buildRealPaths();

  // The manifest's dependency lists, kept apart from the manifest object (see GetDependencies).
  std::optional<std::map<std::string, std::vector<std::string>>> manifestDependencies_;
};

}  // namespace Shell
