#ifndef TESSELLON_SEARCH_ORDERED_RUN_H_
#define TESSELLON_SEARCH_ORDERED_RUN_H_

// Tasks numbered in output order, run on several threads, their output written strictly in
// that order as it completes: the output is the one-thread output, byte for byte, and it
// streams. There is no writer thread: the thread that finishes the task at the head of the
// order writes it, and every finished task after it. Workers run at most a fixed number of
// tasks and bytes ahead of the output, which bounds the memory held.
//
// A task hands its output on in pieces as it goes (TaskOutput): the task being written has
// them written at once; any other task's pieces are held until it is the one being written,
// and its worker goes on. The held pieces are buffers of a fixed room, kept for reuse, so the
// bytes held (counted by their room) are the memory they take.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tessellon::search {

class OrderedRun;

// A task's output as it is made: its text and the number of squares in it.
class TaskOutput {
 public:
  // After each square: hands the text on once it has grown to the piece size.
  void MaybeSpill() {
    if (text.size() >= spill_bytes_ && !HandOn(false)) abandoned_ = true;
  }
  // From the search's regular poll: hands on what there is (possibly nothing, so that the
  // output is looked after) once the piece interval has passed while this task is the one
  // being written. Returns true when the task is to end (the run is over).
  bool Poll();
  bool abandoned() const { return abandoned_; }

  std::string text;
  std::uint64_t squares = 0;

 private:
  friend class OrderedRun;
  bool HandOn(bool poll);  // false: the run is over

  OrderedRun* run_ = nullptr;
  std::size_t spill_bytes_ = 1;
  std::chrono::steady_clock::duration spill_interval_{};
  std::chrono::steady_clock::time_point spill_due_{};
  const std::atomic<std::size_t>* head_ = nullptr;  // the task being written
  std::size_t task_ = 0;
  unsigned polls_ = 0;
  bool abandoned_ = false;
};

// A task that is not being written holds its output in pieces of this many bytes (less on
// many threads, down to 64 KiB, so that the workers' buffers take no more than the bound on
// held bytes); every worker's buffer has this room.
inline constexpr std::size_t kHeldPieceBytes = std::size_t{1} << 18;

struct OrderedRunOptions {
  int threads = 1;
  // A running task hands its output on in pieces of about this many bytes (of whole lines;
  // 1: square by square, as on a terminal; at most a held piece's size) ...
  std::size_t piece_bytes = kHeldPieceBytes;
  // ... and, while it is the one being written, at least this often.
  std::chrono::milliseconds piece_interval{250};
  // How far the workers may run ahead of the output: tasks, and bytes held (the room of the
  // held pieces). A worker whose task is not being written waits once the held bytes reach
  // the bound, having added at most one piece beyond it. 32 MiB was as fast as 64 MiB into
  // `wc -l` on 15 threads and 16 MiB slower (bench/writer.sh).
  std::size_t window_tasks = 1 << 16;
  std::size_t most_held_bytes = std::size_t{1} << 25;
};

// A task's work: fills `out` and returns whether it ran to its end (false: stopped early).
// `worker` (0 .. threads - 1) is unique among the works running at one time.
using TaskWork = std::function<bool(std::size_t task, int worker, TaskOutput& out)>;
// Takes output of a task, on one thread at a time, in task order: a task's pieces in turn
// (task_end false; a piece may be empty), then the rest at its end (task_end true). It may
// empty `text`.
using TaskEmit =
    std::function<void(std::size_t task, std::string& text, std::uint64_t squares, bool task_end)>;

// Runs tasks 0..count-1 on up to options.threads threads of the process's pool (the caller
// among them) and emits each in order. After emitting the end of the first task that ended
// early it stops: nothing of a later task is emitted. An exception thrown by a work or by
// emit ends the run (the works in progress are told through their spills) and is rethrown
// here. Returns whether every task ran to its end.
bool RunInOrder(std::size_t count, const OrderedRunOptions& options, const TaskWork& work,
                const TaskEmit& emit);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_ORDERED_RUN_H_
