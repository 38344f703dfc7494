// The thread manager: a worker thread that serves jobs queued with AddEvent and reports
// back through NotiData deliveries.
//
// Jobs ("UpdateDownload", "UpdateExtract"; other keys are dropped) run one at a time on the
// worker. A download streams into its destination file through the platform's web client;
// the worker polls it and reports the rate as "UpdateProgress" ("{0} kb/s") whenever more
// bytes arrived, then "UpdateDownload" with the destination once the transfer has ended, its
// length was announced and every byte of it arrived (so a download of unknown size never
// reports completion). A failed download is logged as an error.
//
// Threads: every report (the job callback, then the notification to the registry's views)
// runs on the worker thread; receivers must only record it. The queue and the callback are
// guarded by m_lockObject; jobs run outside it, so a callback may queue the next job. The
// worker starts just before the component's first frame and is stopped and joined when the
// component is destroyed (an unfinished download is aborted and leaves no partial file).
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "boot/base.h"
#include "boot/noti_data.h"
#include "boot/thread_event.h"

namespace platform {
class ComponentFactory;
class WebRequest;
}  // namespace platform

namespace Shell {

class ThreadManager : public Manager {
 public:
  using SyncEvent = std::function<void(const NotiData&)>;

  ThreadManager() = default;
  ~ThreadManager() override;
  // Adds the component type "ThreadManager" to the factory.
  static void Register(platform::ComponentFactory& factory);

  // Any thread. Queues the job; func becomes the callback of every report from now on
  // (null: reports only reach the registry's views).
  void AddEvent(ThreadEvent ev, SyncEvent func);
  // Delivers one report: the current callback, then the notification data.evName with body
  // data.evParam through the facade.
  void OnSyncEvent(const NotiData& data);

  // Jobs waiting in the queue (tests, diagnostics).
  static std::size_t PendingEvents();
  // Empties the queue (a fresh start within one process; tests).
  static void ClearEvents();

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  // A stopwatch for the transfer rate.
  class Stopwatch {
   public:
    void Restart() { start_ = std::chrono::steady_clock::now(); }
    void Reset() { start_.reset(); }
    double ElapsedSeconds() const;

   private:
    std::optional<std::chrono::steady_clock::time_point> start_;
  };

  void OnThreadUpdate();
  void Dispatch(const ThreadEvent& ev);
  void OnDownloadFile(const std::vector<std::any>& evParams);
  void OnExtractFile(const std::vector<std::any>& evParams);
  void ProgressChanged(const platform::WebRequest& request);
  void Stop();
  // Waits up to `timeout` for a stop request; true when one came.
  bool WaitForStop(std::chrono::milliseconds timeout);

  std::thread thread;
  SyncEvent func;            // guarded by m_lockObject
  Stopwatch sw;              // worker thread only
  std::string currDownFile;  // worker thread only
  SyncEvent m_SyncEvent;
  std::atomic<bool> stopping_{false};

  static std::mutex m_lockObject;
  static std::condition_variable s_wake;  // signalled under m_lockObject
  static std::queue<ThreadEvent> events;  // guarded by m_lockObject
};

}  // namespace Shell
