/*
 * Turns the grid options and the square options into one ShapePlan, or throws UsageError when they
 * do not go together. PlanShapes first refuses wrong combinations, then settles a lone --include
 * and the --rows that amounts to --double, and last picks the kind of the request. ParsePattern
 * hands it rows of one length, none empty, so that comparing the number of rows with the length of
 * the first is enough to tell a square. A caller has to look at grid and plain_double first: the
 * request is filled in completely only when grid is set.
 */
#include "cli/shape_options.h"

#include "cli/tool_main.h"
#include "platform/ascii.h"

namespace tessellon::cli {

// There is one row from the start and each '/' opens another, so "ab/c." gives "AB" and "C.",
// while "", "/AB" and "AB/" each leave an empty row and are refused. The result therefore has at
// least one row, which lets PlanShapes read the first without a test.
std::vector<std::string> ParsePattern(const std::string& pattern) {
  std::vector<std::string> rows(1);
  for (const char c : pattern) {
    if (c == '/') {
      rows.emplace_back();
    } else if (platform::IsAsciiUpper(platform::UpperAscii(c)) || c == '.') {
      rows.back().push_back(platform::UpperAscii(c));
    } else {
      throw UsageError(
          "--pattern takes only letters A to Z, '.' for a free cell and '/' "
          "between rows");
    }
  }
  for (const std::string& row : rows) {
    if (row.empty()) throw UsageError("--pattern has an empty row");
    if (row.size() != rows[0].size()) throw UsageError("--pattern has rows of different lengths");
    if (row.size() > 255) throw UsageError("--pattern rows hold at most 255 letters");
  }
  if (rows.size() > 255) throw UsageError("--pattern has at most 255 rows");
  return rows;
}

ShapePlan PlanShapes(const ShapeOptions& shapes, const SquareChoice& square,
                     const std::vector<std::string>& words) {
  using Kind = search::ShapeRequest::Kind;
  ShapePlan plan;
  if (!shapes.Any()) return plan;
  if (!square.fast_engine) {
    throw UsageError("--rows, --pattern, --include, --distinct and --cube need the fast engine");
  }
  const bool pattern = !shapes.pattern.empty();
  if (shapes.cube && square.double_squares) throw UsageError("--cube does not go with --double");
  if (shapes.cube && (shapes.rows > 0 || pattern)) {
    throw UsageError("--cube takes a WORD or --all N, not --rows or --pattern");
  }
  if (pattern && shapes.rows > 0) throw UsageError("--pattern gives the rows: no --rows with it");
  if (pattern && (square.words > 0 || square.all_size > 0)) {
    throw UsageError("--pattern replaces WORD and --all");
  }
  if (shapes.distinct && (square.double_squares || shapes.rows > 0)) {
    throw UsageError(
        "--distinct is for symmetric squares and cubes (the words of double "
        "squares and rectangles differ unless --repeats)");
  }
  if (square.repeats && !square.double_squares && shapes.rows == 0 && !pattern) {
    throw UsageError("--repeats needs --double, --rows or --pattern");
  }
  std::string include = shapes.include;
  for (char& c : include) {
    c = platform::UpperAscii(c);
    if (!platform::IsAsciiUpper(c)) throw UsageError("--include needs a word of letters A to Z");
  }
  if (!shapes.include.empty() && include.size() > 255) {
    throw UsageError("--include needs a word of 1 to 255 letters");
  }
  // A lone --include sets the size itself: --include cat asks for all_size 3, the length of the
  // word.
  if (square.words == 0 && square.all_size == 0 && !pattern) {
    if (include.empty()) throw UsageError("no WORD given");
    plan.include_alone = true;
  }
  search::ShapeRequest& request = plan.request;
  request.include = include;
  request.all_size = square.all_size > 0  ? square.all_size
                     : plan.include_alone ? static_cast<int>(include.size())
                                          : 0;
  // With --rows 5, words all of 5 letters (or --all 5) take the square tools; a single word of 6
  // letters sends the whole run to the rectangles below. An --include word rules this path out.
  // The early return leaves grid unset and passes by the --format report check at the end, so a
  // report stays possible here.
  if (shapes.rows > 0 && include.empty()) {
    // M rows of M letters: the double squares, as --double finds them.
    bool square_shape = square.all_size == 0 || square.all_size == shapes.rows;
    for (const std::string& word : words) {
      square_shape = square_shape && word.size() == static_cast<std::size_t>(shapes.rows);
    }
    if (square_shape) {
      plan.plain_double = true;
      return plan;
    }
  }

  if (shapes.cube) {
    request.kind = Kind::kCube;
    request.distinct = shapes.distinct;
  } else if (pattern) {
    request.pattern = ParsePattern(shapes.pattern);
    const std::size_t rows = request.pattern.size();
    const std::size_t n = request.pattern[0].size();
    if (rows == n && !square.double_squares) {
      // A symmetric square reads the same across and down, so mirror cells must agree. "AB/C." has
      // B in row 1, column 2 and C in row 2, column 1, and is refused; with --double the same
      // pattern becomes a rectangle of 2 rows.
      const std::string clash = search::PatternMirrorClash(request.pattern);
      if (!clash.empty()) {
        throw UsageError("--pattern gives the mirror cells " + clash +
                         " different letters (use --double for a double square)");
      }
      request.kind = Kind::kSymmetricSquare;
      request.distinct = shapes.distinct;
    } else {
      if (rows != n && square.double_squares) {
        throw UsageError("--double needs a square pattern (as many rows as letters a row)");
      }
      request.kind = Kind::kRectangle;
      request.rows = static_cast<int>(rows);
      request.distinct = !square.repeats;
    }
  } else if (shapes.rows > 0) {
    if (square.double_squares) {
      throw UsageError(
          "--double makes squares: --rows M goes with it only for words of M "
          "letters");
    }
    request.kind = Kind::kRectangle;
    request.rows = shapes.rows;
    request.distinct = !square.repeats;
  } else if (square.double_squares) {
    // Only --include leads here: with --double, the other grid options have been refused or
    // handled above.
    request.kind = Kind::kRectangle;
    request.rows = 0;  // the first word's length: filled in per run
    request.distinct = !square.repeats;
  } else {
    request.kind = Kind::kSymmetricSquare;
    request.distinct = shapes.distinct;
  }
  // SquareChoice's format starts as kReport, so a report is refused only when --format asked for
  // it; otherwise the line below puts squares in its place.
  if (square.format_given && square.format == search::OutputFormat::kReport) {
    throw UsageError(
        "--format report is for the square searches; --rows, --pattern, "
        "--include, --distinct and --cube write squares or count");
  }
  plan.format = square.format_given ? square.format : search::OutputFormat::kSquares;
  plan.grid = true;
  return plan;
}

}  // namespace tessellon::cli
