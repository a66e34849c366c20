#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace tessellon::platform {
namespace {

TEST(ThreadPoolTest, EveryCallRunsOnceAndTheFirstExceptionReachesTheCaller) {
  ThreadPool& pool = ThreadPool::Shared();
  std::vector<std::atomic<int>> calls(1000);
  pool.Run(calls.size(), [&](std::size_t i) { ++calls[i]; });
  for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.Run(200,
                        [&](std::size_t i) {
                          ++ran;
                          if (i % 50 == 7) throw std::runtime_error("call failed");
                        }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 200);  // the others ran all the same
  // A Run inside a call runs on that thread and does not wait for the outer one.
  std::atomic<int> inner{0};
  pool.Run(8, [&](std::size_t) { pool.Run(4, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 32);
}

}  // namespace
}  // namespace tessellon::platform
