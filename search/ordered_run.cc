#include "search/ordered_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/thread_pool.h"

namespace tessellon::search {

namespace {

// A written task's buffer is kept for the next task up to this size. With --all there is a
// slot per first word, so what they keep adds up: at 64 KiB each it came to hundreds of MB.
constexpr std::size_t kKeptSlotBytes = 1 << 12;
// Polls between two looks at the clock (a poll comes every thousand or so search steps).
constexpr unsigned kPollsPerClockLook = 64;

}  // namespace

bool TaskOutput::Poll() {
  if (abandoned_) return true;
  if ((++polls_ % kPollsPerClockLook) != 0 || head_->load(std::memory_order_relaxed) != task_) {
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < spill_due_) return false;
  spill_due_ = now + spill_interval_;
  if (!spill_(*this)) abandoned_ = true;
  return abandoned_;
}

class OrderedRun {
 public:
  OrderedRun(std::size_t count, const OrderedRunOptions& options, const TaskWork& work,
             const TaskEmit& emit)
      : count_(count),
        options_(options),
        window_(std::max<std::size_t>(1, std::min(count, options.window_tasks))),
        slots_(window_),
        work_(work),
        emit_(emit) {}

  bool Run() {
    const int threads = std::max(1, options_.threads);
    platform::ThreadPool::Shared().Run(
        static_cast<std::size_t>(threads), [this](std::size_t worker) { Worker(worker); }, threads);
    if (failure_) std::rethrow_exception(failure_);
    return all_complete_ && head_.load() == count_;
  }

 private:
  // A finished task's output, while it waits for the tasks before it.
  struct Slot {
    std::string text;
    std::uint64_t squares = 0;
    bool done = false;
    bool complete = false;
  };

  void Fail(std::unique_lock<std::mutex>& lock) {
    if (!failure_) failure_ = std::current_exception();
    quit_ = true;
    lock.unlock();
    changed_.notify_all();
    lock.lock();
  }

  void Worker(std::size_t worker) {
    // The worker's own output buffer, kept from task to task with its room: a task that is
    // written as soon as it ends (always so on one thread) is written from here.
    TaskOutput out;
    out.head_ = &head_;
    out.spill_bytes_ = std::max<std::size_t>(1, options_.piece_bytes);
    out.spill_interval_ = options_.piece_interval;
    out.spill_ = [this](TaskOutput& piece) { return Spill(piece); };
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] {
        return quit_ || next_ >= count_ ||
               (next_ < head_.load(std::memory_order_relaxed) + window_ &&
                held_bytes_ < options_.most_held_bytes);
      });
      if (quit_ || next_ >= count_) return;
      const std::size_t task = next_++;
      lock.unlock();
      bool complete = false;
      try {
        out.text.clear();
        out.squares = 0;
        out.abandoned_ = false;
        out.task_ = task;
        out.spill_due_ = std::chrono::steady_clock::now() + options_.piece_interval;
        complete = work_(task, static_cast<int>(worker), out);
      } catch (...) {
        lock.lock();
        Fail(lock);
        return;
      }
      lock.lock();
      if (quit_) return;
      if (head_.load(std::memory_order_relaxed) == task && !writing_) {
        // The head: written from the worker's buffer at once.
        writing_ = true;
        lock.unlock();
        try {
          emit_(task, out.text, out.squares, true);
        } catch (...) {
          lock.lock();
          writing_ = false;
          Fail(lock);
          return;
        }
        lock.lock();
        writing_ = false;
        head_.store(task + 1, std::memory_order_relaxed);
        if (!complete) {
          all_complete_ = false;
          quit_ = true;  // stopped: nothing after this task
        }
        if (!WriteFinished(lock)) return;
        continue;
      }
      Slot& slot = slots_[task % window_];
      slot.text.swap(out.text);
      slot.squares = out.squares;
      slot.done = true;
      slot.complete = complete;
      held_bytes_ += slot.text.size();
      if (head_.load(std::memory_order_relaxed) == task && !writing_) {
        if (!WriteFinished(lock)) return;
      }
    }
  }

  // Hands a piece of the running task on: waits until the task is the one being written,
  // then writes the piece. False when the run is over.
  bool Spill(TaskOutput& piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return quit_ || (head_.load(std::memory_order_relaxed) == piece.task_ && !writing_);
    });
    if (quit_) return false;
    writing_ = true;
    lock.unlock();
    try {
      emit_(piece.task_, piece.text, piece.squares, false);
    } catch (...) {
      lock.lock();
      writing_ = false;
      Fail(lock);
      return false;
    }
    piece.text.clear();
    piece.squares = 0;
    lock.lock();
    writing_ = false;
    lock.unlock();
    changed_.notify_all();
    return true;
  }

  // Writes every finished task from the head on. REQUIRES: the lock is held and nobody
  // writes. Returns false when the run is over.
  bool WriteFinished(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    for (;;) {
      const std::size_t task = head_.load(std::memory_order_relaxed);
      if (quit_ || task >= count_ || !slots_[task % window_].done) break;
      Slot& slot = slots_[task % window_];
      const std::size_t bytes = slot.text.size();
      lock.unlock();
      try {
        emit_(task, slot.text, slot.squares, true);
      } catch (...) {
        lock.lock();
        writing_ = false;
        Fail(lock);
        return false;
      }
      std::string& text = slot.text;
      text.clear();
      if (text.capacity() > kKeptSlotBytes) std::string().swap(text);
      lock.lock();
      slot.done = false;
      held_bytes_ -= bytes;
      head_.store(task + 1, std::memory_order_relaxed);
      if (!slot.complete) {
        all_complete_ = false;
        quit_ = true;  // stopped: nothing after this task
      }
    }
    writing_ = false;
    const bool go_on = !quit_;
    lock.unlock();
    changed_.notify_all();
    lock.lock();
    return go_on;
  }

  const std::size_t count_;
  const OrderedRunOptions& options_;
  const std::size_t window_;
  std::vector<Slot> slots_;
  const TaskWork& work_;
  const TaskEmit& emit_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;              // the next task to take
  std::atomic<std::size_t> head_{0};  // tasks written so far; written under mutex_
  std::size_t held_bytes_ = 0;        // output of finished tasks not yet written
  bool writing_ = false;              // a thread is emitting
  bool quit_ = false;
  bool all_complete_ = true;
  std::exception_ptr failure_;
};

bool RunInOrder(std::size_t count, const OrderedRunOptions& options, const TaskWork& work,
                const TaskEmit& emit) {
  if (count == 0) return true;
  OrderedRun run(count, options, work, emit);
  return run.Run();
}

}  // namespace tessellon::search
