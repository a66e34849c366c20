/*
 * Hunts for the K best-ranked squares or grids by running a bulk search on ever larger parts of
 * the dictionary. BestSquares and BestGrids each fill a Hunt with the lowest level, the word
 * lengths, a search and a scorer, and RunHunt climbs the levels with it. At each level the search
 * writes its lines to a ScoringSink, which scores them and offers them to a BestOf that keeps K.
 * The last level's ranking becomes the result, which AppendBestSquares formats under a title from
 * BestTitle or BestGridTitle.
 */
#include "search/best_squares.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "dictionary/dic.h"
#include "platform/ascii.h"
#include "search/level_bound.h"
#include "search/report.h"

namespace tessellon::search {
namespace {

using dictionary::WordLevels;

// Scores a square or grid given in the squares form.
using Scorer = std::function<void(std::string_view line, int& rarest, int& sum)>;

// Takes a search's squares (in the squares form, a line each) and scores them as they come.
class ScoringSink final : public BulkSink {
 public:
  // Holds references to the scorer and the ranking, so both must outlive the sink. A null
  // `progress` is allowed and drops the reports.
  ScoringSink(const Scorer& score, BestOf& best, BulkSink* progress)
      : score_(score), best_(best), progress_(progress) {}

  void SetPlain(bool /*plain*/) override {}
  // Each call must bring whole lines, since a line split over two calls would be scored as two
  // squares. Nothing here is locked, so calls must come one at a time.
  void Write(std::string_view text) override {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      if (!line.empty()) {
        RankedSquare square;
        // Copies the line, as `text` belongs to the caller and the square may be kept long after
        // this call.
        square.rows = line;
        // Empty lines are passed over before this, so they take no place in the order.
        square.order = found_++;
        score_(line, square.rarest, square.sum);
        best_.Offer(std::move(square));
      }
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  void Progress(std::uint64_t tasks_done, std::uint64_t tasks, std::uint64_t squares) override {
    if (progress_ != nullptr) progress_->Progress(tasks_done, tasks, squares);
  }
  std::uint64_t found() const { return found_; }

 private:
  const Scorer& score_;
  BestOf& best_;
  BulkSink* progress_;
  std::uint64_t found_ = 0;
};

// What a hunt at rising levels searches: the level its squares start from, the lengths of
// their words, the search of one level (into a sink, on the dictionary of the context, with
// the bound of the context when it takes one) and the scoring of a square.
struct Hunt {
  int lowest = dictionary::kMinWordLevel;
  bool held = false;  // a word of that level is in every square: the lowest is searched
  std::vector<int> lengths;
  std::function<BulkResult(const BulkContext&, BulkSink&)> search;
  Scorer score;
  bool bounded = false;  // the search takes the context's bound
};

// Climbs the levels until one yields K squares, the search is stopped or no level is left. Each
// level is searched from scratch, with its own ranking.
BestResult RunHunt(const BulkContext& context, const WordLevels& levels, const Hunt& hunt,
                   const BestOptions& options, BulkSink* progress) {
  BestResult result;
  // The levels to search at: those of the words that can fill a line, from the lowest the
  // squares can have; a level that adds no such word would find the squares of the level
  // before it again.
  std::vector<bool> has(dictionary::kMaxWordLevel + 1, false);
  if (hunt.held) has[static_cast<std::size_t>(hunt.lowest)] = true;
  context.dic->VisitWords([&](std::string_view word, bool, bool, bool) {
    if (std::find(hunt.lengths.begin(), hunt.lengths.end(), static_cast<int>(word.size())) !=
        hunt.lengths.end()) {
      // Words below the lowest level are counted at it, because no search runs lower. With lowest
      // 3 and fitting words of levels 1, 2 and 5, the ladder is 3, 5.
      has[static_cast<std::size_t>(std::max(hunt.lowest, levels.LevelOf(word)))] = true;
    }
  });
  std::vector<int> ladder;
  for (int level = hunt.lowest; level <= std::min(options.max_level, dictionary::kMaxWordLevel);
       ++level) {
    if (has[static_cast<std::size_t>(level)]) ladder.push_back(level);
  }
  // A lowest level above the top level asked for: its squares are those of the words up to
  // that level, all found in one search there.
  if (ladder.empty()) ladder.push_back(options.max_level);
  // Refilled at each level from the full dictionary in the context, and used by that level's
  // search only.
  dictionary::TDic filtered{dictionary::TDic::WithoutDicIni{}};
  for (const int level : ladder) {
    // New for each level: a higher level finds the squares of the lower ones again, so a ranking
    // carried over would hold them twice.
    BestOf best(options.k);
    ScoringSink sink(hunt.score, best, progress);
    // The size is kept at 1 or more even for k = 0, where the bound is built but not handed to the
    // search.
    SharedBound bound(std::max<std::size_t>(options.k, 1));
    dictionary::TDic* dic = context.dic;
    // From kUnlistedLevel on every word counts, so the full dictionary is searched without
    // filtering it.
    if (level < dictionary::kUnlistedLevel) {
      dictionary::KeepWordsUpToLevel(*context.dic, levels, level, filtered);
      dic = &filtered;
    }
    BulkContext at_level{dic, context.stop, context.now};
    if (options.bound && options.k > 0 && hunt.bounded) {
      at_level.levels = &levels;
      at_level.bound = &bound;
    }
    const BulkResult run = hunt.search(at_level, sink);
    // A refusal at any level discards the steps and squares of the levels before it too.
    if (!run.taken) return BestResult{};
    result.taken = true;
    result.steps.push_back({level, sink.found(), bound.cuts()});
    result.squares = best.Ranked();
    result.complete = run.complete;
    // With K = 3 and finds of 1, 2 and 7 at levels 2, 4 and 5, the hunt ends at 5: a square not
    // found needs a word above 5 and so ranks after all 7. With k = 0 the first level ends it.
    if (!run.complete || sink.found() >= options.k) break;
  }
  return result;
}

}  // namespace

// Lower is better in each field: rarest 3 with sum 12 comes before rarest 4 with sum 5. Within one
// search `order` is unique, so no two squares tie and the ranking doesn't depend on how the heap
// or the sort moves them.
bool RanksBefore(const RankedSquare& a, const RankedSquare& b) {
  if (a.rarest != b.rarest) return a.rarest < b.rarest;
  if (a.sum != b.sum) return a.sum < b.sum;
  return a.order < b.order;
}

void ScoreSquare(std::string_view rows, bool double_squares, const WordLevels& levels, int& rarest,
                 int& sum) {
  // The side comes from the spaces between the rows: "CAT ARE TEN" has two, so n is 3. The shape
  // is built anew on each call; the hunts build theirs once and call ScoreGrid directly.
  const auto n = static_cast<int>(std::count(rows.begin(), rows.end(), ' ') + 1);
  ScoreGrid(double_squares ? RectangleShape(n, n) : SymmetricSquareShape(n), rows, levels, rarest,
            sum);
}

// Works in two passes: the text is first laid out into cells by layer and row, then the words are
// read back along the shape's lines, which may run in other directions than the text.
void ScoreGrid(const GridShape& shape, std::string_view text, const WordLevels& levels, int& rarest,
               int& sum) {
  // The cells' letters, read as the searches write a grid: layers joined by " / ", rows by
  // spaces (a short line leaves blanks).
  std::string cells(static_cast<std::size_t>(shape.cells), ' ');
  std::size_t at = 0;
  for (std::size_t layer = 0; layer < shape.layers.size(); ++layer) {
    // For two layers of 2 by 2, "AB CD / EF GH", the first layer ends at place 5 and this moves on
    // to 8, the 'E'.
    if (layer > 0) at += 3;  // " / "
    for (std::size_t row = 0; row < shape.layers[layer].size(); ++row) {
      if (row > 0) ++at;  // ' '
      for (const int cell : shape.layers[layer][row]) {
        // `at` moves on even past the end of the text, so cells without a letter keep their blank.
        if (at < text.size()) cells[static_cast<std::size_t>(cell)] = text[at];
        ++at;
      }
    }
  }
  rarest = 0;
  sum = 0;
  std::string word;
  for (const std::vector<int>& line : shape.lines) {
    word.clear();
    for (const int cell : line) {
      // Lower case, the same form in which the hunts look up a first word's level.
      word.push_back(platform::LowerAscii(cells[static_cast<std::size_t>(cell)]));
    }
    const int level = levels.LevelOf(word);
    // Lines of levels 2, 5 and 3 give rarest 5 and sum 10. A word that fills two lines adds its
    // level twice.
    rarest = std::max(rarest, level);
    sum += level;
  }
}

// Keeps a heap ordered by RanksBefore, whose front is the square that ranks last among those kept.
// Once K are held, a newcomer has to beat only that one.
void BestOf::Offer(RankedSquare square) {
  ++offered_;
  // Without this, an empty heap would count as full for k = 0 and front() would be called on it.
  if (k_ == 0) return;
  if (heap_.size() == k_) {
    if (!RanksBefore(square, heap_.front())) return;
    // Moves the worst square to the back, where the newcomer overwrites it.
    std::pop_heap(heap_.begin(), heap_.end(), RanksBefore);
    heap_.back() = std::move(square);
  } else {
    heap_.push_back(std::move(square));
  }
  // Needed after both branches: the newcomer stands last and is not yet part of the heap order.
  std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
}

std::vector<RankedSquare> BestOf::Ranked() const {
  // Sorts a copy, as the heap order must stay intact for later offers.
  std::vector<RankedSquare> out = heap_;
  std::sort(out.begin(), out.end(), RanksBefore);
  return out;
}

BestResult BestSquares(const BulkContext& context, const WordLevels& levels,
                       std::string_view first_word, int all_size, const BulkOptions& bulk,
                       const BestOptions& options, BulkSink* progress) {
  BulkOptions squares = bulk;
  squares.format = OutputFormat::kSquares;
  // The scorer counts places from the start of a line, so a position and tab in front would shift
  // every letter.
  squares.positions = false;
  const int n = all_size > 0 ? all_size : static_cast<int>(first_word.size());
  Hunt hunt;
  // A first word's squares hold it: their rarest level is at least its own.
  hunt.lowest =
      all_size > 0 ? dictionary::kMinWordLevel : levels.LevelOf(platform::LowerAscii(first_word));
  // Makes the first word's own level a rung of the ladder, whatever levels the dictionary's other
  // words have.
  hunt.held = all_size == 0;
  hunt.lengths = {n};
  // Set for double squares only, matching the search, which builds no bounds for symmetric ones.
  hunt.bounded = bulk.double_squares;
  // The hunt's functions capture locals by reference, which holds because RunHunt finishes before
  // this function returns.
  hunt.search = [&](const BulkContext& at_level, BulkSink& sink) {
    return all_size > 0 ? BulkSearchAll(at_level, all_size, squares, sink)
                        : BulkSearchWord(at_level, first_word, squares, sink);
  };
  // Built once here, as the scorer runs for every square found. An empty first word gives n = 0,
  // raised to 1 for the symmetric shape.
  const GridShape shape =
      bulk.double_squares ? RectangleShape(n, n) : SymmetricSquareShape(std::max(n, 1));
  hunt.score = [&](std::string_view line, int& rarest, int& sum) {
    ScoreGrid(shape, line, levels, rarest, sum);
  };
  return RunHunt(context, levels, hunt, options, progress);
}

BestResult BestGrids(const BulkContext& context, const WordLevels& levels,
                     const ShapeRequest& request, const BulkOptions& bulk,
                     const BestOptions& options, BulkSink* progress) {
  const ShapeSides sides = SidesOf(request);
  // Sides outside 1 to 255 end here with `taken` false and no steps.
  if (sides.n < 1 || sides.n > 255 || sides.rows < 1 || sides.rows > 255) return {};
  BulkOptions grids = bulk;
  grids.format = OutputFormat::kSquares;
  grids.positions = false;
  Hunt hunt;
  // A grid holds its first word, or the word it must include: its rarest level is at
  // least that word's.
  if (!request.first_word.empty()) {
    hunt.lowest = levels.LevelOf(platform::LowerAscii(request.first_word));
  }
  if (!request.include.empty()) {
    // With a first word of level 3 and an included word of level 6, the hunt starts at 6, since
    // each grid holds both.
    hunt.lowest = std::max(hunt.lowest, levels.LevelOf(platform::LowerAscii(request.include)));
  }
  hunt.held = !request.first_word.empty() || !request.include.empty();
  // Rows and columns may differ in length: 3 rows of 5 letters need words of 5 and of 3. `bounded`
  // stays false, so each level is searched without a bound.
  hunt.lengths = {sides.n, sides.rows};
  hunt.search = [&](const BulkContext& at_level, BulkSink& sink) {
    return ShapeSearch(at_level, request, grids, sink);
  };
  const GridShape shape = MakeShape(request, sides.n, sides.rows);
  hunt.score = [&](std::string_view line, int& rarest, int& sum) {
    ScoreGrid(shape, line, levels, rarest, sum);
  };
  return RunHunt(context, levels, hunt, options, progress);
}

void AppendBestSquares(std::string& out, const BestResult& result, OutputFormat format,
                       std::string_view title, std::int64_t elapsed_milliseconds) {
  // The line form uses neither the title nor the elapsed time.
  if (format != OutputFormat::kReport) {
    for (const RankedSquare& square : result.squares) {
      out.append(square.rows).push_back('\t');
      AppendDecimal(out, static_cast<std::uint64_t>(square.rarest));
      out.push_back('\t');
      AppendDecimal(out, static_cast<std::uint64_t>(square.sum));
      out.push_back('\n');
    }
    return;
  }
  out.append(title).push_back('\n');
  for (const BestStep& step : result.steps) {
    out.append("Words up to level ");
    AppendDecimal(out, static_cast<std::uint64_t>(step.level));
    out.append(": ");
    AppendDecimal(out, step.squares);
    out.append(step.squares == 1 ? " square" : " squares");
    // A step with cuts reads, for example, "Words up to level 4: 12 squares ranked, 30 cut by the
    // bound".
    if (step.cuts > 0) {
      out.append(" ranked, ");
      AppendDecimal(out, step.cuts);
      out.append(" cut by the bound");
    }
    out.push_back('\n');
  }
  out.push_back('\n');
  // Numbers the squares from 1 and ends as their count for the closing lines, 0 when there were
  // none.
  std::uint64_t number = 0;
  for (const RankedSquare& square : result.squares) {
    out.push_back('\n');
    AppendSquareNumber(out, ++number);
    out.append(" rarest level ");
    AppendDecimal(out, static_cast<std::uint64_t>(square.rarest));
    out.append(", level sum ");
    AppendDecimal(out, static_cast<std::uint64_t>(square.sum));
    out.push_back('\n');
    // A cube's " / " turns into a line holding just "/", which parts its layers.
    for (const char c : square.rows) out.push_back(c == ' ' ? '\n' : c);
    out.push_back('\n');
  }
  ReportText(out).Closing(number, elapsed_milliseconds);
}

std::string BestTitle(std::size_t k, std::string_view first_word, int all_size,
                      bool double_squares) {
  std::string title = "Best ";
  AppendDecimal(title, k);
  title += double_squares ? " double word squares " : " word squares ";
  // Gives, for example, "Best 5 double word squares of 4 letters, by word level". A positive
  // all_size takes precedence over the first word.
  if (all_size > 0) {
    title += "of ";
    AppendDecimal(title, static_cast<std::uint64_t>(all_size));
    title += " letters";
  } else {
    title += "starting with ";
    title += first_word;
  }
  title += ", by word level";
  return title;
}

std::string BestGridTitle(std::size_t k, const ShapeRequest& request) {
  std::string title = "Best ";
  AppendDecimal(title, k);
  // Each part added from here on brings its own leading space, so optional parts can drop out
  // without leaving a gap.
  switch (request.kind) {
    case ShapeRequest::Kind::kSymmetricSquare:
      title += " word squares";
      break;
    case ShapeRequest::Kind::kRectangle: {
      const ShapeSides sides = SidesOf(request);
      // A rectangle with equal sides is titled as a double word square.
      if (sides.rows == sides.n) {
        title += " double word squares";
      } else {
        title += " word rectangles of ";
        AppendDecimal(title, static_cast<std::uint64_t>(sides.rows));
        title += " rows";
      }
      break;
    }
    case ShapeRequest::Kind::kCube:
      title += " word cubes";
      break;
  }
  // For a rectangle the title doesn't mention `distinct`, even when it is set.
  if (request.distinct && request.kind != ShapeRequest::Kind::kRectangle) {
    title += " of distinct words";
  }
  // The pattern is named before a first word, and the length only when both are empty.
  if (!request.pattern.empty()) {
    title += " of the pattern ";
    title += PatternLabel(request.pattern);
  } else if (!request.first_word.empty()) {
    title += " starting with ";
    title += request.first_word;
  } else {
    title += " of ";
    AppendDecimal(title, static_cast<std::uint64_t>(request.all_size));
    title += " letters";
  }
  if (!request.include.empty()) {
    title += " holding ";
    title += request.include;
  }
  title += ", by word level";
  return title;
}

}  // namespace tessellon::search
