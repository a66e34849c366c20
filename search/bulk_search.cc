#include "search/bulk_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "dictionary/entry_coding.h"
#include "platform/io_error.h"
#include "search/candidate_list.h"
#include "search/fast_search.h"
#include "search/search_host.h"
#include "search/square_search.h"

namespace tessellon::search {

BulkOutput::BulkOutput(int fd, TerminalEncoding encoding)
    : fd_(fd), encoding_(std::move(encoding)) {
  buffer_.reserve(kBufferBytes + 4096);
#ifdef F_SETPIPE_SZ
  // Into a pipe, a larger pipe buffer halves the switches between writer and reader; where
  // the system refuses, the pipe stays as it is.
  struct stat info {};
  if (fstat(fd_, &info) == 0 && S_ISFIFO(info.st_mode)) fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
#endif
}

void BulkOutput::Write(std::string_view bytes) {
  if (!plain_) {
    encoding_.Encode(bytes, buffer_);
  } else if (bytes.size() >= kDirectBytes) {
    // Large pieces go out as they are, without a copy into the buffer.
    Flush();
    WriteOut(bytes.data(), bytes.size());
    return;
  } else {
    buffer_.append(bytes);
  }
  if (buffer_.size() >= kBufferBytes) Flush();
}

void BulkOutput::Flush() {
  // Emptied however the write ends: after an error nothing is written twice.
  struct Empty {
    std::string& buffer;
    ~Empty() { buffer.clear(); }
  } empty{buffer_};
  WriteOut(buffer_.data(), buffer_.size());
}

void BulkOutput::WriteOut(const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd_, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw OutputClosed();
      throw platform::IoError(std::string("Cannot write the output: ") + std::strerror(errno));
    }
    written += static_cast<std::size_t>(n);
  }
}

namespace {

constexpr std::string_view kHeading = "Check for word squares starting with ";

void AppendDecimal(std::string& out, std::uint64_t value) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(p, static_cast<std::size_t>(end - p));
}

// Threads kept for the rest of the process, so that starting them (a good part of a
// millisecond for a dozen) is paid once, and for the first search beside the work that comes
// before its threads are needed: Prepare starts them from a thread of their own and returns at
// once. Post(batch, count, job) has job(0) .. job(count - 1) run, each once, on the team's
// threads as they come free; Wait(batch) runs on the caller those that no thread has taken,
// returns when every call has returned and rethrows the first exception of one. The calls may
// not wait for each other: they may run one after the other.
class ThreadTeam {
 public:
  struct Batch {
    const std::function<void(int)>* job = nullptr;
    int next = 0;
    int count = 0;
    int done = 0;
    std::exception_ptr failure;
  };

  static ThreadTeam& Shared() {
    static ThreadTeam* const team = new ThreadTeam;  // never destroyed: its threads never end
    return *team;
  }

  void Prepare(int threads) {
    std::lock_guard lock(mutex_);
    if (threads <= wanted_) return;
    const int more = threads - wanted_;
    wanted_ = threads;
    // The starting thread is one of the team, so that there is one whenever this returns.
    std::thread([this, more] {
      try {
        for (int i = 1; i < more; ++i) std::thread([this] { Serve(); }).detach();
      } catch (const std::system_error&) {
        // Fewer threads than hoped: the calls take turns on those there are.
      }
      Serve();
    }).detach();
  }

  void Post(Batch& batch, int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    Prepare(count);
    {
      std::lock_guard lock(mutex_);
      batch.job = &job;
      batch.count = count;
      batches_.push_back(&batch);
    }
    work_.notify_all();
  }

  void Wait(Batch& batch) {
    std::unique_lock lock(mutex_);
    while (batch.next < batch.count) RunOne(batch, lock);
    done_.wait(lock, [&] { return batch.done == batch.count; });
    if (batch.failure) std::rethrow_exception(batch.failure);
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return !batches_.empty(); });
      RunOne(*batches_.front(), lock);
    }
  }

  // Takes the batch's next call and runs it, the lock released meanwhile.
  // REQUIRES: the lock is held and batch.next < batch.count.
  void RunOne(Batch& batch, std::unique_lock<std::mutex>& lock) {
    const int index = batch.next++;
    if (batch.next == batch.count) {
      batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
    }
    {
      lock.unlock();
      std::exception_ptr failure;
      try {
        (*batch.job)(index);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !batch.failure) batch.failure = failure;
      if (++batch.done == batch.count) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Batch*> batches_;
  int wanted_ = 0;
};

// Calls make(i) for each i below weight.size(), the largest weight first, on up to `threads`
// threads (the caller one of them). Returns whether every call returned true.
template <typename Make>
bool RunLargestFirst(const std::vector<std::size_t>& weight, int threads, Make&& make) {
  std::vector<std::size_t> order(weight.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weight[a] > weight[b]; });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> all{true};
  auto run = [&] {
    for (std::size_t at; (at = next.fetch_add(1)) < order.size();) {
      if (!make(order[at])) all = false;
    }
  };
  const std::size_t workers = std::min<std::size_t>(order.size(), std::max(threads, 1));
  const int helpers = workers > 0 ? static_cast<int>(workers) - 1 : 0;
  const std::function<void(int)> help = [&](int) { run(); };
  ThreadTeam::Batch batch;
  if (helpers > 0) ThreadTeam::Shared().Post(batch, helpers, help);
  run();
  if (helpers > 0) ThreadTeam::Shared().Wait(batch);
  return all;
}

// The entries of `letter`'s words of `size` letters, without decoding them: an entry's word
// has its shared count and its own letters. A room hint for the list (exact for the
// entries loading makes; the walk alone decides what the list holds).
std::size_t WordsOfLength(const dictionary::TDic& dic, char letter, std::size_t size) {
  const char lowered = static_cast<char>(letter | 0x20);
  if (lowered < 'a' || lowered > 'z') return 0;
  const auto begin = static_cast<std::size_t>(dic.LetterStart[lowered - 'a']);
  const auto end = static_cast<std::size_t>(dic.LetterStart[lowered - 'a' + 1]);
  std::size_t count = 0;
  for (std::size_t i = begin; i < end && i < dic.EntryList.Count(); ++i) {
    const std::string_view entry = dic.EntryList[i];
    if (entry.empty()) continue;
    const std::size_t shared = static_cast<unsigned char>(entry[0]) & dictionary::kCountMask;
    if (shared + entry.size() - 1 == size) ++count;
  }
  return count;
}

// The list FillCandidateList makes for `letter`, from a walk that leaves the dictionary's
// cursor alone (so that lists may be made on several threads at once); `used` gets every
// byte of the list's words. REQUIRES: the dictionary's index is built.
void FillFromWalk(const dictionary::TDic* dic, char letter, std::uint8_t size, CandidateList& list,
                  std::array<bool, 256>& used) {
  if (dic == nullptr) return;
  list.Reserve(WordsOfLength(*dic, letter, size));
  std::string upper;
  dic->VisitRange(letter, size, [&](std::string_view word, bool mark_a, bool mark_b, bool) {
    if (mark_a || mark_b) return;
    upper.assign(word);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
      used[static_cast<unsigned char>(c)] = true;
    }
    list.Add(upper);
  });
}

// The candidate lists and trees of one word size, one per first letter, made on demand
// from the dictionary as a run makes them (the MarkA and MarkB words left out, in capitals).
// Both are made on up to `threads` threads, the largest first: each list from a walk of the
// dictionary that leaves its cursor alone, each tree once every list has given its bytes.
class SizeRows {
 public:
  SizeRows(dictionary::TDic* dic, int size, std::string_view letters, int threads) {
    slot_.fill(-1);
    std::vector<char> list_letters;
    for (const char letter : letters) {
      const auto byte = static_cast<unsigned char>(letter);
      if (slot_[byte] >= 0) continue;  // a repeated letter shares the list
      slot_[byte] = static_cast<int>(lists_.size());
      lists_.emplace_back();
      list_letters.push_back(letter);
    }
    if (dic != nullptr && dic->IndexStale) dic->BuildLetterIndex();  // as SetRange would
    // The entries of a letter, a measure of its walk.
    std::vector<std::size_t> weight(lists_.size(), 0);
    for (std::size_t i = 0; dic != nullptr && i < lists_.size(); ++i) {
      const char lowered = static_cast<char>(list_letters[i] | 0x20);
      if (lowered >= 'a' && lowered <= 'z') {
        weight[i] = static_cast<std::size_t>(dic->LetterStart[lowered - 'a' + 1] -
                                             dic->LetterStart[lowered - 'a']);
      }
    }
    std::vector<std::array<bool, 256>> used(lists_.size());
    RunLargestFirst(weight, threads, [&](std::size_t i) {
      // Made apart and moved in: neighbouring lists share cache lines.
      CandidateList list;
      std::array<bool, 256> list_used{};
      FillFromWalk(dic, list_letters[i], static_cast<std::uint8_t>(size), list, list_used);
      lists_[i] = std::move(list);
      used[i] = list_used;
      return true;
    });
    // The alphabet takes every byte that a list uses.
    std::string bytes;
    for (unsigned b = 0; b < 256; ++b) {
      for (const auto& list_used : used) {
        if (list_used[b]) {
          bytes.push_back(static_cast<char>(b));
          break;
        }
      }
    }
    alphabet_.AddWords({bytes});
    ok_ = alphabet_.Finish();
    if (!ok_) return;
    tries_.resize(lists_.size());
    for (std::size_t i = 0; i < lists_.size(); ++i) weight[i] = lists_[i].Count();
    ok_ = RunLargestFirst(weight, threads, [&](std::size_t i) {
      return tries_[i].Build(lists_[i].Words(), size, alphabet_);
    });
  }

  bool ok() const { return ok_; }
  const FastAlphabet& alphabet() const { return alphabet_; }
  const CandidateList& List(char letter) const { return lists_[Slot(letter)]; }
  const RowTrie* Trie(char letter) const { return &tries_[Slot(letter)]; }
  // The trees of rows 2..n of `first_word`. REQUIRES: its letters were given.
  void RowTries(std::string_view first_word, std::vector<const RowTrie*>& tries) const {
    tries.clear();
    for (std::size_t k = 1; k < first_word.size(); ++k) tries.push_back(Trie(first_word[k]));
  }

 private:
  std::size_t Slot(char letter) const {
    return static_cast<std::size_t>(slot_[static_cast<unsigned char>(letter)]);
  }
  std::array<int, 256> slot_;
  std::vector<CandidateList> lists_;
  std::vector<RowTrie> tries_;
  FastAlphabet alphabet_;
  bool ok_ = false;
};

bool HasHighBytes(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The report's opening lines: the heading, a count per row 2..n, an empty line.
void AppendHead(std::string& out, std::string_view first_word, const SizeRows& rows) {
  out.append(kHeading).append(first_word).push_back('\n');
  for (std::size_t k = 1; k < first_word.size(); ++k) {
    out.append("Check ");
    AppendDecimal(out, rows.List(first_word[k]).Count());
    out.append(" words starting with ").push_back(first_word[k]);
    out.push_back('\n');
  }
  out.push_back('\n');
}

void AppendSquareNumber(std::string& out, std::uint64_t number) {
  out.append("\n#");
  AppendDecimal(out, number);
  out.push_back('\n');
}

// The report's closing lines.
void AppendTail(std::string& out, std::uint64_t squares, std::int64_t elapsed_milliseconds) {
  if (squares == 0) out.append("No solutions found\n");
  out.append("\nRun time (HH:MM:SS) ").append(FormatRunTime(elapsed_milliseconds));
  out.push_back('\n');
}

// How far the workers may run ahead of the writer: tasks, and bytes of finished output.
constexpr std::size_t kWindowTasks = 1 << 16;
constexpr std::size_t kMostHeldBytes = std::size_t{1} << 26;
// A written task's buffer is kept for the next task up to this size.
constexpr std::size_t kKeptSlotBytes = 1 << 16;
// A task hands its output on in pieces of about this size (of whole lines).
constexpr std::size_t kSpillBytes = 1 << 20;

bool StopRequested(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// A task's output as it is made: its text and the number of squares in it. A task that makes
// much hands it on in pieces through `spill` (which empties both), so that memory stays
// bounded and the output streams; when spill says no, the run is over and the task ends.
struct TaskOutput {
  void MaybeSpill() {
    if (text.size() >= kSpillBytes && !spill(*this)) abandoned = true;
  }

  std::string text;
  std::uint64_t squares = 0;
  std::function<bool(TaskOutput&)> spill;
  bool abandoned = false;
};

// Collects a task's squares: their grids one after the other (each after its number when
// `numbered`), or only their number. `number` counts on from squares found before.
template <bool kCounting>
struct TaskVisitor {
  static constexpr bool kCountOnly = kCounting;

  bool Square(const char* grid) {
    ++number;
    if (numbered) AppendSquareNumber(out->text, number);
    out->text.append(grid, grid_bytes);
    ++out->squares;
    out->MaybeSpill();
    return out->abandoned;
  }
  void Count(int found) {
    number += static_cast<std::uint64_t>(found);
    out->squares += static_cast<std::uint64_t>(found);
  }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return out->abandoned || StopRequested(stop); }

  TaskOutput* out = nullptr;
  std::size_t grid_bytes = 0;
  bool numbered = false;
  const std::atomic<bool>* stop = nullptr;
  std::uint64_t number = 0;
};

// Runs the engine (already Reset) from `prefix` (count codes; 0 for the whole search);
// returns whether it ran to its end. `number`: the squares of this first word so far.
bool SearchTask(FastEngine& engine, const std::uint8_t* prefix, int count, OutputFormat format,
                bool numbered, const std::atomic<bool>* stop, TaskOutput& out,
                std::uint64_t& number) {
  if (format == OutputFormat::kCount) {
    TaskVisitor<true> visitor;
    visitor.out = &out;
    visitor.stop = stop;
    visitor.number = number;
    engine.SearchFrom(prefix, count, visitor);
    number = visitor.number;
  } else {
    TaskVisitor<false> visitor;
    visitor.out = &out;
    visitor.grid_bytes = engine.GridBytes();
    visitor.numbered = numbered;
    visitor.stop = stop;
    visitor.number = number;
    engine.SearchFrom(prefix, count, visitor);
    number = visitor.number;
  }
  return !engine.Stopped();
}

// A task's work: fills `out`; false when it ended early (stopped).
using TaskWork = std::function<bool(std::size_t task, int worker, TaskOutput& out)>;
// Takes output of a task, on the calling thread, in task order: a task's pieces in turn,
// then the rest at its end.
using TaskEmit = std::function<void(std::size_t task, std::string& text, std::uint64_t squares)>;

// Runs tasks 0..count-1 on `threads` threads and emits each in order. Stops after emitting
// the first task that ended early. Returns whether every task ran to its end.
bool RunInOrder(std::size_t count, int threads, const TaskWork& work, const TaskEmit& emit) {
  if (threads <= 1 || count <= 1) {
    TaskOutput out;
    std::size_t current = 0;
    out.spill = [&](TaskOutput& piece) {
      emit(current, piece.text, piece.squares);
      piece.text.clear();
      piece.squares = 0;
      return true;
    };
    for (; current < count; ++current) {
      out.text.clear();
      out.squares = 0;
      const bool complete = work(current, 0, out);
      emit(current, out.text, out.squares);
      if (!complete) return false;
    }
    return true;
  }

  // Each on its own cache line: a worker appends to its task's output all the time.
  struct alignas(64) Slot {
    TaskOutput output;
    std::string piece;  // handed on while the task runs
    std::uint64_t piece_squares = 0;
    bool has_piece = false;
    bool done = false;
    bool complete = false;
  };
  // Workers run ahead of the writer by up to `window` tasks and kMostHeldBytes of output, so
  // that a long task holds up nobody while memory stays bounded. A task's worker hands on
  // pieces only while its task is the one being written (otherwise it waits for that).
  const std::size_t window = std::min<std::size_t>(count, kWindowTasks);
  std::vector<Slot> slots(window);
  std::size_t held_bytes = 0;  // output of finished tasks not yet written
  std::mutex mutex;
  std::condition_variable task_done;
  std::condition_variable slot_free;
  std::size_t next = 0;     // the next task to take
  std::size_t emitted = 0;  // tasks written so far
  bool quit = false;
  bool writer_waiting = false;
  std::exception_ptr failure;

  auto worker = [&](int index) {
    for (;;) {
      std::size_t task = 0;
      {
        std::unique_lock lock(mutex);
        slot_free.wait(lock, [&] {
          return quit || next >= count || (next < emitted + window && held_bytes < kMostHeldBytes);
        });
        if (quit || next >= count) return;
        task = next++;
      }
      Slot& slot = slots[task % window];
      TaskOutput& out = slot.output;
      out.text.clear();
      out.squares = 0;
      out.abandoned = false;
      out.spill = [&, task](TaskOutput& piece) {
        std::unique_lock lock(mutex);
        slot_free.wait(lock, [&] { return quit || (emitted == task && !slot.has_piece); });
        if (quit) return false;
        slot.piece.swap(piece.text);
        slot.piece_squares = piece.squares;
        slot.has_piece = true;
        const bool wake = writer_waiting;
        lock.unlock();
        if (wake) task_done.notify_one();
        piece.text.clear();
        piece.squares = 0;
        return true;
      };
      bool complete = false;
      try {
        complete = work(task, index, out);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        complete = false;
      }
      bool wake = false;
      {
        std::lock_guard lock(mutex);
        slot.complete = complete;
        slot.done = true;
        held_bytes += out.text.size();
        wake = writer_waiting;
      }
      if (wake) task_done.notify_one();
    }
  };

  const std::function<void(int)> job = worker;
  ThreadTeam::Batch batch;
  ThreadTeam::Shared().Post(batch, threads, job);
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    slot_free.notify_all();
    ThreadTeam::Shared().Wait(batch);
  };

  // The writer takes the pieces of the task at the head as they come, then every finished
  // task in a row at once, so that the workers, which run ahead, are woken once per batch
  // rather than once per task.
  bool all_complete = true;
  std::string piece;
  try {
    for (std::size_t task = 0; task < count && all_complete;) {
      Slot& head = slots[task % window];
      std::size_t end = task;
      std::uint64_t piece_squares = 0;
      bool took_piece = false;
      {
        std::unique_lock lock(mutex);
        writer_waiting = true;
        task_done.wait(lock, [&] { return head.done || head.has_piece || failure; });
        writer_waiting = false;
        if (failure) std::rethrow_exception(failure);
        if (head.has_piece) {
          piece.swap(head.piece);
          piece_squares = head.piece_squares;
          head.has_piece = false;
          took_piece = true;
        } else {
          while (end < count && end < task + window && slots[end % window].done) ++end;
        }
      }
      if (took_piece) {
        slot_free.notify_all();
        emit(task, piece, piece_squares);
        piece.clear();
        continue;
      }
      std::size_t last = task;
      std::size_t written_bytes = 0;
      for (; last < end; ++last) {
        Slot& slot = slots[last % window];
        std::string& text = slot.output.text;
        written_bytes += text.size();
        emit(last, text, slot.output.squares);
        text.clear();
        if (text.capacity() > kKeptSlotBytes) std::string().swap(text);
        if (!slot.complete) {
          all_complete = false;
          ++last;
          break;
        }
      }
      {
        std::lock_guard lock(mutex);
        for (std::size_t t = task; t < last; ++t) slots[t % window].done = false;
        emitted = last;
        held_bytes -= written_bytes;
      }
      slot_free.notify_all();
      task = last;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return all_complete;
}

// Gathers the prefixes of rows 2..last_row.
struct PrefixCollector {
  static constexpr bool kCountOnly = false;
  bool Square(const char*) { return false; }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { all.insert(all.end(), codes, codes + count); }
  bool Poll() { return StopRequested(stop) || (most_bytes != 0 && all.size() > most_bytes); }

  std::vector<std::uint8_t> all;
  const std::atomic<bool>* stop = nullptr;
  std::size_t most_bytes = 0;  // stop once more are held (0: no bound)
};

// The most bytes of row 2 and 3 fillings held to cut one first word's search into tasks.
constexpr std::size_t kMostPrefixBytes = 1 << 22;
// Row 2's fillings per thread below which rows 2 and 3 make the tasks.
constexpr std::size_t kFewestRowTwoTasks = 16;
// Tasks per thread when one first word's search is shared out.
constexpr std::size_t kTasksPerThread = 64;

int ThreadCount(const BulkOptions& options) { return options.threads < 1 ? 1 : options.threads; }

}  // namespace

bool BulkSearchWord(const BulkContext& context, std::string_view first_word,
                    const BulkOptions& options, BulkOutput& out) {
  const std::int64_t start = SystemNowMilliseconds();
  // The threads start while the lists are read.
  if (ThreadCount(options) > 1) ThreadTeam::Shared().Prepare(ThreadCount(options));
  const int n = static_cast<int>(first_word.size());
  const SizeRows rows(context.dic, n, first_word.substr(n > 1 ? 1 : 0, n > 1 ? n - 1 : 0),
                      ThreadCount(options));
  if (!rows.ok()) return false;
  out.set_plain(!rows.alphabet().HasHighBytes() && !HasHighBytes(first_word));
  const OutputFormat format = options.format;
  std::string text;
  if (format == OutputFormat::kReport) AppendHead(text, first_word, rows);
  out.Write(text);

  std::uint64_t total = 0;
  if (n == 1) {
    // A single letter is a square by itself.
    total = 1;
    text.clear();
    if (format == OutputFormat::kReport) AppendSquareNumber(text, 1);
    if (format != OutputFormat::kCount) text.append(first_word).push_back('\n');
    out.Write(text);
  } else {
    std::vector<const RowTrie*> tries;
    rows.RowTries(first_word, tries);
    const char row_end = format == OutputFormat::kSquares ? ' ' : '\n';
    const int threads = ThreadCount(options);
    std::vector<FastEngine> engines(static_cast<std::size_t>(threads));
    FastEngine& first = engines[0];
    first.Reset(first_word, tries, rows.alphabet(), row_end);
    // Tasks: the fillings of rows 2..split_row, or the whole search. Row 2's fillings are
    // cheap to list and usually many; only when they are too few to share out are rows 2 and
    // 3 listed (a walk of two whole levels, serial), and kept while they fit in memory (they
    // may number the product of two lists' sizes). One thread takes the whole search as one
    // task (its output streams all the same).
    int split_row = threads > 1 && n >= 3 ? 2 : 0;
    PrefixCollector prefixes;
    prefixes.stop = context.stop;
    int prefix_length = 0;
    std::size_t tasks = 1;
    if (split_row == 2) {
      first.EnumeratePrefixes(split_row, prefixes);
      const std::size_t row_two = prefixes.all.size() / first.PrefixLength(2);
      if (n >= 5 && row_two < kFewestRowTwoTasks * static_cast<std::size_t>(threads)) {
        PrefixCollector deeper;
        deeper.stop = context.stop;
        deeper.most_bytes = kMostPrefixBytes;
        first.EnumeratePrefixes(3, deeper);
        if (deeper.all.size() <= kMostPrefixBytes) {
          split_row = 3;
          prefixes.all.swap(deeper.all);
        }
        if (first.Stopped()) first.Reset(first_word, tries, rows.alphabet(), row_end);
      }
    }
    if (split_row > 0) {
      prefix_length = first.PrefixLength(split_row);
      tasks = prefixes.all.size() / static_cast<std::size_t>(prefix_length);
    }
    // A task is a run of consecutive prefixes: enough tasks to share the work out, few
    // enough that handing them over costs nothing.
    const std::size_t most_tasks = kTasksPerThread * static_cast<std::size_t>(threads);
    const std::size_t per_task = std::max<std::size_t>(1, (tasks + most_tasks - 1) / most_tasks);
    tasks = (tasks + per_task - 1) / per_task;
    const std::size_t prefixes_count = prefix_length == 0 ? 1 : prefixes.all.size() / prefix_length;
    // Each worker sets its engine up once; a search from a prefix places the prefix anew.
    std::vector<char> set_up(engines.size(), 0);
    set_up[0] = 1;
    const TaskWork work = [&](std::size_t task, int worker, TaskOutput& output) {
      const auto index = static_cast<std::size_t>(worker);
      FastEngine& engine = engines[index];
      if (!set_up[index]) {
        engine.Reset(first_word, tries, rows.alphabet(), row_end);
        set_up[index] = 1;
      }
      const std::size_t end = std::min(prefixes_count, (task + 1) * per_task);
      for (std::size_t p = task * per_task; p < end; ++p) {
        if (StopRequested(context.stop)) return false;
        std::uint64_t found = 0;  // numbered by the writer
        if (!SearchTask(engine, prefixes.all.data() + p * prefix_length, prefix_length, format,
                        /*numbered=*/false, context.stop, output, found)) {
          return false;
        }
      }
      return true;
    };
    const std::size_t grid_bytes = first.GridBytes();
    const TaskEmit emit = [&](std::size_t, std::string& buffer, std::uint64_t squares) {
      if (format == OutputFormat::kReport) {
        // The squares are numbered here, in output order.
        text.clear();
        for (std::size_t at = 0; at < buffer.size(); at += grid_bytes) {
          AppendSquareNumber(text, ++total);
          text.append(buffer, at, grid_bytes);
          if (text.size() >= (1 << 20)) {
            out.Write(text);
            text.clear();
          }
        }
        out.Write(text);
      } else {
        total += squares;
        out.Write(buffer);
      }
    };
    if (first.Viable()) RunInOrder(tasks, threads, work, emit);
  }

  text.clear();
  if (format == OutputFormat::kCount) {
    text.append(first_word).push_back('\t');
    AppendDecimal(text, total);
    text.push_back('\n');
  } else if (format == OutputFormat::kReport) {
    AppendTail(text, total, SystemNowMilliseconds() - start);
  }
  out.Write(text);
  return true;
}

bool BulkSearchAll(const BulkContext& context, int size, const BulkOptions& options,
                   BulkOutput& out) {
  if (ThreadCount(options) > 1) ThreadTeam::Shared().Prepare(ThreadCount(options));
  const SizeRows rows(context.dic, size, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ThreadCount(options));
  if (!rows.ok()) return false;
  out.set_plain(!rows.alphabet().HasHighBytes());
  struct FirstWord {
    std::uint64_t position;
    const std::string* word;
  };
  std::vector<FirstWord> first_words;
  std::uint64_t position = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (const std::string& word : rows.List(letter).Words()) {
      if (position % options.shard_count == options.shard_index) {
        first_words.push_back({position, &word});
      }
      ++position;
    }
  }

  const OutputFormat format = options.format;
  const int threads = ThreadCount(options);
  std::vector<FastEngine> engines(static_cast<std::size_t>(threads));
  std::vector<std::vector<const RowTrie*>> tries(static_cast<std::size_t>(threads));
  const char row_end = format == OutputFormat::kSquares ? ' ' : '\n';
  const TaskWork work = [&](std::size_t task, int worker, TaskOutput& output) {
    if (StopRequested(context.stop)) return false;
    const std::int64_t start = SystemNowMilliseconds();
    const std::string& word = *first_words[task].word;
    std::string& buffer = output.text;
    if (format == OutputFormat::kReport) AppendHead(buffer, word, rows);
    bool complete = true;
    std::uint64_t squares = 0;
    if (size == 1) {
      squares = 1;
      if (format == OutputFormat::kReport) AppendSquareNumber(buffer, 1);
      if (format != OutputFormat::kCount) buffer.append(word).push_back('\n');
    } else {
      FastEngine& engine = engines[static_cast<std::size_t>(worker)];
      std::vector<const RowTrie*>& row_tries = tries[static_cast<std::size_t>(worker)];
      rows.RowTries(word, row_tries);
      engine.Reset(word, row_tries, rows.alphabet(), row_end);
      if (engine.Viable()) {
        complete = SearchTask(engine, nullptr, 0, format, format == OutputFormat::kReport,
                              context.stop, output, squares);
      }
    }
    if (format == OutputFormat::kReport) {
      AppendTail(buffer, squares, SystemNowMilliseconds() - start);
    } else if (format == OutputFormat::kCount && complete) {
      buffer.append(word).push_back('\t');
      AppendDecimal(buffer, squares);
      buffer.push_back('\n');
    }
    return complete;
  };
  std::string prefixed;
  const TaskEmit emit = [&](std::size_t task, std::string& buffer, std::uint64_t) {
    if (!options.positions) {
      out.Write(buffer);
      return;
    }
    std::string tag;
    AppendDecimal(tag, first_words[task].position);
    tag.push_back('\t');
    prefixed.clear();
    for (std::size_t at = 0; at < buffer.size();) {
      std::size_t end = buffer.find('\n', at);
      end = end == std::string::npos ? buffer.size() : end + 1;
      prefixed.append(tag).append(buffer, at, end - at);
      at = end;
      if (prefixed.size() >= (1 << 20)) {
        out.Write(prefixed);
        prefixed.clear();
      }
    }
    out.Write(prefixed);
  };
  RunInOrder(first_words.size(), threads, work, emit);
  return true;
}

}  // namespace tessellon::search
