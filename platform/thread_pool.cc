#include "platform/thread_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cpu_count.h"

namespace tessellon::platform {

// One Run's calls, taken in turn by the threads that take part.
struct Job {
  Job(const std::function<void(std::size_t)>& j, std::size_t n) : job(j), count(n) {}
  const std::function<void(std::size_t)>& job;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex error_mutex;
  std::exception_ptr error;

  void Work() {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      try {
        job(i);
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
      }
      done.fetch_add(1, std::memory_order_release);
    }
  }
};

struct ThreadPool::State {
  std::atomic<bool> busy{false};  // a Run uses the workers
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable left;
  std::uint64_t generation = 0;  // counts the jobs; guarded by mutex
  Job* job = nullptr;            // the open job; guarded by mutex
  int wanted = 0;                // workers that may take the open job; guarded by mutex
  int inside = 0;                // workers inside the open job; guarded by mutex
  int workers = 0;               // workers started
  bool start_failed = false;

  static void* Serve(void* self) {
    static_cast<State*>(self)->Loop();
    return nullptr;
  }

  void Loop() {
    std::uint64_t seen = 0;
    for (;;) {
      // No spinning between jobs: on a busy machine (or one shared with other jobs) a
      // watching worker takes the processor from the thread that prepares the next job,
      // which costs more than the wake-up saves.
      Job* taken = nullptr;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return generation != seen; });
        seen = generation;
        if (job == nullptr || wanted == 0) continue;
        --wanted;
        ++inside;
        taken = job;
      }
      taken->Work();
      {
        std::lock_guard lock(mutex);
        --inside;
      }
      left.notify_all();
    }
  }

  // Starts workers until `count` run; false when none more could be started.
  void StartWorkers(int count) {
    while (workers < count && !start_failed) {
      pthread_attr_t attr;
      pthread_attr_init(&attr);
      pthread_attr_setstacksize(&attr, ThreadPool::kStackBytes);
      pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
      // Workers take no signals: the tools handle theirs on the main thread.
      sigset_t all;
      sigset_t old;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &old);
      pthread_t thread;
      const int error = pthread_create(&thread, &attr, &State::Serve, this);
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      pthread_attr_destroy(&attr);
      if (error != 0) {
        start_failed = true;  // fewer workers than hoped: the others do the work
        break;
      }
      ++workers;
    }
  }
};

ThreadPool::ThreadPool() : state_(new State), limit_(UsableCpuCount()) {}

ThreadPool& ThreadPool::Shared() {
  static ThreadPool* const pool = new ThreadPool;  // never destroyed: its workers never end
  return *pool;
}

void ThreadPool::SetThreadLimit(int threads) { limit_ = std::max(threads, 1); }

void ThreadPool::Run(std::size_t count, const std::function<void(std::size_t)>& job_calls,
                     int most_threads) {
  Job job(job_calls, count);
  const int limit = most_threads > 0 ? std::min(most_threads, limit_) : limit_;
  const std::size_t helpers =
      count == 0 ? 0 : std::min<std::size_t>(count, static_cast<std::size_t>(limit)) - 1;
  if (count <= 1 || helpers == 0 || state_->busy.exchange(true, std::memory_order_acquire)) {
    job.Work();
  } else {
    struct Free {
      std::atomic<bool>& busy;
      ~Free() { busy.store(false, std::memory_order_release); }
    } free_when_done{state_->busy};
    State& state = *state_;
    int wanted = 0;
    {
      std::lock_guard lock(state.mutex);
      state.StartWorkers(static_cast<int>(helpers));
      wanted = std::min(state.workers, static_cast<int>(helpers));
      if (wanted > 0) {
        state.job = &job;
        state.wanted = wanted;
        ++state.generation;
      }
    }
    // As many as may take part: the others sleep on.
    for (int i = 0; i < wanted; ++i) state.wake.notify_one();
    job.Work();
    if (wanted > 0) {
      std::unique_lock lock(state.mutex);
      state.job = nullptr;  // no worker takes it up from here on
      state.wanted = 0;
      state.left.wait(lock, [&] { return state.inside == 0; });
    }
  }
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace tessellon::platform
