#include "platform/large_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

namespace tessellon::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Writes a pattern of `seed` over every page and the last byte of [memory, memory + bytes).
void Fill(unsigned char* memory, std::size_t bytes, unsigned char seed) {
  for (std::size_t i = 0; i < bytes; i += 4096)
    memory[i] = static_cast<unsigned char>(seed + i / 4096);
  memory[bytes - 1] = seed;
}

bool Holds(const unsigned char* memory, std::size_t bytes, unsigned char seed) {
  for (std::size_t i = 0; i < bytes; i += 4096) {
    if (memory[i] != static_cast<unsigned char>(seed + i / 4096)) return false;
  }
  return memory[bytes - 1] == seed;
}

// Blocks of sizes around the page and huge-page bounds: every byte writable, aligned for any
// type, two blocks live at once apart from each other, and a block handed out again whole.
TEST(LargeMemoryTest, BlocksAroundThePageBoundsAreWholeAndApart) {
  for (const std::size_t bytes : {kLargeMemoryBytes, kMiB + kMiB / 3, 2 * kMiB - 1, 2 * kMiB,
                                  2 * kMiB + 1, 3 * kMiB, 5 * kMiB + 3, std::size_t{100}}) {
    SCOPED_TRACE(bytes);
    auto* const first = static_cast<unsigned char*>(AllocateLarge(bytes));
    auto* const second = static_cast<unsigned char*>(AllocateLarge(bytes));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % alignof(std::max_align_t), 0u);
    EXPECT_TRUE(first + bytes <= second || second + bytes <= first);
    Fill(first, bytes, 1);
    Fill(second, bytes, 7);
    EXPECT_TRUE(Holds(first, bytes, 1));
    EXPECT_TRUE(Holds(second, bytes, 7));
    FreeLarge(first, bytes);
    FreeLarge(second, bytes);
    // A block given back may be handed out again for the same size: whole as before.
    auto* const again = static_cast<unsigned char*>(AllocateLarge(bytes));
    Fill(again, bytes, 3);
    EXPECT_TRUE(Holds(again, bytes, 3));
    FreeLarge(again, bytes);
  }
}

// In a child: keeps a block of 16 MiB, limits the address space to 6 MiB more than the
// process maps, and exits 0 when a block of 10 MiB can then still be had, whole.
[[noreturn]] void TakeABlockBeyondTheLimit() {
  FreeLarge(AllocateLarge(16 * kMiB), 16 * kMiB);  // kept
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  rlimit limit{};
  limit.rlim_cur = now + 6 * kMiB;
  limit.rlim_max = now + 6 * kMiB;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  auto* const block = static_cast<unsigned char*>(AllocateLarge(10 * kMiB));
  Fill(block, 10 * kMiB, 5);
  ::_exit(Holds(block, 10 * kMiB, 5) ? 0 : 1);
}

// A block given back is kept for reuse, but not at the cost of a later block: where the
// address space runs out (a scheduler's `ulimit -v`), the kept blocks go first.
TEST(LargeMemoryTest, KeptBlocksAreGivenBackWhenTheAddressSpaceRunsOut) {
  if (kLargeMemoryFromHeap)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TakeABlockBeyondTheLimit(), ::testing::ExitedWithCode(0), "");
}

// A vector that grows from heap memory into large blocks and is copied back down keeps every
// element, whichever kind of memory each of its buffers came from.
TEST(LargeMemoryTest, VectorsKeepTheirElementsAcrossTheLargeBound) {
  UninitializedVector<std::uint32_t> values;
  const std::size_t count = 3 * kLargeMemoryBytes / sizeof(std::uint32_t);
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(i * 2654435761u);
  for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(values[i], i * 2654435761u) << i;

  values.resize(kLargeMemoryBytes / sizeof(std::uint32_t) / 2);
  UninitializedVector<std::uint32_t>(values).swap(values);  // a small copy, on the heap
  EXPECT_EQ(values.capacity(), values.size());
  for (std::uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 2654435761u) << i;

  UninitializedVector<char> bytes(kLargeMemoryBytes + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  UninitializedVector<char> copy(bytes);
  EXPECT_EQ(copy, bytes);
}

}  // namespace
}  // namespace tessellon::platform
