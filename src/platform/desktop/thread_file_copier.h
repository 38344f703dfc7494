// The desktop's bulk file copier: one worker thread serves the batches in the order they came,
// through the platform's file system (so its injected faults, such as a full disk, apply).
//
// Threads: a batch's results are written by the worker only, each before the count that
// publishes it; the queue is guarded by mutex_.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/file_copier.h"
#include "platform/file_system.h"

namespace platform {

class ThreadFileCopier final : public FileCopier {
 public:
  // wake, when given, counts each batch until it is done and is notified as each copy ends,
  // so an unpaced frame loop can idle while copies run (Engine::frameWake).
  explicit ThreadFileCopier(FileSystem& files, std::shared_ptr<FrameWake> wake = {});
  ~ThreadFileCopier() override;
  ThreadFileCopier(const ThreadFileCopier&) = delete;
  ThreadFileCopier& operator=(const ThreadFileCopier&) = delete;

  std::shared_ptr<FileCopyBatch> copy(std::vector<FileCopyOrder> orders) override;

  // For tests: the worker halts before its next read once a batch has copied this many bytes,
  // until release(); holding() tells that it has halted there.
  void holdAfter(std::uint64_t bytes);
  void release();
  bool holding() const;

  struct BatchState;

 private:
  void run();
  void copyBatch(BatchState& batch);
  // Waits while a hold applies; false when the copier stops meanwhile.
  bool passHold(std::uint64_t copied);

  FileSystem& files_;
  std::shared_ptr<FrameWake> frameWake_;
  mutable std::mutex mutex_;  // guards queue_, stopping_, holdAfter_, holding_
  std::condition_variable wake_;
  std::deque<std::shared_ptr<BatchState>> queue_;
  bool stopping_ = false;
  std::uint64_t holdAfter_ = UINT64_MAX;
  bool holding_ = false;
  std::thread thread_;
};

}  // namespace platform
