// The classic loader: the pipeline of the asset bundle manager's classic mode.
//
// Requests for a bundle that is still loading are coalesced: they wait in
// ResourceManager::m_LoadRequests and one asset task answers them in order once the bundle
// (and its dependencies) have records. Bundle files are read from the data folder when
// there, otherwise from the CDN, and are used as stored (never unscrambled). Each answered
// request takes one reference. A failed load calls the waiting script functions with no
// argument (actions are not called) and removes a model bundle's file from the data folder.
// Tasks run on the manager's component, so they end with it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assets/asset_callbacks.h"
#include "platform/asset_bundle.h"
#include "platform/task.h"

namespace Shell {

class ResourceManager;

class ClassicLoader {
 public:
  // LoadAsset<T> and LoadAssetAsync<T> while newLoad is false.
  static void LoadAsset(ResourceManager& manager, const std::string& abName, const std::vector<std::string>& assetNames,
                        platform::AssetType type, AssetsAction action, std::shared_ptr<ScriptFunction> func);

  // The bundle task: ends once the bundle has a record, or its load failed (logged). The
  // manifest type skips dependencies. The manager must outlive the task (start it on the
  // manager's component).
  static platform::Task OnLoadAssetBundle(ResourceManager* manager, std::string abName, platform::AssetType type);

  // The asset task: answers the requests waiting under abName.
  static platform::Task OnLoadAsset(ResourceManager* manager, std::string abName, platform::AssetType type);
};

}  // namespace Shell
