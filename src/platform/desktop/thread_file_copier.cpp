#include "platform/desktop/thread_file_copier.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <unordered_set>

namespace platform {

namespace {

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

struct ThreadFileCopier::BatchState {
  explicit BatchState(std::vector<FileCopyOrder> o) : orders(std::move(o)), results(orders.size()) {}
  const std::vector<FileCopyOrder> orders;
  std::vector<FileCopyResult> results;  // sized once; entry i written by the worker before finished > i
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
};

namespace {

class Batch final : public FileCopyBatch {
 public:
  explicit Batch(std::shared_ptr<ThreadFileCopier::BatchState> state) : state_(std::move(state)) {}
  ~Batch() override { state_->cancelled.store(true); }
  std::size_t finished() const override { return state_->finished.load(std::memory_order_acquire); }
  const FileCopyResult& result(std::size_t i) const override { return state_->results.at(i); }
  bool isDone() const override { return state_->done.load(std::memory_order_acquire); }

 private:
  std::shared_ptr<ThreadFileCopier::BatchState> state_;
};

}  // namespace

ThreadFileCopier::ThreadFileCopier(FileSystem& files, std::shared_ptr<FrameWake> wake)
    : files_(files), frameWake_(std::move(wake)), thread_([this] { run(); }) {}

ThreadFileCopier::~ThreadFileCopier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::shared_ptr<FileCopyBatch> ThreadFileCopier::copy(std::vector<FileCopyOrder> orders) {
  auto state = std::make_shared<BatchState>(std::move(orders));
  {
    std::lock_guard lock(mutex_);
    if (frameWake_) frameWake_->workBegun();
    queue_.push_back(state);
  }
  wake_.notify_all();
  return std::make_shared<Batch>(std::move(state));
}

void ThreadFileCopier::holdAfter(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  holdAfter_ = bytes;
}

void ThreadFileCopier::release() {
  {
    std::lock_guard lock(mutex_);
    holdAfter_ = UINT64_MAX;
  }
  wake_.notify_all();
}

bool ThreadFileCopier::holding() const {
  std::lock_guard lock(mutex_);
  return holding_;
}

bool ThreadFileCopier::passHold(std::uint64_t copied) {
  std::unique_lock lock(mutex_);
  if (copied < holdAfter_) return !stopping_;
  holding_ = true;
  wake_.wait(lock, [&] { return stopping_ || copied < holdAfter_; });
  holding_ = false;
  return !stopping_;
}

void ThreadFileCopier::run() {
  for (;;) {
    std::shared_ptr<BatchState> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    copyBatch(*batch);
    batch->done.store(true, std::memory_order_release);
    if (frameWake_) frameWake_->workEnded();
  }
  std::lock_guard lock(mutex_);
  for (auto& batch : queue_) {
    batch->done.store(true, std::memory_order_release);
    if (frameWake_) frameWake_->workEnded();
  }
  queue_.clear();
}

void ThreadFileCopier::copyBatch(BatchState& batch) {
  std::unordered_set<std::string> folders;  // created in this batch
  std::uint64_t batchBytes = 0;
  for (std::size_t i = 0; i < batch.orders.size(); ++i) {
    const FileCopyOrder& order = batch.orders[i];
    FileCopyResult& result = batch.results[i];
    if (batch.cancelled.load()) return;
    bool stopped = false;
    bool begun = false;  // the temporary file may exist
    const auto proceed = [&](std::uint64_t copied) {
      if (!batch.cancelled.load() && passHold(batchBytes + copied)) return true;
      stopped = true;
      return false;
    };
    try {
      // The target's folder comes first, so only a source that is not there is skipped
      // before anything is written.
      if (std::string folder = parentOf(order.target); !folder.empty() && !folders.count(folder)) {
        if (!files_.exists(order.source) || files_.isDirectory(order.source)) {
          result.outcome = FileCopyResult::Outcome::Missing;
        } else {
          files_.createDirectories(folder);
          folders.insert(std::move(folder));
        }
      }
      if (result.outcome != FileCopyResult::Outcome::Missing) {
        begun = true;
        const std::optional<std::uint64_t> bytes = files_.copyFile(order.source, order.temp, proceed);
        if (!bytes) {
          result.outcome = FileCopyResult::Outcome::Missing;
          begun = false;
        } else {
          result.bytes = *bytes;
          batchBytes += *bytes;
          if (!stopped) files_.rename(order.temp, order.target);
        }
      }
    } catch (const std::exception& e) {
      result.outcome = FileCopyResult::Outcome::Failed;
      result.error = e.what();
    }
    if (begun && (stopped || result.outcome == FileCopyResult::Outcome::Failed)) {
      try {
        files_.remove(order.temp);
      } catch (const std::exception&) {
      }
    }
    if (stopped) return;
    batch.finished.store(i + 1, std::memory_order_release);
    if (frameWake_) frameWake_->notify();
    if (result.outcome == FileCopyResult::Outcome::Failed) return;
  }
}

}  // namespace platform
