#ifndef TESSELLON_DICTIONARY_WORKER_POOL_H_
#define TESSELLON_DICTIONARY_WORKER_POOL_H_

// The threads the compressed reader shares its chunks out to (see compressed_reader.cc).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessellon::dictionary {

// Threads kept for the whole run of the program, so that a load does not pay for starting
// them: on some machines starting a dozen threads costs more than reading a whole dictionary.
// Run(n, task) calls task(0) .. task(n - 1), each once, on the calling thread and the workers,
// and returns when every call is done (rethrowing the first exception of a call). After a job
// the workers watch for the next one for a short while before they sleep, as a load gives
// them two jobs in a row.
class WorkerPool {
 public:
  // One worker per hardware thread beyond the caller's; made on first use.
  static WorkerPool& Shared();

  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Run(std::size_t tasks, const std::function<void(std::size_t)>& task);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::microseconds kWatch{500};

  struct Job {
    Job(const std::function<void(std::size_t)>& t, std::size_t n) : task(t), tasks(n) {}
    const std::function<void(std::size_t)>& task;
    const std::size_t tasks;
    std::atomic<std::size_t> next{0};  // the next task to hand out
    std::atomic<std::size_t> done{0};  // tasks finished
    std::atomic<unsigned> inside{0};   // workers that took the job up and have not left it
    std::mutex error_mutex;
    std::exception_ptr error;  // guarded by error_mutex
  };

  // Takes tasks of the job until none are left.
  static void Work(Job& job);
  // A worker's life: watch, then sleep, until a job comes; take part in it; again.
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<std::uint64_t> generation_{0};  // counts the jobs (and the stop)
  Job* job_ = nullptr;                        // the open job; guarded by mutex_
  bool stopping_ = false;                     // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_WORKER_POOL_H_
