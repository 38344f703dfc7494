/*
 * Turns lists of resource names into downloads that are checked and saved over several frames.
 * Load builds a list of tasks but starts nothing; the manager's update then drives each list,
 * which starts waiting tasks, reports progress and polls the running ones. A task whose transfer
 * has ended saves its body if it passes the checks, then calls back into its list to free its
 * slot. The manager and Load's caller share ownership of a list, while a task points back to its
 * list with a raw pointer that Dispose clears.
 */
#include "resources/cdn_load_manager.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <unordered_set>

#include "assets/ostra_io.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "resources/list_trust.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

float now() { return static_cast<float>(platform::engine().realtimeSinceStartup()); }

// Decides whether a list entry's md5 can be compared with a body at all. The lambda takes unsigned
// char because isxdigit is undefined for negative values.
bool isMd5Text(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keeps a script's std::exception from unwinding the frame. If one escaped the completion
// callback, the manager would skip RemoveTask and Dispose and keep the finished list.
template <class F>
void callScript(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Util::LogError(std::string("CdnLoadManager ") + what + ": " + e.what());
  }
}

}  // namespace

// ---- CdnLoadTask ----

CdnLoadTask::CdnLoadTask(std::string name, CdnLoadTaskList* list)
    : resName(std::string(UpdateResInfo::Trim(name))), taskList(list) {
  webUrl = AppConst::WebUrl + AppConst::AssetDir + "/" + resName;
  // The md5 in the query gives a changed file a different URL.
  if (UpdateResInfoPtr remote = Md5Manager::GetServerRes(resName)) webUrl += "?v=" + remote->md5;
  localUrl = Util::DataPath() + resName;
}

void CdnLoadTask::Start() {
  Util::Log(webUrl);
  startTime = now();
  // Default options keep the body in memory, bounded by kDefaultMaxBodyBytes, and set no timeout
  // on the transfer; the list's own time limit is what ends a stalled one.
  request = platform::web().get(webUrl);
}

void CdnLoadTask::Update() {
  if (!request || isComplete) return;
  if (!request->isDone()) return;
  // A failed transfer skips the save but still completes, otherwise it would hold its running slot
  // until the time limit.
  if (request->error().empty()) SaveFile();
  LoadComplete();
}

void CdnLoadTask::SaveFile() {
  const std::vector<std::uint8_t>& bytes = request->data();
  // With signed lists only the accepted list's files may be saved, and only its names.
  if (std::string refused = ListTrust::RefuseFetched(resName, bytes); !refused.empty()) {
    Util::LogError("SaveFile:" + refused);
    return;
  }
  if (UpdateResInfoPtr remote = Md5Manager::GetServerRes(resName)) {
    // A size of zero or less turns this check off; the test also keeps a negative size from
    // becoming a huge size_t.
    if (remote->size > 0 && bytes.size() != static_cast<std::size_t>(remote->size)) {
      Util::LogError("SaveFile:" + resName + " has " + std::to_string(bytes.size()) + " bytes, the list says " +
                     std::to_string(remote->size) + "; not written");
      return;
    }
    // The tag is tested first, so a body is hashed only when there is a digest to compare. The
    // listed digest is lowered, so its letter case does not matter.
    if (isMd5Text(remote->md5) && Util::md5file(std::span<const std::uint8_t>(bytes)) != lower(remote->md5)) {
      Util::LogError("SaveFile:" + resName + " does not match the list's md5 " + remote->md5 + "; not written");
      return;
    }
  }
  // Written beside the target and renamed over it: an older copy stays whole on failure.
  if (!Ostra::IO::SaveAssetBundle(localUrl, bytes)) Util::Log("SaveFile:" + resName + " could not be written");
}

void CdnLoadTask::LoadComplete() {
  Util::Log(resName + "_LoadComplete");
  // Set even when nothing was saved, so a failed file counts as 1 in the list's progress.
  isComplete = true;
  if (taskList) taskList->Finish(this);
}

float CdnLoadTask::GetProgress() const {
  if (isComplete) return 1;
  return request ? request->progress() : 0;
}

// Clearing taskList matters because a task can outlive its list through another shared_ptr.
// Without a request, a later Update does nothing.
void CdnLoadTask::Dispose() {
  if (request && !request->isDone()) request->abort();
  request.reset();
  taskList = nullptr;
}

// ---- CdnLoadTaskList ----

CdnLoadTaskList::CdnLoadTaskList(std::shared_ptr<ScriptFunction> complete, std::shared_ptr<ScriptFunction> onProgress,
                                 CdnLoadManager* owner)
    : luaComplete(std::move(complete)), luaProgress(std::move(onProgress)), startTime(now()) {
  if (owner) manager_ = owner->weak();
}

// Checks destroyed() as well as the lock, since another reference can keep a destroyed component
// in memory.
CdnLoadManager* CdnLoadTaskList::manager() const {
  auto live = manager_.lock();
  return live && !live->destroyed() ? static_cast<CdnLoadManager*>(live.get()) : nullptr;
}

CdnLoadTaskList::~CdnLoadTaskList() {
  for (auto& task : allTasks) task->Dispose();
}

void CdnLoadTaskList::AddTask(std::shared_ptr<CdnLoadTask> task) {
  if (!task) return;
  task->taskList = this;
  waitTasks.push_back(task);
  allTasks.push_back(std::move(task));
  // Counts the tasks; updateProgress divides by it.
  totalProgress += 1;
}

void CdnLoadTaskList::Check() {
  while (runTasks.size() < kMaxRunning && !waitTasks.empty()) {
    std::shared_ptr<CdnLoadTask> task = waitTasks.front();
    waitTasks.erase(waitTasks.begin());
    runTasks.push_back(task);
    task->Start();
  }
}

void CdnLoadTaskList::Update() {
  if (isComplete) return;
  if (now() - startTime > kTimeLimitSeconds) {
    // Transfers still running are aborted later, by the Dispose that follows the completion
    // callback.
    isComplete = true;
    return;
  }
  // Runs before the polling below, so a slot freed in this frame is refilled in the next one.
  Check();
  updateProgress();
  if (luaProgress) callScript("progress callback", [&] { luaProgress->call({static_cast<double>(progress)}); });
  // A copy: a finished file leaves runTasks while we walk it.
  const std::vector<std::shared_ptr<CdnLoadTask>> running = runTasks;
  for (const auto& task : running) task->Update();
  // Also true for a list with no tasks, so a request whose names were all refused still gets its
  // completion callback.
  if (runTasks.empty() && waitTasks.empty()) isComplete = true;
}

// The plain average over all files: with four files, one complete, one half done and two waiting,
// it is 1.5 / 4 = 0.375. An empty list reports 1 instead of dividing by zero.
void CdnLoadTaskList::updateProgress() {
  if (allTasks.empty()) {
    progress = 1;
    return;
  }
  float sum = 0;
  for (const auto& task : allTasks) sum += task->GetProgress();
  progress = sum / totalProgress;
}

void CdnLoadTaskList::DoComplete() {
  if (luaComplete) callScript("completion callback", [&] { luaComplete->call({}); });
}

// Leaves the task in allTasks, where it still counts towards progress.
void CdnLoadTaskList::Finish(CdnLoadTask* task) {
  auto it = std::find_if(runTasks.begin(), runTasks.end(), [task](const auto& t) { return t.get() == task; });
  if (it != runTasks.end()) runTasks.erase(it);
}

// The caller must hold its own reference to the list: RemoveTask drops the manager's, and manager_
// is still used after it.
void CdnLoadTaskList::Dispose() {
  for (auto& task : allTasks) task->Dispose();
  luaComplete.reset();
  luaProgress.reset();
  waitTasks.clear();
  runTasks.clear();
  allTasks.clear();
  if (CdnLoadManager* owner = manager()) owner->RemoveTask(this);
  manager_.reset();
}

// ---- CdnLoadManager ----

void CdnLoadManager::Register(platform::ComponentFactory& factory) { factory.add<CdnLoadManager>("CdnLoadManager"); }

std::shared_ptr<CdnLoadTaskList> CdnLoadManager::Load(const std::string& resName,
                                                      std::shared_ptr<ScriptFunction> loadComplete,
                                                      std::shared_ptr<ScriptFunction> loadProgress) {
  return Load(std::vector<std::string>{resName}, std::move(loadComplete), std::move(loadProgress));
}

std::shared_ptr<CdnLoadTaskList> CdnLoadManager::Load(const std::vector<std::string>& resNames,
                                                      std::shared_ptr<ScriptFunction> loadComplete,
                                                      std::shared_ptr<ScriptFunction> loadProgress) {
  auto list = std::make_shared<CdnLoadTaskList>(std::move(loadComplete), std::move(loadProgress), this);
  std::unordered_set<std::string> seen;
  for (const std::string& raw : resNames) {
    const std::string name(UpdateResInfo::Trim(raw));
    if (!Util::IsSafeResourceName(name)) {
      Util::LogRefusedName(raw, "CdnLoadManager.Load");
      continue;
    }
    // Compares trimmed names, the same form that forms the URL and the local path.
    if (!seen.insert(name).second) continue;
    list->AddTask(std::make_shared<CdnLoadTask>(name, list.get()));
  }
  taskLists.push_back(list);
  return list;
}

// Drops only the manager's reference. Unfinished transfers are aborted when the list is disposed
// or its last reference goes.
void CdnLoadManager::RemoveTask(const CdnLoadTaskList* taskList) {
  auto it = std::find_if(taskLists.begin(), taskLists.end(), [taskList](const auto& l) { return l.get() == taskList; });
  if (it != taskLists.end()) taskLists.erase(it);
}

void CdnLoadManager::update() {
  // Walks by index because a script callback may call Load or RemoveTask, which would invalidate
  // iterators. The local shared_ptr keeps the list alive through that.
  for (std::size_t i = 0; i < taskLists.size();) {
    std::shared_ptr<CdnLoadTaskList> list = taskLists[i];
    list->Update();
    if (list->isComplete) {
      // Must come before Dispose, which drops the callback.
      list->DoComplete();
      // The callback may have removed it already; either way the next one moves into place.
      RemoveTask(list.get());
      list->Dispose();
      continue;
    }
    ++i;
  }
}

void CdnLoadManager::onDestroy() {
  std::vector<std::shared_ptr<CdnLoadTaskList>> lists;
  // Emptied first, so the RemoveTask inside Dispose cannot change the vector being walked.
  // Completion callbacks are dropped here, not called.
  lists.swap(taskLists);
  for (auto& list : lists) list->Dispose();
}

}  // namespace Shell
