// The ordered writer on its own: tasks whose output is known, run on many threads.

#include "search/ordered_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessellon::search {
namespace {

// Task t writes "t.0\n" .. "t.(t % 7)\n", handing pieces on after each line; the odd tasks
// take a little longer, so that tasks finish out of order.
bool NumberedWork(std::size_t task, TaskOutput& out) {
  for (std::size_t line = 0; line <= task % 7; ++line) {
    out.text += std::to_string(task) + "." + std::to_string(line) + "\n";
    ++out.squares;
    out.MaybeSpill();
    if (out.abandoned()) return false;
  }
  if (task % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(50));
  return true;
}

std::string Expected(std::size_t first, std::size_t end) {
  std::string text;
  for (std::size_t task = first; task < end; ++task) {
    for (std::size_t line = 0; line <= task % 7; ++line) {
      text += std::to_string(task) + "." + std::to_string(line) + "\n";
    }
  }
  return text;
}

struct Written {
  std::string text;
  std::vector<std::size_t> ends;  // the tasks whose end was emitted, in order
  std::uint64_t squares = 0;
};

TaskEmit Collect(Written& written) {
  return [&written](std::size_t task, std::string& text, std::uint64_t squares, bool task_end) {
    written.text += text;
    written.squares += squares;
    if (task_end) written.ends.push_back(task);
  };
}

TEST(OrderedRunTest, WritesEveryTaskInOrderOnAnyNumberOfThreads) {
  for (const int threads : {1, 2, 8}) {
    for (const std::size_t piece_bytes : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(piece_bytes));
      OrderedRunOptions options;
      options.threads = threads;
      options.piece_bytes = piece_bytes;
      options.window_tasks = 5;  // workers wait for the output often
      Written written;
      EXPECT_TRUE(RunInOrder(
          300, options,
          [](std::size_t task, int, TaskOutput& out) { return NumberedWork(task, out); },
          Collect(written)));
      EXPECT_EQ(written.text, Expected(0, 300));
      ASSERT_EQ(written.ends.size(), 300u);
      for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(written.ends[i], i);
    }
  }
}

// Task k ends early; the tasks after it all run to their end, many of them before task k
// does, but nothing of theirs is written.
TEST(OrderedRunTest, StoppedAfterTaskKWritesExactlyTasksZeroToK) {
  for (const int threads : {1, 3, 8}) {
    for (const std::size_t k : {std::size_t{0}, std::size_t{5}, std::size_t{99}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, stop in task " + std::to_string(k));
      OrderedRunOptions options;
      options.threads = threads;
      Written written;
      const bool complete = RunInOrder(
          100, options,
          [k](std::size_t task, int, TaskOutput& out) {
            if (task != k) return NumberedWork(task, out);
            // Slow, so that later tasks finish first; half of its lines, then stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            out.text += std::to_string(task) + ".0\n";
            return false;
          },
          Collect(written));
      EXPECT_FALSE(complete);
      EXPECT_EQ(written.text, Expected(0, k) + std::to_string(k) + ".0\n");
      ASSERT_FALSE(written.ends.empty());
      EXPECT_EQ(written.ends.back(), k);
      EXPECT_EQ(written.ends.size(), k + 1);
    }
  }
}

TEST(OrderedRunTest, AnExceptionInAWorkerReachesTheCaller) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    OrderedRunOptions options;
    options.threads = threads;
    Written written;
    EXPECT_THROW(RunInOrder(
                     200, options,
                     [](std::size_t task, int, TaskOutput& out) {
                       if (task == 37) throw std::runtime_error("task 37 failed");
                       return NumberedWork(task, out);
                     },
                     Collect(written)),
                 std::runtime_error);
    // Nothing from task 37 on.
    EXPECT_EQ(written.text, Expected(0, 200).substr(0, written.text.size()));
    EXPECT_LE(written.text.size(), Expected(0, 37).size());
  }
  // An exception thrown while writing (a closed output) ends the run too, with the tasks
  // that wait on the writer released.
  OrderedRunOptions options;
  options.threads = 4;
  options.piece_bytes = 1;
  std::size_t calls = 0;
  EXPECT_THROW(RunInOrder(
                   1000, options,
                   [](std::size_t task, int, TaskOutput& out) { return NumberedWork(task, out); },
                   [&](std::size_t, std::string&, std::uint64_t, bool) {
                     if (++calls == 50) throw std::length_error("closed");
                   }),
               std::length_error);
  EXPECT_EQ(calls, 50u);
}

// A long task that is being written hands on what it has, even when it has little, at the
// piece interval: its first line is out long before it ends.
TEST(OrderedRunTest, ALongTaskAtTheHeadHandsItsOutputOnAsItGoes) {
  OrderedRunOptions options;
  options.threads = 2;
  options.piece_interval = std::chrono::milliseconds(20);
  std::atomic<bool> first_line_seen{false};
  std::atomic<bool> seen_while_running{false};
  Written written;
  EXPECT_TRUE(RunInOrder(
      2, options,
      [&](std::size_t task, int, TaskOutput& out) {
        out.text += "line of " + std::to_string(task) + "\n";
        if (task == 0) {
          // A search's polls for up to two seconds, until the line has been written.
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
          while (std::chrono::steady_clock::now() < until) {
            if (out.Poll()) return false;
            if (first_line_seen) {
              seen_while_running = true;
              break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
          }
        }
        return true;
      },
      [&](std::size_t task, std::string& text, std::uint64_t squares, bool task_end) {
        if (!text.empty() && task == 0) first_line_seen = true;
        Collect(written)(task, text, squares, task_end);
      }));
  EXPECT_TRUE(seen_while_running);
  EXPECT_EQ(written.text, "line of 0\nline of 1\n");
}

// A task behind the head that makes many pieces runs to its end while the head is still
// running: its pieces are held, its worker is not held back (which would leave one worker
// at a time making output).
TEST(OrderedRunTest, ATaskBehindTheHeadRunsToItsEndWhileTheHeadRuns) {
  OrderedRunOptions options;
  options.threads = 2;
  std::atomic<bool> second_ended{false};
  bool seen_by_head = false;
  const std::string line(99, 'x');
  const std::size_t lines = 12 * kHeldPieceBytes / 100;  // 3 MB
  Written written;
  EXPECT_TRUE(RunInOrder(
      2, options,
      [&](std::size_t task, int, TaskOutput& out) {
        if (task == 0) {
          // The head waits for task 1's end (at most five seconds).
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (!second_ended && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          seen_by_head = second_ended;
          out.text += "head\n";
          return true;
        }
        for (std::size_t i = 0; i < lines; ++i) {
          out.text.append(line).push_back('\n');
          ++out.squares;
          out.MaybeSpill();
          if (out.abandoned()) return false;
        }
        second_ended = true;
        return true;
      },
      Collect(written)));
  EXPECT_TRUE(seen_by_head);
  std::string expected = "head\n";
  for (std::size_t i = 0; i < lines; ++i) expected.append(line).push_back('\n');
  EXPECT_TRUE(written.text == expected);  // (megabytes: not printed)
  EXPECT_EQ(written.squares, lines);
  EXPECT_EQ(written.ends, (std::vector<std::size_t>{0, 1}));
}

// However slow the output, the workers run ahead of it by about the held bytes' bound: the
// bytes made and not yet emitted stay under the bound, plus a piece beyond it and the one
// being made for each worker.
TEST(OrderedRunTest, OutputMadeAheadOfASlowWriterStaysWithinTheBound) {
  for (const std::size_t piece_bytes : {std::size_t{1}, kHeldPieceBytes}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece_bytes));
    OrderedRunOptions options;
    options.threads = 4;
    options.piece_bytes = piece_bytes;
    options.most_held_bytes = std::size_t{1} << 20;
    const std::size_t line_bytes = 100;
    const std::size_t task_lines = 6000;  // 600 kB a task
    const std::size_t tasks = 40;
    std::atomic<std::size_t> made{0};
    std::atomic<std::size_t> emitted{0};
    std::atomic<std::size_t> most_ahead{0};
    std::string written;
    const bool complete = RunInOrder(
        tasks, options,
        [&](std::size_t task, int, TaskOutput& out) {
          for (std::size_t i = 0; i < task_lines; ++i) {
            std::string line = std::to_string(task) + "." + std::to_string(i);
            line.resize(line_bytes - 1, '-');
            out.text.append(line).push_back('\n');
            const std::size_t ahead = made += line_bytes;
            const std::size_t out_already = emitted.load();
            if (ahead > out_already) {
              std::size_t seen = most_ahead.load();
              while (ahead - out_already > seen &&
                     !most_ahead.compare_exchange_weak(seen, ahead - out_already)) {
              }
            }
            out.MaybeSpill();
            if (out.abandoned()) return false;
          }
          return true;
        },
        [&](std::size_t, std::string& text, std::uint64_t, bool) {
          emitted += text.size();
          written += text;
          // About 1 GB/s, slower than the workers together.
          std::this_thread::sleep_for(std::chrono::microseconds(text.size() / 1000));
        });
    EXPECT_TRUE(complete);
    const std::size_t piece_room = kHeldPieceBytes + line_bytes + 4096;
    EXPECT_LE(most_ahead.load(), options.most_held_bytes + 2 * 4 * piece_room);
    std::string expected;
    for (std::size_t task = 0; task < tasks; ++task) {
      for (std::size_t i = 0; i < task_lines; ++i) {
        std::string line = std::to_string(task) + "." + std::to_string(i);
        line.resize(line_bytes - 1, '-');
        expected.append(line).push_back('\n');
      }
    }
    EXPECT_TRUE(written == expected);
  }
}

// On many threads the held pieces are smaller, so that the workers' buffers (one each, and one
// each held beyond the bound) take no more than the bound on held bytes: on 16 threads under
// a bound of 2 MiB no buffer written has more than a 64 KiB piece's room, and the bytes made
// ahead of a writer that has stopped stay within twice the bound.
TEST(OrderedRunTest, OnSixteenThreadsAndMoreTheBuffersStayWithinTheBound) {
  for (const int threads : {16, 24}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    OrderedRunOptions options;
    options.threads = threads;
    options.most_held_bytes = std::size_t{2} << 20;
    const std::size_t line_bytes = 100;
    const std::size_t task_lines = 3000;  // 300 kB a task
    const std::size_t tasks = 3 * static_cast<std::size_t>(threads);
    std::atomic<std::size_t> made{0};
    std::atomic<std::size_t> emitted{0};
    std::atomic<std::size_t> most_ahead{0};
    std::size_t most_room = 0;
    std::size_t text_bytes = 0;
    bool first_emit = true;
    const bool complete = RunInOrder(
        tasks, options,
        [&](std::size_t task, int, TaskOutput& out) {
          std::string line = std::to_string(task);
          line.resize(line_bytes - 1, '-');
          line.push_back('\n');
          for (std::size_t i = 0; i < task_lines; ++i) {
            // Counted as made before it is appended; an emit may still count lines that other
            // threads made after this count was read, and then nothing is ahead.
            const std::size_t now_made = (made += line_bytes);
            const std::size_t now_emitted = emitted.load();
            const std::size_t ahead = now_made > now_emitted ? now_made - now_emitted : 0;
            out.text.append(line);
            std::size_t seen = most_ahead.load();
            while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
            }
            out.MaybeSpill();
            if (out.abandoned()) return false;
          }
          return true;
        },
        [&](std::size_t, std::string& text, std::uint64_t, bool) {
          // The first piece waits until the workers have run as far ahead as they may.
          if (first_emit) std::this_thread::sleep_for(std::chrono::milliseconds(300));
          first_emit = false;
          most_room = std::max(most_room, text.capacity());
          text_bytes += text.size();
          emitted += text.size();
        });
    EXPECT_TRUE(complete);
    EXPECT_EQ(text_bytes, tasks * task_lines * line_bytes);
    const std::size_t piece_room = (std::size_t{64} << 10) + line_bytes + 4096;
    EXPECT_LE(most_room, piece_room);
    EXPECT_LE(most_ahead.load(),
              options.most_held_bytes + 2 * static_cast<std::size_t>(threads) * piece_room);
  }
}

}  // namespace
}  // namespace tessellon::search
