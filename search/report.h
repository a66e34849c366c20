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

// The run time as "hh:nn:ss": whole days and the fraction of a second dropped. A negative
// interval (a clock that went back) shows as "00:00:00".
std::string FormatRunTime(std::int64_t elapsed_milliseconds);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_REPORT_H_
