#include "search/bulk_search.h"

#include <algorithm>
#include <cstring>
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
  std::vector<FastEngine> engines(static_cast<std::size_t>(threads));
  std::vector<std::vector<const RowTrie*>> tries(static_cast<std::size_t>(threads));
  const char row_end = format == OutputFormat::kSquares ? ' ' : '\n';
  const TaskWork work = [&](std::size_t task, int worker, TaskOutput& output) {
    if (StopRequested(context.stop)) return false;
    const std::int64_t start = SystemNowMilliseconds();
    const std::string& word = *first_words[task].word;
    std::string& buffer = output.text;
    if (format == OutputFormat::kReport) AppendHead(buffer, word, rows, options);
    bool complete = true;
    std::uint64_t squares = 0;
    if (size == 1) {
      // One letter: itself (a double square only with repeats; it is its own transpose).
      squares = options.double_squares && !options.repeats ? 0 : 1;
      if (squares == 1 && format == OutputFormat::kReport) ReportText(buffer).SquareNumber(1);
      if (squares == 1 && format != OutputFormat::kCount) buffer.append(word).push_back('\n');
    } else {
      FastEngine& engine = engines[static_cast<std::size_t>(worker)];
      if (options.double_squares) {
        engine.ResetDouble(word, rows.WholeTree(), rows.alphabet(), row_end,
                           {.repeats = options.repeats, .one_orientation = true});
      } else {
        std::vector<const RowTrie*>& row_tries = tries[static_cast<std::size_t>(worker)];
        rows.RowTries(word, row_tries);
        engine.Reset(word, row_tries, rows.alphabet(), row_end);
      }
      if (engine.Viable()) {
        complete = SearchTask(engine, nullptr, 0, format, format == OutputFormat::kReport,
                              context.stop, output, squares);
      }
    }
    if (format == OutputFormat::kReport) {
      ReportText(buffer).Closing(squares, SystemNowMilliseconds() - start);
    } else if (format == OutputFormat::kCount && complete) {
      buffer.append(word).push_back('\t');
      AppendDecimal(buffer, squares);
      buffer.push_back('\n');
    }
    return complete;
  };
  std::string prefixed;
  std::uint64_t total = 0;
  std::size_t last_ended = 0;
  const TaskEmit emit = [&](std::size_t task, std::string& buffer, std::uint64_t squares,
                            bool task_end) {
    total += squares;
    if (task_end) last_ended = task;
    if (!options.positions) {
      out.Write(buffer);
    } else {
      std::string tag;
      AppendDecimal(tag, first_words[task].position);
      tag.push_back('\t');
      prefixed.clear();
      for (std::size_t at = 0; at < buffer.size();) {
        std::size_t end = buffer.find('\n', at);
        end = end == std::string::npos ? buffer.size() : end + 1;
        prefixed.append(tag).append(buffer, at, end - at);
        at = end;
        if (prefixed.size() >= kWriteBytes) {
          out.Write(prefixed);
          prefixed.clear();
        }
      }
      out.Write(prefixed);
    }
    out.Progress(task + (task_end ? 1 : 0), first_words.size(), total);
  };
  result.complete = RunInOrder(first_words.size(), RunOptions(options), work, emit);
  if (!result.complete && !first_words.empty()) {
    result.resume_word = *first_words[last_ended].word;
    result.resume_position = first_words[last_ended].position;
  }
  return result;
}

}  // namespace tessellon::search
