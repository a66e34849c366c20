#ifndef TESSELLON_SEARCH_REPORT_H_
#define TESSELLON_SEARCH_REPORT_H_

// The lines of a search's report, spelt here once: the row-by-row run hands them to its host
// line by line, the bulk runs append them to their text with a line feed after each.
//   "Check for word squares starting with " W
//   "Check %d words starting with %s"        one line per row 2..n
//   ""
//   "" "#N" and the n rows                   per square, in the order found
//   "No solutions found"                     only when there is none
//   ""
//   "Run time (HH:MM:SS) " hh:nn:ss

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessellon::search {

inline constexpr std::string_view kHeadingStart = "Check for word squares starting with ";
// A double square's report opens with one of these instead, then a count line for each
// column and one for the rows (AppendRowsCount).
inline constexpr std::string_view kDoubleHeadingStart =
    "Check for double word squares starting with ";
inline constexpr std::string_view kDoubleRepeatsHeadingStart =
    "Check for double word squares, words may repeat, starting with ";
inline constexpr std::string_view kNoSolutionsLine = "No solutions found";
inline constexpr std::string_view kRunTimeStart = "Run time (HH:MM:SS) ";

// Each Append* adds one line without its line feed.
void AppendHeading(std::string& line, std::string_view first_word);
void AppendCount(std::string& line, std::size_t words, char letter);
// "Check %d words for rows 2 to %d"
void AppendRowsCount(std::string& line, std::size_t words, std::size_t size);
void AppendSquareNumber(std::string& line, std::uint64_t number);
void AppendRunTime(std::string& line, std::int64_t elapsed_milliseconds);
void AppendDecimal(std::string& out, std::uint64_t value);

// The report as text: each line followed by '\n', appended to `out`.
class ReportText {
 public:
  explicit ReportText(std::string& out) : out_(out) {}

  void Heading(std::string_view first_word) {
    AppendHeading(out_, first_word);
    out_.push_back('\n');
  }
  void Count(std::size_t words, char letter) {
    AppendCount(out_, words, letter);
    out_.push_back('\n');
  }
  void EmptyLine() { out_.push_back('\n'); }
  // The empty line and the number line that come before a square's rows.
  void SquareNumber(std::uint64_t number) {
    out_.push_back('\n');
    AppendSquareNumber(out_, number);
    out_.push_back('\n');
  }
  // Everything after the squares: kNoSolutionsLine when there was none, an empty line and
  // the run time.
  void Closing(std::uint64_t squares, std::int64_t elapsed_milliseconds) {
    if (squares == 0) out_.append(kNoSolutionsLine).push_back('\n');
    out_.push_back('\n');
    AppendRunTime(out_, elapsed_milliseconds);
    out_.push_back('\n');
  }

 private:
  std::string& out_;
};

// The forms of a first word's output.
enum class OutputFormat {
  kReport,   // the window's report, line for line (per first word with --all)
  kSquares,  // one square per line: its rows, first word first, joined by single spaces
  kCount,    // one line per first word: the word, a tab, the number of its squares
};

// What is searched, as the report's heading names it.
enum class SquareKind { kSymmetric, kDouble, kDoubleRepeats };

// The output of one first word in one format, as text appended to the caller's string:
//   kReport   the heading and count lines, an empty line, each square after its number,
//             the closing lines (ReportText above);
//   kSquares  each square's grid as it stands (its rows joined by blanks, a line feed after
//             the last), nothing else;
//   kCount    the word, a tab and the number of squares, nothing else.
// Every run (the row-by-row one of the window and the tool's bulk runs) writes a first word's
// output through one of these, so a format's lines are spelt here alone: a new format is a new
// case of these members. The calls of a format that has no such lines add nothing, so a run
// calls them all in order whatever the format. The object numbers the squares and counts them.
class FirstWordReport {
 public:
  FirstWordReport(OutputFormat format, std::string_view first_word)
      : format_(format), first_word_(first_word) {}

  OutputFormat format() const { return format_; }
  std::uint64_t squares() const { return squares_; }
  // The squares come numbered by the object, or only counted (squares and counts).
  bool numbered() const { return format_ == OutputFormat::kReport; }

  // The opening lines: the heading, then the count lines (of the rows' candidates, and for
  // double squares of the rows'), then the empty line.
  void Heading(std::string& out, SquareKind kind = SquareKind::kSymmetric) const;
  void Count(std::string& out, std::size_t words, char letter) const;
  void RowsCount(std::string& out, std::size_t words, std::size_t size) const;
  void EndOfHead(std::string& out) const;

  // One square: `grid` is its rows, each with its line end (a line feed in reports; in squares
  // format a blank, and a line feed after the last row).
  void Square(std::string& out, std::string_view grid) {
    ++squares_;
    if (format_ == OutputFormat::kReport) {
      ReportText(out).SquareNumber(squares_);
      out.append(grid);
    } else if (format_ == OutputFormat::kSquares) {
      out.append(grid);
    }
  }
  // `count` squares whose text, if the format has any, the caller writes as it stands
  // (REQUIRES: !numbered()).
  void Counted(std::uint64_t count) { squares_ += count; }

  // The closing lines, `elapsed_milliseconds` the first word's run time. `whole` false: the
  // search was stopped, and a count line (which would claim a number too small) is left out.
  void Close(std::string& out, std::int64_t elapsed_milliseconds, bool whole = true) const;

 private:
  OutputFormat format_;
  std::string_view first_word_;
  std::uint64_t squares_ = 0;
};

// The run time as "hh:nn:ss": whole days and the fraction of a second dropped. A negative
// interval (a clock that went back) shows as "00:00:00".
std::string FormatRunTime(std::int64_t elapsed_milliseconds);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_REPORT_H_
