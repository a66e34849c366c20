#ifndef TESSELLON_SEARCH_BEST_SQUARES_H_
#define TESSELLON_SEARCH_BEST_SQUARES_H_

// The best squares by word level (dictionary/word_levels.h): of one first word's squares, or
// of every first word's of a length (--all), or of any grid shape (shape_search.h), the K best
// by the rarest level among their words, then the sum of their words' levels, then the order
// the search finds them in. A grid's words are its lines, each place of a line once
// (grid_shape.h): a symmetric square's n rows (its columns are the same words); a double
// square's or rectangle's rows and columns; a cube's n (n + 1) / 2 lines (every other line
// of the cube repeats one of them).
//
// The hunt runs at rising levels, from the first word's own (which it takes whatever that
// is) through each level that words have: at level L it searches only the words of at most
// L, and it stops at the first L at which K squares exist. Every square whose rarest word is
// at most L is found there, and every square not found has a word above L, so the K best
// of those found are the K best of all: the answer is exact. The levels below the last cost
// little beside it, as each has fewer words than the next. Only the levels that words of
// the square's length have are searched. Within a level, a double square's search is a
// branch and bound on the sum (level_bound.h), which drops only squares that rank after K
// found, so the answer is the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/word_levels.h"
#include "search/bulk_search.h"
#include "search/grid_shape.h"
#include "search/shape_search.h"

namespace tessellon::search {

struct RankedSquare {
  std::string rows;         // the rows, first word first, joined by single spaces
  int rarest = 0;           // the highest level among the square's words
  int sum = 0;              // the sum of their levels
  std::uint64_t order = 0;  // the place in the order the search finds them, from 0
};

// True when `a` ranks before `b`.
bool RanksBefore(const RankedSquare& a, const RankedSquare& b);

// The rarest level and the sum of the levels of a square given as its rows joined by single
// spaces: of its rows, and for a double square also of its columns.
void ScoreSquare(std::string_view rows, bool double_squares, const dictionary::WordLevels& levels,
                 int& rarest, int& sum);
// The same of a grid of `shape` in the squares form (rows joined by single spaces, layers by
// " / "): of its lines.
void ScoreGrid(const GridShape& shape, std::string_view text, const dictionary::WordLevels& levels,
               int& rarest, int& sum);

// The K best of the squares offered so far, kept as they come.
class BestOf {
 public:
  explicit BestOf(std::size_t k) : k_(k) {}
  void Offer(RankedSquare square);
  // The squares kept, best first.
  std::vector<RankedSquare> Ranked() const;
  std::uint64_t offered() const { return offered_; }

 private:
  std::size_t k_;
  std::uint64_t offered_ = 0;
  std::vector<RankedSquare> heap_;  // the worst kept on top
};

struct BestOptions {
  std::size_t k = 1;
  // The highest level to search at (kUnlistedLevel: every word).
  int max_level = dictionary::kUnlistedLevel;
  // Each level's search bounded (level_bound.h): once K squares are found, the partial
  // squares that cannot rank among the K best are dropped. Double squares only; false
  // searches each level whole.
  bool bound = true;
};

// One level of the hunt: its level and the squares found there.
struct BestStep {
  int level = 0;
  std::uint64_t squares = 0;  // with the bound: those it let through
  std::uint64_t cuts = 0;     // partial and whole squares the bound dropped
};

struct BestResult {
  // False, nothing found, when the dictionary holds words that the fast engine cannot take.
  bool taken = false;
  // False when stopped before the end: the squares are the best of those found so far.
  bool complete = true;
  std::vector<RankedSquare> squares;  // best first, at most K
  std::vector<BestStep> steps;        // the levels searched, in order
};

// The best squares of `first_word` (all_size 0) or of every first word of all_size letters.
// The dictionary in `context` is not changed; `bulk` gives the kind of square and the threads
// (its format is not used). Each level's search hands its progress on to `progress`.
BestResult BestSquares(const BulkContext& context, const dictionary::WordLevels& levels,
                       std::string_view first_word, int all_size, const BulkOptions& bulk,
                       const BestOptions& options, BulkSink* progress);
// The best grids of a shape's request (its first word, pattern or every first word of
// all_size letters; --include and --distinct as it says), at rising levels as above.
// bulk.format is not used; false `taken` as ShapeSearch's.
BestResult BestGrids(const BulkContext& context, const dictionary::WordLevels& levels,
                     const ShapeRequest& request, const BulkOptions& bulk,
                     const BestOptions& options, BulkSink* progress);

// The hunt's result as the tool writes it. kSquares: a line per square, best first: its rows
// joined by single spaces, a tab, its rarest level, a tab and the sum of its levels.
// kReport (`title` its first line):
//   title
//   "Words up to level %d: %d squares"       one line per level searched; when the bound
//                                            cut: "... %d squares ranked, %d cut by the bound"
//   ""
//   "" "#N rarest level %d, level sum %d"    and the n rows, per square, best first
//   "No solutions found"                     only when there is none
//   ""
//   "Run time (HH:MM:SS) " hh:nn:ss
void AppendBestSquares(std::string& out, const BestResult& result, OutputFormat format,
                       std::string_view title, std::int64_t elapsed_milliseconds);
// "Best K word squares starting with W, by word level", or "of N letters" for every first
// word, "double word squares" for double squares.
std::string BestTitle(std::size_t k, std::string_view first_word, int all_size,
                      bool double_squares);
// For a shape: "Best K word rectangles of M rows", "word cubes", "word squares of distinct
// words" ..., then "starting with W", "of N letters" or "of the pattern P", and "holding I"
// for --include, then ", by word level".
std::string BestGridTitle(std::size_t k, const ShapeRequest& request);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_BEST_SQUARES_H_
