#include "search/bulk_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/thread_pool.h"
#include "search/candidate_list.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "search/first_words.h"
#include "search/level_bound.h"
#include "search/ordered_run.h"
#include "search/search_host.h"
#include "search/size_rows.h"
#include "search/task_plan.h"

namespace tessellon::search {

namespace {

bool StopRequested(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

bool HasHighBytes(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The most bytes of row 2 and 3 fillings held to cut one first word's search into tasks.
constexpr std::size_t kMostPrefixBytes = 1 << 22;
// Row 2's fillings per thread below which rows 2 and 3 make the tasks.
constexpr std::size_t kFewestRowTwoTasks = 16;
// Tasks per thread when one first word's search is shared out.
constexpr std::size_t kTasksPerThread = 64;
// The pieces of a first word's double-square search on several threads (by row 2's fillings).
constexpr std::size_t kPiecesPerFirstWord = 32;
// Pieces of output a bulk run writes at once (of whole lines).
constexpr std::size_t kWriteBytes = 1 << 20;

std::int64_t Now(const BulkContext& context) {
  return context.now ? context.now() : SystemNowMilliseconds();
}

OrderedRunOptions RunOptions(const BulkOptions& options) {
  OrderedRunOptions run;
  run.threads = RunThreads(options);
  if (options.square_by_square) run.piece_bytes = 1;
  return run;
}

SquareKind Kind(const BulkOptions& options) {
  if (!options.double_squares) return SquareKind::kSymmetric;
  return options.repeats ? SquareKind::kDoubleRepeats : SquareKind::kDouble;
}

// The opening lines of a first word's report: the heading, a count per row 2..n, an empty
// line. For double squares: a count per column 1..n (the words that begin with its letter)
// and one for the rows (every word).
void OpenReport(const FirstWordReport& report, std::string& out, std::string_view first_word,
                const SizeRows& rows, const BulkOptions& options) {
  report.Heading(out, Kind(options));
  for (std::size_t k = options.double_squares ? 0 : 1; k < first_word.size(); ++k) {
    report.Count(out, rows.List(first_word[k]).Count(), first_word[k]);
  }
  if (options.double_squares && first_word.size() > 1) {
    report.RowsCount(out, rows.WholeCount(), first_word.size());
  }
  report.EndOfHead(out);
}

// A single letter is a square by itself; a double square of one letter is one word read
// across and down, twice, so only with repeats and when it is a word.
bool OneLetterSquare(std::string_view first_word, const SizeRows& rows,
                     const BulkOptions& options) {
  if (!options.double_squares) return true;
  const std::vector<std::string>& list = rows.List(first_word[0]).Words();
  return options.repeats && std::find(list.begin(), list.end(), first_word) != list.end();
}

// The letters whose lists a run needs: rows 2..n's (symmetric), or every word's and the
// columns' (double).
std::string ListLetters(std::string_view first_word, const BulkOptions& options) {
  if (options.double_squares) return std::string(kLetters).append(first_word);
  return std::string(first_word.substr(first_word.size() > 1 ? 1 : 0));
}

// Sets the engine up for `first_word`; `tries` holds the rows' trees of a symmetric search.
void SetUp(FastEngine& engine, std::string_view first_word, const SizeRows& rows,
           const BulkOptions& options, bool one_orientation, std::vector<const RowTrie*>& tries) {
  const char row_end = options.format == OutputFormat::kSquares ? ' ' : '\n';
  if (options.double_squares) {
    engine.ResetDouble(first_word, rows.WholeTree(), rows.alphabet(), row_end,
                       {.repeats = options.repeats, .one_orientation = one_orientation});
  } else {
    rows.RowTries(first_word, tries);
    engine.Reset(first_word, tries, rows.alphabet(), row_end);
  }
}

// Sets `engine` up for the first word `root` of an --all run (one orientation of each
// double square); false when its search has nothing to walk.
bool SetUpFirstWord(FastEngine& engine, const std::vector<FirstWord>& first_words,
                    std::uint64_t root, const SizeRows& rows, const BulkOptions& options) {
  std::vector<const RowTrie*> tries;
  SetUp(engine, *first_words[static_cast<std::size_t>(root)].word, rows, options,
        /*one_orientation=*/true, tries);
  return engine.Viable();
}

// How the engine walks a first word's tree for `options`: n (n - 1) / 2 letters of a
// symmetric square from the diagonal on, n (n - 1) of a double one; a symmetric count
// places no letter of the last row and the one before it, but takes one step for the two.
TreeWalk SquareWalk(int n, const BulkOptions& options) {
  TreeWalk walk;
  walk.levels = options.double_squares ? n * (n - 1) : n * (n - 1) / 2;
  walk.whole_from = std::max(0, walk.levels - (options.double_squares ? n : 3));
  walk.count_only = options.format == OutputFormat::kCount;
  if (walk.count_only && !options.double_squares) {
    walk.step_cost.assign(static_cast<std::size_t>(walk.levels), 1.0);
    const int last = walk.levels - 1;
    if (last >= 0) walk.step_cost[last] = 0;
    if (last >= 1) walk.step_cost[last - 1] = 0;
    if (last >= 2) walk.step_cost[last - 2] = 2;
  }
  return walk;
}

// Collects a task's squares into its output: through the first word's report (numbered
// there in a report), or as their grids as they stand when `report` is null (the writer
// numbers them), or only their number.
template <bool kCounting, bool kProfiling>
struct TaskVisitor {
  static constexpr bool kCountOnly = kCounting;
  static constexpr bool kProfile = kProfiling;

  bool Square(const char* grid) {
    const std::string_view rows(grid, grid_bytes);
    if (report != nullptr) {
      report->Square(out->text, rows);
    } else {
      out->text.append(rows);
    }
    ++out->squares;
    out->MaybeSpill();
    return out->abandoned();
  }
  void Count(int found) {
    if (report != nullptr) report->Counted(static_cast<std::uint64_t>(found));
    out->squares += static_cast<std::uint64_t>(found);
  }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return out->Poll() || StopRequested(stop); }

  TaskOutput* out = nullptr;
  FirstWordReport* report = nullptr;
  std::size_t grid_bytes = 0;
  const std::atomic<bool>* stop = nullptr;
  SearchProfile* profile = nullptr;
};

template <bool kCounting, bool kProfiling>
void SearchWith(FastEngine& engine, const std::uint8_t* prefix, int count, FirstWordReport* report,
                const std::atomic<bool>* stop, SearchProfile* profile, TaskOutput& out) {
  TaskVisitor<kCounting, kProfiling> visitor{.out = &out,
                                             .report = report,
                                             .grid_bytes = kCounting ? 0 : engine.GridBytes(),
                                             .stop = stop,
                                             .profile = profile};
  engine.SearchFrom(prefix, count, visitor);
}

// A task's visitor that asks the bound at each row the walk completes.
struct BoundedTaskVisitor : TaskVisitor<false, false> {
  bool RowDone(int r, const std::uint32_t* rows, const std::uint32_t* columns) {
    return bound->RowDone(r, rows, columns);
  }
  DoubleBound* bound = nullptr;
};

// Runs the engine (already set up) from `prefix` (count codes; 0 for the whole search),
// counting into `profile` when there is one; returns whether it ran to its end. With
// `bound`, bounded (never counting only, nor profiled).
bool SearchTask(FastEngine& engine, const std::uint8_t* prefix, int count, bool count_only,
                FirstWordReport* report, const std::atomic<bool>* stop, SearchProfile* profile,
                TaskOutput& out, DoubleBound* bound = nullptr) {
  if (bound != nullptr) {
    BoundedTaskVisitor visitor;
    visitor.out = &out;
    visitor.report = report;
    visitor.grid_bytes = engine.GridBytes();
    visitor.stop = stop;
    visitor.bound = bound;
    engine.SearchFrom(prefix, count, visitor);
  } else if (profile != nullptr) {
    if (count_only) {
      SearchWith<true, true>(engine, prefix, count, report, stop, profile, out);
    } else {
      SearchWith<false, true>(engine, prefix, count, report, stop, profile, out);
    }
  } else if (count_only) {
    SearchWith<true, false>(engine, prefix, count, report, stop, nullptr, out);
  } else {
    SearchWith<false, false>(engine, prefix, count, report, stop, nullptr, out);
  }
  return !engine.Stopped();
}

// The bounds of a run's engines, one per worker: none unless the context asks for them and
// the squares are double.
class EngineBounds {
 public:
  EngineBounds(const BulkContext& context, const SizeRows& rows, int size,
               const BulkOptions& options, std::size_t workers)
      : levels_(context.levels) {
    if (context.bound == nullptr || !options.double_squares || size < 2) return;
    tree_.Build(rows.WholeTree(), rows.WholeWords(), size, *levels_);
    for (std::size_t i = 0; i < workers; ++i) {
      bounds_.push_back(
          std::make_unique<DoubleBound>(tree_, rows.WholeTree(), size, *context.bound));
    }
  }

  DoubleBound* For(std::size_t worker) { return bounds_.empty() ? nullptr : bounds_[worker].get(); }
  void SetFirstWord(std::size_t worker, std::string_view word) {
    if (!bounds_.empty()) {
      bounds_[worker]->SetFirstLevel(levels_->LevelOf(platform::LowerAscii(word)));
    }
  }

 private:
  const dictionary::WordLevels* levels_;
  TreeLevels tree_;
  std::vector<std::unique_ptr<DoubleBound>> bounds_;
};

// Gathers the prefixes of rows 2..last_row, and counts the walk to them (listing them is a
// small part of a search, so it always counts: into `profile`, or into its own when none is
// given).
struct PrefixCollector {
  static constexpr bool kCountOnly = false;
  static constexpr bool kProfile = true;
  bool Square(const char*) { return false; }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { all.insert(all.end(), codes, codes + count); }
  bool Poll() { return StopRequested(stop) || (most_bytes != 0 && all.size() > most_bytes); }

  std::vector<std::uint8_t> all;
  const std::atomic<bool>* stop = nullptr;
  std::size_t most_bytes = 0;  // stop once more are held (0: no bound)
  SearchProfile own;
  SearchProfile* profile = &own;
};

// The fillings of a first word's first rows that its search is cut by: `length` codes each.
struct Fillings {
  std::vector<std::uint8_t> codes;
  std::size_t length = 0;  // 0: none listed, the search is one piece
  SearchProfile listing;   // the walk that listed them
  std::size_t Count() const { return length == 0 ? 1 : codes.size() / length; }
  const std::uint8_t* At(std::size_t i) const { return length == 0 ? nullptr : &codes[i * length]; }
};

// The fillings that share one first word's search out on `threads` threads (the engine set up
// for it): none on one thread or below 3 letters; row 2's, which are cheap to list and usually
// many; only when they are too few to share out, rows 2 and 3's (a walk of two whole levels,
// serial), kept while they fit in memory (they may number the product of two lists' sizes).
Fillings ListFillings(FastEngine& engine, int threads, const std::atomic<bool>* stop,
                      const std::function<void()>& set_up_again) {
  Fillings fillings;
  const int n = engine.Size();
  if (threads <= 1 || n < 3) return fillings;
  PrefixCollector row_two;
  row_two.stop = stop;
  engine.EnumeratePrefixes(2, row_two);
  int last_row = 2;
  const std::size_t row_twos = row_two.all.size() / engine.PrefixLength(2);
  if (n >= 5 && row_twos < kFewestRowTwoTasks * static_cast<std::size_t>(threads)) {
    PrefixCollector deeper;
    deeper.stop = stop;
    deeper.most_bytes = kMostPrefixBytes;
    engine.EnumeratePrefixes(3, deeper);
    if (deeper.all.size() <= kMostPrefixBytes) {
      last_row = 3;
      row_two.all.swap(deeper.all);
      row_two.own = std::move(deeper.own);
    }
    if (engine.Stopped()) set_up_again();
  }
  fillings.codes.swap(row_two.all);
  fillings.listing = std::move(row_two.own);
  fillings.length = static_cast<std::size_t>(engine.PrefixLength(last_row));
  return fillings;
}

// Writes whole lines to the sink, each after its first word's position and a tab when
// positions are asked for.
class LineWriter {
 public:
  LineWriter(BulkSink& out, bool positions) : out_(out), positions_(positions) {}

  void Put(std::string& lines, std::uint64_t position) {
    if (!positions_) {
      out_.Write(lines);
      return;
    }
    std::string tag;
    AppendDecimal(tag, position);
    tag.push_back('\t');
    tagged_.clear();
    for (std::size_t at = 0; at < lines.size();) {
      std::size_t end = lines.find('\n', at);
      end = end == std::string::npos ? lines.size() : end + 1;
      tagged_.append(tag).append(lines, at, end - at);
      at = end;
      if (tagged_.size() >= kWriteBytes) {
        out_.Write(tagged_);
        tagged_.clear();
      }
    }
    out_.Write(tagged_);
  }

 private:
  BulkSink& out_;
  bool positions_;
  std::string tagged_;
};

// Writes a piece of a first word's squares that its task gave unnumbered (`grids`, of
// `grid_bytes` each, or for counts none), in `text` after what it holds: numbered by the
// report when it numbers them, else as it stands (the bulk of a long run's output).
void PutSquares(FirstWordReport& report, std::string& grids, std::uint64_t squares,
                std::size_t grid_bytes, std::string& text, LineWriter& writer,
                std::uint64_t position) {
  if (!report.numbered()) {
    if (!text.empty()) writer.Put(text, position);
    text.clear();
    report.Counted(squares);
    writer.Put(grids, position);
    return;
  }
  for (std::size_t at = 0; at < grids.size(); at += grid_bytes) {
    report.Square(text, std::string_view(grids).substr(at, grid_bytes));
    if (text.size() >= kWriteBytes) {
      writer.Put(text, position);
      text.clear();
    }
  }
}

// Runs `run`'s tasks on the run's threads through the ordered writer: run.Work(task, worker,
// output) searches a task, run.Emit(task, buffer, squares, task_end) writes its output in task
// order. Returns whether every task ran to its end.
template <class Run>
bool RunTasks(Run& run, std::size_t tasks, const BulkOptions& options) {
  return RunInOrder(
      tasks, RunOptions(options),
      [&run](std::size_t task, int worker, TaskOutput& output) {
        return run.Work(task, worker, output);
      },
      [&run](std::size_t task, std::string& buffer, std::uint64_t squares, bool task_end) {
        run.Emit(task, buffer, squares, task_end);
      });
}

// With options.profile, each task's counts in a slot of its own (tasks run on several threads
// at once), until the run adds them up in output order; without, no slots.
class TaskProfiles {
 public:
  // Slots for `tasks` tasks with options.profile, else none.
  void Plan(const BulkOptions& options, std::size_t tasks) {
    slots_.clear();
    if (options.profile) slots_.resize(tasks);
  }

  // A new slot for `task`'s counts, or null without profiles.
  SearchProfile* Open(std::size_t task) {
    if (slots_.empty()) return nullptr;
    slots_[task] = std::make_unique<SearchProfile>();
    return slots_[task].get();
  }
  // `task`'s counts, taken out of its slot: null when the task did not run or without
  // profiles.
  std::unique_ptr<SearchProfile> Take(std::size_t task) {
    return slots_.empty() ? nullptr : std::move(slots_[task]);
  }

 private:
  std::vector<std::unique_ptr<SearchProfile>> slots_;
};

// The search of one first word of 2..255 letters on the run's threads: its fillings cut into
// tasks that the ordered writer runs and writes in order, the squares numbered as they are
// written.
class WordRun {
 public:
  WordRun(const BulkContext& context, std::string_view first_word, const SizeRows& rows,
          const BulkOptions& options, FirstWordReport& report, BulkSink& out)
      : context_(context),
        first_word_(first_word),
        rows_(rows),
        options_(options),
        report_(report),
        out_(out),
        writer_(out, /*positions=*/false),
        engines_(static_cast<std::size_t>(RunThreads(options))),
        tries_(engines_.size()),
        set_up_(engines_.size(), 0),
        bounds_(context, rows, static_cast<int>(first_word.size()), options, engines_.size()) {
    for (std::size_t i = 0; i < engines_.size(); ++i) bounds_.SetFirstWord(i, first_word);
  }

  // Whether it ran to its end. With options.profile, `profile` gets the counts of the search.
  bool Run(SearchProfile& profile) {
    FastEngine& first = engines_[0];
    const auto set_up_first = [&] { SetUpEngine(0); };
    set_up_first();
    if (!first.Viable()) return true;
    fillings_ = ListFillings(first, RunThreads(options_), context_.stop, set_up_first);
    plan_.words = 1;
    plan_.pieces = PiecesToShare(fillings_.Count(), RunThreads(options_), kTasksPerThread);
    grid_bytes_ = first.GridBytes();
    task_profiles_.Plan(options_, plan_.Tasks());
    const bool complete = RunTasks(*this, plan_.Tasks(), options_);
    if (options_.profile) profile.Add(fillings_.listing);
    for (std::size_t task = 0; task < plan_.Tasks(); ++task) {
      if (const std::unique_ptr<SearchProfile> counts = task_profiles_.Take(task)) {
        profile.Add(*counts);
      }
    }
    return complete;
  }

 private:
  template <class Run>
  friend bool RunTasks(Run& run, std::size_t tasks, const BulkOptions& options);

  void SetUpEngine(std::size_t index) {
    SetUp(engines_[index], first_word_, rows_, options_, /*one_orientation=*/false, tries_[index]);
    set_up_[index] = 1;
  }

  // Each worker sets its engine up once; a search from a prefix places the prefix anew.
  bool Work(std::size_t task, int worker, TaskOutput& output) {
    const auto index = static_cast<std::size_t>(worker);
    if (!set_up_[index]) SetUpEngine(index);
    const FillingRange range = PieceFillings(plan_.Piece(task), plan_.pieces, fillings_.Count());
    SearchProfile* const profile = task_profiles_.Open(task);
    for (std::size_t p = range.begin; p < range.end; ++p) {
      if (StopRequested(context_.stop) ||
          !SearchTask(engines_[index], fillings_.At(p), static_cast<int>(fillings_.length),
                      options_.format == OutputFormat::kCount, /*report=*/nullptr, context_.stop,
                      profile, output, bounds_.For(index))) {
        return false;
      }
    }
    return true;
  }

  void Emit(std::size_t task, std::string& buffer, std::uint64_t squares, bool task_end) {
    text_.clear();
    PutSquares(report_, buffer, squares, grid_bytes_, text_, writer_, 0);
    writer_.Put(text_, 0);
    out_.Progress(task + (task_end ? 1 : 0), plan_.Tasks(), report_.squares());
  }

  const BulkContext& context_;
  std::string_view first_word_;
  const SizeRows& rows_;
  const BulkOptions& options_;
  FirstWordReport& report_;
  BulkSink& out_;
  LineWriter writer_;
  std::vector<FastEngine> engines_;
  std::vector<std::vector<const RowTrie*>> tries_;
  std::vector<char> set_up_;
  EngineBounds bounds_;
  Fillings fillings_;
  TaskPlan plan_;
  std::size_t grid_bytes_ = 0;
  std::string text_;
  TaskProfiles task_profiles_;
};

// The search of every chosen first word of one size. A first word is one task, which gives
// its lines whole (numbered, with its opening and closing lines); or, for double squares on
// several threads (a few first words can hold most of the work), kPiecesPerFirstWord tasks,
// piece p of P taking the p-th P-th of the word's fillings of row 2 in order, which give their
// squares' grids (or for counts only their number), and the writer adds the word's lines.
class AllRun {
 public:
  AllRun(const BulkContext& context, int size, const SizeRows& rows, const BulkOptions& options,
         std::vector<FirstWord> first_words, BulkSink& out)
      : context_(context),
        rows_(rows),
        options_(options),
        first_words_(std::move(first_words)),
        out_(out),
        writer_(out, options.positions),
        size_(size),
        grid_bytes_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size + 1)),
        engines_(static_cast<std::size_t>(RunThreads(options))),
        engine_word_(engines_.size(), first_words_.size()),
        tries_(engines_.size()),
        bounds_(context, rows, size, options, engines_.size()) {
    plan_.words = first_words_.size();
    plan_.pieces =
        options.double_squares && engines_.size() > 1 && size >= 3 ? kPiecesPerFirstWord : 1;
    task_state_.assign(plan_.Tasks(), kNotRun);
    task_profiles_.Plan(options, plan_.Tasks());
    if (plan_.pieces > 1) words_ = std::make_unique<WordState[]>(first_words_.size());
    for (std::size_t w = 0; w < plan_.words && words_; ++w) words_[w].pieces_left = plan_.pieces;
    if (options.weigh_progress && size >= 2 && !first_words_.empty()) {
      const auto set_up = [&](FastEngine& engine, std::uint64_t root) {
        return SetUpFirstWord(engine, first_words_, root, rows_, options_);
      };
      const TreeWalk walk = SquareWalk(size, options);
      weights_ = std::make_unique<WorkWeights>(
          EstimateEachRoot<FastEngine>(first_words_.size(), set_up, walk,
                                       ProbesPerRoot(first_words_.size()), RunThreads(options),
                                       /*seed=*/1,
                                       std::chrono::steady_clock::now() + kWeighingTime),
          walk.levels);
    }
  }

  // Whether every task ran to its end; else the first word whose output is not whole. With
  // options.profile, result.profile counts the first words whose output is whole.
  bool Run(BulkResult& result) {
    const bool complete = RunTasks(*this, plan_.Tasks(), options_);
    if (!complete && !first_words_.empty()) {
      const FirstWord& word = first_words_[plan_.Word(last_ended_)];
      result.resume_word = *word.word;
      result.resume_position = word.position;
    }
    result.squares = total_;
    result.profile = std::move(profile_);
    return complete;
  }

 private:
  template <class Run>
  friend bool RunTasks(Run& run, std::size_t tasks, const BulkOptions& options);

  // What became of a task, for its emit at the end.
  enum : std::uint8_t { kNotRun, kStopped, kComplete };
  // A first word searched in pieces: its fillings of row 2, listed by the first of its pieces
  // to run, and its search time, from its first piece's start to the end of the last to end.
  struct WordState {
    std::once_flag listed;
    Fillings fillings;
    std::atomic<std::size_t> pieces_left{0};
    std::int64_t start = 0;
    std::atomic<std::int64_t> end{0};
  };

  bool Timed() const { return plan_.pieces > 1 && options_.format == OutputFormat::kReport; }

  bool Work(std::size_t task, int worker, TaskOutput& output) {
    if (StopRequested(context_.stop)) return false;
    const std::size_t w = plan_.Word(task);
    const std::string& word = *first_words_[w].word;
    SearchProfile* const profile = task_profiles_.Open(task);
    bool complete = true;
    if (plan_.pieces == 1) {
      const std::int64_t start = options_.format == OutputFormat::kReport ? Now(context_) : 0;
      FirstWordReport report(options_.format, word);
      OpenReport(report, output.text, word, rows_, options_);
      complete = SearchWhole(w, worker, &report, profile, output);
      report.Close(output.text,
                   options_.format == OutputFormat::kReport ? Now(context_) - start : 0, complete);
    } else {
      WordState& state = words_[w];
      if (Timed() && plan_.Piece(task) == 0) state.start = Now(context_);
      complete = SearchPiece(task, worker, profile, output);
      if (Timed()) {
        const std::int64_t now = Now(context_);
        std::int64_t end = state.end.load();
        while (end < now && !state.end.compare_exchange_weak(end, now)) {
        }
      }
    }
    task_state_[task] = complete ? kComplete : kStopped;
    if (complete && weights_) weights_->Done(w, 1.0 / static_cast<double>(plan_.pieces));
    return complete;
  }

  FastEngine& EngineFor(std::size_t w, int worker) {
    const auto index = static_cast<std::size_t>(worker);
    if (engine_word_[index] != w) {
      SetUp(engines_[index], *first_words_[w].word, rows_, options_, /*one_orientation=*/true,
            tries_[index]);
      bounds_.SetFirstWord(index, *first_words_[w].word);
      engine_word_[index] = w;
    }
    return engines_[index];
  }

  // A first word as one task: its squares numbered by `report`.
  bool SearchWhole(std::size_t w, int worker, FirstWordReport* report, SearchProfile* profile,
                   TaskOutput& output) {
    if (size_ == 1) {
      if (OneLetterSquare(*first_words_[w].word, rows_, options_)) {
        std::string grid = *first_words_[w].word;
        grid.push_back('\n');
        report->Square(output.text, grid);
        ++output.squares;
      }
      return true;
    }
    FastEngine& engine = EngineFor(w, worker);
    if (!engine.Viable()) return true;
    return SearchTask(engine, nullptr, 0, options_.format == OutputFormat::kCount, report,
                      context_.stop, profile, output,
                      bounds_.For(static_cast<std::size_t>(worker)));
  }

  // A piece of a first word's search: its squares unnumbered. Row 2 is one row: listing it is
  // quick, and never stopped half-way.
  bool SearchPiece(std::size_t task, int worker, SearchProfile* profile, TaskOutput& output) {
    const std::size_t w = plan_.Word(task);
    FastEngine& engine = EngineFor(w, worker);
    if (!engine.Viable()) return true;
    WordState& state = words_[w];
    std::call_once(state.listed, [&] {
      PrefixCollector collector;
      if (profile != nullptr) collector.profile = profile;  // the piece that lists counts it
      engine.EnumeratePrefixes(2, collector);
      state.fillings.codes.swap(collector.all);
      state.fillings.length = static_cast<std::size_t>(engine.PrefixLength(2));
    });
    const Fillings& fillings = state.fillings;
    const FillingRange range = PieceFillings(plan_.Piece(task), plan_.pieces, fillings.Count());
    for (std::size_t p = range.begin; p < range.end; ++p) {
      if (StopRequested(context_.stop) ||
          !SearchTask(engine, fillings.At(p), static_cast<int>(fillings.length),
                      options_.format == OutputFormat::kCount, nullptr, context_.stop, profile,
                      output, bounds_.For(static_cast<std::size_t>(worker)))) {
        return false;
      }
    }
    if (--state.pieces_left == 0) std::vector<std::uint8_t>().swap(state.fillings.codes);
    return true;
  }

  // At a task's end, in output order: its counts join its first word's, and a first word
  // whose pieces all ran to their end joins the run's profile.
  void CountTask(std::size_t task) {
    const std::unique_ptr<SearchProfile> counts = task_profiles_.Take(task);
    if (task_state_[task] != kComplete || !counts) return;
    word_profile_.Add(*counts);
    if (!plan_.LastPiece(task)) return;
    profile_.all.Add(word_profile_);
    ++profile_.first_words;
    if (options_.profile_each) {
      word_profile_.DropEmptyLevels();
      const FirstWord& word = first_words_[plan_.Word(task)];
      profile_.by_first_word.push_back({word.position, *word.word, std::move(word_profile_)});
    }
    word_profile_ = SearchProfile();
  }

  void Emit(std::size_t task, std::string& buffer, std::uint64_t squares, bool task_end) {
    const std::size_t w = plan_.Word(task);
    const std::uint64_t position = first_words_[w].position;
    total_ += squares;
    if (task_end) last_ended_ = task;
    if (task_end && options_.profile) CountTask(task);
    if (weights_) out_.WorkDone(weights_->Share());
    if (plan_.pieces == 1) {
      writer_.Put(buffer, position);
      out_.Progress(task + (task_end ? 1 : 0), first_words_.size(), total_);
      return;
    }
    const bool not_run = task_end && task_state_[task] == kNotRun;
    text_.clear();
    if (open_word_ != w && !not_run) {
      open_word_ = w;
      open_.emplace(options_.format, *first_words_[w].word);
      OpenReport(*open_, text_, *first_words_[w].word, rows_, options_);
    }
    if (open_word_ == w) PutSquares(*open_, buffer, squares, grid_bytes_, text_, writer_, position);
    const bool word_over = task_end && (task_state_[task] != kComplete || plan_.LastPiece(task));
    if (word_over && open_word_ == w) {
      const WordState& state = words_[w];
      open_->Close(text_, Timed() ? state.end.load() - state.start : 0,
                   task_state_[task] == kComplete);
    }
    writer_.Put(text_, position);  // even empty: the sink looks after its output then
    out_.Progress(w + (task_end && plan_.LastPiece(task) ? 1 : 0), first_words_.size(), total_);
  }

  const BulkContext& context_;
  const SizeRows& rows_;
  const BulkOptions& options_;
  const std::vector<FirstWord> first_words_;
  BulkSink& out_;
  LineWriter writer_;
  const int size_;
  const std::size_t grid_bytes_;  // a square's rows with their line ends
  TaskPlan plan_;
  std::vector<std::uint8_t> task_state_;
  std::unique_ptr<WordState[]> words_;
  std::unique_ptr<WorkWeights> weights_;  // with weigh_progress
  // Each worker's engine, and the first word it is set up for.
  std::vector<FastEngine> engines_;
  std::vector<std::size_t> engine_word_;
  std::vector<std::vector<const RowTrie*>> tries_;
  EngineBounds bounds_;
  // The writer's state: the squares written, the first word whose lines have begun and its
  // report, the last task ended.
  std::uint64_t total_ = 0;
  std::size_t open_word_ = static_cast<std::size_t>(-1);
  std::optional<FirstWordReport> open_;
  std::size_t last_ended_ = 0;
  std::string text_;
  // With options.profile: each task's counts until its end is written, those of the first
  // word being written, and the run's.
  TaskProfiles task_profiles_;
  SearchProfile word_profile_;
  RunProfile profile_;
};

}  // namespace

int ProfileLevels(int n, const BulkOptions& options) {
  return options.double_squares ? n * (n - 1) : n * (n - 1) / 2;
}

int RunThreads(const BulkOptions& options) {
  const int limit = platform::ThreadPool::Shared().ThreadLimit();
  return options.threads > 0 ? std::min(options.threads, limit) : limit;
}

FirstWordOrder OrderOfFirstWords(const std::vector<const std::vector<std::string>*>& lists,
                                 const BulkOptions& options) {
  return RangeOfFirstWords(lists, ChoiceOfFirstWords(options));
}

const dictionary::TDic& RunDictionary(const BulkContext& context) {
  if (context.dic->IndexStale) context.dic->BuildLetterIndex();  // as SetRange would
  return *context.dic;
}

FirstWordChoice ChoiceOfFirstWords(const BulkOptions& options) {
  return {.shard_index = options.shard_index,
          .shard_count = options.shard_count,
          .from = options.from,
          .to = options.to};
}

BulkResult BulkSearchWord(const BulkContext& context, std::string_view first_word,
                          const BulkOptions& options, BulkSink& out) {
  BulkResult result;
  const std::int64_t start = Now(context);
  const SizeRows rows(RunDictionary(context), static_cast<int>(first_word.size()),
                      ListLetters(first_word, options), RunThreads(options),
                      options.double_squares);
  if (!rows.ok()) return result;
  result.taken = true;
  out.SetPlain(!rows.alphabet().HasHighBytes() && !HasHighBytes(first_word));
  FirstWordReport report(options.format, first_word);
  std::string text;
  OpenReport(report, text, first_word, rows, options);
  out.Write(text);
  text.clear();
  if (first_word.size() == 1) {
    if (OneLetterSquare(first_word, rows, options)) {
      report.Square(text, std::string(first_word).append("\n"));
    }
    out.Write(text);
    text.clear();
  } else {
    result.complete =
        WordRun(context, first_word, rows, options, report, out).Run(result.profile.all);
  }
  result.squares = report.squares();
  result.profile.levels = ProfileLevels(static_cast<int>(first_word.size()), options);
  result.complete = result.complete && !StopRequested(context.stop);
  // One word's count line is given even when stopped: it is what was found, and the tool
  // says that the output is incomplete.
  report.Close(text, Now(context) - start, /*whole=*/true);
  out.Write(text);
  return result;
}

BulkEstimate EstimateAll(const BulkContext& context, int size, const BulkOptions& options,
                         const EstimateOptions& estimate) {
  BulkEstimate result;
  const auto start = std::chrono::steady_clock::now();
  const SizeRows rows(RunDictionary(context), size, kLetters, estimate.threads,
                      options.double_squares);
  if (!rows.ok()) return result;
  result.taken = true;
  std::vector<const std::vector<std::string>*> lists;
  for (const char letter : kLetters) lists.push_back(&rows.List(letter).Words());
  const std::vector<FirstWord> first_words = ChooseFirstWords(lists, ChoiceOfFirstWords(options));
  const double prepare =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (first_words.empty() || size == 1) {
    // No tree below the first words: a single letter is a square by itself or none.
    TreeEstimate& exact = result.estimate;
    exact.roots = first_words.size();
    exact.threads = estimate.threads;
    for (const FirstWord& word : first_words) {
      if (OneLetterSquare(*word.word, rows, options)) ++exact.squares.mean;
    }
    exact.prepare_seconds = prepare;
    return result;
  }
  const auto set_up = [&](FastEngine& engine, std::uint64_t root) {
    return SetUpFirstWord(engine, first_words, root, rows, options);
  };
  result.estimate =
      EstimateTree<FastEngine>(first_words.size(), set_up, SquareWalk(size, options), estimate);
  result.estimate.prepare_seconds = prepare;
  return result;
}

BulkResult BulkSearchAll(const BulkContext& context, int size, const BulkOptions& options,
                         BulkSink& out) {
  BulkResult result;
  const SizeRows rows(RunDictionary(context), size, kLetters, RunThreads(options),
                      options.double_squares);
  if (!rows.ok()) return result;
  result.taken = true;
  out.SetPlain(!rows.alphabet().HasHighBytes());
  std::vector<const std::vector<std::string>*> lists;
  for (const char letter : kLetters) lists.push_back(&rows.List(letter).Words());
  AllRun run(context, size, rows, options, ChooseFirstWords(lists, ChoiceOfFirstWords(options)),
             out);
  result.complete = run.Run(result);
  result.profile.levels = ProfileLevels(size, options);
  result.order = OrderOfFirstWords(lists, options);
  return result;
}

}  // namespace tessellon::search
