#ifndef TESSELLON_CLI_SHAPE_OPTIONS_H_
#define TESSELLON_CLI_SHAPE_OPTIONS_H_

// tessellon-search's options for the grid shapes (--rows, --pattern, --include, --distinct,
// --cube): what they mean together with the square options, checked once, and the request
// each run makes of the shape searches (ShapeSearch).

#include <optional>
#include <string>
#include <vector>

#include "search/bulk_search.h"
#include "search/shape_search.h"

namespace tessellon::cli {

struct ShapeOptions {
  int rows = 0;         // --rows M; 0: not given
  std::string pattern;  // --pattern P, as given
  std::string include;  // --include WORD, as given
  bool distinct = false;
  bool cube = false;

  // True when any of them was given.
  bool Any() const { return rows > 0 || !pattern.empty() || !include.empty() || distinct || cube; }
};

// What the rest of the command line says, as far as the shapes care.
struct SquareChoice {
  bool double_squares = false;
  bool repeats = false;
  bool fast_engine = true;
  bool format_given = false;  // --format given (else a shape run writes squares)
  search::OutputFormat format = search::OutputFormat::kReport;
  int all_size = 0;       // --all N
  std::size_t words = 0;  // the WORDs given
};

// The pattern's rows in capitals. Throws UsageError for an empty row, rows of different
// lengths or characters other than letters A to Z (either case) and '.'.
std::vector<std::string> ParsePattern(const std::string& pattern);

// How the runs go: not at all through ShapeSearch (the square searches as they are,
// possibly as double squares: `plain_double` then says so), or through it with the request
// for each first word (first_word filled in per run) and the format. `words` are the WORDs
// in capitals; --rows M with words of M letters (or --all M) is --double. Throws UsageError
// for options that do not go together; `--rows 0` is refused where the option is read.
struct ShapePlan {
  bool grid = false;          // run through ShapeSearch
  bool plain_double = false;  // a double square search of the square tools (--rows n)
  search::ShapeRequest request;
  search::OutputFormat format = search::OutputFormat::kSquares;
  // A word to include alone: every square of its length, as with --all.
  bool include_alone = false;
};
ShapePlan PlanShapes(const ShapeOptions& shapes, const SquareChoice& square,
                     const std::vector<std::string>& words);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_SHAPE_OPTIONS_H_
