#ifndef TESSELLON_PLATFORM_THREAD_POOL_H_
#define TESSELLON_PLATFORM_THREAD_POOL_H_

// The process's one set of worker threads, shared by loading and searching.
//
// Run(count, job) calls job(0) .. job(count - 1), each once, on the calling thread and the
// pool's workers, and returns when every call has returned, rethrowing the first exception
// that one threw (the others still run to their end). At most ThreadLimit() threads take part
// in a Run, the caller among them, so the process never runs more threads than the limit
// (the tools' --threads N). Workers start on first need, with small stacks (the work holds
// its data on the heap), and live until the process ends; a worker that cannot be started
// leaves the work to the others. A Run started from inside a job, or while another thread's
// Run is going on, runs its calls on its own thread, one after the other: the calls of one
// Run must therefore never wait for each other's progress beyond what one thread can give
// (Run(n, job) may run them in turn), unless the caller knows the pool is free.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace tessellon::platform {

class ThreadPool {
 public:
  static ThreadPool& Shared();

  // The most threads a Run may use, the caller included (default UsableCpuCount()). May be
  // set before the first Run only (the tools do it at start); later calls can only lower
  // the number of threads taking part, not end workers that were started.
  void SetThreadLimit(int threads);
  int ThreadLimit() const { return limit_; }

  // `most_threads` (when above 0) lowers the limit for this Run.
  void Run(std::size_t count, const std::function<void(std::size_t)>& job, int most_threads = 0);

  // The stack size of a worker thread.
  static constexpr std::size_t kStackBytes = std::size_t{512} * 1024;

 private:
  ThreadPool();
  struct State;
  State* state_;
  int limit_;
};

// Calls job(i) for each i below weight.size() on the pool, the largest weight first, so that
// the longest calls do not come last.
inline void RunLargestFirst(const std::vector<std::size_t>& weight,
                            const std::function<void(std::size_t)>& job, int most_threads = 0) {
  std::vector<std::size_t> order(weight.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weight[a] > weight[b]; });
  ThreadPool::Shared().Run(
      order.size(), [&](std::size_t at) { job(order[at]); }, most_threads);
}

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_THREAD_POOL_H_
