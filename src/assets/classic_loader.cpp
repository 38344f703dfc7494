#include "assets/classic_loader.h"

#include <algorithm>
#include <exception>

#include "assets/resource_manager.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/web_request.h"
#include "resources/md5_manager.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Calls and releases both callbacks of a request: the action only with results, the script
// function with the results or, on failure, with no argument. A callback that throws must
// not keep the later requests of the list from their answer.
void answer(LoadAssetRequest& request, const AssetList* results, const std::string& abName) {
  AssetsAction action = std::move(request.sharpFunc);
  request.sharpFunc = nullptr;
  std::shared_ptr<ScriptFunction> func = std::move(request.luaFunc);
  if (results && action) {
    try {
      action(results);
    } catch (const std::exception& e) {
      Util::LogError("OnLoadAsset " + abName + ": the callback failed: " + e.what());
    }
  }
  if (func) {
    try {
      CallScriptWithAssets(*func, results);
    } catch (const std::exception& e) {
      Util::LogError("OnLoadAsset " + abName + ": the script callback failed: " + e.what());
    }
  }
}

void loadFailed(const std::string& url, const std::string& error) {
  Util::LogError("gamelog   加载错误 ............." + url + "_" + error);
}

}  // namespace

void ClassicLoader::LoadAsset(ResourceManager& manager, const std::string& abName,
                              const std::vector<std::string>& assetNames, platform::AssetType type, AssetsAction action,
                              std::shared_ptr<ScriptFunction> func) {
  const std::string name = manager.GetRealAssetPath(abName);
  LoadAssetRequest request{type, assetNames, std::move(func), std::move(action)};
  auto it = manager.m_LoadRequests.find(name);
  if (it != manager.m_LoadRequests.end()) {
    it->second.push_back(std::move(request));
    return;
  }
  manager.m_LoadRequests[name].push_back(std::move(request));
  manager.startTask(OnLoadAsset(&manager, name, type));
}

platform::Task ClassicLoader::OnLoadAsset(ResourceManager* manager, std::string abName, platform::AssetType type) {
  std::shared_ptr<AssetBundleInfo> record = manager->GetLoadedAssetBundle(abName);
  if (!record) {
    co_await OnLoadAssetBundle(manager, abName, type);
    record = manager->GetLoadedAssetBundle(abName);
    if (!record) {
      auto it = manager->m_LoadRequests.find(abName);
      if (it == manager->m_LoadRequests.end()) co_return;
      std::vector<LoadAssetRequest> failed = std::move(it->second);
      manager->m_LoadRequests.erase(it);
      for (LoadAssetRequest& request : failed) answer(request, nullptr, abName);
      // A model bundle that does not open is most likely a damaged download: drop it so the
      // next run fetches it again.
      if (abName.find("3dmodel/") != std::string::npos && Util::IsSafeResourceName(abName)) {
        const std::string path = Util::DataPath() + abName;
        try {
          if (platform::files().exists(path)) platform::files().remove(path);
        } catch (const platform::IoError& e) {
          Util::LogError(std::string("OnLoadAsset: cannot remove the damaged bundle: ") + e.what());
        }
      }
      Util::Log("OnLoadAsset--->>>" + abName);
      co_return;
    }
  }

  auto it = manager->m_LoadRequests.find(abName);
  if (it == manager->m_LoadRequests.end()) co_return;
  std::vector<LoadAssetRequest> requests = std::move(it->second);
  manager->m_LoadRequests.erase(it);

  if (!record->m_AssetBundle || record->m_AssetBundle->unloaded()) {
    // The bundle went away while the requests waited: load it afresh. The forever flag is
    // cleared first, or the dead record would stay and this would repeat without end; the
    // new record gets it back from the same rules (forever list, bundle name).
    manager->RemoveFromWaitList(*record);
    record->m_forever = false;
    manager->DoUnLoad(record);
    manager->m_LoadRequests[abName] = std::move(requests);
    manager->startTask(OnLoadAsset(manager, abName, type));
    co_return;
  }

  const std::shared_ptr<platform::AssetBundle> bundle = record->m_AssetBundle;
  for (LoadAssetRequest& request : requests) {
    AssetList results;
    results.reserve(request.assetNames.size());
    for (const std::string& assetName : request.assetNames) {
      std::shared_ptr<platform::AssetLoadRequest> load = bundle->loadAssetAsync(assetName, request.assetType);
      // Named, not a temporary: g++ 12 destroys a temporary lambda's captures in a co_await
      // expression one time too many.
      platform::WaitFor loaded = platform::waitUntil([load] { return load->isDone(); });
      co_await loaded;
      results.push_back(load->asset());
    }
    manager->AddReferencedCount(abName);
    answer(request, &results, abName);
  }
}

platform::Task ClassicLoader::OnLoadAssetBundle(ResourceManager* manager, std::string abName,
                                                platform::AssetType type) {
  // The name becomes a path in the data folder and on the CDN: keep it inside them.
  if (!Util::IsSafeResourceName(abName)) {
    Util::LogRefusedName(abName, "asset bundle");
    co_return;
  }
  const std::string localPath = Util::DataPath() + abName;
  const bool local = platform::files().exists(localPath);
  const std::string url =
      local ? manager->m_BaseDownloadingURL + abName : AppConst::WebUrl + AppConst::AssetDir + "/" + abName;

  if (type != platform::AssetType::AssetBundleManifest) {
    const std::optional<std::vector<std::string>> dependencies = manager->GetDependencies(abName);
    if (dependencies && !dependencies->empty()) {
      manager->m_Dependencies.try_emplace(abName, *dependencies);
      for (const std::string& dependency : *dependencies) {
        std::vector<std::string>& dependents = manager->DependRoot[dependency];
        if (!contains(dependents, abName)) dependents.push_back(abName);
        // One that is pending for another request arrives with that request; not waited for.
        if (!manager->m_LoadedAssetBundles.contains(dependency) && !manager->m_LoadRequests.contains(dependency))
          co_await OnLoadAssetBundle(manager, dependency, type);
      }
    }
    if (manager->m_LoadedAssetBundles.contains(abName)) co_await platform::nextFrame();
    ++manager->count;
  }

  std::vector<std::uint8_t> bytes;
  if (local) {
    try {
      bytes = platform::files().readAll(localPath);
    } catch (const platform::IoError& e) {
      loadFailed(url, e.what());
      co_return;
    }
    // A read from disk still completes in a later frame, as the engine's download does.
    co_await platform::nextFrame();
  } else {
    // A bundle the list says is large may be that large; the client's default bound holds
    // for the rest.
    platform::WebRequestOptions options;
    if (UpdateResInfoPtr remote = Md5Manager::GetServerRes(abName)) {
      options.maxBodyBytes =
          std::max(platform::kDefaultMaxBodyBytes, static_cast<std::uint64_t>(std::max<std::int32_t>(remote->size, 0)));
    }
    std::shared_ptr<platform::WebRequest> request = platform::web().get(url, options);
    co_await platform::awaitRequest(request);
    if (!request->error().empty()) {
      loadFailed(url, request->error());
      co_return;
    }
    bytes = request->data();
  }

  if (manager->m_LoadedAssetBundles.contains(abName)) {
    Util::Log("已经加载了资源：" + abName);
    co_return;
  }
  std::shared_ptr<platform::AssetBundle> bundle;
  try {
    bundle = platform::loadAssetBundleFromMemory(std::move(bytes));
  } catch (const platform::BundleFormatError& e) {
    loadFailed(url, e.what());
    co_return;
  }
  auto record = std::make_shared<AssetBundleInfo>(std::move(bundle), abName);
  if (contains(manager->forerverList, abName)) record->m_forever = true;
  manager->m_LoadedAssetBundles.emplace(abName, std::move(record));
}

}  // namespace Shell
