#include "json/json_node_pool.h"

#include <mutex>
#include <vector>

namespace Shell::detail::pool {

#if SHELL_JSON_POOL

constinit thread_local ThreadCache tls_cache{};

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

struct Batch {
  FreeBlock* head;
  std::uint32_t count;
};

// Shared by all threads; never destroyed, because threads may still free nodes at exit.
struct Central {
  std::mutex lock;
  std::vector<Batch> batches[kClasses];  // guarded by lock
  std::vector<void*> chunks;             // guarded by lock; keeps the blocks reachable
};

Central& central() {
  static Central* c = new Central;
  return *c;
}

// Hands a thread's cached blocks to the shared lists when the thread ends.
struct CacheFlusher {
  ~CacheFlusher() {
    Central& c = central();
    std::lock_guard guard(c.lock);
    for (int k = 0; k < kClasses; ++k) {
      ClassCache& cache = tls_cache.classes[k];
      if (cache.count != 0) c.batches[k].push_back({cache.head, cache.count});
      if (cache.spare_count != 0) c.batches[k].push_back({cache.spare, cache.spare_count});
      cache = {};
    }
  }
};

thread_local CacheFlusher tls_flusher;

}  // namespace

void Refill(ClassCache& cache, int k) {
  (void)&tls_flusher;  // make sure this thread hands its blocks back when it ends
  if (cache.spare != nullptr) {
    cache.head = cache.spare;
    cache.count = cache.spare_count;
    cache.spare = nullptr;
    cache.spare_count = 0;
    return;
  }
  Central& c = central();
  {
    std::lock_guard guard(c.lock);
    if (!c.batches[k].empty()) {
      Batch b = c.batches[k].back();
      c.batches[k].pop_back();
      cache.head = b.head;
      cache.count = b.count;
      return;
    }
  }
  auto* chunk = static_cast<std::byte*>(::operator new(kChunkBytes));
  try {
    std::lock_guard guard(c.lock);
    c.chunks.push_back(chunk);
  } catch (...) {
    ::operator delete(chunk);
    throw;
  }
  const std::size_t block = BlockSize(k);
  const std::size_t n = kChunkBytes / block;
  FreeBlock* head = nullptr;
  for (std::size_t i = n; i-- > 0;) {
    auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
    b->next = head;
    head = b;
  }
  cache.head = head;
  cache.count = static_cast<std::uint32_t>(n);
}

// The blocks in use reached a full batch: they become the reserve, and an older reserve goes
// to the shared lists.
void Retire(ClassCache& cache, int k) noexcept {
  if (cache.spare != nullptr) {
    Central& c = central();
    try {
      std::lock_guard guard(c.lock);
      c.batches[k].push_back({cache.spare, cache.spare_count});
    } catch (...) {
      return;  // no memory to record the batch: keep growing the list in use instead
    }
  }
  cache.spare = cache.head;
  cache.spare_count = cache.count;
  cache.head = nullptr;
  cache.count = 0;
}

#endif

}  // namespace Shell::detail::pool
