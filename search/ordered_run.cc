#include "search/ordered_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/thread_pool.h"

namespace tessellon::search {

namespace {

// A buffer's room beyond a held piece's size, for the square that crosses it.
constexpr std::size_t kPieceSlackBytes = 1 << 12;
// The smallest held piece (on many threads).
constexpr std::size_t kLeastHeldPieceBytes = 1 << 16;
// A piece smaller than this part of a buffer (most often a task's last) is held in a copy of
// its own size, so that the many small tasks of a run do not each hold a whole buffer.
constexpr std::size_t kCopiedPartOfPiece = 4;
// Polls between two looks at the clock (a poll comes every thousand or so search steps).
constexpr unsigned kPollsPerClockLook = 64;

// The size of a held piece: kHeldPieceBytes, less on many threads, so that the buffers the
// workers fill (one each, and one each held beyond the bound) take no more than the bound.
std::size_t HeldPieceBytes(const OrderedRunOptions& options) {
  const auto threads = static_cast<std::size_t>(std::max(1, options.threads));
  std::size_t bytes = kHeldPieceBytes;
  while (bytes > kLeastHeldPieceBytes && 2 * threads * bytes > options.most_held_bytes) bytes /= 2;
  return bytes;
}

}  // namespace

bool TaskOutput::Poll() {
  if (abandoned_) return true;
  if ((++polls_ % kPollsPerClockLook) != 0 || head_->load(std::memory_order_relaxed) != task_) {
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < spill_due_) return false;
  spill_due_ = now + spill_interval_;
  if (!HandOn(true)) abandoned_ = true;
  return abandoned_;
}

class OrderedRun {
 public:
  OrderedRun(std::size_t count, const OrderedRunOptions& options, const TaskWork& work,
             const TaskEmit& emit)
      : count_(count),
        options_(options),
        window_(std::max<std::size_t>(1, std::min(count, options.window_tasks))),
        held_piece_bytes_(HeldPieceBytes(options)),
        piece_bytes_(std::clamp<std::size_t>(options.piece_bytes, 1, held_piece_bytes_)),
        slots_(window_),
        work_(work),
        emit_(emit) {}

  bool Run() {
    const int threads = std::max(1, options_.threads);
    most_spares_ = options_.most_held_bytes / held_piece_bytes_ + static_cast<std::size_t>(threads);
    spares_.reserve(most_spares_);  // so that taking a buffer back never allocates
    platform::ThreadPool::Shared().Run(
        static_cast<std::size_t>(threads), [this](std::size_t worker) { Worker(worker); }, threads);
    if (failure_) std::rethrow_exception(failure_);
    return all_complete_ && head_.load() == count_;
  }

  // Hands the text of a running task on (see TaskOutput). False when the run is over.
  bool Spill(TaskOutput& out, bool poll) {
    // Only the head's pieces go out as they come; other tasks hold only whole held pieces,
    // and keep adding to a smaller one.
    const bool small = poll || out.text.size() < held_piece_bytes_;
    if (small && head_.load(std::memory_order_relaxed) != out.task_) return true;
    std::unique_lock lock(mutex_);
    if (quit_) return false;
    if (WritableHead(out.task_)) {
      if (!Emit(lock, out.task_, out.text, out.squares, false)) return false;
      out.text.clear();
      out.squares = 0;
      return true;
    }
    if (small) return true;  // the head's earlier pieces are being written: later
    Hold(lock, out, false);
    // Over the budget, the worker waits: for the output to catch up, or until its task is
    // the one being written and nobody writes (so its next piece goes straight out).
    Slot& slot = slots_[out.task_ % window_];
    slot.waiting = true;
    WaitFor(lock, [&] {
      return quit_ || held_bytes_ < options_.most_held_bytes || WritableHead(out.task_);
    });
    slot.waiting = false;
    return !quit_;
  }

 private:
  // A piece of a task's output waiting for the tasks before it.
  struct Piece {
    std::string text;
    std::uint64_t squares = 0;
    std::size_t room = 0;  // text's room when held
  };
  // A task's held pieces; done once the last of them (the text at its end) is among them.
  struct Slot {
    std::vector<Piece> pieces;
    std::size_t written = 0;  // pieces already written
    bool done = false;
    bool waiting = false;  // its worker waits in Spill
    bool complete = false;
  };

  // REQUIRES: the lock is held. Whether `task` is the one being written and nobody writes:
  // then nothing of it is held (the writer stops only once it has written all of the head's
  // held pieces), and its output may go straight out.
  bool WritableHead(std::size_t task) const {
    return head_.load(std::memory_order_relaxed) == task && !writing_;
  }

  // REQUIRES: the lock is held. A buffer with the room of a held piece.
  std::string Spare() {
    std::string text;
    if (!spares_.empty()) {
      text.swap(spares_.back());
      spares_.pop_back();
    } else {
      text.reserve(held_piece_bytes_ + kPieceSlackBytes);
    }
    return text;
  }

  // REQUIRES: the lock is held. Takes a written piece's buffer back.
  void Recycle(std::string& text) {
    const std::size_t room = text.capacity();
    if (room >= held_piece_bytes_ && room <= 2 * (held_piece_bytes_ + kPieceSlackBytes) &&
        spares_.size() < most_spares_) {
      text.clear();
      spares_.push_back(std::move(text));
    }
    std::string().swap(text);
  }

  // REQUIRES: the lock is held and `out`'s task is not the writable head. Holds its text as
  // the task's next piece (its last when `end`), leaving `out` an empty buffer of full room
  // (a small text is held in a copy of its size).
  void Hold(std::unique_lock<std::mutex>&, TaskOutput& out, bool end) {
    Slot& slot = slots_[out.task_ % window_];
    Piece piece;
    if (out.text.size() < held_piece_bytes_ / kCopiedPartOfPiece) {
      piece.text.assign(out.text);  // the worker keeps its buffer
      out.text.clear();
    } else {
      piece.text = Spare();
      piece.text.swap(out.text);
    }
    piece.squares = out.squares;
    out.squares = 0;
    piece.room = piece.text.capacity();
    held_bytes_ += piece.room;
    slot.pieces.push_back(std::move(piece));
    if (end) slot.done = true;
  }

  // REQUIRES: the lock is held and this thread may write (the head is writable, or this
  // thread is the writer). Emits a piece of `task` with the lock released; false (the run
  // ended) when emit threw.
  bool Emit(std::unique_lock<std::mutex>& lock, std::size_t task, std::string& text,
            std::uint64_t squares, bool task_end) {
    const bool was_writing = writing_;
    writing_ = true;
    lock.unlock();
    try {
      emit_(task, text, squares, task_end);
    } catch (...) {
      lock.lock();
      writing_ = false;
      Fail(lock);
      return false;
    }
    lock.lock();
    writing_ = was_writing;
    return true;
  }

  // Waking a waiting worker costs the waker a few microseconds, so each change wakes only
  // those it may let go on: a written piece makes room for about one more, a passed task
  // matters only when the task window held the workers back.
  template <typename Predicate>
  void WaitFor(std::unique_lock<std::mutex>& lock, Predicate go_on) {
    ++waiters_;
    changed_.wait(lock, go_on);
    --waiters_;
  }

  // REQUIRES: the lock is held.
  void WakeAll(std::unique_lock<std::mutex>& lock) {
    if (waiters_ == 0) return;
    lock.unlock();
    changed_.notify_all();
    lock.lock();
  }

  void Fail(std::unique_lock<std::mutex>& lock) {
    if (!failure_) failure_ = std::current_exception();
    quit_ = true;
    WakeAll(lock);
  }

  // REQUIRES: the lock is held; `task` has been written to its end.
  void Passed(std::unique_lock<std::mutex>& lock, std::size_t task, bool complete) {
    const bool window_full = next_ >= task + window_;
    head_.store(task + 1, std::memory_order_relaxed);
    if (!complete) {
      all_complete_ = false;
      quit_ = true;  // stopped: nothing after this task
    }
    if (window_full || next_ == task + 1 || quit_) WakeAll(lock);
  }

  void Worker(std::size_t worker) {
    // The worker's own output buffer, kept from task to task with its room: a task that is
    // written as soon as it ends (always so on one thread) is written from here.
    TaskOutput out;
    out.run_ = this;
    out.head_ = &head_;
    out.spill_bytes_ = piece_bytes_;
    out.spill_interval_ = options_.piece_interval;
    out.text.reserve(held_piece_bytes_ + kPieceSlackBytes);
    std::unique_lock lock(mutex_);
    for (;;) {
      WaitFor(lock, [&] {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        return quit_ || next_ >= count_ || next_ == head ||
               (next_ < head + window_ && held_bytes_ < options_.most_held_bytes);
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
      if (WritableHead(task)) {
        // The head: written from the worker's buffer at once, then what has waited for it.
        writing_ = true;
        if (!Emit(lock, task, out.text, out.squares, true)) return;
        Passed(lock, task, complete);
        if (!WriteHeld(lock)) return;
        continue;
      }
      slots_[task % window_].complete = complete;
      try {
        Hold(lock, out, true);
      } catch (...) {  // no memory for the copy
        Fail(lock);
        return;
      }
      // The writer (there is one: the head is not writable) writes it in its turn.
    }
  }

  // REQUIRES: the lock is held; this thread is the writer (writing_). Writes the held pieces
  // from the head on, until the head's task has no more of them yet; then stops being the
  // writer. Returns false when the run is over.
  bool WriteHeld(std::unique_lock<std::mutex>& lock) {
    std::string text;
    for (;;) {
      const std::size_t task = head_.load(std::memory_order_relaxed);
      if (quit_ || task >= count_) break;
      Slot& slot = slots_[task % window_];
      if (slot.written == slot.pieces.size()) break;  // the head runs, its pieces all out
      Piece& piece = slot.pieces[slot.written++];
      text.swap(piece.text);
      const std::uint64_t squares = piece.squares;
      const std::size_t room = piece.room;
      const bool task_end = slot.done && slot.written == slot.pieces.size();
      if (!Emit(lock, task, text, squares, task_end)) return false;
      held_bytes_ -= room;
      Recycle(text);
      if (held_bytes_ < options_.most_held_bytes && waiters_ > 0) changed_.notify_one();
      if (task_end) {
        slot.pieces.clear();
        if (slot.pieces.capacity() > 4) std::vector<Piece>().swap(slot.pieces);
        slot.written = 0;
        slot.done = false;
        Passed(lock, task, slot.complete);
      }
    }
    writing_ = false;
    // The head's worker may wait to go on, and a wake-up above may have gone to a worker that
    // could not use it.
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (quit_ || head >= count_ || slots_[head % window_].waiting ||
        held_bytes_ < options_.most_held_bytes) {
      WakeAll(lock);
    }
    return !quit_;
  }

  const std::size_t count_;
  const OrderedRunOptions& options_;
  const std::size_t window_;
  const std::size_t held_piece_bytes_;
  const std::size_t piece_bytes_;
  std::vector<Slot> slots_;
  const TaskWork& work_;
  const TaskEmit& emit_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;              // the next task to take
  std::atomic<std::size_t> head_{0};  // tasks written so far; written under mutex_
  std::size_t held_bytes_ = 0;        // room of the held pieces
  std::vector<std::string> spares_;   // buffers of written pieces, for the next ones
  std::size_t most_spares_ = 0;
  std::size_t waiters_ = 0;  // workers waiting on changed_
  bool writing_ = false;     // a thread is emitting, or writes the held pieces
  bool quit_ = false;
  bool all_complete_ = true;
  std::exception_ptr failure_;
};

bool TaskOutput::HandOn(bool poll) { return run_->Spill(*this, poll); }

bool RunInOrder(std::size_t count, const OrderedRunOptions& options, const TaskWork& work,
                const TaskEmit& emit) {
  if (count == 0) return true;
  OrderedRun run(count, options, work, emit);
  return run.Run();
}

}  // namespace tessellon::search
