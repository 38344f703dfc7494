#include "scripting/api/bind_assets.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "assets/asset_bundle_info.h"
#include "assets/load_manager.h"
#include "assets/load_unit.h"
#include "assets/resource_manager.h"
#include "platform/asset_bundle.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"
#include "scripting/api/bind_boot.h"
#include "scripting/api/script_api.h"
#include "platform/ui/image.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {

namespace {

using ScriptApi::NameTable;
using Records = std::map<std::string, std::shared_ptr<AssetBundleInfo>>;
using NameLists = std::map<std::string, std::vector<std::string>>;

template <class V>
NameTable<V> AsTable(const std::map<std::string, V>& m) {
  return NameTable<V>{m};
}

// A null or empty asset name loads and references the bundle and answers with no assets.
void LoadPrefabNamed(ResourceManager& self, const std::string& abName, std::optional<std::string> assetName,
                     std::shared_ptr<ScriptFunction> func) {
  std::vector<std::string> names;
  if (assetName && !assetName->empty()) names.push_back(*assetName);
  self.LoadPrefab(abName, names, std::move(func));
}

void LoadPrefabList(ResourceManager& self, const std::string& abName, const std::vector<std::string>& names,
                    std::shared_ptr<ScriptFunction> func) {
  self.LoadPrefab(abName, names, std::move(func));
}

// The unit crosses as the pipeline's shared object (units are not scene objects).
std::shared_ptr<LoadUnit> GetLoadUnitShared(ResourceManager& self, const std::string& abName) {
  LoadUnit* unit = self.GetLoadUnit(abName);
  if (!unit) return nullptr;
  for (const auto& [name, shared] : LoadManager::unitDict) {
    if (shared.get() == unit) return shared;
  }
  return nullptr;
}

// The script's size argument is only there to be replaced, as a ref parameter is.
std::tuple<std::string, std::int64_t> Md5AndSize(const std::string& file, std::int64_t size) {
  std::string digest = Util::md5andSize(file, size);
  return {digest, size};
}

std::tuple<std::string, std::int64_t> Md5AndSizeOnly(const std::string& file) { return Md5AndSize(file, 0); }

std::string BytesText(const std::vector<std::uint8_t>& bytes) { return Util::BytesToString(bytes); }

// The script function, when given, receives the image once its sprite is on it.
void SetSourceForImage(ResourceManager& self, platform::Image* img, const std::string& abName,
                       const std::string& assetName, std::function<void(platform::Image*)> luafunc) {
  self.SetSourceForImage(img, abName, assetName, std::move(luafunc));
}

void SetSourceForImageOnly(ResourceManager& self, platform::Image* img, const std::string& abName,
                           const std::string& assetName) {
  self.SetSourceForImage(img, abName, assetName);
}

void BindResourceManager(Lua::LuaBinder& bind) {
  bind.class_<ResourceManager, Manager>("Shell", "ResourceManager")
      .field("m_BaseDownloadingURL", &ResourceManager::m_BaseDownloadingURL)
      .field("m_FileURL", &ResourceManager::m_FileURL)
      .field("m_AllManifest", &ResourceManager::m_AllManifest)
      .field("remoteCdnOpen", &ResourceManager::remoteCdnOpen)
      .field("count", &ResourceManager::count)
      .field("newLoad", &ResourceManager::newLoad)
      .field("m_AssetBundleManifest", &ResourceManager::m_AssetBundleManifest)
      .property(
          "m_Dependencies", [](const ResourceManager& self) { return AsTable(self.m_Dependencies); },
          [](ResourceManager& self, NameTable<std::vector<std::string>> t) {
            self.m_Dependencies = std::move(t.entries);
          })
      .property(
          "m_LoadedAssetBundles", [](const ResourceManager& self) { return AsTable(self.m_LoadedAssetBundles); },
          [](ResourceManager& self, NameTable<std::shared_ptr<AssetBundleInfo>> t) {
            self.m_LoadedAssetBundles = std::move(t.entries);
          })
      .field("WaitForUnLoads", &ResourceManager::WaitForUnLoads)
      .field("forerverList", &ResourceManager::forerverList)
      .property(
          "realPaths",
          [](const ResourceManager& self) -> std::optional<NameTable<std::string>> {
            if (!self.realPaths) return std::nullopt;
            return AsTable(*self.realPaths);
          },
          [](ResourceManager& self, std::optional<NameTable<std::string>> t) {
            if (t)
              self.realPaths = std::move(t->entries);
            else
              self.realPaths.reset();
          })
      .property(
          "DependRoot", [](const ResourceManager& self) { return AsTable(self.DependRoot); },
          [](ResourceManager& self, NameTable<std::vector<std::string>> t) { self.DependRoot = std::move(t.entries); })
      .field("updateTime", &ResourceManager::updateTime)
      .staticField("ForeverShortNames", &ResourceManager::ForeverShortNames)
      .method("Initialize", &ResourceManager::Initialize)
      .method("SetForeverAsset", &ResourceManager::SetForeverAsset)
      .method("SetAbForever", &ResourceManager::SetAbForever)
      .method("GetRealAssetPath", &ResourceManager::GetRealAssetPath)
      .method("GetDependencies", &ResourceManager::GetDependencies)
      .method("GetLoadedAssetBundle", &ResourceManager::GetLoadedAssetBundle)
      .method("AddReferencedCount", &ResourceManager::AddReferencedCount)
      .method("GetLoadUnit", &GetLoadUnitShared)
      .method("UnloadAssetBundle",
              [](ResourceManager& self, const std::string& abName) { self.UnloadAssetBundle(abName); })
      .method("UnloadAssetBundle", &ResourceManager::UnloadAssetBundle)
      .method("UnloadAssetBundleInternal", &ResourceManager::UnloadAssetBundleInternal)
      .method("SetAbSurvivalTime", &ResourceManager::SetAbSurvivalTime)
      .method("UnLoadByAbImmediately", &ResourceManager::UnLoadByAbImmediately)
      .method("UnLoadUnUsedBundleCount", &ResourceManager::UnLoadUnUsedBundleCount)
      .method("UnLoadUnUsedBundle", &ResourceManager::UnLoadUnUsedBundle)
      .method("UnLoadAllModel", &ResourceManager::UnLoadAllModel)
      .method("UnLoadAllBattleEff", &ResourceManager::UnLoadAllBattleEff)
      .method("UnLoadAllBundle", &ResourceManager::UnLoadAllBundle)
      .method("UnLoadOne", &ResourceManager::UnLoadOne)
      .method("DoUnLoad", &ResourceManager::DoUnLoad)
      .method("ShowAllBundle", &ResourceManager::ShowAllBundle)
      .method("isRemoteCdnOpen", &ResourceManager::isRemoteCdnOpen)
      .method("LoadPrefab", &LoadPrefabNamed)
      .method("LoadPrefab", &LoadPrefabList)
      .method("GetPrefab", &ResourceManager::GetPrefab)
      .method("SetSourceForImage", &SetSourceForImage)
      .method("SetSourceForImage", &SetSourceForImageOnly)
      .method("LoadSourceForImage", &SetSourceForImage)
      .method("LoadSourceForImage", &SetSourceForImageOnly)
      .method("IsWaiting", &ResourceManager::IsWaiting)
      .method("RemoveFromWaitList", &ResourceManager::RemoveFromWaitList)
      .staticMethod("GameTime", &ResourceManager::GameTime);
}

void BindBundleInfo(Lua::LuaBinder& bind) {
  bind.class_<AssetBundleInfo>("", "AssetBundleInfo")
      .constructor<std::shared_ptr<platform::AssetBundle>, std::string>()
      .field("m_AssetBundle", &AssetBundleInfo::m_AssetBundle)
      .field("m_ReferencedCount", &AssetBundleInfo::m_ReferencedCount)
      .field("m_forever", &AssetBundleInfo::m_forever)
      .field("unLoadTime", &AssetBundleInfo::unLoadTime)
      .field("m_abName", &AssetBundleInfo::m_abName)
      .field("surivalTime", &AssetBundleInfo::surivalTime)
      .field("useTime", &AssetBundleInfo::useTime)
      .staticField("ForeverAssets", &AssetBundleInfo::ForeverAssets);
}

void BindFileUtil(Lua::LuaBinder& bind) {
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("md5", &Util::md5)
      .staticMethod("convertToMd5", &Util::convertToMd5)
      .staticMethod("md5file", static_cast<std::string (*)(const std::string&)>(&Util::md5file))
      .staticMethod("md5fileFromPath", &Util::md5fileFromPath)
      .staticMethod("BytesToString", &BytesText)
      .staticMethod("sizefile", &Util::sizefile)
      .staticMethod("md5andSize", &Md5AndSizeOnly)
      .staticMethod("md5andSize", &Md5AndSize)
      .staticMethod("Exists", &Util::Exists)
      .staticProperty("DataPath", &Util::DataPath)
      .staticMethod("GetRelativePath", &Util::GetRelativePath)
      .staticMethod("AppContentPath", &Util::AppContentPath)
      .staticMethod("GetFileText", &Util::GetFileText)
      .staticMethod("CheckRuntimeFile", &Util::CheckRuntimeFile);
}

}  // namespace

void BindAssetsApi(Lua::LuaBinder& bind) {
  BindBundleInfo(bind);
  BindResourceManager(bind);
  BindFileUtil(bind);
}

}  // namespace Shell
