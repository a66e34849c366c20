#ifndef TESSELLON_SEARCH_SHAPE_SEARCH_H_
#define TESSELLON_SEARCH_SHAPE_SEARCH_H_

// The command-line tool's searches of every grid shape: rectangles, patterns of fixed
// letters, squares and cubes that must hold a word, squares of distinct words and symmetric
// cubes (all on the fast engine's row walk, fast_search.h), for one first word or pattern, or
// for every first word of a length (--all). The row walk begins from a first row, so a pattern's
// grids are those of each word that fits its first row, in order (the run's tasks, as --all's first
// words are; one such word alone is cut into prefixes as one first word is). The output forms are
// `squares` (a grid a line: its rows joined by spaces, a cube's layers joined by " / ") and
// `count`; the runs share the square searches' options (threads, shards, ranges, positions,
// streaming, stop) and give the one-thread output on any number of threads.

#include <string>
#include <vector>

#include "search/bulk_search.h"
#include "search/grid_shape.h"

namespace tessellon::search {

struct ShapeRequest {
  enum class Kind {
    kSymmetricSquare,  // n x n, row k = column k
    kRectangle,        // `rows` rows of n letters, every row and column a word
    kCube,             // n x n x n, symmetric under every reordering of the three places
  };
  Kind kind = Kind::kSymmetricSquare;
  // kRectangle: the number of rows (the first word's length gives the columns); 0: as many
  // as columns, a double square.
  int rows = 0;
  // What fixes the grid, one of: a first word (the first row; a cube's line along the third
  // axis at (0, 0)); a pattern, its rows of letters and '.' (free), all of one length; or, with
  // neither, every first word of `all_size` letters in turn.
  std::string first_word;
  std::vector<std::string> pattern;
  int all_size = 0;
  // The words of the grid all different: by default for rectangles (and double squares),
  // only when asked for symmetric squares and cubes.
  bool distinct = false;
  // Only grids that hold this word as a row or column (a line of a cube).
  std::string include;
};

// A request's grid: n letters a row (the pattern's width, all_size or the first word's
// length) and its rows (a rectangle's own, else n).
struct ShapeSides {
  int n = 0;
  int rows = 0;
};
ShapeSides SidesOf(const ShapeRequest& request);
// The shape of a request's kind with those sides. REQUIRES: both 1 or more.
GridShape MakeShape(const ShapeRequest& request, int n, int rows);

// What a level of the request's --stats profile is.
std::string ShapeLevelsText(const ShapeRequest& request);

// The label of a pattern in the count form: its rows joined by '/'.
std::string PatternLabel(const std::vector<std::string>& pattern);

// A square pattern's first pair of mirror cells with different letters, as "(r, c) and
// (c, r)" (from 1), or empty when the pattern is symmetric.
std::string PatternMirrorClash(const std::vector<std::string>& pattern);

// Runs the request. options.format must be kSquares or kCount; shard, range and positions
// apply with all_size (they choose first words). BulkResult::taken is false when the
// dictionary holds what the engine cannot take (or there is none, or the grid's sides are
// not 1 to 255 letters).
BulkResult ShapeSearch(const BulkContext& context, const ShapeRequest& request,
                       const BulkOptions& options, BulkSink& out);

// The estimate (tree_estimate.h) of the tree that ShapeSearch walks with the same arguments,
// on estimate.threads threads, without searching it.
BulkEstimate EstimateShape(const BulkContext& context, const ShapeRequest& request,
                           const BulkOptions& options, const EstimateOptions& estimate);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_SHAPE_SEARCH_H_
