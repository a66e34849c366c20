/*
 * Shares numbered tasks between the calling thread and a fixed set of workers. Run publishes a Job
 * that lives on its own stack, and the caller and the workers draw task numbers from the job's one
 * counter until none are left. Since the caller draws too, a job is finished even if no worker
 * joins it. Run leaves a published job only after the last worker has left it.
 */
#include "dictionary/worker_pool.h"

#include <algorithm>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessellon::dictionary {
namespace {

void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Waits until `done()` holds, spinning briefly between looks and then giving up the processor.
template <typename Done>
void WaitUntil(Done&& done) {
  for (int spins = 0; !done(); ++spins) {
    if (spins < 256) {
      Pause();
    } else {
      std::this_thread::yield();
    }
  }
}

}  // namespace

WorkerPool& WorkerPool::Shared() {
  // hardware_concurrency may return 0, and 0 - 1 would wrap to a huge unsigned count. 8 threads
  // give 7 workers, 1 gives none.
  static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
  return pool;
}

WorkerPool::WorkerPool(unsigned workers) {
  try {
    for (unsigned i = 0; i < workers; ++i) {
      threads_.emplace_back([this] { Serve(); });
    }
  } catch (const std::system_error&) {
    // Fewer workers than hoped: the caller does the rest.
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Ends the workers' watch in Serve, which looks at the generation and not at stopping_.
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

void WorkerPool::Run(std::size_t tasks, const std::function<void(std::size_t)>& task) {
  if (threads_.empty() || tasks <= 1) {
    for (std::size_t i = 0; i < tasks; ++i) {
      task(i);
    }
    return;
  }
  Job job(task, tasks);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  Work(job);
  WaitUntil([&] { return job.done.load(std::memory_order_acquire) == tasks; });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = nullptr;  // no worker takes it up from here on
  }
  // All tasks being done is not enough: a worker may still be drawing a number past the end from
  // this job on the stack.
  WaitUntil([&] { return job.inside.load(std::memory_order_acquire) == 0; });
  if (job.error) {
    std::rethrow_exception(job.error);
  }
}

void WorkerPool::Work(Job& job) {
  for (;;) {
    const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.tasks) {
      return;
    }
    try {
      job.task(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(job.error_mutex);
      if (!job.error) {
        job.error = std::current_exception();
      }
    }
    // A task that threw is counted as well, or Run would wait forever.
    job.done.fetch_add(1, std::memory_order_release);
  }
}

void WorkerPool::Serve() {
  std::uint64_t seen = 0;
  for (;;) {
    const auto until = Clock::now() + kWatch;
    while (generation_.load(std::memory_order_acquire) == seen && Clock::now() < until) {
      for (int i = 0; i < 64; ++i) {
        Pause();
      }
    }
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock,
                 [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen; });
      if (stopping_) {
        return;
      }
      seen = generation_.load(std::memory_order_relaxed);
      job = job_;
      if (job == nullptr) {
        continue;  // over already
      }
      // Counted under the mutex: Run clears job_ under the same one, so it either came first and
      // left null here, or it sees this count and waits.
      job->inside.fetch_add(1, std::memory_order_relaxed);
    }
    Work(*job);
    job->inside.fetch_sub(1, std::memory_order_release);  // the last touch of the job
  }
}

}  // namespace tessellon::dictionary
