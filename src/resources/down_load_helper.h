// DownLoadHelper: one run of the parallel downloader, a component on its own "DownLoadHelper"
// object, driven once a frame on the main thread.
//
// StartLoad takes the update flow's entries, orders them (the base data and the script
// bundle first, 3D model bundles last, larger files first within a class) and keeps up to
// five transfers in flight. Each transfer streams into a temporary file beside its target on
// the web client's I/O thread (so a large file costs the main thread nothing), and when one
// ends the next starts there at once (RequestPump), so small files are not held to five a
// frame. Each frame the main thread takes every transfer that ended since the last in one
// pass: once complete and of the listed size a file is renamed over the target and recorded
// in the local list with Md5Manager::UpdateLocalRes. After a request error no transfer starts
// until the main thread has seen it (and a host switch, if one is due, has happened). The local list is saved
// (atomically) at most every 6 seconds when files finished since, and once at the end.
//
// Failures: a request error retries the file once later and schedules a switch to the next
// CDN host 2 seconds on (no switch while AppConst::cdnHostErrorCount is above 2; a correct
// file resets it); a wrong size retries once with the URL stamp md5 + "-" + server version and
// moves to the next host; a transfer without a byte for 15 seconds is restarted (twice at
// most) and its bytes are added to GameManager::updateMaxSize. A file that finally fails is
// left out of the local list and the run goes on. A full disk stops the run for good with the
// blocking message "Disk full,Please Clear Disk". loadUpdate runs every frame, loadComplete
// once when every file has finished; the caller destroys the object then.
//
// Before the first transfer, the entries of the files to be replaced are dropped from the
// local list and the list is saved, so that a crash at any moment leaves no list line that
// describes a file of another size.
//
// Memory: a file that has not started yet is a 32-byte record sharing its name and digest
// with the remote list's entry; its LoadInfo (URLs, paths, request) is made shortly before it
// starts, a few frames' worth ahead of the pump. So a run over a list of a million files costs
// little more than the list itself. Main thread only, but for the pump.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "resources/request_pump.h"
#include "resources/update_res_info.h"

namespace platform {
class WebRequest;
}

namespace Shell {

class DownLoadHelper;

// One file for the downloader: list name, remote URL, local path, remote md5, and the remote
// size as the list wrote it.
using UpdateEntry = std::array<std::string, 5>;

class LoadInfo {
 public:
  std::string resName;
  // URL of the current attempt, cache stamp included.
  std::string fileUrl;
  // AppConst::WebUrl when the current attempt started.
  std::string cdnUrl;
  std::string localFile;
  // The remote md5: the URL stamp, and what the local list records on success.
  std::string md5;
  std::int32_t size = 0;
  // 1 base data and script bundle, 2 ordinary files, 9 3D model bundles.
  std::int32_t order = 2;
  std::int32_t index = 0;
  DownLoadHelper* helper = nullptr;
  bool isLoad = false;
  std::shared_ptr<platform::WebRequest> www;
  double lastReceived = 0;
  double dtUpdateTime = 0;
  double startTime = 0;
  std::int32_t errorCount = 0;
  // Where the transfer streams to; renamed over localFile once complete.
  std::string tempFile;

  // The pump's job for the next attempt at whatever host is current when it starts.
  RequestPump::Job PrepareLoad(const std::shared_ptr<LoadInfo>& self);
  // The pump started the attempt at base (AppConst::WebUrl of that moment).
  void StartLoad(std::shared_ptr<platform::WebRequest> request, const std::string& base);
  // The per-frame poll of an attempt in flight.
  void Update();
  // Moves the completed transfer over the target when it has the expected size; savedSize
  // gets the transfer's size. False when the size differs (the target is left as it was) or
  // the move failed.
  bool SaveFile(std::int64_t& savedSize);
  // Releases the request (aborting an unfinished transfer, whose partial file goes with it).
  void Dispose();
  // Dispose, and the transfer's file goes too even when it completed and was never moved.
  void Discard();

  // The start order: ascending order class, then larger files first.
  static bool StartsBefore(const LoadInfo& a, const LoadInfo& b);
  static std::int32_t OrderOf(const std::string& name);
};

using LoadInfoPtr = std::shared_ptr<LoadInfo>;

class DownLoadHelper : public platform::Component {
 public:
  static constexpr std::size_t kMaxLoading = 5;
  static constexpr double kStallSeconds = 15;
  static constexpr double kHostSwitchDelay = 2;
  static constexpr double kSaveInterval = 6;
  static inline const std::string kStartCountKey = "UserStartLoadCount";
  // Files handed to the pump ahead of need, at least; more when many end in a frame.
  static constexpr std::size_t kMinQueued = 64;

  DownLoadHelper();
  ~DownLoadHelper() override;

  // Files waiting to start again after a failed attempt, in the order they failed. They come
  // after every file that has not started yet (those wait, sorted, in a list of their own).
  std::vector<LoadInfoPtr> allLoadInfos;
  std::vector<LoadInfoPtr> loadingList;
  std::int32_t totalCount = 0;
  std::int32_t loadCount = 0;
  std::int32_t correctCount = 0;
  bool isStart = false;
  bool isError = false;
  std::function<void()> loadUpdate;
  std::function<void()> loadComplete;
  double totalByteLoad = 0;
  // When a pending CDN host switch happens (seconds since start); 0 when none is pending.
  double changeHostTime = 0;
  double saveTime = 0;
  std::int32_t countWhenSave = 0;
  std::int32_t proTrack = 5;
  double speedCheckTime = 0;
  double speedCheckSize = 0;
  // Kilobytes per second.
  std::int32_t speed = 0;
  double startTime = 0;
  std::int32_t UserStartLoadCount = 0;

  // A new "DownLoadHelper" object at the scene root with a downloader on it.
  static DownLoadHelper* GetLoadHelper();

  // Starts the run. An entry whose name is refused (Util::IsSafeResourceName) or repeats an
  // earlier one is logged and left out.
  void StartLoad(const std::vector<UpdateEntry>& files, std::function<void()> loadUpdate,
                 std::function<void()> loadComplete);
  // The same over count entries that entryAt makes one at a time (so a caller need not hold
  // them all).
  void StartLoad(std::size_t count, const std::function<UpdateEntry(std::size_t)>& entryAt,
                 std::function<void()> loadUpdate, std::function<void()> loadComplete);
  // Files not started yet.
  std::size_t PendingCount() const { return pending_.size() - nextPending_ + (pump_ ? pump_->Queued() : 0); }
  // The file is done; recorded in the local list when correct.
  void LoadInfoFinish(LoadInfo& info, bool isCorrect);
  // The file waits again, at the end of the waiting list.
  void LoadInfoError(LoadInfo& info);
  void UpdateTotalLoadSize(double dt);
  // Storage full: the blocking message (once per run) and the end of the run.
  void StopOnDiskFull(const std::string& path, const std::string& failure);

  // The completion label for correct of total files ("ag_update_res_complete_0.6").
  static std::string CompletionLabel(std::int32_t correct, std::int32_t total);
  // The "downloadquit" bucket for a run that has lasted this long.
  static std::string QuitBucket(double seconds);

  // Seconds since start as the downloader measures them: the frame's wall time, so a simulated
  // run's fast frames do not make a live transfer look stalled.
  static double Now();

 protected:
  void update() override;
  void onApplicationQuit() override;
  void onDestroy() override;

 private:
  // A file that has not started yet: name, digest and size (shared with the remote list's
  // entry when they agree), its place in the caller's list and its start class.
  struct PendingFile {
    UpdateResInfoPtr entry;
    std::int32_t index = 0;
    std::int32_t order = 2;
  };

  friend class LoadInfo;

  void StartWaitingFiles();
  // The attempts the pump started since the last look join loadingList.
  void TakeStarted();
  // No more starts; every started transfer's file goes.
  void StopPump();
  void SwitchHost();
  LoadInfoPtr MakeLoadInfo(const PendingFile& file);

  bool diskFullShown_ = false;
  std::vector<PendingFile> pending_;  // in start order; taken from nextPending_ on
  std::size_t nextPending_ = 0;
  std::string dataPath_;
  std::unique_ptr<RequestPump> pump_;
  std::size_t endedLastFrame_ = 0;
};

}  // namespace Shell
