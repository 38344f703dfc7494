/*
 * Runs queued jobs on one worker thread. AddEvent pushes a job and wakes the loop in
 * OnThreadUpdate, which pops it under the lock and dispatches it unlocked; a download then polls
 * its request until it ends, fails or is stopped. Reports leave through m_SyncEvent, which awake
 * must bind before start launches the worker. Stop ends both the idle wait and the polling wait
 * through the same flag and condition variable.
 */
#include "boot/thread_manager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "boot/app_const.h"
#include "boot/facade.h"
#include "boot/util_log.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/web_request.h"

namespace Shell {

std::mutex ThreadManager::m_lockObject;
std::condition_variable ThreadManager::s_wake;
// Static, so jobs still waiting when a worker stops stay queued for the next one unless
// ClearEvents drops them.
std::queue<ThreadEvent> ThreadManager::events;

namespace {

// How often a running download is looked at; each look that finds new bytes is a report.
constexpr std::chrono::milliseconds kPollInterval{5};

std::string paramText(const std::vector<std::any>& params, std::size_t index, const char* what) {
  if (index >= params.size())
    throw std::invalid_argument(fmt::format("UpdateDownload needs [url, file]; {} is missing", what));
  const std::any& value = params[index];
  if (auto* s = std::any_cast<std::string>(&value)) return *s;
  if (auto* c = std::any_cast<const char*>(&value); c && *c) return *c;
  throw std::invalid_argument(fmt::format("UpdateDownload: the {} must be a text", what));
}

}  // namespace

double ThreadManager::Stopwatch::ElapsedSeconds() const {
  if (!start_) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - *start_).count();
}

ThreadManager::~ThreadManager() { Stop(); }

void ThreadManager::Register(platform::ComponentFactory& factory) { factory.add<ThreadManager>("ThreadManager"); }

void ThreadManager::awake() {
  // Cached here, on the main thread, before the worker can ask for it.
  facade();
  m_SyncEvent = [this](const NotiData& data) { OnSyncEvent(data); };
}

void ThreadManager::start() {
  stopping_ = false;
  thread = std::thread([this] { OnThreadUpdate(); });
}

void ThreadManager::onDestroy() { Stop(); }

void ThreadManager::Stop() {
  {
    std::lock_guard lock(m_lockObject);
    // Set under the lock so the worker cannot test the flag, miss the notification and then sleep
    // out its full timeout.
    stopping_ = true;
  }
  s_wake.notify_all();
  // onDestroy and the destructor both end up here; after the first join the thread is no longer
  // joinable, so the second call passes through.
  if (thread.joinable()) thread.join();
}

bool ThreadManager::WaitForStop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lockObject);
  return s_wake.wait_for(lock, timeout, [this] { return stopping_.load(); });
}

void ThreadManager::AddEvent(ThreadEvent ev, SyncEvent callback) {
  {
    std::lock_guard lock(m_lockObject);
    // Callback and job change under one lock, so the worker cannot take the new job while the old
    // callback is still set.
    func = std::move(callback);
    events.push(std::move(ev));
  }
  s_wake.notify_all();
}

std::size_t ThreadManager::PendingEvents() {
  std::lock_guard lock(m_lockObject);
  return events.size();
}

void ThreadManager::ClearEvents() {
  std::lock_guard lock(m_lockObject);
  events = {};
}

void ThreadManager::OnThreadUpdate() {
  while (true) {
    std::optional<ThreadEvent> ev;
    {
      std::unique_lock lock(m_lockObject);
      s_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopping_.load() || !events.empty(); });
      if (stopping_) return;
      if (!events.empty()) {
        ev = std::move(events.front());
        events.pop();
      }
    }
    // The wait timed out with nothing queued.
    if (!ev) continue;
    // An exception leaving a thread function would terminate the process; caught here, it costs
    // just this job.
    try {
      Dispatch(*ev);
    } catch (const std::exception& e) {
      Util::LogError(e.what());
    }
  }
}

void ThreadManager::Dispatch(const ThreadEvent& ev) {
  if (ev.Key == NotiConst::UPDATE_EXTRACT) {
    OnExtractFile(ev.evParams);
  } else if (ev.Key == NotiConst::UPDATE_DOWNLOAD) {
    OnDownloadFile(ev.evParams);
  }
}

void ThreadManager::OnDownloadFile(const std::vector<std::any>& evParams) {
  const std::string url = paramText(evParams, 0, "url");
  currDownFile = paramText(evParams, 1, "file");

  platform::WebRequestOptions options;
  options.saveToFile = currDownFile;
  sw.Restart();
  std::shared_ptr<platform::WebRequest> request = platform::web().get(url, options);

  std::uint64_t reported = 0;
  while (true) {
    // Read before the byte count, so bytes that arrive with the end of the transfer are still
    // reported before the loop breaks.
    const bool done = request->isDone();
    if (request->bytesReceived() != reported) {
      reported = request->bytesReceived();
      ProgressChanged(*request);
    }
    if (done) break;
    // Serves as the poll delay too; a wake-up from AddEvent fails the predicate and the wait goes
    // on.
    if (WaitForStop(kPollInterval)) {
      request->abort();
      return;
    }
  }
  if (!request->error().empty()) throw std::runtime_error("UpdateDownload " + url + " failed: " + request->error());
  // Only a finished transfer of announced length counts: the file is complete and closed.
  const std::int64_t total = request->contentLength();
  // A negative length means none was announced; testing that first keeps the unsigned cast valid.
  if (total >= 0 && request->progress() >= 1.0f && request->bytesReceived() == static_cast<std::uint64_t>(total)) {
    sw.Reset();
    m_SyncEvent(NotiData(NotiConst::UPDATE_DOWNLOAD, currDownFile));
  }
}

void ThreadManager::ProgressChanged(const platform::WebRequest& request) {
  const double seconds = sw.ElapsedSeconds();
  // For example, 512000 bytes after 2 seconds give 512000 / 1024 / 2 = 250, sent as "250.00 kb/s".
  // The guard avoids dividing by zero.
  const double rate = seconds > 0 ? static_cast<double>(request.bytesReceived()) / 1024.0 / seconds : 0.0;
  m_SyncEvent(NotiData(NotiConst::UPDATE_PROGRESS, Util::FormatComposite("{0} kb/s", {fmt::format("{:.2f}", rate)})));
}

void ThreadManager::OnExtractFile(const std::vector<std::any>& evParams) {
  Util::LogWarning("Thread evParams: >>" + std::to_string(evParams.size()));
  m_SyncEvent(NotiData(NotiConst::UPDATE_DOWNLOAD));
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
  SyncEvent callback;
  {
    std::lock_guard lock(m_lockObject);
    // Copied so the call below runs without the mutex, which AddEvent locks again, and survives
    // func being replaced meanwhile.
    callback = func;
  }
  if (callback) callback(data);
  facade()->SendMessageCommand(data.evName, data.evParam);
}

}  // namespace Shell
