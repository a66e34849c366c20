#include "platform/large_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace tessellon::platform {
namespace {

constexpr bool kFromHeap = kLargeMemoryFromHeap;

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

// Blocks given back, kept for the next block of the same length: a dictionary loaded again
// (or another of about its size) takes the room that the last load gave back, already
// faulted in, instead of fresh pages that the kernel must clear. At most kKeptBlocks blocks of
// at most kKeptBytes in all stay resident while kept; more are returned to the system.
constexpr std::size_t kKeptBlocks = 4;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct KeptBlocks {
  std::mutex mutex;
  std::array<void*, kKeptBlocks> memory{};
  std::array<std::size_t, kKeptBlocks> length{};
  std::size_t bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks* const kept = new KeptBlocks;  // never destroyed: blocks are freed late
  return *kept;
}

// Returns every kept block to the system; false when none was kept.
bool ReleaseKept() {
  KeptBlocks& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  bool released = false;
  for (std::size_t i = 0; i < kKeptBlocks; ++i) {
    if (kept.memory[i] != nullptr) {
      ::munmap(kept.memory[i], kept.length[i]);
      kept.memory[i] = nullptr;
      released = true;
    }
  }
  kept.bytes = 0;
  return released;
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
  {
    KeptBlocks& kept = Kept();
    const std::lock_guard lock(kept.mutex);
    for (std::size_t i = 0; i < kKeptBlocks; ++i) {
      if (kept.memory[i] != nullptr && kept.length[i] == length) {
        void* const memory = kept.memory[i];
        kept.memory[i] = nullptr;
        kept.bytes -= length;
        return memory;
      }
    }
  }
  // Mapped a huge page longer, then cut to a 2 MiB boundary. Where the address space runs
  // out (a scheduler's `ulimit -v`), the kept blocks are given back first.
  const auto map = [&] {
    return ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                  -1, 0);
  };
  void* mapped = map();
  if (mapped == MAP_FAILED && ReleaseKept()) mapped = map();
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
  const std::size_t length = MappedLength(bytes);
  {
    KeptBlocks& kept = Kept();
    const std::lock_guard lock(kept.mutex);
    if (kept.bytes + length <= kKeptBytes) {
      for (std::size_t i = 0; i < kKeptBlocks; ++i) {
        if (kept.memory[i] == nullptr) {
          kept.memory[i] = memory;
          kept.length[i] = length;
          kept.bytes += length;
          return;
        }
      }
    }
  }
  ::munmap(memory, length);
}

}  // namespace tessellon::platform
