#include "search/bulk_search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "search/candidate_list.h"
#include "search/fast_search.h"
#include "search/ordered_run.h"
#include "search/report.h"
#include "search/search_host.h"
#include "search/size_rows.h"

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

// The report's opening lines: the heading, a count per row 2..n, an empty line. For double
// squares: their heading, a count per column 1..n (the words that begin with its letter)
// and one for the rows (every word), an empty line.
void AppendHead(std::string& out, std::string_view first_word, const SizeRows& rows,
                const BulkOptions& options) {
  ReportText report(out);
  if (!options.double_squares) {
    report.Heading(first_word);
    for (std::size_t k = 1; k < first_word.size(); ++k) {
      report.Count(rows.List(first_word[k]).Count(), first_word[k]);
    }
  } else {
    out.append(options.repeats ? kDoubleRepeatsHeadingStart : kDoubleHeadingStart)
        .append(first_word)
        .push_back('\n');
    for (const char letter : first_word) report.Count(rows.List(letter).Count(), letter);
    if (first_word.size() > 1) {
      AppendRowsCount(out, rows.WholeCount(), first_word.size());
      out.push_back('\n');
    }
  }
  report.EmptyLine();
}

// A double square of one letter is its first row, if that is a word, read across and down:
// one word twice, so only with repeats.
bool OneLetterDoubleSquare(std::string_view first_word, const SizeRows& rows,
                           const BulkOptions& options) {
  const std::vector<std::string>& list = rows.List(first_word[0]).Words();
  return options.repeats && std::find(list.begin(), list.end(), first_word) != list.end();
}

// The letters whose lists a run needs: rows 2..n's (symmetric), or every word's and the
// columns' (double).
std::string ListLetters(std::string_view first_word, const BulkOptions& options) {
  if (options.double_squares) return std::string(kLetters).append(first_word);
  return std::string(first_word.substr(first_word.size() > 1 ? 1 : 0));
}

// Collects a task's squares: their grids one after the other (each after its number when
// `numbered`), or only their number. `number` counts on from squares found before.
template <bool kCounting>
struct TaskVisitor {
  static constexpr bool kCountOnly = kCounting;

  bool Square(const char* grid) {
    ++number;
    if (numbered) ReportText(out->text).SquareNumber(number);
    out->text.append(grid, grid_bytes);
    ++out->squares;
    out->MaybeSpill();
    return out->abandoned();
  }
  void Count(int found) {
    number += static_cast<std::uint64_t>(found);
    out->squares += static_cast<std::uint64_t>(found);
  }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return out->Poll() || StopRequested(stop); }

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
// The pieces of a first word's double-square search on several threads (by row 2's fillings).
constexpr std::size_t kPiecesPerFirstWord = 32;
// Pieces of output a bulk run writes at once (of whole lines).
constexpr std::size_t kWriteBytes = 1 << 20;

int ThreadCount(const BulkOptions& options) { return options.threads < 1 ? 1 : options.threads; }

OrderedRunOptions RunOptions(const BulkOptions& options) {
  OrderedRunOptions run;
  run.threads = ThreadCount(options);
  if (options.square_by_square) run.piece_bytes = 1;
  return run;
}

void MakeIndex(dictionary::TDic* dic) {
  if (dic != nullptr && dic->IndexStale) dic->BuildLetterIndex();  // as SetRange would
}

const dictionary::TDic& Dictionary(const BulkContext& context) {
  static const dictionary::TDic* const empty = new dictionary::TDic;
  return context.dic != nullptr ? *context.dic : *empty;
}

}  // namespace

BulkResult BulkSearchWord(const BulkContext& context, std::string_view first_word,
                          const BulkOptions& options, BulkSink& out) {
  BulkResult result;
  const std::int64_t start = SystemNowMilliseconds();
  MakeIndex(context.dic);
  const int n = static_cast<int>(first_word.size());
  const SizeRows rows(Dictionary(context), n, ListLetters(first_word, options),
                      ThreadCount(options), options.double_squares);
  if (!rows.ok()) return result;
  result.taken = true;
  out.SetPlain(!rows.alphabet().HasHighBytes() && !HasHighBytes(first_word));
  const OutputFormat format = options.format;
  std::string text;
  if (format == OutputFormat::kReport) AppendHead(text, first_word, rows, options);
  out.Write(text);

  std::uint64_t total = 0;
  if (n == 1) {
    // A single letter is a square by itself.
    total = options.double_squares ? OneLetterDoubleSquare(first_word, rows, options) : 1;
    text.clear();
    if (total == 1 && format == OutputFormat::kReport) ReportText(text).SquareNumber(1);
    if (total == 1 && format != OutputFormat::kCount) text.append(first_word).push_back('\n');
    out.Write(text);
  } else {
    std::vector<const RowTrie*> tries;
    if (!options.double_squares) rows.RowTries(first_word, tries);
    const char row_end = format == OutputFormat::kSquares ? ' ' : '\n';
    const DoubleRules rules{.repeats = options.repeats};
    auto reset = [&](FastEngine& engine) {
      if (options.double_squares) {
        engine.ResetDouble(first_word, rows.WholeTree(), rows.alphabet(), row_end, rules);
      } else {
        engine.Reset(first_word, tries, rows.alphabet(), row_end);
      }
    };
    const int threads = ThreadCount(options);
    std::vector<FastEngine> engines(static_cast<std::size_t>(threads));
    FastEngine& first = engines[0];
    reset(first);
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
        if (first.Stopped()) reset(first);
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
        reset(engine);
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
    const TaskEmit emit = [&](std::size_t task, std::string& buffer, std::uint64_t squares,
                              bool task_end) {
      if (format == OutputFormat::kReport) {
        // The squares are numbered here, in output order.
        text.clear();
        ReportText report(text);
        for (std::size_t at = 0; at < buffer.size(); at += grid_bytes) {
          report.SquareNumber(++total);
          text.append(buffer, at, grid_bytes);
          if (text.size() >= kWriteBytes) {
            out.Write(text);
            text.clear();
          }
        }
        out.Write(text);
      } else {
        total += squares;
        out.Write(buffer);
      }
      out.Progress(task + (task_end ? 1 : 0), tasks, total);
    };
    if (first.Viable()) result.complete = RunInOrder(tasks, RunOptions(options), work, emit);
  }
  result.complete = result.complete && !StopRequested(context.stop);

  text.clear();
  if (format == OutputFormat::kCount) {
    text.append(first_word).push_back('\t');
    AppendDecimal(text, total);
    text.push_back('\n');
  } else if (format == OutputFormat::kReport) {
    ReportText(text).Closing(total, SystemNowMilliseconds() - start);
  }
  out.Write(text);
  return result;
}

BulkResult BulkSearchAll(const BulkContext& context, int size, const BulkOptions& options,
                         BulkSink& out) {
  BulkResult result;
  MakeIndex(context.dic);
  const SizeRows rows(Dictionary(context), size, kLetters, ThreadCount(options),
                      options.double_squares);
  if (!rows.ok()) return result;
  result.taken = true;
  out.SetPlain(!rows.alphabet().HasHighBytes());
  struct FirstWord {
    std::uint64_t position;
    const std::string* word;
  };
  std::vector<FirstWord> first_words;
  std::uint64_t position = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (const std::string& word : rows.List(letter).Words()) {
      if (position % options.shard_count == options.shard_index &&
          (options.from.empty() || CompareCaseInsensitive(word, options.from) >= 0) &&
          (options.to.empty() || CompareCaseInsensitive(word, options.to) <= 0)) {
        first_words.push_back({position, &word});
      }
      ++position;
    }
  }

  const OutputFormat format = options.format;
  const int threads = ThreadCount(options);
  // The tasks: each first word's search, or for double squares on several threads each
  // first word's in pieces (a few first words can hold most of the work): piece p of P
  // takes the p-th P-th of the word's fillings of row 2, in order.
  const std::size_t pieces =
      options.double_squares && threads > 1 && size >= 3 ? kPiecesPerFirstWord : 1;
  const std::size_t tasks = first_words.size() * pieces;
  // A first word in one task: its task gives its lines whole (numbered and with the word's
  // opening and closing lines). In pieces: they give their squares' grids, or for counts only
  // their number, and the emit numbers them and adds each first word's lines.
  const bool whole = pieces == 1;
  struct WordFillings {
    std::once_flag listed;
    std::vector<std::uint8_t> codes;
    std::atomic<std::size_t> pieces_left{0};
  };
  std::unique_ptr<WordFillings[]> fillings;
  if (pieces > 1) {
    fillings = std::make_unique<WordFillings[]>(first_words.size());
    for (std::size_t w = 0; w < first_words.size(); ++w) fillings[w].pieces_left = pieces;
  }
  // What became of each task (kNotRun, kStopped, kComplete), for its emit at the end; and
  // each first word's search time, for the report: from its first piece's start to the end
  // of the last of its pieces.
  enum : std::uint8_t { kNotRun, kStopped, kComplete };
  std::vector<std::uint8_t> task_state(tasks, kNotRun);
  const bool timed = !whole && format == OutputFormat::kReport;
  std::vector<std::int64_t> word_start(timed ? first_words.size() : 0);
  std::unique_ptr<std::atomic<std::int64_t>[]> word_end;
  if (timed) word_end = std::make_unique<std::atomic<std::int64_t>[]>(first_words.size());

  std::vector<FastEngine> engines(static_cast<std::size_t>(threads));
  std::vector<std::size_t> engine_word(engines.size(), first_words.size());
  std::vector<std::vector<const RowTrie*>> tries(engines.size());
  const char row_end = format == OutputFormat::kSquares ? ' ' : '\n';
  const TaskWork work = [&](std::size_t task, int worker, TaskOutput& output) {
    if (StopRequested(context.stop)) return false;
    const std::int64_t start = SystemNowMilliseconds();
    const std::size_t w = task / pieces;
    const std::size_t piece = task % pieces;
    const std::string& word = *first_words[w].word;
    const bool numbered = whole && format == OutputFormat::kReport;
    if (numbered) AppendHead(output.text, word, rows, options);
    if (timed && piece == 0) word_start[w] = start;
    bool complete = true;
    std::uint64_t squares = 0;
    if (size == 1) {
      // One letter: itself (a double square only with repeats; it is its own transpose).
      if (!options.double_squares || options.repeats) {
        if (numbered) ReportText(output.text).SquareNumber(1);
        if (format != OutputFormat::kCount) output.text.append(word).push_back('\n');
        ++output.squares;
        squares = 1;
      }
    } else {
      const auto index = static_cast<std::size_t>(worker);
      FastEngine& engine = engines[index];
      if (engine_word[index] != w) {
        if (options.double_squares) {
          engine.ResetDouble(word, rows.WholeTree(), rows.alphabet(), row_end,
                             {.repeats = options.repeats, .one_orientation = true});
        } else {
          rows.RowTries(word, tries[index]);
          engine.Reset(word, tries[index], rows.alphabet(), row_end);
        }
        engine_word[index] = w;
      }
      if (!engine.Viable()) {
        // No square.
      } else if (whole) {
        complete = SearchTask(engine, nullptr, 0, format, numbered, context.stop, output, squares);
      } else {
        WordFillings& mine = fillings[w];
        // Row 2 is one row: listing it is quick, and never stopped half-way.
        std::call_once(mine.listed, [&] {
          PrefixCollector collector;
          engine.EnumeratePrefixes(2, collector);
          mine.codes.swap(collector.all);
        });
        const std::size_t length = static_cast<std::size_t>(engine.PrefixLength(2));
        const std::size_t count = mine.codes.size() / length;
        for (std::size_t p = piece * count / pieces; p < (piece + 1) * count / pieces; ++p) {
          if (StopRequested(context.stop) ||
              !SearchTask(engine, mine.codes.data() + p * length, static_cast<int>(length), format,
                          false, context.stop, output, squares)) {
            complete = false;
            break;
          }
        }
        if (complete && --mine.pieces_left == 0) std::vector<std::uint8_t>().swap(mine.codes);
      }
    }
    if (numbered) {
      ReportText(output.text).Closing(squares, SystemNowMilliseconds() - start);
    } else if (whole && format == OutputFormat::kCount && complete) {
      output.text.append(word).push_back('\t');
      AppendDecimal(output.text, squares);
      output.text.push_back('\n');
    }
    if (timed) {
      const std::int64_t now = SystemNowMilliseconds();
      std::int64_t end = word_end[w].load();
      while (end < now && !word_end[w].compare_exchange_weak(end, now)) {
      }
    }
    task_state[task] = complete ? kComplete : kStopped;
    return complete;
  };

  const std::size_t grid_bytes = static_cast<std::size_t>(size) * (size + 1);
  std::string text;      // the lines of an emit, numbered and with their words' lines
  std::string prefixed;  // the same with each line's position
  // Writes `lines` (whole lines), each after its first word's position if asked.
  auto put = [&](std::string& lines, std::size_t w) {
    if (!options.positions) {
      out.Write(lines);
      return;
    }
    std::string tag;
    AppendDecimal(tag, first_words[w].position);
    tag.push_back('\t');
    prefixed.clear();
    for (std::size_t at = 0; at < lines.size();) {
      std::size_t end = lines.find('\n', at);
      end = end == std::string::npos ? lines.size() : end + 1;
      prefixed.append(tag).append(lines, at, end - at);
      at = end;
      if (prefixed.size() >= kWriteBytes) {
        out.Write(prefixed);
        prefixed.clear();
      }
    }
    out.Write(prefixed);
  };
  std::uint64_t total = 0;
  std::size_t open_word = first_words.size();  // the first word whose lines have begun
  std::uint64_t word_squares = 0;
  std::size_t last_ended = 0;
  const TaskEmit emit = [&](std::size_t task, std::string& buffer, std::uint64_t squares,
                            bool task_end) {
    const std::size_t w = task / pieces;
    total += squares;
    if (task_end) last_ended = task;
    if (whole) {
      put(buffer, w);
      out.Progress(task + (task_end ? 1 : 0), first_words.size(), total);
      return;
    }
    const bool not_run = task_end && task_state[task] == kNotRun;
    text.clear();
    if (open_word != w && !not_run) {
      open_word = w;
      word_squares = 0;
      if (format == OutputFormat::kReport) AppendHead(text, *first_words[w].word, rows, options);
    }
    if (format == OutputFormat::kReport) {
      ReportText report(text);
      for (std::size_t at = 0; at < buffer.size(); at += grid_bytes) {
        report.SquareNumber(++word_squares);
        text.append(buffer, at, grid_bytes);
        if (text.size() >= kWriteBytes) {
          put(text, w);
          text.clear();
        }
      }
    } else {
      put(buffer, w);  // as it stands: the bulk of a long run's output
      word_squares += squares;
    }
    const bool word_over =
        task_end && (task_state[task] != kComplete || task % pieces == pieces - 1);
    if (word_over && open_word == w) {
      if (format == OutputFormat::kReport) {
        ReportText(text).Closing(word_squares, word_end[w].load() - word_start[w]);
      } else if (format == OutputFormat::kCount && task_state[task] == kComplete) {
        text.append(*first_words[w].word).push_back('\t');
        AppendDecimal(text, word_squares);
        text.push_back('\n');
      }
    }
    put(text, w);  // even empty: the sink looks after its output then
    out.Progress(w + (task_end && task % pieces == pieces - 1 ? 1 : 0), first_words.size(), total);
  };
  result.complete = RunInOrder(tasks, RunOptions(options), work, emit);
  if (!result.complete && !first_words.empty()) {
    result.resume_word = *first_words[last_ended / pieces].word;
    result.resume_position = first_words[last_ended / pieces].position;
  }
  return result;
}

}  // namespace tessellon::search
