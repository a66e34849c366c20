#include "platform/thread_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef TESSELLON_POOL_TBB
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#endif

namespace tessellon::platform {

namespace {

// A cgroup quota as processors, rounded up; 0 when there is none.
int QuotaFromFiles(const std::string& quota_file, const std::string& period_file) {
  std::ifstream quota_in(quota_file);
  std::string quota_text;
  if (!(quota_in >> quota_text) || quota_text == "max") return 0;
  long long period = 0;
  if (period_file.empty()) {
    quota_in >> period;  // cgroup v2: "QUOTA PERIOD" in one file
  } else {
    std::ifstream(period_file) >> period;
  }
  long long quota = 0;
  try {
    quota = std::stoll(quota_text);
  } catch (const std::exception&) {
    return 0;
  }
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>((quota + period - 1) / period);
}

}  // namespace

int CgroupCpuQuota(const std::string& cgroup_list, const std::string& cgroup_root) {
  std::ifstream groups(cgroup_list);
  int best = 0;
  auto take = [&](int quota) {
    if (quota > 0 && (best == 0 || quota < best)) best = quota;
  };
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
    bool v1_cpu = false;
    std::stringstream list(controllers);
    for (std::string controller; std::getline(list, controller, ',');) {
      if (controller == "cpu") v1_cpu = true;
    }
    if (!v2 && !v1_cpu) continue;
    const std::string root = v2 ? cgroup_root : cgroup_root + "/cpu";
    for (;;) {
      const std::string dir = root + (path == "/" ? "" : path);
      if (v2) {
        take(QuotaFromFiles(dir + "/cpu.max", ""));
      } else {
        take(QuotaFromFiles(dir + "/cpu.cfs_quota_us", dir + "/cpu.cfs_period_us"));
      }
      if (path.empty() || path == "/") break;
      const std::size_t slash = path.rfind('/');
      path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
  }
  return best;
}

int UsableCpuCount() {
  int cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int quota = CgroupCpuQuota("/proc/self/cgroup", "/sys/fs/cgroup");
  if (quota > 0) cpus = std::min(cpus, quota);
  return std::max(cpus, 1);
}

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

#ifdef TESSELLON_POOL_TBB

// The same pool on oneTBB (a build with -DTESSELLON_THREAD_POOL=tbb, for the benchmarks):
// global_control bounds TBB's workers and their stacks, an arena per Run the threads taking
// part, parallel_for hands the calls out one by one.
void ThreadPool::Run(std::size_t count, const std::function<void(std::size_t)>& job_calls,
                     int most_threads) {
  static tbb::global_control* control = nullptr;
  static tbb::global_control* stack = nullptr;
  static int controlled = 0;
  if (controlled != limit_) {
    delete control;
    control = new tbb::global_control(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(limit_));
    if (stack == nullptr) {
      stack = new tbb::global_control(tbb::global_control::thread_stack_size, kStackBytes);
    }
    controlled = limit_;
  }
  const int limit = most_threads > 0 ? std::min(most_threads, limit_) : limit_;
  if (count <= 1 || limit <= 1) {
    for (std::size_t i = 0; i < count; ++i) job_calls(i);
    return;
  }
  tbb::task_arena arena(std::min<int>(limit, static_cast<int>(count)));
  arena.execute([&] {
    tbb::parallel_for(
        std::size_t{0}, count, [&](std::size_t i) { job_calls(i); }, tbb::simple_partitioner());
  });
}

#else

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

#endif

}  // namespace tessellon::platform
