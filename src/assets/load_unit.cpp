/*
 * Takes one bundle file from request to open bundle in two stages, each marked by a pointer:
 * request while the bytes are fetched, abCreateRequest while the platform opens them. Update moves
 * from one to the next through finishRequest and finishOpen, and a failure in either sets error
 * and isDone. A download is checked, saved and then unscrambled, in that order. Once the bundle is
 * open, the asset getters go through loadChecked until Dispose unloads it.
 */
#include "assets/load_unit.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "assets/load_manager.h"
#include "assets/ostra_io.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/web_request.h"
#include "resources/list_trust.h"
#include "resources/md5_manager.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

// Tests for an installed platform and a device first, so it answers false and does not fail when
// either is absent.
bool inEditor() {
  return platform::installed() && platform::services().device && platform::isEditor(platform::device().platform);
}

// XOR undoes itself, so it must run once per buffer. With a key of 0x1234 the mask is 0x34: 0x41
// becomes 0x75, and a second pass turns it back into 0x41.
void combine(std::vector<std::uint8_t>& bytes) {
  const auto mask = static_cast<std::uint8_t>(LoadUnit::key & 0xFF);
  if (mask == 0) return;
  for (std::uint8_t& b : bytes) b ^= mask;
}

}  // namespace

LoadUnit::LoadUnit(std::string name) : unitName(std::move(name)) {
  // The name becomes a path in the data folder and on the CDN: keep it inside them.
  if (!Util::IsSafeResourceName(unitName)) {
    Util::LogRefusedName(unitName, "asset bundle");
    error = "refused bundle name '" + Util::PrintableName(unitName) + "' (it would leave the data folder)";
    // Done without a request: Update returns at once and the owning task picks up the error on its
    // next poll.
    isDone = true;
    return;
  }
  localPath = Util::DataPath() + unitName;
  platform::WebRequestOptions options;
  if (Util::Exists(localPath)) {
    isloadFromLocal = true;
    url = LoadManager::m_BaseDownloadingURL + unitName;
    // A bundle of the data folder is as large as it is.
    options.maxBodyBytes = UINT64_MAX;
  } else {
    url = AppConst::WebUrl + AppConst::AssetDir + "/" + unitName;
    // Without an entry the URL has no stamp and the default bound stays. The entry's size is
    // signed and is raised to at least 0 before widening, since -1 as an unsigned 64-bit number
    // would lift the bound to about 1.8e19.
    if (UpdateResInfoPtr remote = Md5Manager::GetServerRes(unitName)) {
      url += "?v=" + remote->md5;
      // A bundle the list says is large may be that large; the client's default bound holds
      // for the rest.
      options.maxBodyBytes =
          std::max(platform::kDefaultMaxBodyBytes, static_cast<std::uint64_t>(std::max<std::int32_t>(remote->size, 0)));
    }
    Util::LogWarning("cnd load." + url);
  }
  request = platform::web().get(url, options);
}

LoadUnit::~LoadUnit() {
  // Covers a unit whose last reference goes away without Dispose.
  if (request && !request->isDone()) request->abort();
}

void LoadUnit::Update() {
  if (m_AssetBundle || isDone) return;
  if (request) {
    if (!request->isDone()) return;
    // Clears request and either starts the opening or marks the unit failed; after a failure
    // abCreateRequest is null, so the step below is skipped.
    finishRequest();
  }
  // The platform may open the bytes at once; then the unit is done in this same frame.
  if (abCreateRequest && abCreateRequest->isDone()) finishOpen();
}

void LoadUnit::finishRequest() {
  const std::shared_ptr<platform::WebRequest> finished = std::move(request);
  request = nullptr;
  const std::string failure = finished->error();
  if (!failure.empty()) {
    error = failure;
    Util::LogError(Util::FormatComposite("load assetbundle '{0}' faild.reason = {1}", {url, failure}));
    isDone = true;
    return;
  }
  std::vector<std::uint8_t> bytes = finished->data();
  // Settled in the constructor by whether the file existed then; a local read goes straight to the
  // unscrambling.
  if (!isloadFromLocal) {
    // With signed lists only the accepted list's bytes may be saved or opened.
    if (std::string refused = ListTrust::RefuseFetched(unitName, bytes); !refused.empty()) {
      error = refused;
      Util::LogError("load assetbundle: " + refused);
      isDone = true;
      return;
    }
    // Saved as served (still scrambled), so a later local read goes through the same path.
    if (Ostra::IO::SaveAssetBundle(localPath, bytes) && Md5Manager::UpdateLocalResFromServer(unitName))
      LoadManager::appendingToLocalResInfoList = true;
  }
  // Has to come after the save, which stores the bytes as served. A failed save does not stop the
  // load: the bytes in memory are opened all the same.
  DoSthCrazy(bytes, false);
  abCreateRequest = platform::loadAssetBundleFromMemoryAsync(std::move(bytes));
}

void LoadUnit::finishOpen() {
  const std::shared_ptr<platform::AssetBundleCreateRequest> opened = std::move(abCreateRequest);
  abCreateRequest = nullptr;
  m_AssetBundle = opened->assetBundle();
  if (!m_AssetBundle) {
    error = Util::FormatComposite("load assetbundle '{0}' faild.abCreateRequest", {unitName});
    Util::LogError(error + (opened->error().empty() ? "" : " (" + opened->error() + ")"));
  }
  // Set on both outcomes; error tells them apart.
  isDone = true;
}

std::shared_ptr<platform::Asset> LoadUnit::loadChecked(const std::string& name, platform::AssetType type,
                                                       const char* quietFolder) {
  if (!m_AssetBundle) return nullptr;
  std::shared_ptr<platform::Asset> asset = m_AssetBundle->loadAsset(name, type);
  // The folder is searched for anywhere in the bundle's own name, not in the asset name. A miss in
  // a "music/" bundle is silent through LoadAsset but logged through LoadAssetByType.
  if (!asset && m_AssetBundle->name().find(quietFolder) == std::string::npos)
    Util::LogError(
        Util::FormatComposite("Load Asset '{0}' from AssetBundle '{1}' failed!", {name, m_AssetBundle->name()}));
  return asset;
}

std::shared_ptr<platform::Asset> LoadUnit::LoadAsset(const std::string& name, platform::AssetType type) {
  return loadChecked(name, type, "music/");
}

std::shared_ptr<platform::Asset> LoadUnit::LoadAssetByType(const std::string& name, platform::AssetType type) {
  return loadChecked(name, type, "effect/");
}

// The typed LoadAsset casts the result, so an asset of another class also comes back as null.
std::shared_ptr<platform::GameObjectTemplate> LoadUnit::LoadPrefab(const std::string& name) {
  return LoadAsset<platform::GameObjectTemplate>(name);
}

void LoadUnit::Dispose() {
  if (request) {
    if (!request->isDone()) request->abort();
    request = nullptr;
  }
  abCreateRequest = nullptr;
  if (m_AssetBundle) {
    m_AssetBundle->unload(true);
    m_AssetBundle = nullptr;
  }
  auto it = LoadManager::unitDict.find(unitName);
  // Comes last because it may drop the map's reference to this unit, and compares the pointer so
  // that another unit under the same name stays registered.
  if (it != LoadManager::unitDict.end() && it->second.get() == this) LoadManager::unitDict.erase(it);
}

void LoadUnit::Recovery() {
  --useCount;
  // Nothing may touch the unit after Dispose, which can release the last reference to it.
  if (useCount <= 0 && !isForever) Dispose();
}

void LoadUnit::DoSthCrazy(std::vector<std::uint8_t>& bytes, bool forceDo) {
  if (!forceDo && (!AppConst::IsEncryptAb || inEditor())) return;
  combine(bytes);
}

void LoadUnit::NewDoSthCrazy(std::vector<std::uint8_t>& bytes) {
  // Emptiness is tested first because front() on an empty vector is undefined; an empty buffer
  // then passes through combine unchanged.
  if (!bytes.empty() && bytes.front() == 0x55) return;
  combine(bytes);
}

}  // namespace Shell
