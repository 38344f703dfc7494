/*
 * Turns a list of files into downloads and polls them once a frame until each one has been saved
 * or has failed for good. A file goes from pending_ into the pump's queue, then through
 * TakeStarted into loadingList, and after a failed attempt back to the pump by way of
 * allLoadInfos. LoadInfo judges its own transfer in Update and reports to the helper through
 * LoadInfoFinish, LoadInfoError or StopOnDiskFull, which take it off the list or end the run. Both
 * classes share isError, changeHostTime and the pump, and StartLoad must have run before update
 * does any work.
 */
#include "resources/down_load_helper.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "boot/app_const.h"
#include "boot/start_loading.h"
#include "boot/util_device.h"
#include "boot/util_log.h"
#include "boot/util_url.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/web_request.h"
#include "resources/game_manager.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"
#include "services/apps_flyer_manager.h"

namespace Shell {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The install-attribution event; logged too, since the SDK call leaves no trace here.
void trackAttribution(const std::string& name) {
  Util::Log("TrackEvent:" + name);
  if (AppsFlyerManager::Instance) AppsFlyerManager::Instance->TrackEvent(name, "");
}

}  // namespace

// ---- LoadInfo ----

std::int32_t LoadInfo::OrderOf(const std::string& name) {
  // Both tests are substring matches and this one wins: "3dmodel/game_lua" gets 1, not 9.
  if (contains(name, "basedata.txt") || contains(name, "game_lua")) return 1;
  if (contains(name, "3dmodel/")) return 9;
  return 2;
}

bool LoadInfo::StartsBefore(const LoadInfo& a, const LoadInfo& b) {
  if (a.order != b.order) return a.order < b.order;
  return a.size > b.size;
}

RequestPump::Job LoadInfo::PrepareLoad(const std::shared_ptr<LoadInfo>& self) {
  // A LoadInfo that comes back for a retry uses the same tempFile again, so an earlier request
  // must be gone first.
  Dispose();
  // The transfer writes into the target's folder from its first byte.
  try {
    platform::files().createDirectories(Util::ParentFolder(localFile));
  } catch (const std::exception& e) {
    Util::LogError(fmt::format("{}: cannot create the folder for the download: {}", localFile, e.what()));
  }
  RequestPump::Job job;
  // The host is left out: the pump puts its base in front when the attempt starts, so a job queued
  // before a host switch still goes to the new host.
  job.urlTail = "StreamingAssets/" + Util::PercentEncode(resName, true) + "?v=" + Util::PercentEncode(md5, true);
  job.options.saveToFile = tempFile;
  // Not a byte more than listed reaches the disk: a longer body fails as soon as it shows.
  job.options.maxBodyBytes = static_cast<std::uint64_t>(std::max<std::int32_t>(size, 0));
  // While the job is queued, this reference keeps the LoadInfo alive; TakeStarted casts it back.
  job.owner = self;
  return job;
}

void LoadInfo::StartLoad(std::shared_ptr<platform::WebRequest> request, const std::string& base) {
  isLoad = true;
  // Each attempt counts its bytes from zero, and the stall clock starts now, so time spent in the
  // pump's queue is not taken for a stall.
  lastReceived = 0;
  startTime = dtUpdateTime = DownLoadHelper::Now();
  cdnUrl = base;
  fileUrl = base + "StreamingAssets/" + Util::PercentEncode(resName, true);
  Util::Log(fileUrl);
  fileUrl += "?v=" + Util::PercentEncode(md5, true);
  www = std::move(request);
}

// May be called repeatedly: without a request it does nothing. It needs helper->pump_ to give the
// slot back, so the pump has to outlive the LoadInfo's request.
void LoadInfo::Dispose() {
  if (!www) return;
  // Told first, so an abort here neither pauses the pump nor frees the slot too early.
  if (helper && helper->pump_) helper->pump_->Release(*www);
  // Dropping the last reference aborts an unfinished transfer and removes its partial file.
  if (!www->isDone()) www->abort();
  www.reset();
}

void LoadInfo::Discard() {
  Dispose();
  if (tempFile.empty()) return;
  // A file that cannot be removed is only logged, so StopPump still reaches the remaining
  // transfers.
  try {
    platform::FileSystem& files = platform::files();
    if (files.exists(tempFile)) files.remove(tempFile);
  } catch (const std::exception& e) {
    Util::LogWarning("DownLoadHelper: " + tempFile + " stays behind: " + e.what());
  }
}

bool LoadInfo::SaveFile(std::int64_t& savedSize) {
  platform::FileSystem& files = platform::files();
  // The size comes from the file on disk rather than from the request's byte counter, so bytes
  // that were received but not written count as missing.
  const std::optional<std::uint64_t> received = Util::RegularFileSize(tempFile);
  if (!received) {
    savedSize = 0;
    Util::LogError(
        fmt::format("保存文件{}失败，reason：{}", localFile, "the transfer left no file (" + tempFile + ")"));
    return false;
  }
  savedSize = static_cast<std::int64_t>(*received);
  // With 1000 bytes listed and 998 on disk, savedSize becomes 998, the temporary file is removed
  // and Update handles the wrong size.
  if (savedSize != size) {
    // The old file (if any) stays as it was; the wrong one is not kept under any name.
    try {
      files.remove(tempFile);
    } catch (const std::exception&) {
    }
    return false;
  }
  try {
    // The first touch of the target, made only after the size has matched; until here an older
    // version stays usable.
    files.rename(tempFile, localFile);
  } catch (const std::exception& e) {
    const std::string failure = e.what();
    try {
      files.remove(tempFile);
    } catch (const std::exception&) {
    }
    // A full disk sets helper->isError, which Update checks right after this call. Any other
    // failed move returns false as a wrong size does, and Update takes the same retry path for
    // both.
    if (Util::IsDiskFull(failure)) {
      helper->StopOnDiskFull(localFile, failure);
    } else {
      Util::LogError(fmt::format("保存文件{}失败，reason：{}", localFile, failure));
    }
    return false;
  }
  Util::Log(fmt::format("save file:{},size={}", localFile, savedSize));
  return true;
}

void LoadInfo::Update() {
  // LoadInfoFinish and LoadInfoError both drop the request, so a settled attempt stops here if it
  // is polled again.
  if (!isLoad || !helper || helper->isError || !www) return;
  const double now = DownLoadHelper::Now();
  const double received = static_cast<double>(www->bytesReceived());
  // Only the growth since the last poll counts: 4096 bytes before and 6144 now give 2048. A poll
  // without growth leaves dtUpdateTime alone, so now - dtUpdateTime is the length of the silence.
  const double dt = received - lastReceived;
  lastReceived = received;
  if (dt > 0) dtUpdateTime = now;

  if (now - dtUpdateTime > DownLoadHelper::kStallSeconds) {
    if (www->isDone() && !www->error().empty()) {
      Util::Log("downlowadHelpler outtime. " + fileUrl + "_" + www->error());
    }
    Util::Log(
        fmt::format("{}_{}______________________22222222222222222222222{}", resName, www->progress(), errorCount));
    // errorCount is shared by stalls, wrong sizes and request errors. A file that only stalls
    // restarts at counts 0 and 1 and gives up at 2; one that already had a request error has a
    // single restart left.
    if (errorCount >= 2) {
      ++errorCount;
      helper->LoadInfoFinish(*this, false);
    } else {
      // Those bytes were counted and will arrive again.
      if (GameManager::Instance) GameManager::Instance->updateMaxSize += static_cast<float>(received);
      ++errorCount;
      helper->LoadInfoError(*this);
    }
    return;
  }

  // Comes before the completion test, so the last bytes of a transfer that has just ended are in
  // the total too.
  helper->UpdateTotalLoadSize(dt);
  if (!www->isDone()) return;

  const std::string error = www->error();
  // A body longer than listed was cut off by the transfer: the same wrong size as a short one.
  const bool tooLong = platform::IsBodyTooLarge(error);
  // Both cases lead to the size check. Only a saved file leaves early; everything else falls
  // through to the mismatch report and the retry below.
  if (error.empty() || tooLong) {
    isLoad = false;
    std::int64_t savedSize = 0;
    if (tooLong) {
      // Used for the log line only: the larger of the announced length and the bytes that arrived
      // before the cut.
      savedSize = std::max<std::int64_t>(www->contentLength(), static_cast<std::int64_t>(www->bytesReceived()));
    } else {
      const bool saved = SaveFile(savedSize);
      // SaveFile hit a full disk, and StopOnDiskFull has already discarded every started transfer,
      // this one included; a retry must not be queued.
      if (helper->isError) return;
      if (saved) {
        AppConst::cdnHostErrorCount = 0;
        helper->LoadInfoFinish(*this, true);
        return;
      }
    }
    const UpdateResInfoPtr local = Md5Manager::GetLocalRes(resName);
    Util::LogError(
        Util::FormatComposite("更新资源版本size不匹配，url={0},本地size={1}，本地md5={2}； "
                              "远程size={3},远程md5={4},socketType={5},saveFileSuc={6}",
                              {fileUrl, std::to_string(savedSize), local ? local->md5 : "", std::to_string(size), md5,
                               std::to_string(AppConst::socketType), "False"}));
    if (contains(resName, "basedata.txt")) Util::LogError("basedata.txt load error");
    // The stamp is the v= part of the URL, so "?v=abc" becomes "?v=abc-5" for server version 5 and
    // the retry is not answered from a cache entry for the old URL.
    md5 += "-" + MainState::serverVersion;
    // The host changes at once here, while a request error only schedules the change through
    // changeHostTime. The pump learns of the new AppConst::WebUrl at the next StartWaitingFiles.
    if (AppConst::ReGetCdnHost()) AppConst::RefreshCdnUrl();
    ++errorCount;
    // The count was raised just above, so 1 means this was the file's first failure of any kind. A
    // file that had stalled before is at 2 and fails for good.
    if (errorCount == 1) {
      helper->LoadInfoError(*this);
      return;
    }
    Util::LogError("file error");
    Util::LogError(contains(localFile, "game_lua.abpk") ? "game_lua file error" : "file error");
    trackAttribution("ag_load_md5_error");
    helper->LoadInfoFinish(*this, false);
    return;
  }

  // The transfer's own write ran out of space: the storage, not the CDN, failed.
  if (Util::IsDiskFull(error)) {
    // Neither errorCount nor the CDN host is touched, since another attempt or another host would
    // meet the same full disk.
    isLoad = false;
    helper->StopOnDiskFull(localFile, error);
    return;
  }
  Util::Log(fileUrl + "_" + error);
  // Only the first error sets the time: one at 100.0 s schedules the switch for 102.0 s, and
  // another at 101.5 s does not push it back. It is set before LoadInfoError so that update, later
  // in this frame, sees the switch as due and keeps the pump paused.
  if (helper->changeHostTime == 0 && AppConst::cdnHostErrorCount <= 2) {
    helper->changeHostTime = now + DownLoadHelper::kHostSwitchDelay;
  }
  isLoad = false;
  ++errorCount;
  if (errorCount == 1) {
    helper->LoadInfoError(*this);
    return;
  }
  // With no network the file still counts as failed, but without the error log and the attribution
  // event, which are kept for failures while online.
  if (!Util::NetAvailable()) {
    helper->LoadInfoFinish(*this, false);
    return;
  }
  Util::LogError(fileUrl + "__" + error + "____" + std::string(platform::toString(platform::device().reachability)));
  trackAttribution("ag_load_error");
  helper->LoadInfoFinish(*this, false);
}

// ---- DownLoadHelper ----

DownLoadHelper::DownLoadHelper() = default;

DownLoadHelper::~DownLoadHelper() = default;

// The wall: its timers watch real transfers, which a simulated run's frames do not pace.
double DownLoadHelper::Now() { return platform::engine().time().wallSinceStartup; }

DownLoadHelper* DownLoadHelper::GetLoadHelper() {
  platform::GameObject* object = platform::engine().scene().createObject("DownLoadHelper");
  return object->addComponent<DownLoadHelper>();
}

void DownLoadHelper::StartLoad(const std::vector<UpdateEntry>& files, std::function<void()> onUpdate,
                               std::function<void()> onComplete) {
  // The lambda refers to the caller's vector; entryAt is called only before StartLoad returns, so
  // the vector need not live longer.
  StartLoad(
      files.size(), [&files](std::size_t i) { return files[i]; }, std::move(onUpdate), std::move(onComplete));
}

void DownLoadHelper::StartLoad(std::size_t count, const std::function<UpdateEntry(std::size_t)>& entryAt,
                               std::function<void()> onUpdate, std::function<void()> onComplete) {
  platform::Preferences& prefs = platform::prefs();
  UserStartLoadCount = prefs.getInt(kStartCountKey) + 1;
  prefs.setInt(kStartCountKey, UserStartLoadCount);
  try {
    // Saved before any transfer starts, so a run that is cut short is counted as well.
    prefs.save();
  } catch (const std::exception& e) {
    Util::LogWarning(std::string("DownLoadHelper: the download counter was not saved: ") + e.what());
  }

  startTime = Now();
  // A request error holds every further start until this thread has seen it.
  pump_ = std::make_unique<RequestPump>(platform::web(), kMaxLoading, [](const platform::WebRequest& request) {
    // A body that is too long points to a wrong file rather than a failing host, so it does not
    // hold back the other starts. The lambda captures nothing and so touches no state of the
    // helper.
    const std::string error = request.error();
    return !error.empty() && !platform::IsBodyTooLarge(error);
  });
  endedLastFrame_ = 0;
  loadUpdate = std::move(onUpdate);
  loadComplete = std::move(onComplete);
  allLoadInfos.clear();
  loadingList.clear();
  pending_.clear();
  pending_.reserve(count);
  nextPending_ = 0;
  dataPath_ = Util::DataPath();
  {
    const Util::RefusedNameSummary summary("DownLoadHelper");
    for (std::size_t i = 0; i < count; ++i) {
      UpdateEntry entry = entryAt(i);
      std::string name(UpdateResInfo::Trim(entry[0]));
      // The target is built from the checked name later, whatever path the entry carried.
      if (!Util::IsSafeResourceName(name)) {
        Util::LogRefusedName(name, "");
        continue;
      }
      std::int32_t size = 0;
      if (!UpdateResInfo::ParseSize(entry[4], size)) {
        Util::LogError("DownLoadHelper: size \"" + Util::PrintableName(entry[4]) + "\" of \"" +
                       Util::PrintableName(name) +
                       "\" is not a number; the file cannot be checked and counts as 0 bytes");
        // With a listed size of 0 only an empty file passes the check in SaveFile.
        size = 0;
      }
      // The remote list's record is shared only when digest and size agree with the entry;
      // otherwise the entry's own values go into a separate record. The comparison has to come
      // before the moves below.
      UpdateResInfoPtr file = Md5Manager::GetServerRes(name);
      if (!file || file->md5 != entry[3] || file->size != size) {
        file = std::make_shared<UpdateResInfo>(std::move(name), std::move(entry[3]), size);
      }
      const std::int32_t order = LoadInfo::OrderOf(file->name);
      // The index is the place in the caller's list, so skipped entries leave gaps: with entry 1
      // refused, the next ones carry 0, 2 and 3.
      pending_.push_back({std::move(file), static_cast<std::int32_t>(i), order});
    }
  }

  // Names in order (a stable sort keeps the first of a repeated name first): repeats go, and
  // the local list is searched against it.
  std::vector<std::uint32_t> byName(pending_.size());
  for (std::uint32_t i = 0; i < byName.size(); ++i) byName[i] = i;
  const auto nameOf = [this](std::uint32_t i) -> const std::string& { return pending_[i].entry->name; };
  std::stable_sort(byName.begin(), byName.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); });
  std::vector<bool> repeated(pending_.size());
  // Equal names are neighbours after the sort. For b, a, b the order is 1, 0, 2; the last step
  // finds the same name at 0 and 2 and marks 2, the later one.
  for (std::size_t k = 1; k < byName.size(); ++k) {
    if (nameOf(byName[k]) != nameOf(byName[k - 1])) continue;
    repeated[byName[k]] = true;
    Util::LogWarning("DownLoadHelper: \"" + Util::PrintableName(nameOf(byName[k])) +
                     "\" is listed twice; downloaded once");
  }

  // A file about to be replaced must not keep a list line from its old version, or a crash
  // right after the new one lands would leave a line claiming the old size.
  if (Md5Manager::localResDict) {
    // The search compares an index with a name in both directions, hence two overloads.
    struct NameOrder {
      const std::vector<PendingFile>& files;
      bool operator()(std::uint32_t a, const std::string& b) const { return files[a].entry->name < b; }
      bool operator()(const std::string& a, std::uint32_t b) const { return a < files[b].entry->name; }
    };
    // byName holds positions in pending_, so this search has to run before pending_ is compacted
    // and sorted again below.
    const std::size_t dropped = Md5Manager::localResDict->eraseIf([&](const UpdateResInfo& local) {
      return std::binary_search(byName.begin(), byName.end(), local.name, NameOrder{pending_});
    });
    if (dropped > 0) Md5Manager::SaveLocal();
  }
  // The swap gives the memory back, which clear() would not; the positions would be stale after
  // the next step anyway.
  std::vector<std::uint32_t>().swap(byName);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // Compacts in place: kept never passes i, so no unread record is overwritten. Before the first
    // repeat a record is moved onto itself, which shared_ptr's move assignment allows.
    if (!repeated[i]) pending_[kept++] = std::move(pending_[i]);
  }
  pending_.resize(kept);
  // Files equal in class and size keep the caller's order.
  std::stable_sort(pending_.begin(), pending_.end(), [](const PendingFile& a, const PendingFile& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.entry->size > b.entry->size;
  });

  // Counted after refused and repeated entries are gone, because loadCount has to reach exactly
  // this number. An empty list gives 0, and the first update completes the run.
  totalCount = static_cast<std::int32_t>(pending_.size());
  loadCount = correctCount = 0;
  isStart = true;
  saveTime = Now();
  countWhenSave = 0;
  Util::Log(fmt::format("allLoadInfos:{}__{}", totalCount, UserStartLoadCount));
}

LoadInfoPtr DownLoadHelper::MakeLoadInfo(const PendingFile& file) {
  auto info = std::make_shared<LoadInfo>();
  info->resName = file.entry->name;
  info->md5 = file.entry->md5;
  info->size = file.entry->size;
  info->index = file.index;
  info->order = file.order;
  info->helper = this;
  info->localFile = dataPath_ + info->resName;
  info->tempFile = Util::TempPathFor(info->localFile, info->resName, Md5Manager::IsListed);
  return info;
}

void DownLoadHelper::StartWaitingFiles() {
  pump_->SetBase(AppConst::WebUrl);
  // Enough queued that the I/O thread does not run dry before the next frame.
  const std::size_t ahead = std::max(kMinQueued, 4 * endedLastFrame_);
  // Four times the files that left loadingList in the last frame, but at least 64: 10 give 64, 40
  // give 160. Files that have not started go first, then the retries.
  while (pump_->Queued() < ahead) {
    LoadInfoPtr info;
    if (nextPending_ < pending_.size()) {
      info = MakeLoadInfo(pending_[nextPending_]);
      pending_[nextPending_++].entry.reset();
      if (nextPending_ == pending_.size()) {
        // Frees the records' memory; with nextPending_ back at 0, PendingCount's subtraction still
        // gives 0.
        std::vector<PendingFile>().swap(pending_);
        nextPending_ = 0;
      }
    } else if (!allLoadInfos.empty()) {
      info = allLoadInfos.front();
      allLoadInfos.erase(allLoadInfos.begin());
    } else {
      break;
    }
    pump_->Add(info->PrepareLoad(info));
  }
  pump_->Pump();
  // Attempts that Pump has just started join loadingList now, not a frame later.
  TakeStarted();
}

void DownLoadHelper::TakeStarted() {
  for (RequestPump::Started& started : pump_->TakeStarted()) {
    // PrepareLoad made the owner from a LoadInfo, which is what makes this cast valid.
    LoadInfoPtr info = std::static_pointer_cast<LoadInfo>(started.owner);
    loadingList.push_back(info);
    info->StartLoad(std::move(started.request), started.base);
  }
}

void DownLoadHelper::SwitchHost() {
  // Cleared so that a later request error can schedule the next switch.
  changeHostTime = 0;
  AppConst::ReGetCdnHost();
  AppConst::RefreshCdnUrl();
  Util::LogOnScreen(fmt::format("切换域名：{}__{}", AppConst::cdnHost, Now()));
}

void DownLoadHelper::update() {
  if (!isStart || isError) return;
  const double now = Now();
  // Read before SwitchHost clears changeHostTime, so the frame that switches still counts as one
  // that holds back new starts.
  const bool switchPending = changeHostTime != 0;
  if (switchPending) {
    if (now > changeHostTime) SwitchHost();
  } else {
    pump_->SetPaused(false);
    StartWaitingFiles();
  }
  // Needed while a switch is pending too: the pump may have started attempts since the last frame,
  // and they have to be polled.
  TakeStarted();

  // A snapshot: finishing a file changes loadingList, and every file is polled once a frame.
  const std::vector<LoadInfoPtr> inFlight = loadingList;
  for (const LoadInfoPtr& info : inFlight) {
    info->Update();
    // After a full disk nothing below may run: neither a list save nor loadComplete.
    if (isError) return;
  }
  // Files that left the list in this poll, whether finished or sent to retry: 5 before and 2 after
  // give 3.
  endedLastFrame_ = inFlight.size() - std::min(inFlight.size(), loadingList.size());
  // No start in the frame of a host switch, nor between frames while one is due.
  const bool hold = switchPending || changeHostTime != 0;
  pump_->SetPaused(hold);
  // Slots freed by this poll are filled at once rather than a frame later.
  if (!hold) StartWaitingFiles();

  if (loadUpdate) loadUpdate();

  if (now - speedCheckTime > 1) {
    // The first check only takes a baseline, because speedCheckTime still holds 0. Afterwards
    // 3145728 new bytes in 1.5 seconds give 2048.
    if (speedCheckSize != 0) {
      speed = static_cast<std::int32_t>((totalByteLoad - speedCheckSize) / 1024 / (now - speedCheckTime));
    }
    speedCheckTime = now;
    speedCheckSize = totalByteLoad;
  }

  if (now - saveTime > kSaveInterval && loadCount != countWhenSave) {
    Md5Manager::SaveLocal();
    saveTime = now;
    countWhenSave = loadCount;
  }

  if (loadCount >= totalCount) {
    Md5Manager::SaveLocal();
    const std::string label = CompletionLabel(correctCount, totalCount);
    Util::LogOnScreen(fmt::format("更新完成:{}__{}", label, static_cast<float>(now - startTime)));
    isStart = false;
    // A copy is called, so the function stays alive even if the call replaces the member.
    const std::function<void()> complete = loadComplete;
    if (complete) complete();
    setEnabled(false);
  }
}

void DownLoadHelper::LoadInfoFinish(LoadInfo& info, bool isCorrect) {
  // This drops the list's reference while info is still used below; the snapshot in update keeps
  // the object alive until Update returns.
  std::erase_if(loadingList, [&](const LoadInfoPtr& p) { return p.get() == &info; });
  info.Dispose();
  info.isLoad = false;
  ++loadCount;
  if (!isCorrect) return;
  ++correctCount;
  // Integer percent: 2 correct of 40 give 5 and reach the first mark. The marks go 5, 50, 100, and
  // one call passes at most one of them.
  if (totalCount > 0 && correctCount * 100 / totalCount >= proTrack) {
    Util::Log(fmt::format("ag_download_progress{}", proTrack));
    if (proTrack == 5)
      proTrack = 50;
    else if (proTrack == 50)
      proTrack = 100;
  }
  Md5Manager::UpdateLocalRes(info.resName, info.md5, info.size);
}

void DownLoadHelper::LoadInfoError(LoadInfo& info) {
  info.startTime = Now();
  LoadInfoPtr held;
  for (auto it = loadingList.begin(); it != loadingList.end(); ++it) {
    if (it->get() == &info) {
      // Takes over the reference before the erase, so info stays valid until it is queued again.
      // loadCount is not raised, so the run cannot complete while the file waits.
      held = *it;
      loadingList.erase(it);
      break;
    }
  }
  const bool waiting =
      std::any_of(allLoadInfos.begin(), allLoadInfos.end(), [&](const LoadInfoPtr& p) { return p.get() == &info; });
  if (!waiting && held) allLoadInfos.push_back(held);
  info.Dispose();
}

void DownLoadHelper::UpdateTotalLoadSize(double dt) { totalByteLoad += dt; }

void DownLoadHelper::StopOnDiskFull(const std::string& path, const std::string& failure) {
  Util::LogError(fmt::format("保存文件{}失败，reason：{}", path, failure));
  if (!diskFullShown_) {
    diskFullShown_ = true;
    if (StartLoading::Instance) StartLoading::Instance->ClientDisable("Disk full,Please Clear Disk");
  }
  // Makes update and LoadInfo::Update return at once from now on, so the run ends without
  // loadComplete.
  isError = true;
  // Nothing more can be written; every transfer's file goes, finished or not, so a full disk
  // gets back what this run took.
  StopPump();
}

void DownLoadHelper::StopPump() {
  if (pump_) {
    // Stop comes before TakeStarted, so the attempts already started, including those not yet
    // seen, are all in loadingList when it is discarded.
    pump_->Stop();
    TakeStarted();
  }
  for (const LoadInfoPtr& info : loadingList) info->Discard();
}

std::string DownLoadHelper::CompletionLabel(std::int32_t correct, std::int32_t total) {
  // Rounds down to a step: 7 of 10 is 0.7 and reports 0.6. Anything below 0.4 reports 0.2, and an
  // empty run counts as complete.
  const double r = total > 0 ? static_cast<double>(correct) / total : 1.0;
  if (r >= 1.0) return "ag_update_res_complete_1.0";
  if (r >= 0.8) return "ag_update_res_complete_0.8";
  if (r >= 0.6) return "ag_update_res_complete_0.6";
  if (r >= 0.4) return "ag_update_res_complete_0.4";
  return "ag_update_res_complete_0.2";
}

std::string DownLoadHelper::QuitBucket(double seconds) {
  // Upper bounds are exclusive: exactly 300 seconds falls into 5_10.
  if (seconds < 60) return "af_downloadquit0_1";
  if (seconds < 300) return "af_downloadquit1_5";
  if (seconds < 600) return "af_downloadquit5_10";
  if (seconds < 1800) return "af_downloadquit10_30";
  return "af_downloadquit30_*";
}

void DownLoadHelper::onApplicationQuit() {
  if (!platform::isMobile(platform::device().platform)) return;
  if (!isStart || !GameManager::Instance || !GameManager::Instance->isExtractRes) return;
  Util::Log("downloadquit:" + QuitBucket(Now() - startTime));
}

void DownLoadHelper::onDestroy() {
  // The pump is destroyed last, because Discard and Dispose still release their requests through
  // it.
  StopPump();
  for (const LoadInfoPtr& info : allLoadInfos) info->Dispose();
  pump_.reset();
}

}  // namespace Shell
