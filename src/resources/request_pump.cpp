#include "resources/request_pump.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace Shell {

struct RequestPump::Core : std::enable_shared_from_this<Core> {
  Core(platform::WebClient& w, std::size_t l, PauseRule p) : web(w), limit(l), pauseWhen(std::move(p)) {}

  struct Flight {
    std::shared_ptr<platform::WebRequest> request;
    bool withdrawn = false;
  };

  platform::WebClient& web;
  const std::size_t limit;
  const PauseRule pauseWhen;

  mutable std::mutex mutex;
  std::string base;
  std::deque<Job> queue;
  std::vector<Flight> inFlight;
  std::vector<Started> started;
  // Ended requests that paused the pump and that the owner has not handled yet.
  std::vector<std::shared_ptr<platform::WebRequest>> pausedBy;
  bool ownerPaused = false;
  bool stopped = false;

  // Frees the slots of ended requests; ended is released by the caller after the lock.
  void sweep(std::vector<std::shared_ptr<platform::WebRequest>>& ended) {
    for (std::size_t i = 0; i < inFlight.size();) {
      Flight& flight = inFlight[i];
      if (!flight.request->isDone()) {
        ++i;
        continue;
      }
      if (!flight.withdrawn && pauseWhen && pauseWhen(*flight.request)) pausedBy.push_back(flight.request);
      ended.push_back(std::move(flight.request));
      inFlight.erase(inFlight.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  void pump(bool fromEnd) {
    // A client that reports an end from inside get() would come back here with the lock held.
    thread_local const Core* active = nullptr;
    if (active == this) return;
    std::vector<std::shared_ptr<platform::WebRequest>> ended;
    std::lock_guard lock(mutex);
    active = this;
    struct Leave {
      ~Leave() { active = nullptr; }
    } leave;
    sweep(ended);
    while (!stopped && !ownerPaused && pausedBy.empty() && inFlight.size() < limit && !queue.empty()) {
      Job job = std::move(queue.front());
      queue.pop_front();
      job.options.onDone = [weak = weak_from_this()] {
        if (auto core = weak.lock()) core->pump(true);
      };
      std::shared_ptr<platform::WebRequest> request = web.get(base + job.urlTail, job.options);
      inFlight.push_back({request, false});
      started.push_back({std::move(job.owner), request, base});
      // A request that ends at once (a client shutting down) would drain the whole queue from
      // the I/O thread; the main thread's next turn takes it from here.
      if (fromEnd && request->isDone()) break;
    }
  }
};

RequestPump::RequestPump(platform::WebClient& web, std::size_t limit, PauseRule pauseWhen)
    : core_(std::make_shared<Core>(web, limit, std::move(pauseWhen))) {}

RequestPump::~RequestPump() {
  std::vector<Core::Flight> flights;
  std::vector<Started> started;
  {
    std::lock_guard lock(core_->mutex);
    core_->stopped = true;
    core_->queue.clear();
    started.swap(core_->started);
    flights.swap(core_->inFlight);
  }
  // Outside the lock: an abort waits for the I/O thread, which may be waiting for the lock.
  for (Core::Flight& flight : flights) {
    if (!flight.request->isDone()) flight.request->abort();
  }
}

void RequestPump::SetBase(const std::string& base) {
  std::lock_guard lock(core_->mutex);
  core_->base = base;
}

void RequestPump::Add(Job job) {
  std::lock_guard lock(core_->mutex);
  if (!core_->stopped) core_->queue.push_back(std::move(job));
}

std::size_t RequestPump::Queued() const {
  std::lock_guard lock(core_->mutex);
  return core_->queue.size();
}

void RequestPump::SetPaused(bool paused) {
  std::lock_guard lock(core_->mutex);
  core_->ownerPaused = paused;
}

bool RequestPump::Paused() const {
  std::lock_guard lock(core_->mutex);
  return core_->ownerPaused || !core_->pausedBy.empty();
}

void RequestPump::Stop() {
  std::lock_guard lock(core_->mutex);
  core_->stopped = true;
  core_->queue.clear();
}

void RequestPump::Pump() { core_->pump(false); }

std::vector<RequestPump::Started> RequestPump::TakeStarted() {
  std::vector<Started> out;
  std::lock_guard lock(core_->mutex);
  out.swap(core_->started);
  return out;
}

void RequestPump::Release(const platform::WebRequest& request) {
  std::lock_guard lock(core_->mutex);
  for (Core::Flight& flight : core_->inFlight) {
    if (flight.request.get() == &request) flight.withdrawn = true;
  }
  std::erase_if(core_->pausedBy, [&](const auto& p) { return p.get() == &request; });
}

}  // namespace Shell
