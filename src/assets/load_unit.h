// LoadUnit: one bundle file of the task-mode load pipeline, shared by every task that needs it.
//
// A unit starts its file request as soon as it is made: from the data folder when the file
// is there, otherwise from the CDN (with the server list's MD5 as a cache stamp). A CDN
// download is saved to the data folder exactly as served (still scrambled) before the bytes
// are unscrambled and opened, so the next request of the file reads it locally. The owning
// tasks poll Update once a frame; the unit is done once the bundle is open or the load
// failed (error holds the reason). A failed unit stays failed until it is disposed.
//
// useCount counts task memberships; LoadManager and LoadTask dispose the unit when it reaches
// zero, unless isForever. Disposing aborts a request still in flight (nobody is left to use
// the bytes) and unloads the bundle together with every asset taken from it.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boot/main.h"
#include "platform/asset_bundle.h"
#include "platform/web_request.h"

namespace Shell {

class LoadUnit {
 public:
  // The unscrambling key; only its low 8 bits are used. It is the key the server status
  // delivers ("abkey"), 0 until then, so no key is built into the program.
  static inline std::int32_t& key = Main::bundleKey;

  std::string unitName;  // full name with the extension
  bool isDone = false;
  std::string error;  // empty on success
  std::int32_t useCount = 0;
  std::shared_ptr<platform::WebRequest> request;
  std::shared_ptr<platform::AssetBundleCreateRequest> abCreateRequest;
  std::shared_ptr<platform::AssetBundle> m_AssetBundle;
  bool isForever = false;
  bool isloadFromLocal = false;
  std::string localPath;  // data folder + unitName
  std::string url;        // where the file was requested from

  // Starts the request at once. A name that would leave the data folder is refused: the
  // unit is done at once with an error.
  explicit LoadUnit(std::string unitName);
  ~LoadUnit();
  LoadUnit(const LoadUnit&) = delete;
  LoadUnit& operator=(const LoadUnit&) = delete;

  // Advances the load: waits for the request, saves a CDN download, unscrambles, opens.
  void Update();
  // The open bundle, or null.
  std::shared_ptr<platform::AssetBundle> GetAssetBundle() const { return m_AssetBundle; }
  // A scene object template by name.
  std::shared_ptr<platform::GameObjectTemplate> LoadPrefab(const std::string& name);
  // The asset of that name and type; null when the unit has no open bundle or the bundle
  // lacks it (logged, except for "music/" bundles).
  std::shared_ptr<platform::Asset> LoadAsset(const std::string& name, platform::AssetType type);
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& name) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, T::kType));
  }
  // The same, but the missing asset is not logged for "effect/" bundles instead.
  std::shared_ptr<platform::Asset> LoadAssetByType(const std::string& name, platform::AssetType type);

  // Aborts the request, unloads the bundle with its assets and leaves LoadManager::unitDict.
  void Dispose();
  void AddRef() { ++useCount; }
  // Gives one membership back; disposes the unit at zero unless it is forever.
  void Recovery();
  // Kept for the scripts; the bundle is opened by Update.
  void InitAssetBundle() {}

  // Unscrambles in place: each byte XOR the low 8 bits of key. Unless forceDo, nothing
  // happens when AppConst::IsEncryptAb is false or in the editor (bundles there are plain).
  static void DoSthCrazy(std::vector<std::uint8_t>& bytes, bool forceDo);
  // The same combination, but a buffer that begins with 0x55 (a plain bundle) stays as it is.
  static void NewDoSthCrazy(std::vector<std::uint8_t>& bytes);

 private:
  std::shared_ptr<platform::Asset> loadChecked(const std::string& name, platform::AssetType type,
                                               const char* quietFolder);
  void finishRequest();
  void finishOpen();
};

}  // namespace Shell
