#include "search/best_squares.h"

#include <algorithm>
#include <utility>

#include "dictionary/dic.h"
#include "platform/ascii.h"
#include "search/level_bound.h"
#include "search/report.h"

namespace tessellon::search {
namespace {

using dictionary::WordLevels;

// Takes a search's squares (in the squares form, a line each) and scores them as they come.
class ScoringSink final : public BulkSink {
 public:
  ScoringSink(const WordLevels& levels, bool double_squares, BestOf& best, BulkSink* progress)
      : levels_(levels), double_squares_(double_squares), best_(best), progress_(progress) {}

  void SetPlain(bool /*plain*/) override {}
  void Write(std::string_view text) override {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      if (!line.empty()) {
        RankedSquare square;
        square.rows = line;
        square.order = found_++;
        ScoreSquare(line, double_squares_, levels_, square.rarest, square.sum);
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
  const WordLevels& levels_;
  bool double_squares_;
  BestOf& best_;
  BulkSink* progress_;
  std::uint64_t found_ = 0;
};

}  // namespace

bool RanksBefore(const RankedSquare& a, const RankedSquare& b) {
  if (a.rarest != b.rarest) return a.rarest < b.rarest;
  if (a.sum != b.sum) return a.sum < b.sum;
  return a.order < b.order;
}

void ScoreSquare(std::string_view rows, bool double_squares, const WordLevels& levels, int& rarest,
                 int& sum) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= rows.size();) {
    std::size_t end = rows.find(' ', at);
    if (end == std::string_view::npos) end = rows.size();
    words.push_back(platform::LowerAscii(rows.substr(at, end - at)));
    at = end + 1;
  }
  if (double_squares) {
    const std::size_t n = words.size();
    for (std::size_t column = 0; column < n; ++column) {
      std::string word;
      for (std::size_t row = 0; row < n; ++row) {
        word.push_back(column < words[row].size() ? words[row][column] : ' ');
      }
      words.push_back(std::move(word));
    }
  }
  rarest = 0;
  sum = 0;
  for (const std::string& word : words) {
    const int level = levels.LevelOf(word);
    rarest = std::max(rarest, level);
    sum += level;
  }
}

void BestOf::Offer(RankedSquare square) {
  ++offered_;
  if (k_ == 0) return;
  if (heap_.size() == k_) {
    if (!RanksBefore(square, heap_.front())) return;
    std::pop_heap(heap_.begin(), heap_.end(), RanksBefore);
    heap_.back() = std::move(square);
  } else {
    heap_.push_back(std::move(square));
  }
  std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
}

std::vector<RankedSquare> BestOf::Ranked() const {
  std::vector<RankedSquare> out = heap_;
  std::sort(out.begin(), out.end(), RanksBefore);
  return out;
}

BestResult BestSquares(const BulkContext& context, const WordLevels& levels,
                       std::string_view first_word, int all_size, const BulkOptions& bulk,
                       const BestOptions& options, BulkSink* progress) {
  BestResult result;
  BulkOptions squares = bulk;
  squares.format = OutputFormat::kSquares;
  squares.positions = false;
  // The levels to search at: those of the words that can fill a row, from the first word's
  // own (a square's rarest level is at least that); a level that adds no such word would
  // find the squares of the level before it again.
  const std::size_t n = all_size > 0 ? static_cast<std::size_t>(all_size) : first_word.size();
  const int lowest =
      all_size > 0 ? dictionary::kMinWordLevel : levels.LevelOf(platform::LowerAscii(first_word));
  std::vector<bool> has(dictionary::kMaxWordLevel + 1, false);
  if (all_size == 0) has[static_cast<std::size_t>(lowest)] = true;
  context.dic->VisitWords([&](std::string_view word, bool, bool, bool) {
    if (word.size() == n)
      has[static_cast<std::size_t>(std::max(lowest, levels.LevelOf(word)))] = true;
  });
  std::vector<int> ladder;
  for (int level = lowest; level <= std::min(options.max_level, dictionary::kMaxWordLevel);
       ++level) {
    if (has[static_cast<std::size_t>(level)]) ladder.push_back(level);
  }
  // No word to fill a row, or a first word above the top level asked for (its squares are
  // those of the words up to that level, all found in one search there).
  if (ladder.empty()) ladder.push_back(options.max_level);
  dictionary::TDic filtered{dictionary::TDic::WithoutDicIni{}};
  for (const int level : ladder) {
    BestOf best(options.k);
    ScoringSink sink(levels, bulk.double_squares, best, progress);
    SharedBound bound(std::max<std::size_t>(options.k, 1));
    dictionary::TDic* dic = context.dic;
    if (level < dictionary::kUnlistedLevel) {
      dictionary::KeepWordsUpToLevel(*context.dic, levels, level, filtered);
      dic = &filtered;
    }
    BulkContext at_level{dic, context.stop, context.now};
    if (options.bound && options.k > 0 && bulk.double_squares) {
      at_level.levels = &levels;
      at_level.bound = &bound;
    }
    const BulkResult run = all_size > 0 ? BulkSearchAll(at_level, all_size, squares, sink)
                                        : BulkSearchWord(at_level, first_word, squares, sink);
    if (!run.taken) return BestResult{};
    result.taken = true;
    result.steps.push_back({level, sink.found(), bound.cuts()});
    result.squares = best.Ranked();
    result.complete = run.complete;
    if (!run.complete || sink.found() >= options.k) break;
  }
  return result;
}

void AppendBestSquares(std::string& out, const BestResult& result, OutputFormat format,
                       std::string_view title, std::int64_t elapsed_milliseconds) {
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
    if (step.cuts > 0) {
      out.append(" ranked, ");
      AppendDecimal(out, step.cuts);
      out.append(" cut by the bound");
    }
    out.push_back('\n');
  }
  out.push_back('\n');
  std::uint64_t number = 0;
  for (const RankedSquare& square : result.squares) {
    out.push_back('\n');
    AppendSquareNumber(out, ++number);
    out.append(" rarest level ");
    AppendDecimal(out, static_cast<std::uint64_t>(square.rarest));
    out.append(", level sum ");
    AppendDecimal(out, static_cast<std::uint64_t>(square.sum));
    out.push_back('\n');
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

}  // namespace tessellon::search
