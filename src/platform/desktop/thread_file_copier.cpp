/*
 * Copies files on several threads while results appear in list order. copy() queues a BatchState;
 * in run() the workers join the batch at the front of the queue and loop through work() and
 * copyOne(), which fills one temporary file at a time. publishReady() renames the finished prefix
 * into place, and the last worker to leave calls close(). A batch's progress is guarded by its own
 * mutex, the queue and worker counts by the copier's, and no code here holds both. Callers poll
 * two atomics, finished and done, without locking.
 */
#include "platform/desktop/thread_file_copier.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace platform {

namespace {

// "a/b.txt" gives "a"; a path without a slash gives an empty text, for which copyOne() skips the
// folder step.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Shared by the queue, the workers and the caller's handle, so it lives until the last of them
// lets go.
struct ThreadFileCopier::BatchState {
  explicit BatchState(std::vector<FileCopyOrder> o)
      : orders(std::move(o)),
        results(orders.size()),
        limit(orders.size()),
        ended(orders.size(), false),
        temps(orders.size(), false) {}
  // Declared first because members are initialised in declaration order and the sizes of the
  // others are read from it.
  const std::vector<FileCopyOrder> orders;
  std::vector<FileCopyResult> results;  // entry i written under mutex before finished > i
  // Stored with release and read with acquire: a caller that sees n here may read the first n
  // results without the mutex, as they no longer change.
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
  // Bytes copied so far by every worker, for holdAfter.
  std::atomic<std::uint64_t> bytes{0};
  // No copy at or past this is taken; lowered to just past a failure.
  std::atomic<std::size_t> limit;

  std::mutex mutex;  // guards the fields below, and results
  std::size_t next = 0;
  // The bits are packed, so even writes to different entries need the mutex.
  std::vector<bool> ended;                  // copy i has its result (its bytes are in its temporary file)
  std::vector<bool> temps;                  // copy i has left its temporary file
  std::optional<std::size_t> failed;        // the first failure in list order so far
  std::unordered_set<std::string> folders;  // created in this batch

  int workers = 0;  // inside work(); guarded by the copier's mutex_
};

namespace {

class Batch final : public FileCopyBatch {
 public:
  explicit Batch(std::shared_ptr<ThreadFileCopier::BatchState> state) : state_(std::move(state)) {}
  // Dropping the handle cancels the batch without waiting. Workers notice at their next take or
  // progress callback, and their own shared_ptr keeps the state alive until then.
  ~Batch() override { state_->cancelled.store(true); }
  std::size_t finished() const override { return state_->finished.load(std::memory_order_acquire); }
  const FileCopyResult& result(std::size_t i) const override {
    // The count does not exceed the list's size, so this check also refuses indexes past the end.
    if (i >= finished()) throw std::out_of_range("FileCopyBatch::result: copy " + std::to_string(i) + " has not ended");
    return state_->results[i];
  }
  bool isDone() const override { return state_->done.load(std::memory_order_acquire); }

 private:
  std::shared_ptr<ThreadFileCopier::BatchState> state_;
};

}  // namespace

ThreadFileCopier::ThreadFileCopier(FileSystem& files, std::shared_ptr<FrameWake> wake, int workers)
    : files_(files), frameWake_(std::move(wake)) {
  // Zero or a negative count still gives one worker; without any, a queued batch would not end
  // before destruction.
  for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this] { run(); });
}

ThreadFileCopier::~ThreadFileCopier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // After the joins no other worker can touch the queue, so the loop below needs no lock.
  for (std::thread& thread : threads_) thread.join();
  // Batches no worker took.
  for (auto& batch : queue_) {
    // Ends with nothing published, so that a caller polling isDone() is not left waiting.
    batch->done.store(true, std::memory_order_release);
    if (frameWake_) frameWake_->workEnded();
  }
  queue_.clear();
}

std::shared_ptr<FileCopyBatch> ThreadFileCopier::copy(std::vector<FileCopyOrder> orders) {
  // An empty list takes the same path: a worker finds nothing to take and close() marks it done.
  auto state = std::make_shared<BatchState>(std::move(orders));
  {
    std::lock_guard lock(mutex_);
    // Counted before the batch can be seen in the queue, so a fast worker cannot report its end
    // before its beginning.
    if (frameWake_) frameWake_->workBegun();
    queue_.push_back(state);
  }
  // Wakes all, since idle workers should share the batch and halted ones wait on the same
  // condition.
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
  return holders_ > 0;
}

bool ThreadFileCopier::passHold(std::uint64_t copied) {
  std::unique_lock lock(mutex_);
  // The figure is the batch's total over all workers. With a hold at 1000, 999 passes and 1000
  // waits.
  if (copied < holdAfter_) return !stopping_;
  ++holders_;
  wake_.wait(lock, [&] { return stopping_ || copied < holdAfter_; });
  --holders_;
  return !stopping_;
}

void ThreadFileCopier::run() {
  for (;;) {
    std::shared_ptr<BatchState> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      // Left at the front while in progress, so that other workers can join it.
      batch = queue_.front();
      ++batch->workers;
    }
    work(*batch);
    bool last;
    {
      // No copy is left to take: the next batch may begin while the other workers finish.
      std::lock_guard lock(mutex_);
      // Another worker may have removed it already. Removal and countdown share one lock, so
      // nobody can join once the count is zero, and close() runs once.
      if (!queue_.empty() && queue_.front() == batch) queue_.pop_front();
      last = --batch->workers == 0;
    }
    if (last) close(*batch);
  }
}

void ThreadFileCopier::work(BatchState& batch) {
  for (;;) {
    std::size_t i;
    {
      std::lock_guard lock(batch.mutex);
      if (batch.cancelled.load() || batch.next >= batch.limit.load()) return;
      i = batch.next++;
    }
    if (!copyOne(batch, i)) return;
  }
}

bool ThreadFileCopier::copyOne(BatchState& batch, std::size_t i) {
  const FileCopyOrder& order = batch.orders[i];
  FileCopyResult result;
  bool stopped = false;
  bool begun = false;         // the temporary file may exist
  std::uint64_t counted = 0;  // of this copy's bytes, those added to the batch's count
  const auto proceed = [&](std::uint64_t copied) {
    // copied is this file's running total, so only the growth is added: reports of 100 and then
    // 250 add 100 and 150. fetch_add returns the old sum, hence the second addition.
    const std::uint64_t total = batch.bytes.fetch_add(copied - counted) + (copied - counted);
    counted = copied;
    // A failure before this copy means it is never published.
    if (!batch.cancelled.load() && i < batch.limit.load() && passHold(total)) return true;
    stopped = true;
    return false;
  };
  try {
    // The target's folder comes first, so a source that is not there is skipped before
    // anything is written.
    bool missing = false;
    if (std::string folder = parentOf(order.target); !folder.empty()) {
      std::lock_guard lock(batch.mutex);
      // Only the first copy into a folder checks its source here; later ones learn of a missing
      // source from copyFile. The lock keeps two workers from creating the same folder.
      if (!batch.folders.count(folder)) {
        if (!files_.exists(order.source) || files_.isDirectory(order.source)) {
          missing = true;
        } else {
          files_.createDirectories(folder);
          batch.folders.insert(std::move(folder));
        }
      }
    }
    if (missing) {
      result.outcome = FileCopyResult::Outcome::Missing;
    } else {
      begun = true;
      const std::optional<std::uint64_t> bytes = files_.copyFile(order.source, order.temp, proceed);
      if (bytes) {
        result.bytes = *bytes;
        // Adds whatever the progress callbacks had not yet reported.
        batch.bytes.fetch_add(*bytes - counted);
      } else {
        result.outcome = FileCopyResult::Outcome::Missing;
        // No byte count is taken to mean that no temporary file was left.
        begun = false;
      }
    }
  } catch (const std::exception& e) {
    result.outcome = FileCopyResult::Outcome::Failed;
    result.error = e.what();
  }
  if (begun && (stopped || result.outcome == FileCopyResult::Outcome::Failed)) {
    // Cleaning up is best effort: an exception here must not hide the copy's own error or escape
    // the thread.
    try {
      files_.remove(order.temp);
    } catch (const std::exception&) {
    }
    begun = false;
  }
  // Nothing is recorded for a stopped copy, so its ended flag stays false and publishing cannot
  // pass it.
  if (stopped) return false;

  std::lock_guard lock(batch.mutex);
  batch.results[i] = std::move(result);
  batch.ended[i] = true;
  batch.temps[i] = begun;
  if (batch.results[i].outcome == FileCopyResult::Outcome::Failed) {
    if (!batch.failed || i < *batch.failed) batch.failed = i;
    // If copy 3 fails, the limit becomes 4: copy 2 carries on, while copy 5 stops at its next
    // callback.
    batch.limit.store(std::min(batch.limit.load(), i + 1));
  }
  publishReady(batch);
  return true;
}

// If copies 1 and 2 end before copy 0, they wait; the call made when copy 0 ends renames all
// three.
void ThreadFileCopier::publishReady(BatchState& batch) {
  std::size_t published = batch.finished.load(std::memory_order_relaxed);
  while (published < batch.orders.size() && batch.ended[published] && !batch.cancelled.load()) {
    FileCopyResult& result = batch.results[published];
    // A failure waits for the last worker, who first clears what came after it.
    if (result.outcome == FileCopyResult::Outcome::Failed) return;
    if (result.outcome == FileCopyResult::Outcome::Copied) {
      const FileCopyOrder& order = batch.orders[published];
      try {
        files_.rename(order.temp, order.target);
        batch.temps[published] = false;
      } catch (const std::exception& e) {
        // The temps flag stays set after a failed rename, so close() removes the file.
        result.outcome = FileCopyResult::Outcome::Failed;
        result.error = e.what();
        if (!batch.failed || published < *batch.failed) batch.failed = published;
        batch.limit.store(std::min(batch.limit.load(), published + 1));
        return;
      }
    }
    batch.finished.store(++published, std::memory_order_release);
    if (frameWake_) frameWake_->notify();
  }
}

void ThreadFileCopier::close(BatchState& batch) {
  {
    std::lock_guard lock(batch.mutex);
    const std::size_t published = batch.finished.load(std::memory_order_relaxed);
    for (std::size_t i = published; i < batch.orders.size(); ++i) {
      if (!batch.temps[i]) continue;
      try {
        files_.remove(batch.orders[i].temp);
      } catch (const std::exception&) {
      }
      batch.temps[i] = false;
    }
    // A failure is published only when everything before it was. After a stop or cancellation an
    // earlier copy may lack a result, and the count then stays where it is.
    if (!batch.cancelled.load() && batch.failed && *batch.failed == published) {
      batch.finished.store(published + 1, std::memory_order_release);
    }
  }
  // Stored last, so a caller that sees the batch done also sees its final count.
  batch.done.store(true, std::memory_order_release);
  if (frameWake_) frameWake_->workEnded();
}

}  // namespace platform
