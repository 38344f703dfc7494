// GameManager: the manager (registered as "GameManager") that carries the start from the
// registry's start-up command to the moment the data folder matches the CDN.
//
// Init records the device language and the stored login token, builds priorityModels and
// calls CheckExtractResource, which runs the start as one task (StartGame), step by step:
//  1. on a first start (no "files.txt" in the data folder) the packaged resources are copied
//     into an emptied data folder (ExtractHelper, or AndroidExtractHelper on Android), which
//     reports its end through OnResourceExtracted;
//  2. the update fetches the CDN's list, collects the outdated files and hands them to a
//     DownLoadHelper. A watchdog starts the next attempt on the next CDN host when the list
//     has not arrived after 12 seconds (30 before the last of four attempts); after four
//     attempts the loading screen shows Check_Loading + " Fail" and the start stops. When
//     every file has finished (or nothing was outdated) OnResourceInited reports the end;
//  3. the scripts (StartScripts): the asset manager with the manifest "StreamingAssets", the
//     Lua host, then "Logic/Game", the SDKs and "Game.Start"; the base data archive is handed
//     to the scripts table by table (unless the scripts load it themselves), the font set
//     fills LuaBehaviour::fonts, and "Game.ShowLoad" and "Game.PrepareLoad" hand over to the
//     scripts' own loading screen.
// A step that cannot run (no manager, a script error, an unreadable archive) is logged as an
// error and the start stops there. The entry points the scripts call (StartUpdateResource,
// OnResourceInited, LoadFontSet) join the running start where it waits, or run their part of
// it on their own. Every frame the manager runs the script timers (TickManager). On
// destruction it unloads the scripts' network module and closes the Lua host.
//
// Files are never left torn: the extraction and the downloads write under a temporary name
// and rename over the target once complete, and the local list only names files that are on
// disk with the listed size (see ExtractHelper and DownLoadHelper). Every name from a list
// goes through Util::ResolveResourcePath; a refused name is logged and never touched.
// Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "boot/base.h"
#include "boot/main.h"
#include "boot/start_up_command.h"
#include "platform/task.h"
#include "platform/ui/handle.h"
#include "resources/down_load_helper.h"
#include "resources/update_keeper.h"

namespace platform {
class Asset;
class ComponentFactory;
}  // namespace platform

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
  // Runs the start from the top: the extraction when the data folder has no "files.txt" (and
  // the build does not skip it), then the update and the scripts. A start still waiting for
  // the data folder gives way to the new one.
  void CheckExtractResource() override;
  // The extract helpers report the end of their copy here: the start goes on with the
  // update (StartUpdateResource when no start waits for a copy).
  void OnResourceExtracted();
  // Replaces the file atomically. False only when the storage is full (after showing the
  // blocking message); other failures are logged and answered with true.
  bool SaveFile(const std::string& path, std::span<const std::uint8_t> bytes);
  // Empties the data folder (creating it when missing). Refuses, with an error line, a folder
  // that is not the data folder the device settings give or that overlaps the packaged
  // content or the persistent data root; only the folder's entries are removed, never
  // anything a link inside it points to. False when refused or a removal failed.
  static bool WipeDataFolder();

  // ---- update ----
  // Starts or retries the update (see the file comment); scripts call it too. While the start
  // waits for the update this is one more attempt; otherwise the start runs from the update
  // on, so the scripts follow once the data folder is up to date.
  void StartUpdateResource();
  // The watchdog of one attempt.
  platform::Task CheckUpdateResource();
  // One attempt: the remote list, the comparison, then the download.
  platform::Task OnUpdateResource();
  // End of the resource flow: logs "OnResourceInited"; the start waiting for the update goes
  // on to the scripts, or, with none waiting, the scripts start now (StartScripts).
  void OnResourceInited();
  // Loading_Tips + the whole percentage + "%", with progress tick of total.
  void SetPreLoadTips(std::int32_t prepareTickCount, std::int32_t prepareTotal);

  // ---- start of the scripts ----
  // The text shown while the Lua host starts when the message table has no "LUA_INIT".
  static inline const std::string kLuaInitDefault = "Loading scripts......";
  static inline const std::string kBaseDataName = "basedata.txt";
  // The most bytes a resource list may have (remote or packaged): 64 MiB is some 800 000
  // entries, far past any real game, and a list that never ends fails at this bound (then
  // the watchdog retries on the next host).
  static constexpr std::uint64_t kListMaxBytes = 64ull << 20;

  // Hands the archive to the scripts, then calls loadBack (may be empty). A failed reading is
  // retried once with UTF-8 names; when that fails too, loadBack is not called. In the
  // development environment (socketType 1) the archive is fetched first (LoadBaseDataFromCdn).
  void LoadBaseData(std::function<void()> loadBack);
  // Fetches the archive from the development server into the data folder (a failed request
  // keeps the file there) and reads it whatever the result.
  platform::Task LoadBaseDataFromCdn();
  // ZipHelper::UnZipBaseData(DataPath() + fileName); for scripts that read the base data
  // themselves. The name must stay inside the data folder.
  bool UnZipBaseData(const std::string& fileName);
  // Loads the template "FontSet" of the bundle "common", fills LuaBehaviour::fonts (a set
  // already there is kept), then FontSetComplete (ReadFontSet, as a task). A missing template
  // is logged and the registry stays as it is.
  void LoadFontSet();
  // "game_lua_ok", then "Game.ShowLoad" and "Game.PrepareLoad".
  void FontSetComplete();
  // Hides the loading screen's progress bar.
  void PrepareEnd();
  // A new loading screen on "Load" and "SystemTips" under the object tagged "ForwardRoot".
  // Throws std::runtime_error when they are missing.
  void CreateLoad();
  // Disposes the loading screen, if there is one.
  void LoadDispose();
  // Clears the on-screen error list and calls Main::Begin (which does nothing once begun).
  void ReLoad();
  // Kept for the scripts; does nothing.
  void goComment() {}

  // ---- pending store purchases (google_order.cpp) ----
  static inline const std::string kGoogleOrderKey = "GoogleOrder";
  static inline const std::string kGoogleOrderQuarantineKey = "GoogleOrderQuarantine";
  // Keeps a purchase the host reported for verification in the preference "GoogleOrder" (a
  // compact JSON array, one element per "orderId", append only) and saves the preferences at
  // once, so a kill after this call cannot lose it. A message that does not parse as an
  // object with a non-empty "orderId", and a stored list that is not an array, are logged
  // and kept in "GoogleOrderQuarantine" (a JSON array of the texts) instead of being dropped.
  static void SaveGoogleOrder(const std::string& msg);

  // The archive LoadBaseData reads: DataPath() + "basedata.txt", except in the editor with
  // socketType 2 (the installation's "AssetLibary/Data/") and on a Windows player (the
  // relative path without "file://").
  static std::string BaseDataPath();
  // The development server's archive URL (see docs/base-data.md).
  static std::string BaseDataCdnUrl();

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
  void update() override;
  void onDestroy() override;

 private:
  enum class StartStep { Extraction, Update, Scripts };
  // One run of StartGame: the step it is in and whether that step's wait is over (the copy
  // reported, the update ended). Its task holds the only strong reference, so a start that
  // ended or was stopped is gone.
  struct StartRun {
    StartStep step = StartStep::Update;
    bool stepDone = false;
    // How the update ended: the resources are in place, or the attempts were used up.
    bool resourcesReady = false;

    void enter(StartStep next) {
      step = next;
      stepDone = false;
    }
  };

  // The start, top-down: the extraction when needed, the update, then the scripts.
  platform::Task StartGame(bool withExtraction);
  // Starts StartGame, replacing a start still waiting for the data folder.
  void BeginStart(bool withExtraction);
  // The current start if it waits in `step` for a report that has not come yet.
  std::shared_ptr<StartRun> RunWaitingIn(StartStep step) const;

  // Logs what the decision reads; true when the packaged resources are to be copied.
  bool ExtractionNeeded();
  // Wipes the data folder, reads the packaged list, starts the platform's extract helper and
  // waits for its report. Returns at once when the data folder is refused.
  platform::Task ExtractResources(StartRun& run);
  // The first attempt, then the wait until the resources are in place or the attempts are
  // used up.
  platform::Task UpdateResources(StartRun& run);
  // One attempt with its watchdog; the end of the flow when the build skips the update, or
  // the loading screen's failure text once four attempts were made.
  void BeginUpdateAttempt(StartRun& run);

  // The asset manager with the manifest "StreamingAssets"; UTF-8 entry names for socketType
  // 1100, "game_lua_start", the "LUA_INIT" text; the Lua host with StartGameScript; then
  // (unless AppConst::loadBaseDataInLua) the base data and the font set.
  platform::Task StartScripts();
  // "Logic/Game", the SDKs and "Game.Start"; the script error (StartScripts logs it), or ""
  // when they ran.
  std::string StartGameScript();
  // The version on disk becomes the list later fetches are held to (the update's list was
  // skipped or rolled back).
  static void HoldFetchesToLocalList();
  // The scripts reported ready: the kept files of the update go.
  void CommitUpdate();
  // The scripts of a kept update failed to start: records its list as bad, restores the kept
  // files and list, logs what failed and where it went back to, and replaces the Lua host.
  // False when there was no kept update (or restoring failed).
  bool RollBackUpdate(const std::string& failure);
  // Sets *read once the tables reached the scripts.
  platform::Task ReadBaseData(bool* read);
  platform::Task LoadBaseDataThen(std::function<void()> loadBack);
  platform::Task ReadFontSet();
  void RegisterFonts(const std::vector<std::shared_ptr<platform::Asset>>& assets);

  // The Lua manager, looked up by name and cached like the other managers.
  Shell::LuaManager* LuaManager();
  void OnDownloadProgress();
  void OnDownloadComplete();

  platform::Handle<DownLoadHelper> downloader_;
  // The update of this run whose replaced files are kept, until its scripts report ready.
  std::optional<UpdateKeeper::Pending> keptUpdate_;
  std::weak_ptr<StartRun> run_;
  platform::TaskHandle runTask_;
};

}  // namespace Shell
