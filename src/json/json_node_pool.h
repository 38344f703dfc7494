// Memory for nodes and their child lists. Trees are made of many small blocks that are
// created and freed in bulk, which the general allocator handles poorly, so small blocks are
// recycled through per-thread free lists. Every node is still freed on its own, by whichever
// thread drops the last reference, and may outlive the parse that made it. Blocks are kept
// for reuse rather than returned to the system; a thread that frees more than it allocates
// hands the surplus on in batches, so a producer thread and a consumer thread share one
// supply. Under AddressSanitizer every block is its own allocation, so misuse is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SHELL_JSON_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHELL_JSON_POOL 0
#endif
#endif
#ifndef SHELL_JSON_POOL
#define SHELL_JSON_POOL 1
#endif

namespace Shell::detail {

namespace pool {

// Size classes every 16 bytes from 16 to 512; larger blocks come from operator new.
inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kMaxBlock = 512;
inline constexpr int kClasses = static_cast<int>(kMaxBlock / kGranule);
// Free blocks move between a thread and the shared lists in batches of about this many bytes.
inline constexpr std::size_t kBatchBytes = 128 * 1024;

constexpr std::size_t BlockSize(int k) { return static_cast<std::size_t>(k + 1) * kGranule; }
constexpr int ClassOf(std::size_t size) { return size == 0 ? 0 : static_cast<int>((size - 1) / kGranule); }

struct FreeBlock {
  FreeBlock* next;
};

// One class of a thread's cache: blocks in use for allocation, plus one full batch in reserve
// so that a thread alternating between allocating and freeing never touches the shared lists.
struct ClassCache {
  FreeBlock* head;
  std::uint32_t count;
  std::uint32_t spare_count;
  FreeBlock* spare;
};

struct ThreadCache {
  ClassCache classes[kClasses];
};

// Blocks per batch, by class (a table: it is read on every free).
inline constexpr auto kBatchCount = [] {
  struct Table {
    std::uint32_t v[kClasses];
  } t{};
  for (int k = 0; k < kClasses; ++k) t.v[k] = static_cast<std::uint32_t>(kBatchBytes / BlockSize(k));
  return t;
}();

extern constinit thread_local ThreadCache tls_cache;

void Refill(ClassCache& cache, int k);
void Retire(ClassCache& cache, int k) noexcept;

}  // namespace pool

inline void* AllocateNode(std::size_t size) {
#if SHELL_JSON_POOL
  if (size <= pool::kMaxBlock) {
    const int k = pool::ClassOf(size);
    pool::ClassCache& cache = pool::tls_cache.classes[k];
    if (cache.head == nullptr) pool::Refill(cache, k);
    pool::FreeBlock* b = cache.head;
    cache.head = b->next;
    --cache.count;
    // The next allocation reads the next block's link: start fetching it now.
    __builtin_prefetch(cache.head);
    return b;
  }
#endif
  return ::operator new(size);
}

inline void FreeNode(void* block, std::size_t size) noexcept {
#if SHELL_JSON_POOL
  if (size <= pool::kMaxBlock) {
    const int k = pool::ClassOf(size);
    pool::ClassCache& cache = pool::tls_cache.classes[k];
    auto* b = static_cast<pool::FreeBlock*>(block);
    b->next = cache.head;
    cache.head = b;
    if (++cache.count >= pool::kBatchCount.v[k]) pool::Retire(cache, k);
    return;
  }
#else
  (void)size;
#endif
  ::operator delete(block);
}

// Standard allocator over the node pool, for the containers' child lists.
template <class T>
struct NodeAllocator {
  using value_type = T;

  NodeAllocator() noexcept = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateNode(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeNode(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const NodeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace Shell::detail
