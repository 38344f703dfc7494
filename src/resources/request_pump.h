// RequestPump: keeps a bounded number of web requests in flight and starts the next queued one
// the moment one ends, on the web client's I/O thread (through WebRequestOptions::onDone), so
// a batch of small files moves at the speed of the network or the disk rather than a few per
// frame. The main thread queues jobs, takes the requests started since its last look, and
// polls them as before; Pump() also refills from the main thread, for clients that never
// report an end.
//
// Jobs start in the order they were queued. A request whose end matches the pause rule stops
// further starts until the main thread resumes the pump (the downloader waits for a host
// switch that way); the pause lasts until the owner has released that request, so a resume
// never runs ahead of an error the main thread has not seen. A request the owner is about to
// abort is released first, so its end pauses nothing, and its slot frees only once it has
// really ended.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_request.h"

namespace platform {
class WebClient;
}

namespace Shell {

class RequestPump {
 public:
  struct Job {
    // Appended to the pump's base (see SetBase) when the job starts.
    std::string urlTail;
    platform::WebRequestOptions options;
    // The caller's handle for the job, handed back with its request.
    std::shared_ptr<void> owner;
  };
  struct Started {
    std::shared_ptr<void> owner;
    std::shared_ptr<platform::WebRequest> request;
    // The base the URL was made with.
    std::string base;
  };
  // Runs on the I/O thread with an ended request; true pauses the pump.
  using PauseRule = std::function<bool(const platform::WebRequest&)>;

  RequestPump(platform::WebClient& web, std::size_t limit, PauseRule pauseWhen = {});
  // Aborts what is still in flight (main thread).
  ~RequestPump();
  RequestPump(const RequestPump&) = delete;
  RequestPump& operator=(const RequestPump&) = delete;

  void SetBase(const std::string& base);
  void Add(Job job);
  // Jobs queued and not started yet.
  std::size_t Queued() const;
  void SetPaused(bool paused);
  bool Paused() const;
  // Drops every queued job and starts nothing more (the run is over).
  void Stop();
  // Starts queued jobs up to the limit.
  void Pump();
  // The requests started since the last call, in start order.
  std::vector<Started> TakeStarted();
  // The owner has handled the request's end, or is about to abort it: its end no longer holds
  // the pump paused, and its slot frees once it has ended.
  void Release(const platform::WebRequest& request);

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace Shell
