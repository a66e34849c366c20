#include "platform/large_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tessellon::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFromHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kFromHeap = true;
#else
constexpr bool kFromHeap = false;
#endif
#else
constexpr bool kFromHeap = false;
#endif

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// The length mapped for `bytes`: whole pages, and whole huge pages where that adds at most a
// half (a tail of small pages costs a fault each, a huge page that is mostly unused costs
// resident memory, here less than 2 MiB for a block of more than 1.3 MiB).
std::size_t MappedLength(std::size_t bytes) {
  const std::size_t huge = RoundUp(bytes, kHugePage);
  if (huge - bytes <= bytes / 2) return huge;
  return RoundUp(bytes, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
}

}  // namespace

std::size_t RoundUpToLargePages(std::size_t bytes) {
  if (bytes < kLargeMemoryBytes || bytes > SIZE_MAX - kHugePage) return bytes;
  return RoundUp(bytes, kHugePage);
}

void* AllocateLarge(std::size_t bytes) {
  if (kFromHeap) {
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
  }
  const std::size_t length = MappedLength(bytes);
  if (length < bytes || length > SIZE_MAX - kHugePage) throw std::bad_alloc();
  // Mapped a huge page longer, then cut to a 2 MiB boundary.
  void* const mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const begin = static_cast<char*>(mapped);
  const std::size_t lead =
      (kHugePage - reinterpret_cast<std::uintptr_t>(begin) % kHugePage) % kHugePage;
  if (lead != 0) ::munmap(begin, lead);
  char* const memory = begin + lead;
  const std::size_t tail = kHugePage - lead;
  if (tail != 0) ::munmap(memory + length, tail);
#ifdef MADV_HUGEPAGE
  ::madvise(memory, length, MADV_HUGEPAGE);  // a hint: without huge pages, small ones
#endif
  return memory;
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
  if (kFromHeap) {
    std::free(memory);
    return;
  }
  ::munmap(memory, MappedLength(bytes));
}

}  // namespace tessellon::platform
