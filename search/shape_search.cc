#include "search/shape_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/ascii.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "search/grid_shape.h"
#include "search/ordered_run.h"
#include "search/report.h"
#include "search/size_rows.h"

namespace tessellon::search {

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Prefixes (tasks) per thread when one grid's search is shared out, and the most bytes of
// prefixes listed for it.
constexpr std::size_t kTasksPerThread = 64;
constexpr std::size_t kMostPrefixBytes = 1 << 22;

bool StopRequested(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// The words of every length a shape needs, with one alphabet and a tree per length.
class ShapeWords {
 public:
  ShapeWords(const dictionary::TDic& dic, const std::vector<int>& lengths, int threads) {
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    tries_.assign(static_cast<std::size_t>(longest) + 1, nullptr);
    rows_.resize(tries_.size());
    for (const int m : lengths) {
      if (rows_[m] != nullptr) continue;
      rows_[m] = std::make_unique<SizeRows>(dic, m, kLetters, threads, /*whole_tree=*/true);
      ok_ = ok_ && rows_[m]->ok();
    }
    if (!ok_) return;
    // One alphabet for every length: the lists' own when they agree, else one over them all
    // with trees of its own.
    const SizeRows* first = rows_[lengths[0]].get();
    bool same = true;
    for (const int m : lengths) {
      for (unsigned b = 0; b < 256 && same; ++b) {
        same = rows_[m]->alphabet().Code(static_cast<char>(b)) ==
               first->alphabet().Code(static_cast<char>(b));
      }
    }
    if (same) {
      alphabet_ = first->alphabet();
      for (const int m : lengths) tries_[m] = &rows_[m]->WholeTree();
      return;
    }
    for (const int m : lengths) alphabet_.AddWords(Words(m));
    ok_ = alphabet_.Finish();
    own_.resize(tries_.size());
    for (const int m : lengths) {
      if (tries_[m] != nullptr || !ok_) continue;
      ok_ = own_[m].Build(Words(m), m, alphabet_);
      tries_[m] = &own_[m];
    }
  }

  bool ok() const { return ok_; }
  const FastAlphabet& alphabet() const { return alphabet_; }
  const std::vector<const RowTrie*>& tries() const { return tries_; }
  // visit(word) for every word of length m in order, or of those that begin with `first`
  // when that is a letter (not '.').
  template <class Visit>
  void ForEachWord(int m, char first, Visit visit) const {
    for (const char letter : kLetters) {
      if (first != '.' && letter != first) continue;
      for (const std::string& word : rows_[m]->List(letter).Words()) visit(word);
    }
  }
  // Every word of length m, in order.
  std::vector<std::string> Words(int m) const {
    std::vector<std::string> words;
    for (const char letter : kLetters) {
      const std::vector<std::string>& list = rows_[m]->List(letter).Words();
      words.insert(words.end(), list.begin(), list.end());
    }
    return words;
  }

 private:
  std::vector<std::unique_ptr<SizeRows>> rows_;
  std::vector<RowTrie> own_;
  std::vector<const RowTrie*> tries_;
  FastAlphabet alphabet_;
  bool ok_ = true;
};

// Writes a task's grids (or, for counts, only counts them).
template <bool kCounting, bool kProfiling>
struct GridVisitor {
  static constexpr bool kCountOnly = kCounting;
  static constexpr bool kProfile = kProfiling;
  static constexpr bool kShapeAdds = true;

  // A grid, as its rows joined by spaces and a '\n' (grid_bytes of them).
  bool Square(const char* grid) {
    if (write) {
      out->text.append(tag);
      out->text.append(grid, grid_bytes);
    }
    ++out->squares;
    ++found;
    out->MaybeSpill();
    return out->abandoned();
  }
  void Count(int grids) {
    out->squares += static_cast<std::uint64_t>(grids);
    found += static_cast<std::uint64_t>(grids);
    out->MaybeSpill();
  }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return out->Poll() || StopRequested(stop); }

  TaskOutput* out = nullptr;
  const std::atomic<bool>* stop = nullptr;
  // The grids of the task (out->squares counts those of the piece not yet handed on).
  std::uint64_t found = 0;
  std::string tag;    // before each grid's line
  bool write = true;  // false: counts only
  std::size_t grid_bytes = 0;
  SearchProfile* profile = nullptr;
};

// Lists prefixes, and counts the walk to them (a small part of a search, so always).
struct PrefixCollector {
  static constexpr bool kCountOnly = false;
  static constexpr bool kProfile = true;
  static constexpr bool kShapeAdds = true;
  bool Square(const char*) { return false; }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { all.insert(all.end(), codes, codes + count); }
  bool Poll() { return StopRequested(stop) || all.size() > kMostPrefixBytes; }

  std::vector<std::uint8_t> all;
  const std::atomic<bool>* stop = nullptr;
  SearchProfile own;
  SearchProfile* profile = &own;
};

// What a request searches: its shape, words and rules, and the first words of --all.
struct ShapeWork {
  bool all = false;
  bool cube = false;
  // A pattern's grids come first row by first row: the words that fit the
  // pattern's first row are the tasks (first_words), unless one alone does (first_word).
  bool pattern_rows = false;
  bool symmetric = false;
  int n = 0;
  int rows = 0;
  std::string first_word;  // the one grid's first row (not all)
  std::vector<std::string> pattern;
  std::unique_ptr<ShapeWords> words;  // null when the grid's sides are not 1 to 255 letters
  bool distinct = false;
  std::string include;  // a word some line must be
  int orientation = 0;  // n: of a double square of size n and its transpose, keep one
  std::vector<std::string> all_words;  // --all's, or those that fit the pattern's first row
  std::vector<FirstWord> first_words;

  bool ok() const { return words != nullptr && words->ok(); }
  // The tasks are first words (or first rows), not prefixes of one grid.
  bool ByFirstWords() const { return all || pattern_rows; }
};

// Whether `word` fits the first row of `pattern` (and, for a symmetric square, whose first
// column is its first row, the pattern's first column).
bool FitsFirstRow(const std::string& word, const std::vector<std::string>& pattern,
                  bool symmetric) {
  for (std::size_t j = 0; j < word.size(); ++j) {
    const char row = pattern[0][j];
    const char column = symmetric ? pattern[j][0] : '.';
    if ((row != '.' && row != word[j]) || (column != '.' && column != word[j])) return false;
  }
  return true;
}

void PrepareShape(const dictionary::TDic& dic, const ShapeRequest& request,
                  const BulkOptions& options, int threads, ShapeWork& work) {
  work.all = request.pattern.empty() && request.first_word.empty();
  const ShapeSides sides = SidesOf(request);
  const int n = sides.n;
  const int rows = sides.rows;
  if (n < 1 || n > 255 || rows < 1 || rows > 255) return;
  work.n = n;
  work.rows = rows;
  work.cube = request.kind == ShapeRequest::Kind::kCube;
  work.first_word = request.first_word;
  std::vector<int> lengths{n};
  if (rows != n) lengths.push_back(rows);
  work.words = std::make_unique<ShapeWords>(dic, lengths, threads);
  if (!work.words->ok()) return;
  work.distinct = request.distinct;
  work.include = request.include;
  work.symmetric = request.kind == ShapeRequest::Kind::kSymmetricSquare;
  work.pattern = request.pattern;
  work.orientation =
      work.all && request.kind == ShapeRequest::Kind::kRectangle && rows == n ? n : 0;
  if (work.all) work.all_words = work.words->Words(n);
  work.first_words = ChooseFirstWords({&work.all_words}, ChoiceOfFirstWords(options));
  if (!work.pattern.empty()) {
    work.words->ForEachWord(n, work.pattern[0][0], [&](const std::string& word) {
      if (FitsFirstRow(word, work.pattern, work.symmetric)) work.all_words.push_back(word);
    });
    if (work.all_words.size() == 1) {
      work.first_word = work.all_words[0];
    } else {
      work.pattern_rows = true;
      for (std::size_t k = 0; k < work.all_words.size(); ++k) {
        work.first_words.push_back({k, &work.all_words[k]});
      }
    }
  }
}

// The root of the one grid's search (no --all).
constexpr std::uint64_t kOneGrid = ~std::uint64_t{0};

// Sets `engine` up for first word `root` of an --all run, or for the one grid (kOneGrid);
// false when its search has nothing to walk.
bool SetUpGrid(FastEngine& engine, const ShapeWork& work, std::uint64_t root) {
  const std::vector<const RowTrie*>& tries = work.words->tries();
  const FastAlphabet& alphabet = work.words->alphabet();
  const std::string& first = root != kOneGrid ? *work.first_words[root].word : work.first_word;
  if (work.cube) {
    engine.ResetCube(first, *tries[work.n], alphabet, ' ', " / ", work.distinct, work.include);
    return engine.Viable();
  }
  if (engine.Owner() == &work) {
    // Set up for this work before: only the first row changes.
    engine.ResetFirstRow(first, alphabet);
    return engine.Viable();
  }
  if (work.symmetric) {
    engine.ResetSymmetric(first, *tries[work.n], alphabet, ' ', work.distinct);
  } else {
    engine.ResetRectangle(first, *tries[work.n], *tries[work.rows], work.rows, alphabet, ' ',
                          {.repeats = !work.distinct,
                           .one_orientation = work.orientation > 0,
                           .word_first_row = true});
  }
  if (!work.pattern.empty()) engine.FixLetters(work.pattern, alphabet);
  const std::string& include = work.include;
  if (!include.empty()) {
    engine.Include(include, include.size() < tries.size() ? tries[include.size()] : nullptr,
                   alphabet);
  }
  engine.SetOwner(&work);
  return engine.Viable();
}

// The letters the walk places.
int WorkLevels(const ShapeWork& work) {
  // A cube's cells (a, b, c), a <= b <= c, but those of the first word.
  if (work.cube) return work.n * (work.n + 1) * (work.n + 2) / 6 - work.n;
  return work.symmetric ? work.n * (work.n - 1) / 2 : (work.rows - 1) * work.n;
}

// How the engine walks the tree: a letter a level, as WorkLevels counts them.
TreeWalk GridWalk(const ShapeWork& work, const BulkOptions& options) {
  TreeWalk walk;
  walk.levels = WorkLevels(work);
  walk.whole_from = std::max(0, walk.levels - work.n);
  walk.count_only = options.format == OutputFormat::kCount;
  return walk;
}

void AppendCountLine(std::string& text, std::string_view label, std::uint64_t count) {
  FirstWordReport report(OutputFormat::kCount, label);
  report.Counted(count);
  report.Close(text, 0);
}

}  // namespace

std::string ShapeLevelsText(const ShapeRequest& request) {
  if (request.kind == ShapeRequest::Kind::kCube) return CubeLevelsText(SidesOf(request).n);
  return SquareLevelsText(request.kind == ShapeRequest::Kind::kRectangle, SidesOf(request).rows);
}

GridShape MakeShape(const ShapeRequest& request, int n, int rows) {
  switch (request.kind) {
    case ShapeRequest::Kind::kSymmetricSquare:
      return SymmetricSquareShape(n);
    case ShapeRequest::Kind::kRectangle:
      return RectangleShape(rows, n);
    case ShapeRequest::Kind::kCube:
      break;
  }
  return CubeShape(n);
}

ShapeSides SidesOf(const ShapeRequest& request) {
  const bool all = request.pattern.empty() && request.first_word.empty();
  ShapeSides sides;
  sides.n = !request.pattern.empty() ? static_cast<int>(request.pattern[0].size())
            : all                    ? request.all_size
                                     : static_cast<int>(request.first_word.size());
  sides.rows =
      request.kind == ShapeRequest::Kind::kRectangle
          ? (!request.pattern.empty() ? static_cast<int>(request.pattern.size()) : request.rows)
          : sides.n;
  if (sides.rows == 0) sides.rows = sides.n;
  return sides;
}

std::string PatternLabel(const std::vector<std::string>& pattern) {
  std::string label;
  for (std::size_t r = 0; r < pattern.size(); ++r) {
    if (r > 0) label.push_back('/');
    label.append(pattern[r]);
  }
  return label;
}

std::string PatternMirrorClash(const std::vector<std::string>& pattern) {
  for (std::size_t r = 0; r < pattern.size(); ++r) {
    for (std::size_t c = r + 1; c < pattern[r].size() && c < pattern.size(); ++c) {
      const char a = pattern[r][c];
      const char b = pattern[c][r];
      if (a != '.' && b != '.' && a != b) {
        std::string clash = "(";
        clash += std::to_string(r + 1) + ", " + std::to_string(c + 1) + ") and (";
        clash += std::to_string(c + 1) + ", " + std::to_string(r + 1) + ")";
        return clash;
      }
    }
  }
  return {};
}

namespace {

// ShapeSearch of the prepared work.
BulkResult SearchWork(const BulkContext& context, const ShapeRequest& request,
                      const BulkOptions& options, const ShapeWork& prepared, BulkSink& out) {
  BulkResult result;
  const int threads = RunThreads(options);
  const bool all = prepared.all;
  const bool by_first_words = prepared.ByFirstWords();
  const int n = prepared.n;
  const ShapeWords& words = *prepared.words;
  const std::vector<FirstWord>& first_words = prepared.first_words;
  result.taken = true;
  out.SetPlain(!words.alphabet().HasHighBytes());
  const bool counting = options.format == OutputFormat::kCount;
  std::unique_ptr<WorkWeights> weights;
  if (by_first_words && options.weigh_progress && !first_words.empty()) {
    const auto set_up = [&](FastEngine& engine, std::uint64_t root) {
      return SetUpGrid(engine, prepared, root);
    };
    const TreeWalk walk = GridWalk(prepared, options);
    weights = std::make_unique<WorkWeights>(
        EstimateEachRoot<FastEngine>(first_words.size(), set_up, walk,
                                     ProbesPerRoot(first_words.size()), threads, /*seed=*/1,
                                     std::chrono::steady_clock::now() + kWeighingTime),
        walk.levels);
  }

  std::vector<FastEngine> engines(static_cast<std::size_t>(threads));
  std::vector<std::size_t> engine_task(engines.size(), ~std::size_t{0});
  // One grid: the tasks are runs of consecutive prefixes of its cells.
  std::vector<std::uint8_t> prefixes;
  int prefix_length = 0;
  std::size_t per_task = 1;
  std::size_t tasks = first_words.size();
  SearchProfile listing;  // the walk that listed the prefixes
  if (!by_first_words) {
    FastEngine& first = engines[0];
    SetUpGrid(first, prepared, kOneGrid);
    engine_task[0] = 0;
    tasks = first.Viable() ? 1 : 0;
    if (threads > 1 && first.Viable()) {
      // Deeper prefixes until there are enough to share out.
      const int deepest = std::min(first.Levels() - 1, 2 * n);
      for (int d = 1; d <= deepest; ++d) {
        PrefixCollector collector;
        collector.stop = context.stop;
        first.EnumeratePrefixLevels(d, collector);
        if (first.Stopped() || collector.all.size() > kMostPrefixBytes) {
          SetUpGrid(first, prepared, kOneGrid);
          break;
        }
        prefixes.swap(collector.all);
        listing = std::move(collector.own);
        prefix_length = d;
        if (prefixes.size() / d >= kTasksPerThread * static_cast<std::size_t>(threads)) break;
      }
      if (prefix_length > 0) {
        const std::size_t count = prefixes.size() / static_cast<std::size_t>(prefix_length);
        const std::size_t most = kTasksPerThread * static_cast<std::size_t>(threads);
        per_task = std::max<std::size_t>(1, (count + most - 1) / most);
        tasks = (count + per_task - 1) / per_task;
      }
    }
  }
  const std::size_t prefix_count =
      prefix_length == 0 ? 0 : prefixes.size() / static_cast<std::size_t>(prefix_length);

  // With options.profile each task counts into its own slot until its end is written.
  std::vector<std::unique_ptr<SearchProfile>> task_profiles(options.profile ? tasks : 0);
  auto search = [&](auto& visitor, std::size_t task, std::size_t index, TaskOutput& output) {
    FastEngine& engine = engines[index];
    if constexpr (std::decay_t<decltype(visitor)>::kProfile) {
      task_profiles[task] = std::make_unique<SearchProfile>();
      visitor.profile = task_profiles[task].get();
    }
    visitor.out = &output;
    visitor.stop = context.stop;
    visitor.write = !counting;
    if (by_first_words) {
      const FirstWord& first = first_words[task];
      SetUpGrid(engine, prepared, task);
      visitor.grid_bytes = engine.GridBytes();
      if (all && options.positions) {
        AppendDecimal(visitor.tag, first.position);
        visitor.tag.push_back('\t');
      }
      engine.Search(visitor);
      if (engine.Stopped()) return false;
      if (all && counting) {
        output.text.append(visitor.tag);
        AppendCountLine(output.text, *first.word, visitor.found);
      }
      if (weights) weights->Done(task, 1.0);
      return true;
    }
    if (engine_task[index] == ~std::size_t{0}) {
      SetUpGrid(engine, prepared, kOneGrid);
      engine_task[index] = task;
    }
    visitor.grid_bytes = engine.GridBytes();
    if (prefix_length == 0) {
      engine.Search(visitor);
      return !engine.Stopped();
    }
    const std::size_t end = std::min(prefix_count, (task + 1) * per_task);
    for (std::size_t p = task * per_task; p < end; ++p) {
      if (StopRequested(context.stop)) return false;
      engine.SearchFrom(prefixes.data() + p * prefix_length, prefix_length, visitor);
      if (engine.Stopped()) return false;
    }
    return true;
  };
  const TaskWork work = [&](std::size_t task, int worker, TaskOutput& output) {
    if (StopRequested(context.stop)) return false;
    const auto index = static_cast<std::size_t>(worker);
    bool complete = false;
    if (options.profile) {
      if (counting) {
        GridVisitor<true, true> visitor;
        complete = search(visitor, task, index, output);
      } else {
        GridVisitor<false, true> visitor;
        complete = search(visitor, task, index, output);
      }
      if (!complete) task_profiles[task].reset();  // a stopped task is not counted
      return complete;
    }
    if (counting) {
      GridVisitor<true, false> visitor;
      return search(visitor, task, index, output);
    }
    GridVisitor<false, false> visitor;
    return search(visitor, task, index, output);
  };
  std::uint64_t total = 0;
  std::size_t last_ended = 0;
  RunProfile& profile = result.profile;
  profile.levels = WorkLevels(prepared);
  profile.all = std::move(listing);
  const TaskEmit emit = [&](std::size_t task, std::string& buffer, std::uint64_t squares,
                            bool task_end) {
    total += squares;
    if (task_end) last_ended = task;
    if (task_end && options.profile) {
      // In output order: a first word's (a task's) counts join the run's.
      if (const std::unique_ptr<SearchProfile> counts = std::move(task_profiles[task])) {
        profile.all.Add(*counts);
        if (all) {
          ++profile.first_words;
          if (options.profile_each) {
            profile.by_first_word.push_back(
                {first_words[task].position, *first_words[task].word, *counts});
            profile.by_first_word.back().profile.DropEmptyLevels();
          }
        }
      }
    }
    if (weights) out.WorkDone(weights->Share());
    out.Write(buffer);
    out.Progress(task + (task_end ? 1 : 0), tasks, total);
  };
  OrderedRunOptions run;
  run.threads = threads;
  if (options.square_by_square) run.piece_bytes = 1;
  result.complete = RunInOrder(tasks, run, work, emit) && !StopRequested(context.stop);
  if (!all && counting) {
    std::string text;
    AppendCountLine(
        text, request.pattern.empty() ? request.first_word : PatternLabel(request.pattern), total);
    out.Write(text);
  }
  if (all && !result.complete && !first_words.empty()) {
    result.resume_word = *first_words[last_ended].word;
    result.resume_position = first_words[last_ended].position;
  }
  result.squares = total;
  if (all) result.order = RangeOfFirstWords({&prepared.all_words}, ChoiceOfFirstWords(options));
  return result;
}

}  // namespace

BulkResult ShapeSearch(const BulkContext& context, const ShapeRequest& request,
                       const BulkOptions& options, BulkSink& out) {
  BulkResult result;
  if (context.dic == nullptr) return result;
  ShapeWork prepared;
  PrepareShape(RunDictionary(context), request, options, RunThreads(options), prepared);
  if (!prepared.ok()) return result;
  return SearchWork(context, request, options, prepared, out);
}

BulkEstimate EstimateShape(const BulkContext& context, const ShapeRequest& request,
                           const BulkOptions& options, const EstimateOptions& estimate) {
  BulkEstimate result;
  if (context.dic == nullptr) return result;
  const auto start = std::chrono::steady_clock::now();
  ShapeWork work;
  PrepareShape(RunDictionary(context), request, options, estimate.threads, work);
  if (!work.ok()) return result;
  result.taken = true;
  const double prepare =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t roots = work.ByFirstWords() ? work.first_words.size() : 1;
  if (roots == 0) {
    result.estimate.threads = estimate.threads;
    result.estimate.prepare_seconds = prepare;
    return result;
  }
  const auto set_up = [&](auto& engine, std::uint64_t root) {
    return SetUpGrid(engine, work, work.ByFirstWords() ? root : kOneGrid);
  };
  result.estimate = EstimateTree<FastEngine>(roots, set_up, GridWalk(work, options), estimate);
  result.estimate.prepare_seconds = prepare;
  return result;
}

}  // namespace tessellon::search
