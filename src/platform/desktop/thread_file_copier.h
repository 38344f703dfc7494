// The desktop's bulk file copier: worker threads serve the batches in the order they came,
// through the platform's file system (so its injected faults, such as a full disk, apply).
//
// The workers of a batch each take the next copy in list order and copy its bytes into its
// temporary file side by side (the kernel's copy is bound by one core, and a device has
// several). A copy is renamed over its target, and its result published, only once every copy
// before it has ended, so the batch still ends in list order: finished() counts a prefix, a
// failure is the first in list order, and when it is published no copy after it is left, not
// even a temporary file.
//
// Threads: a batch's results are written under its mutex, each before the count that publishes
// it; the queue is guarded by mutex_.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/file_copier.h"
#include "platform/file_system.h"

namespace platform {

class ThreadFileCopier final : public FileCopier {
 public:
  static constexpr int kWorkers = 2;

  // wake, when given, counts each batch until it is done and is notified as each copy ends,
  // so an unpaced frame loop can idle while copies run (Engine::frameWake).
  explicit ThreadFileCopier(FileSystem& files, std::shared_ptr<FrameWake> wake = {}, int workers = kWorkers);
  ~ThreadFileCopier() override;
  ThreadFileCopier(const ThreadFileCopier&) = delete;
  ThreadFileCopier& operator=(const ThreadFileCopier&) = delete;

  std::shared_ptr<FileCopyBatch> copy(std::vector<FileCopyOrder> orders) override;

  // For tests: each worker halts before its next read once a batch has copied this many
  // bytes, until release(); holding() tells that a worker has halted there.
  void holdAfter(std::uint64_t bytes);
  void release();
  bool holding() const;

  struct BatchState;

 private:
  void run();
  // Takes copies of the batch until none is left for this worker.
  void work(BatchState& batch);
  // Copies order i into its temporary file and records the result; false when the copy
  // stopped (the batch was dropped, or failed before i).
  bool copyOne(BatchState& batch, std::size_t i);
  // Publishes, in list order, the copies that have ended; under the batch's mutex.
  void publishReady(BatchState& batch);
  // The last worker out of a batch: removes what is left of copies not published, publishes
  // a failure, and ends the batch.
  void close(BatchState& batch);
  // Waits while a hold applies; false when the copier stops meanwhile.
  bool passHold(std::uint64_t copied);

  FileSystem& files_;
  std::shared_ptr<FrameWake> frameWake_;
  mutable std::mutex mutex_;  // guards queue_, stopping_, holdAfter_, holders_
  std::condition_variable wake_;
  std::deque<std::shared_ptr<BatchState>> queue_;
  bool stopping_ = false;
  std::uint64_t holdAfter_ = UINT64_MAX;
  int holders_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace platform
