#ifndef TESSELLON_PLATFORM_LARGE_MEMORY_H_
#define TESSELLON_PLATFORM_LARGE_MEMORY_H_

// Memory for the few large buffers that a run fills at once: a dictionary file read whole, the
// dictionary's entry list. A fresh page of memory costs a page fault at its first touch, and
// for 4 KiB pages that is most of the time of loading a large dictionary (1,600 faults of
// about 2.5 us for wbritish-insane's 7 MB); a block of LargeMemoryBytes or more is therefore
// mapped on its own at a 2 MiB boundary and marked for transparent huge pages, which the
// kernel fills 2 MiB at a fault where it has them (and else as usual). A few blocks given back
// are kept for the next block of the same size (a dictionary loaded again). Sanitizer builds
// take all memory from the heap, where the sanitizers see it.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tessellon::platform {

inline constexpr std::size_t kLargeMemoryBytes = std::size_t{1} << 20;

// Whether this build takes large blocks from the heap (a sanitizer build).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLargeMemoryFromHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kLargeMemoryFromHeap = true;
#else
inline constexpr bool kLargeMemoryFromHeap = false;
#endif
#else
inline constexpr bool kLargeMemoryFromHeap = false;
#endif

// `bytes` of uninitialised memory, aligned for any type; throws std::bad_alloc. Returns it to
// the system with FreeLarge(memory, bytes), the same `bytes`.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// `bytes`, when a block of that size comes from AllocateLarge, rounded up to whole huge pages:
// the room to ask for a buffer that lives briefly, where room left unused costs less than the
// faults of a tail of small pages.
std::size_t RoundUpToLargePages(std::size_t bytes);

// An allocator for vectors that are filled right after they grow: the elements that a resize
// adds are left uninitialised (the writer writes them at once), and blocks of
// kLargeMemoryBytes or more come from AllocateLarge.
template <typename T>
struct UninitializedAllocator {
  using value_type = T;
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}  // NOLINT: converting
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) >= kLargeMemoryBytes) return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kLargeMemoryBytes) {
      FreeLarge(p, n * sizeof(T));
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const UninitializedAllocator&, const UninitializedAllocator&) {
    return true;
  }
};

template <typename T>
using UninitializedVector = std::vector<T, UninitializedAllocator<T>>;

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_LARGE_MEMORY_H_
