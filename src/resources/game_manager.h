// GameManager: the manager (registered as "GameManager") that carries the start from the
// registry's start-up command to the moment the data folder matches the CDN.
//
// Init records the device language and the stored login token, builds priorityModels and
// calls CheckExtractResource: on a first start (no "files.txt" in the data folder) the
// packaged resources are copied into an emptied data folder (ExtractHelper, or
// AndroidExtractHelper on Android), then StartUpdateResource fetches the CDN's list, collects
// the outdated files and hands them to a DownLoadHelper. A watchdog restarts the attempt on
// the next CDN host when the list has not arrived after 12 seconds (30 before the last of
// four attempts); after four attempts the loading screen shows Check_Loading + " Fail" and the
// start stops. When every file has finished (or nothing was outdated) OnResourceInited hands
// over to the asset manager and the scripts.
//
// Files are never left torn: the extraction and the downloads write under a temporary name
// and rename over the target once complete, and the local list only names files that are on
// disk with the listed size (see ExtractHelper and DownLoadHelper). Every name from a list
// goes through Util::ResolveResourcePath; a refused name is logged and never touched.
// Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "boot/base.h"
#include "boot/main.h"
#include "boot/start_up_command.h"
#include "platform/task.h"
#include "platform/ui/handle.h"
#include "resources/down_load_helper.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

class GameManager : public Manager, public IGameManagerEntry, public IResourceFlowEntry {
 public:
  // The live manager, set by Init and cleared when it is destroyed.
  static inline GameManager* Instance = nullptr;

  // The 84 model codes whose bundles are fetched on a first run even while model bundles
  // are held back (see OnUpdateResource).
  static const std::string kDefaultPriorityModels;

  // ---- state of the resource flow ----
  // An extraction ran in this process.
  bool isExtractRes = false;
  // Update attempts started.
  std::int32_t updateResCount = 0;
  // A remote list was received; later attempts end without using theirs.
  bool isUpdateRes = false;
  // Bytes to download in this run; grows when a stalled transfer is restarted.
  float updateMaxSize = 0;
  std::string priorityModelStr = kDefaultPriorityModels;
  // "3dmodel/" + code + ".abpk" for each code of priorityModelStr, built by Init.
  std::vector<std::string> priorityModels;

  // ---- start ----
  // Instance, the system language, GetLocalData, priorityModels, then CheckExtractResource.
  void Init() override;
  // AppConst::auth_token from the protected credential storage; a token an older
  // installation left in the plain preferences is moved there first.
  void GetLocalData();
  // Stores the token in the protected credential storage. Throws std::invalid_argument
  // ("token is Null or Empty:") for an empty token, leaving the stored one unchanged.
  void SaveAuthTokenToLocal(const std::string& token);
  // Rebuilds priorityModels from priorityModelStr.
  void BuildPriorityModels();

  // ---- first-run extraction ----
  // Extracts when the data folder has no "files.txt" (and the build does not skip it), else
  // goes straight to StartUpdateResource.
  void CheckExtractResource() override;
  // The extraction task: wipes the data folder, reads the packaged list and starts the
  // platform's extract helper, which calls StartUpdateResource when it is done.
  platform::Task OnExtractResource();
  // Replaces the file atomically. False only when the storage is full (after showing the
  // blocking message); other failures are logged and answered with true.
  bool SaveFile(const std::string& path, std::span<const std::uint8_t> bytes);
  // Empties the data folder (creating it when missing). Refuses, with an error line, a folder
  // that is not the data folder the device settings give or that overlaps the packaged
  // content or the persistent data root; only the folder's entries are removed, never
  // anything a link inside it points to. False when refused or a removal failed.
  static bool WipeDataFolder();

  // ---- update ----
  // Starts or retries the update (see the file comment); scripts call it too.
  void StartUpdateResource();
  // The watchdog of one attempt.
  platform::Task CheckUpdateResource();
  // One attempt: the remote list, the comparison, then the download.
  platform::Task OnUpdateResource();
  // End of the resource flow: logs "OnResourceInited" and hands over to the asset manager and
  // the scripts (StartAssetsAndScripts).
  void OnResourceInited();
  // Loading_Tips + the whole percentage + "%", with progress tick of total.
  void SetPreLoadTips(std::int32_t prepareTickCount, std::int32_t prepareTotal);

  // The downloader of the current run, or null.
  DownLoadHelper* downloader() const { return downloader_.get(); }

  // ---- texts of the loading screen ----
  // bytes / 2^20 rounded to two decimals (halves to even), shortest form: "3", "1.5".
  static std::string SizeInMegabytes(double bytes);
  // received * 100 / total, capped at 100, with two decimals ("42.50").
  static std::string ProgressPercent(double received, double total);
  // The list stamp of a trial build: year, minutes, day, hour on the 12-hour clock,
  // minutes, seconds ("yyyymmddhhmmss", where "mm" means minutes).
  static std::string ListStamp(const std::tm& local);

  // Adds "GameManager" to the component factory (for the start-up command's table).
  static void Register(platform::ComponentFactory& factory);

 protected:
  void onDestroy() override;

 private:
  // The next step of the start once the data folder is current: the asset manager with the
  // manifest "StreamingAssets", then the scripts. Their subsystems fill this in; until then
  // the start ends here, logged.
  void StartAssetsAndScripts();
  void OnDownloadProgress();
  void OnDownloadComplete();

  platform::Handle<DownLoadHelper> downloader_;
};

}  // namespace Shell
