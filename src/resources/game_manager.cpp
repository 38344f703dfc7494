#include "resources/game_manager.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "assets/load_manager.h"
#include "assets/resource_manager.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/client_settings.h"
#include "boot/environments.h"
#include "boot/error_log.h"
#include "boot/sdk_entry.h"
#include "boot/start_loading.h"
#include "boot/util_log.h"
#include "platform/asset_bundle.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/web_request.h"
#include "resources/android_extract_helper.h"
#include "resources/extract_helper.h"
#include "resources/list_signature.h"
#include "resources/list_trust.h"
#include "resources/md5_manager.h"
#include "resources/update_collector.h"
#include "resources/update_keeper.h"
#include "resources/update_res_info.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"
#include "resources/zip_helper.h"
#include "scripting/entry_points.h"
#include "scripting/lua_behaviour.h"
#include "scripting/lua_manager.h"
#include "scripting/script_calls.h"
#include "scripting/tick_manager.h"
#include "services/util_services.h"

namespace Shell {

namespace {

// The trial build of an environment numbered above this and below banhao updates without
// showing the download size.
constexpr PlatformConfig kQuietTrialCodesAbove = static_cast<PlatformConfig>(700);

bool onPlatform(platform::RuntimePlatform p) { return platform::device().platform == p; }

// The network scripts' last call, when a network manager is registered.
void unloadNetworkScripts() {
  if (!AppFacade::Instance().HasManager(ManagerName::Network)) return;
  try {
    Util::CallMethod(EntryPoints::NetworkModule, EntryPoints::NetworkUnload);
  } catch (const std::exception& e) {
    Util::LogError(std::string("~GameManager: Network.Unload failed: ") + e.what());
  }
}

void showTips(const std::string& text, float value, float maxValue) {
  if (StartLoading::Instance) StartLoading::Instance->SetLoadTips(text, value, maxValue);
}

void clearPercentText() {
  if (!StartLoading::Instance) return;
  if (platform::Text* text = StartLoading::Instance->PercentTxt.get()) text->setText("");
}

// Waits until *flag is set: for a hand-over whose end arrives through a callback. A flag
// already set costs no frame. The flag must outlive the wait.
platform::Task untilSet(const bool* flag) {
  if (*flag) co_return;
  // The wait is made outside the co_await: GCC 12 destroys a lambda made inside a co_await
  // expression twice when the task is stopped during the wait.
  platform::WaitFor set = platform::waitUntil([flag] { return *flag; });
  co_await set;
}

// What a callback hands over to the task waiting for it. Shared with the callback, which
// may run after the task has gone.
template <class T>
struct Reply {
  bool arrived = false;
  T value{};
};

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string lowerAppName() {
  std::string name = AppConst::AppName;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string buildPriorityModels() {
  std::string codes;
  const auto add = [&codes](const std::string& code) {
    if (!codes.empty()) codes += '|';
    codes += code;
  };
  for (int i = 101; i <= 112; ++i) add(fmt::format("r{}", i));
  for (int i = 201; i <= 216; ++i) add(fmt::format("r{}", i));
  for (int i = 301; i <= 320; ++i) add(fmt::format("r{}", i));
  for (const char* code :
       {"r445",   "r503",   "r10301", "r10403", "r20301", "r401", "r402", "r403", "r407", "r410", "r411", "r413",
        "r414",   "r415",   "r416",   "r417",   "r422",   "r423", "r424", "r427", "r430", "r431", "r487", "r10402",
        "r10404", "r20402", "r20403", "r20404", "r507",   "r508", "r509", "r510", "r511", "r512", "r572", "dimian"}) {
    add(code);
  }
  return codes;
}

}  // namespace

const std::string GameManager::kDefaultPriorityModels = buildPriorityModels();

void GameManager::Register(platform::ComponentFactory& factory) { factory.add<GameManager>("GameManager"); }

Shell::LuaManager* GameManager::LuaManager() { return cached<Shell::LuaManager>(m_LuaMgr, ManagerName::Lua); }

// ---- start ----

void GameManager::Init() {
  Instance = this;
  AppConst::systemLanguage = static_cast<std::int32_t>(platform::device().language);
  Util::LogOnScreen("systemLanguage:" + std::to_string(AppConst::systemLanguage));
  GetLocalData();
  // The headless engine has one scene for the whole process, so the object needs nothing
  // to survive scene changes.
  BuildPriorityModels();
  CheckExtractResource();
}

platform::Task GameManager::StartGame(bool withExtraction) {
  const std::shared_ptr<StartRun> run = std::make_shared<StartRun>();
  run_ = run;
  // An update that never reported ready (the run died, or it failed to start and was cut
  // short) goes back to the version it replaced before anything reads the list.
  UpdateKeeper::Repair();
  if (withExtraction && ExtractionNeeded()) {
    run->enter(StartStep::Extraction);
    co_await ExtractResources(*run);
  }
  run->enter(StartStep::Update);
  co_await UpdateResources(*run);
  // Four attempts without a list: the loading screen says so and the start ends here.
  if (!run->resourcesReady) co_return;
  run->enter(StartStep::Scripts);
  co_await StartScripts();
}

void GameManager::BeginStart(bool withExtraction) {
  // A start still waiting for the data folder gives way to the new one; one that has gone
  // on to the scripts finishes.
  if (RunWaitingIn(StartStep::Extraction) || RunWaitingIn(StartStep::Update)) runTask_.stop();
  runTask_ = startTask(StartGame(withExtraction));
}

std::shared_ptr<GameManager::StartRun> GameManager::RunWaitingIn(StartStep step) const {
  std::shared_ptr<StartRun> run = run_.lock();
  if (!run || run->step != step || run->stepDone) return nullptr;
  return run;
}

void GameManager::GetLocalData() {
  const std::string& key = ClientSettings::AUTH_TOKEN;
  platform::CredentialStore& store = platform::credentials();
  bool stored = false;
  try {
    if (std::optional<std::string> token = store.read(key)) {
      AppConst::auth_token = *token;
      stored = true;
    }
  } catch (const std::exception& e) {
    Util::LogError(std::string("GetLocalData: the protected storage cannot be read: ") + e.what());
  }
  platform::Preferences& prefs = platform::prefs();
  if (!prefs.hasKey(key)) return;
  // An older installation kept the token in the plain preferences: move it once.
  const std::string legacy = prefs.getString(key);
  if (!legacy.empty() && !stored) {
    try {
      store.write(key, legacy);
      AppConst::auth_token = legacy;
    } catch (const std::exception& e) {
      Util::LogError(std::string("GetLocalData: the login token stays in the preferences, the protected storage "
                                 "refused it: ") +
                     e.what());
      return;
    }
  }
  prefs.deleteKey(key);
  try {
    prefs.save();
  } catch (const std::exception& e) {
    Util::LogError(std::string("GetLocalData: the preferences were not saved after moving the token: ") + e.what());
  }
}

void GameManager::SaveAuthTokenToLocal(const std::string& token) {
  if (token.empty()) throw std::invalid_argument("token is Null or Empty:");
  AppConst::auth_token = token;
  platform::credentials().write(ClientSettings::AUTH_TOKEN, token);
}

void GameManager::BuildPriorityModels() {
  priorityModels.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = priorityModelStr.find('|', start);
    const std::string code = priorityModelStr.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    priorityModels.push_back("3dmodel/" + code + ".abpk");
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

// ---- first-run extraction ----

void GameManager::CheckExtractResource() { BeginStart(true); }

bool GameManager::ExtractionNeeded() {
  const std::string dataPath = Util::DataPath();
  platform::FileSystem& fs = platform::files();
  const bool exists = fs.isDirectory(dataPath) && Util::Exists(dataPath + Md5Manager::kListName);
  Util::ForceLog("gamelog:本地路径：" + dataPath);
  Util::ForceLog(std::string("gamelog:检测本地是否有路径") + Util::BoolText(exists));
  bool isSkip = exists || AppConst::Environment() == PlatformConfig::gameroom;
  const std::string& version = platform::device().appVersion;
  if (onPlatform(platform::RuntimePlatform::IPhonePlayer) && AppConst::isVm()) {
    if (AppConst::betaVer == version) {
      isSkip = false;
      StartLoading::Release_Tips = "正在进入游戏";
    } else {
      isSkip = true;
    }
  }
  Util::ForceLog(std::string("files.txt exist:") + Util::BoolText(isSkip) + ",Application.version = " + version);
  return !isSkip;
}

bool GameManager::WipeDataFolder() {
  const platform::DeviceInfo& device = platform::device();
  const std::string folder = Util::DataPath();
  const auto refuse = [&folder](const std::string& why) {
    Util::LogError("WipeDataFolder: " + folder + " is not wiped: " + why);
    return false;
  };
  if (folder.size() < 2 || folder.back() != '/') return refuse("it is not a folder path");
  if (folder.find("/./") != std::string::npos || folder.find("/../") != std::string::npos) {
    return refuse("the path has \".\" or \"..\" segments");
  }
  if (platform::isMobile(device.platform)) {
    const std::string expected = device.persistentDataPath + "/" + lowerAppName() + "/";
    if (folder != expected) return refuse("it is not the data folder of the device settings (" + expected + ")");
  }
  const std::string persistent = withSlash(device.persistentDataPath);
  if (persistent.starts_with(folder)) return refuse("it holds the persistent data folder (preferences, secrets)");
  const std::string installed = withSlash(device.dataPath);
  if (!device.dataPath.empty() && installed.starts_with(folder)) return refuse("it holds the installation folder");
  const std::string content = withSlash(Util::AppContentPath());
  if (!content.starts_with("jar:") && (content.starts_with(folder) || folder.starts_with(content))) {
    return refuse("it overlaps the packaged content (" + content + ")");
  }

  platform::FileSystem& fs = platform::files();
  try {
    if (!fs.isDirectory(folder)) {
      fs.createDirectories(folder);
      return true;
    }
    // The list goes first: a wipe cut short must not leave it naming files already gone.
    fs.remove(folder + Md5Manager::kListName);
    for (std::string entry : fs.list(folder)) {
      // Without the trailing "/" a link to a folder is removed itself, not what it points to.
      if (!entry.empty() && entry.back() == '/') entry.pop_back();
      // The highest list version accepted outlives a wipe: a fresh copy must not reopen the
      // door to an older signed list.
      if (entry == ListTrust::kStateName) continue;
      fs.removeAll(folder + entry);
    }
    return true;
  } catch (const std::exception& e) {
    Util::LogError("WipeDataFolder: " + folder + ": " + e.what());
    return false;
  }
}

platform::Task GameManager::ExtractResources(StartRun& run) {
  isExtractRes = true;
  Util::SelfTrackEvent("game_release_res");
  const std::string dataPath = Util::DataPath();
  Util::LogOnScreen("开始释放资源.." + dataPath);
  showTips(StartLoading::Release_Tips, 0, 100);
  clearPercentText();

  if (!WipeDataFolder()) {
    // Copying into a folder that may hold something else would be worse than no copy: the
    // update brings the data folder up to date instead.
    isExtractRes = false;
    co_return;
  }
  if (!AppConst::auth_token.empty()) {
    try {
      SaveAuthTokenToLocal(AppConst::auth_token);
    } catch (const std::exception& e) {
      Util::LogError(std::string("OnExtractResource: the login token was not stored again: ") + e.what());
    }
  }

  const std::string infile = Util::AppContentPath() + Md5Manager::kListName;
  const std::string outfile = dataPath + Md5Manager::kListName;
  Util::ForceLog("正在解包文件:>" + Md5Manager::kListName + " infile=" + infile + ",outfile=" + outfile);
  // The list is kept in memory: the data folder's "files.txt" is written once the files it
  // names are there, so a start that dies during the copy extracts again.
  std::string listText;
  if (onPlatform(platform::RuntimePlatform::Android)) {
    platform::WebRequestOptions options;
    options.maxBodyBytes = kListMaxBytes;
    std::shared_ptr<platform::WebRequest> request = platform::web().get(infile, options);
    co_await platform::awaitRequest(request);
    if (request->error().empty()) {
      listText = request->text();
    } else {
      Util::ForceLog("本地的file文件不存在");
    }
    co_await platform::nextFrame();
  } else if (Util::Exists(infile)) {
    try {
      listText = platform::files().readText(infile);
    } catch (const std::exception& e) {
      Util::LogError(infile + "_" + e.what());
    }
  }
  co_await platform::endOfFrame();

  std::vector<std::string> lines;
  for (std::string_view line : UpdateResInfo::SplitLines(listText)) {
    if (!line.empty()) lines.emplace_back(line);
  }
  if (StartLoading::Instance) {
    if (platform::Slider* slider = StartLoading::Instance->slider.get()) {
      slider->setMinValue(0);
      slider->setMaxValue(static_cast<float>(lines.size()));
    }
  }
  if (onPlatform(platform::RuntimePlatform::Android)) {
    AndroidExtractHelper::StartExtracter(std::move(lines));
  } else {
    ExtractHelper::StartExtracter(std::move(lines));
  }
  // A copy that fails (a full disk) never reports, and the start waits here: the next start
  // extracts again.
  co_await untilSet(&run.stepDone);
}

void GameManager::OnResourceExtracted() {
  if (std::shared_ptr<StartRun> run = RunWaitingIn(StartStep::Extraction)) {
    run->stepDone = true;
  } else {
    StartUpdateResource();
  }
}

bool GameManager::SaveFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  try {
    Util::WriteFileAtomic(path, bytes);
    return true;
  } catch (const std::exception& e) {
    Util::LogError(e.what());
    if (!Util::IsDiskFull(e.what())) return true;
    ExtractHelper::ShowDiskFull();
    return false;
  }
}

// ---- update ----

void GameManager::StartUpdateResource() {
  if (std::shared_ptr<StartRun> run = RunWaitingIn(StartStep::Update)) {
    BeginUpdateAttempt(*run);
  } else {
    BeginStart(false);
  }
}

platform::Task GameManager::UpdateResources(StartRun& run) {
  BeginUpdateAttempt(run);
  // The watchdog starts the later attempts; OnResourceInited reports the end.
  co_await untilSet(&run.stepDone);
}

void GameManager::BeginUpdateAttempt(StartRun& run) {
  if (AppConst::isBanshu() || AppConst::IsBeta() || AppConst::GetMetaValueInt("update_close") == 1) {
    OnResourceInited();
    return;
  }
  if (updateResCount > 3) {
    showTips(StartLoading::Check_Loading + " Fail", 0, 100);
    run.stepDone = true;
    return;
  }
  if (updateResCount == 0) Util::SelfTrackEvent("game_update_res");
  ++updateResCount;
  std::string text = StartLoading::Check_Loading;
  if (updateResCount > 1) {
    if (AppConst::ReGetCdnHost()) AppConst::RefreshCdnUrl();
    text += "  " + std::to_string(updateResCount);
  }
  showTips(text, 0, 100);
  clearPercentText();
  startTask(CheckUpdateResource());
  startTask(OnUpdateResource());
}

platform::Task GameManager::CheckUpdateResource() {
  co_await platform::waitSeconds(updateResCount == 4 ? 30 : 12);
  if (!isUpdateRes) StartUpdateResource();
}

platform::Task GameManager::OnUpdateResource() {
  if (isUpdateRes) co_return;
  const std::string base = AppConst::WebUrl + "StreamingAssets/";
  const std::string dataPath = Util::DataPath();
  Util::LogOnScreen("dataPath:" + dataPath);
  std::string stamp = MainState::serverVersion;
  if (AppConst::betaVer == platform::device().appVersion) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    stamp = ListStamp(local);
  }
  const std::string url = base + Md5Manager::kListName + "?v=" + stamp;
  Util::LogOnScreen("启动更新流程，下载远程files.txt：" + url);
  platform::WebRequestOptions options;
  options.maxBodyBytes = kListMaxBytes;
  std::shared_ptr<platform::WebRequest> request = platform::web().get(url, options);
  co_await platform::awaitRequest(request);
  if (!request->error().empty()) {
    Util::LogError("下载files.txt失败:" + url + "," + request->error());
    co_return;
  }
  if (isUpdateRes) co_return;

  // The text is read where it lies, never copied: a list may be tens of megabytes.
  const std::vector<std::uint8_t>& body = request->data();
  const std::string_view listText(reinterpret_cast<const char*>(body.data()), body.size());

  // With publisher keys a list counts only with its signature; a refused list ends the
  // attempt as an unreachable one does, before anything is written.
  ListTrust::State trust;
  if (ListTrust::Required() || ListTrust::RollbackEnabled()) trust = ListTrust::Load();
  std::optional<std::uint64_t> signedVersion;
  if (ListTrust::Required()) {
    const std::string sigUrl = base + Md5Manager::kListName + ListSigning::kFileSuffix + "?v=" + stamp;
    std::string failure;
    const std::vector<ListPublicKey>* keys = nullptr;
    try {
      keys = &ListTrust::Keys();
    } catch (const ListSignatureError& e) {
      failure = e.what();
    }
    if (keys) {
      platform::WebRequestOptions sigOptions;
      sigOptions.maxBodyBytes = ListSigning::kMaxFileSize;
      std::shared_ptr<platform::WebRequest> sigRequest = platform::web().get(sigUrl, sigOptions);
      co_await platform::awaitRequest(sigRequest);
      if (isUpdateRes) co_return;
      const std::string error = sigRequest->error();
      if (platform::IsBodyTooLarge(error)) {
        failure = "malformed: " + error;
      } else if (!error.empty()) {
        failure = "missing (" + error + ")";
      } else {
        const std::vector<std::uint8_t>& sigBody = sigRequest->data();
        const ListSigning::Verdict verdict =
            ListSigning::Check(std::string_view(reinterpret_cast<const char*>(sigBody.data()), sigBody.size()),
                               listText, *keys, trust.version, std::time(nullptr));
        if (verdict.accepted) {
          signedVersion = verdict.version;
        } else {
          failure = verdict.failure;
        }
      }
    }
    if (!signedVersion) {
      Util::LogError("files.txt refused: " + failure + " (" + sigUrl + ")");
      co_return;
    }
  }

  // A list that cannot be read counts as a failed attempt, so the watchdog tries the next host.
  try {
    UpdateResInfo::CheckRemoteList(listText, url);
  } catch (const std::exception& e) {
    Util::LogError("下载files.txt失败:" + url + "," + e.what());
    co_return;
  }
  const std::string listDigest = Util::md5(listText);
  if (signedVersion && *signedVersion > trust.version) {
    // Stored before any file changes: a version once accepted is never undercut, even by a
    // run that dies during the download.
    trust.version = *signedVersion;
    try {
      ListTrust::Save(trust);
    } catch (const std::exception& e) {
      Util::LogError(std::string("files.txt refused: its version cannot be stored: ") + e.what());
      co_return;
    }
    Util::Log(fmt::format("files.txt accepted: signed version {}", trust.version));
  }
  Util::ForceLog(
      fmt::format("open_gameload={},isExtractRes:{}", AppConst::open_gameload, Util::BoolText(isExtractRes)));
  platform::FileSystem& fs = platform::files();
  try {
    fs.createDirectories(dataPath);
  } catch (const std::exception& e) {
    Util::LogError("OnUpdateResource: " + dataPath + ": " + e.what());
  }
  isUpdateRes = true;

  try {
    Md5Manager::InitLocal();
  } catch (const std::exception& e) {
    // A damaged local list describes nothing reliably: every file is compared as unknown.
    Util::LogError(std::string("OnUpdateResource: the local list is unreadable and is ignored: ") + e.what());
    Md5Manager::localResDict.emplace();
  }
  if (ListTrust::RollbackEnabled() && trust.isBad(listDigest)) {
    // The scripts of this very list failed to start: stay on the version on disk, which
    // is then also the list later fetches are held to.
    Util::LogWarning("files.txt skipped: the scripts of this list (md5 " + listDigest +
                     ") failed to start before; the local version stays until the CDN serves another list");
    HoldFetchesToLocalList();
    OnResourceInited();
    co_return;
  }

  const std::unordered_set<std::string> priority(priorityModels.begin(), priorityModels.end());
  const UpdateCollector::Result plan =
      UpdateCollector::Collect(listText, url, dataPath, isExtractRes && AppConst::open_gameload == 1, priority);
  request.reset();
  updateMaxSize = plan.totalBytes;
  const std::vector<std::uint32_t>& wanted = plan.wanted;

  if (wanted.empty() || !AppConst::UpdateMode) {
    OnResourceInited();
    co_return;
  }
  Util::Log(fmt::format("maxSize:{}_count:{}", updateMaxSize, wanted.size()));
  const std::string& version = platform::device().appVersion;
  const PlatformConfig environment = AppConst::Environment();
  const bool quietTrial =
      environment > kQuietTrialCodesAbove && environment < PlatformConfig::banhao && AppConst::betaVer == version;
  if (!quietTrial) {
    showTips(StartLoading::UpdateRes_Tips + "0" + "%  " + SizeInMegabytes(updateMaxSize) + "M", 0, updateMaxSize);
  }
  if (ListTrust::RollbackEnabled()) {
    // The files about to be replaced are kept until the new scripts report ready.
    std::vector<std::string> names;
    names.reserve(wanted.size());
    for (const std::uint32_t position : wanted) names.push_back(UpdateCollector::EntryAt(position, base, dataPath)[0]);
    try {
      keptUpdate_ = UpdateKeeper::Keep(names, {listDigest, "", signedVersion.value_or(0)});
    } catch (const std::exception& e) {
      keptUpdate_.reset();
      Util::LogError(std::string("OnUpdateResource: the replaced files are not kept, so this update cannot be rolled "
                                 "back: ") +
                     e.what());
    }
  }
  Util::Log("DoUpdateLoad");
  DownLoadHelper* helper = DownLoadHelper::GetLoadHelper();
  downloader_.reset(helper);
  // The manager may go before the downloader; the callbacks check.
  const platform::Handle<GameManager> self(this);
  // Each file's update entry is made as the downloader takes it in.
  helper->StartLoad(
      wanted.size(), [&](std::size_t i) { return UpdateCollector::EntryAt(wanted[i], base, dataPath); },
      [self] {
        if (GameManager* manager = self.get()) manager->OnDownloadProgress();
      },
      [self] {
        if (GameManager* manager = self.get()) manager->OnDownloadComplete();
      });
}

void GameManager::OnDownloadProgress() {
  DownLoadHelper* helper = downloader_.get();
  if (!helper) return;
  if (onPlatform(platform::RuntimePlatform::IPhonePlayer) && AppConst::IsBeta()) return;
  const double received = helper->totalByteLoad;
  showTips(StartLoading::UpdateRes_Tips + ProgressPercent(received, updateMaxSize) + "%  " +
               SizeInMegabytes(updateMaxSize) + "M    " + std::to_string(helper->speed) + "KB/S",
           static_cast<float>(received / 100), updateMaxSize / 100);
}

void GameManager::OnDownloadComplete() {
  SetPreLoadTips(0, 1);
  OnResourceInited();
  if (DownLoadHelper* helper = downloader_.get()) platform::engine().scene().destroy(helper->gameObject());
  downloader_.reset();
}

void GameManager::OnResourceInited() {
  Util::LogOnScreen("OnResourceInited");
  if (std::shared_ptr<StartRun> run = RunWaitingIn(StartStep::Update)) {
    run->resourcesReady = true;
    run->stepDone = true;
  } else {
    startTask(StartScripts());
  }
}

// ---- start of the scripts ----

platform::Task GameManager::StartScripts() {
  // The asset manager and its manifest first: the script bundle's neighbours and every later
  // load go through it.
  ResourceManager* resources = ResManager();
  if (!resources) {
    Util::LogError("OnResourceInited: no ResourceManager is registered, so the scripts cannot start");
    co_return;
  }
  const auto manifestRead = std::make_shared<bool>(false);
  resources->Initialize("StreamingAssets", [manifestRead] { *manifestRead = true; });
  co_await untilSet(manifestRead.get());

  // The Lua host, then the game script, the SDKs and "Game.Start".
  if (AppConst::Environment() == PlatformConfig::gameroom) ZipHelper::utf8Names = true;
  Util::SelfTrackEvent("game_lua_start");
  showTips(ClientSettings::getMessageByLang("LUA_INIT", kLuaInitDefault), 0, 100);
  Shell::LuaManager* lua = LuaManager();
  if (!lua) {
    Util::LogError("OnInitialize: no LuaManager is registered, so the scripts cannot start");
    co_return;
  }
  // The host looks up the scripts' network entry as soon as this continuation returns, so
  // the scripts that define it run inside it.
  // The reply is why the scripts failed to start, "" once Game.Start returned.
  const auto gameStarted = std::make_shared<Reply<std::string>>();
  const platform::Handle<GameManager> self(this);
  lua->onStartFailed = [gameStarted](const std::string& why) {
    gameStarted->value = why;
    gameStarted->arrived = true;
  };
  try {
    lua->InitStart([self, gameStarted] {
      GameManager* manager = self.get();
      if (!manager) return;
      gameStarted->value = manager->StartGameScript();
      gameStarted->arrived = true;
    });
  } catch (const std::exception& e) {
    gameStarted->value = e.what();
    gameStarted->arrived = true;
  }
  co_await untilSet(&gameStarted->arrived);
  if (!gameStarted->value.empty()) {
    // Logged once it is known whether this is the end: a kept update goes back instead.
    if (RollBackUpdate(gameStarted->value)) {
      co_await StartScripts();
    } else {
      Util::LogError("OnInitialize: the scripts failed to start: " + gameStarted->value);
    }
    co_return;
  }
  CommitUpdate();
  if (AppConst::loadBaseDataInLua) co_return;

  // The base data, then the font set, which hands over to the scripts' loading screen.
  bool baseDataRead = false;
  co_await ReadBaseData(&baseDataRead);
  if (!baseDataRead) co_return;
  co_await ReadFontSet();
}

std::string GameManager::StartGameScript() {
  Shell::LuaManager* lua = LuaManager();
  if (!lua) return "no LuaManager is registered";
  // Made when the host closes: the start-up order puts the host first on the object, so the
  // engine destroys it before this manager.
  lua->BeforeClose(&unloadNetworkScripts);
  try {
    lua->DoFile(EntryPoints::GameFile);
    if (auto* sdk = facade()->GetManager<ISdkEntry>(ManagerName::SDK)) sdk->InitSDK();
    Util::CallMethod(EntryPoints::GameModule, EntryPoints::GameStart);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

void GameManager::HoldFetchesToLocalList() {
  Md5Manager::serverResDict.reset();
  if (!Md5Manager::localResDict) return;
  for (const UpdateResInfoPtr& entry : *Md5Manager::localResDict)
    Md5Manager::AddServer(entry->name, entry->md5, entry->size);
}

void GameManager::CommitUpdate() {
  if (!keptUpdate_) return;
  keptUpdate_.reset();
  try {
    UpdateKeeper::Commit();
  } catch (const std::exception& e) {
    // Without its marker the folder is only disk space: the next start removes it.
    Util::LogError(std::string("OnInitialize: the kept files of the update were not removed: ") + e.what());
  }
}

bool GameManager::RollBackUpdate(const std::string& failure) {
  if (!keptUpdate_) return false;
  const UpdateKeeper::Pending update = *keptUpdate_;
  keptUpdate_.reset();
  // Recorded first: a run that dies while restoring still skips this list next time.
  ListTrust::State trust = ListTrust::Load();
  trust.markBad(update.newDigest);
  try {
    ListTrust::Save(trust);
    UpdateKeeper::Restore();
  } catch (const std::exception& e) {
    Util::LogError(std::string("rollback failed: ") + e.what() + "; the next start tries again");
    return false;
  }
  Md5Manager::InitLocal();
  HoldFetchesToLocalList();
  Util::LogError(fmt::format(
      "rollback: the update to list md5 {}{} failed to start ({}); back to the list it replaced "
      "(md5 {}), and that update is skipped until the CDN serves another list",
      update.newDigest, update.version ? fmt::format(" (version {})", update.version) : "", failure, update.oldDigest));
  // The failed scripts' state goes with their host, and the update's manifest and bundles
  // with the asset manager: the restored version starts on new ones.
  if (Shell::LuaManager* old = LuaManager()) old->Close();
  facade()->RemoveManager(ManagerName::Lua);
  m_LuaMgr.reset();
  LoadManager::Reset();
  TickManager::Clear();
  if (ResourceManager* old = ResManager()) old->UnLoadAllBundle();
  facade()->RemoveManager(ManagerName::Resource);
  m_ResMgr.reset();
  facade()->AddManager<ResourceManager>(ManagerName::Resource);
  facade()->AddManager<Shell::LuaManager>(ManagerName::Lua);
  return true;
}

std::string GameManager::BaseDataPath() {
  const platform::DeviceInfo& device = platform::device();
  if (platform::isEditor(device.platform) && AppConst::Environment() == PlatformConfig::google_test) {
    return device.dataPath + "/AssetLibary/Data/" + kBaseDataName;
  }
  if (device.platform == platform::RuntimePlatform::WindowsPlayer) {
    std::string relative = Util::GetRelativePath();
    if (relative.starts_with("file://")) relative.erase(0, 7);
    return relative + kBaseDataName;
  }
  return Util::DataPath() + kBaseDataName;
}

std::string GameManager::BaseDataCdnUrl() {
  const Environments& env = Environments::Current();
  const std::string second = env.DevServer2Cdn();
  if (AppConst::WebUrl.find(second) != std::string::npos) return second + kBaseDataName;
  return env.LanCdn() + kBaseDataName;
}

void GameManager::LoadBaseData(std::function<void()> loadBack) { startTask(LoadBaseDataThen(std::move(loadBack))); }

platform::Task GameManager::LoadBaseDataThen(std::function<void()> loadBack) {
  bool read = false;
  co_await ReadBaseData(&read);
  if (read && loadBack) loadBack();
}

platform::Task GameManager::ReadBaseData(bool* read) {
  if (AppConst::Environment() == PlatformConfig::pt147) {
    co_await LoadBaseDataFromCdn();
    *read = true;
    co_return;
  }
  const std::string path = BaseDataPath();
  Util::LogOnScreen("basedataPath:" + path);
  if (!ZipHelper::UnZipBaseData(path)) {
    Util::LogError("FIRST unzip table出错.");
    ZipHelper::utf8Names = true;
    if (!ZipHelper::UnZipBaseData(path)) {
      Util::LogError("SECOND unzip table出错.");
      co_return;
    }
  }
  *read = true;
}

platform::Task GameManager::LoadBaseDataFromCdn() {
  const std::string url = BaseDataCdnUrl();
  platform::WebRequestOptions options;
  // The reader refuses an archive whose tables add up to more; a little room for its directory.
  options.maxBodyBytes = ZipHelper::kMaxTotalSize + (1 << 20);
  std::shared_ptr<platform::WebRequest> request = platform::web().get(url, options);
  co_await platform::awaitRequest(request);
  Util::ForceLog("LoadBaseDataFromCdn:" + url);
  std::string target;
  if (onPlatform(platform::RuntimePlatform::WindowsPlayer)) {
    target = Util::GetRelativePath();
    if (target.starts_with("file://")) target.erase(0, 7);
    target += kBaseDataName;
  } else {
    target = Util::DataPath() + kBaseDataName;
  }
  Util::LogOnScreen("basedataPath:" + target);
  if (request->error().empty()) {
    try {
      // Replaced whole, so a reading never sees half a new archive.
      Util::WriteFileAtomic(target, request->data());
    } catch (const std::exception& e) {
      Util::LogError("LoadBaseDataFromCdn: " + target + ": " + e.what());
    }
  } else {
    Util::LogOnScreen("加载配置数据错误___" + request->error());
  }
  request.reset();
  co_await platform::waitSeconds(0.1);
  ZipHelper::UnZipBaseData(target);
  Util::LogOnScreen("加载配置数据完成");
}

bool GameManager::UnZipBaseData(const std::string& fileName) {
  // The name comes from the scripts: it must not reach outside the data folder.
  const std::string dataPath = Util::DataPath();
  std::optional<std::string> path = Util::ResolveResourcePath(dataPath, fileName);
  if (!path) {
    Util::LogError("UnZipBaseData: '" + fileName + "' is not a file name inside the data folder");
    return false;
  }
  return ZipHelper::UnZipBaseData(*path);
}

void GameManager::LoadFontSet() { startTask(ReadFontSet()); }

platform::Task GameManager::ReadFontSet() {
  if (ResourceManager* resources = ResManager()) {
    const auto fontSet = std::make_shared<Reply<AssetList>>();
    resources->LoadPrefab("common", "FontSet", [fontSet](const AssetList* assets) {
      if (assets) fontSet->value = *assets;
      fontSet->arrived = true;
    });
    co_await untilSet(&fontSet->arrived);
    RegisterFonts(fontSet->value);
  } else {
    Util::LogError("LoadFontSet: no ResourceManager is registered; the font registry stays empty");
  }
  try {
    FontSetComplete();
  } catch (const std::exception& e) {
    Util::LogError(std::string("LoadFontSet: the scripts failed to show their loading: ") + e.what());
  }
}

namespace {

// The font of the Text component of a style's object ("" when it has none).
const platform::ComponentDesc* textOf(const platform::ObjectDesc& style) {
  for (const platform::ComponentDesc& component : style.components) {
    if (component.type == "Text") return &component;
  }
  return nullptr;
}

const platform::ObjectDesc* childNamed(const platform::ObjectDesc& parent, const std::string& name) {
  for (const platform::ObjectDesc& child : parent.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

}  // namespace

void GameManager::RegisterFonts(const AssetList& assets) {
  std::shared_ptr<platform::GameObjectTemplate> set;
  if (!assets.empty()) set = std::dynamic_pointer_cast<platform::GameObjectTemplate>(assets.front());
  if (!set) {
    Util::LogError(
        "LoadFontSet: the template FontSet of the bundle common did not load; the font registry stays as "
        "it is");
  } else {
    for (const platform::ObjectDesc& fontSet : set->desc().children) {
      std::string names[2];
      const bool isNew = LuaBehaviour::fonts.find(fontSet.name) == LuaBehaviour::fonts.end();
      std::map<std::string, LuaBehaviour::Font> styles;
      const char* styleNames[2] = {"Bold", "Regular"};
      for (int i = 0; i < 2; ++i) {
        const platform::ObjectDesc* style = childNamed(fontSet, styleNames[i]);
        const platform::ComponentDesc* text = style ? textOf(*style) : nullptr;
        if (!text) {
          Util::LogWarning("LoadFontSet: " + fontSet.name + "/" + styleNames[i] +
                           " has no Text; that style is left out");
          continue;
        }
        names[i] = style->name;
        auto font = text->properties.find("font");
        styles[style->name] = font == text->properties.end() ? std::string() : font->second;
      }
      if (isNew) LuaBehaviour::fonts.emplace(fontSet.name, std::move(styles));
      Util::Log(fontSet.name + "__" + names[0] + "__" + names[1]);
    }
  }
}

void GameManager::FontSetComplete() {
  Util::SelfTrackEvent("game_lua_ok");
  Util::CallMethod(EntryPoints::GameModule, EntryPoints::GameShowLoad);
  Util::CallMethod(EntryPoints::GameModule, EntryPoints::GamePrepareLoad);
}

void GameManager::PrepareEnd() {
  if (StartLoading::Instance) StartLoading::Instance->HidLoadTips();
}

void GameManager::CreateLoad() {
  StartLoading::loadDisposed = false;
  platform::GameObject* root = platform::engine().scene().findWithTag("ForwardRoot");
  if (!root) throw std::runtime_error("CreateLoad: no scene object is tagged ForwardRoot");
  platform::GameObject* load = root->findChild("Load");
  platform::GameObject* tips = root->findChild("SystemTips");
  if (!load || !tips) throw std::runtime_error("CreateLoad: ForwardRoot has no Load or no SystemTips child");
  StartLoading::Create(load, tips);
}

void GameManager::LoadDispose() {
  if (StartLoading::Instance) StartLoading::Instance->Dispose();
}

void GameManager::ReLoad() {
  ErrorLog::Clear();
  if (Main::Instance) Main::Instance->Begin();
}

void GameManager::update() { TickManager::Update(); }

void GameManager::SetPreLoadTips(std::int32_t prepareTickCount, std::int32_t prepareTotal) {
  const std::int32_t percent =
      prepareTotal > 0 ? static_cast<std::int32_t>(static_cast<double>(prepareTickCount) / prepareTotal * 100) : 0;
  showTips(StartLoading::Loading_Tips + std::to_string(percent) + "%", static_cast<float>(prepareTickCount),
           static_cast<float>(prepareTotal));
}

// ---- texts ----

std::string GameManager::SizeInMegabytes(double bytes) {
  // nearbyint rounds halves to even in the default rounding mode.
  const double rounded = std::nearbyint(bytes / 1048576.0 * 100) / 100;
  return fmt::format("{}", rounded);
}

std::string GameManager::ProgressPercent(double received, double total) {
  const double percent = total > 0 ? std::min(received * 100 / total, 100.0) : 100.0;
  return fmt::format("{:.2f}", percent);
}

std::string GameManager::ListStamp(const std::tm& local) {
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", local.tm_year + 1900, local.tm_min, local.tm_mday, hour12,
                     local.tm_min, local.tm_sec);
}

void GameManager::onDestroy() {
  // Closing the host unloads the network scripts first (queued when they started); when the
  // host went first, that happened then.
  if (Shell::LuaManager* lua = LuaManager()) lua->Close();
  if (Instance == this) Instance = nullptr;
  Util::Log("~GameManager was destroyed");
}

}  // namespace Shell
