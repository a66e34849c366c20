// A first word's output in each format: the lines that every run writes through one object.

#include "search/report.h"

#include <gtest/gtest.h>

#include <string>

namespace tessellon::search {
namespace {

// The calls a run makes, in its order: the opening lines of rows 2 and 3 (and of the rows
// for double squares), `squares` squares of BIT, the closing lines after 1 h 2 min 3.5 s.
std::string Written(OutputFormat format, SquareKind kind, int squares, bool whole = true) {
  FirstWordReport report(format, "BIT");
  std::string out;
  report.Heading(out, kind);
  report.Count(out, 2, 'I');
  report.Count(out, 5, 'T');
  if (kind != SquareKind::kSymmetric) report.RowsCount(out, 9, 3);
  report.EndOfHead(out);
  const char* grids[] = {"BIT\nICE\nTEA\n", "BIT\nICE\nTEN\n"};
  const char* lines[] = {"BIT ICE TEA\n", "BIT ICE TEN\n"};
  for (int i = 0; i < squares; ++i) {
    report.Square(out, format == OutputFormat::kSquares ? lines[i] : grids[i]);
  }
  EXPECT_EQ(report.squares(), static_cast<std::uint64_t>(squares));
  report.Close(out, 3723500, whole);
  return out;
}

TEST(FirstWordReportTest, EachFormatWritesItsOwnLines) {
  const std::string head = "Check 2 words starting with I\nCheck 5 words starting with T\n";
  struct Case {
    OutputFormat format;
    SquareKind kind;
    int squares;
    bool whole;
    std::string out;
  };
  const Case cases[] = {
      {OutputFormat::kReport, SquareKind::kSymmetric, 2, true,
       "Check for word squares starting with BIT\n" + head +
           "\n\n#1\nBIT\nICE\nTEA\n\n#2\nBIT\nICE\nTEN\n\nRun time (HH:MM:SS) 01:02:03\n"},
      {OutputFormat::kReport, SquareKind::kSymmetric, 0, false,
       "Check for word squares starting with BIT\n" + head +
           "\nNo solutions found\n\nRun time (HH:MM:SS) 01:02:03\n"},
      {OutputFormat::kReport, SquareKind::kDouble, 1, true,
       "Check for double word squares starting with BIT\n" + head +
           "Check 9 words for rows 2 to 3\n\n\n#1\nBIT\nICE\nTEA\n\nRun time (HH:MM:SS) "
           "01:02:03\n"},
      {OutputFormat::kReport, SquareKind::kDoubleRepeats, 0, true,
       "Check for double word squares, words may repeat, starting with BIT\n" + head +
           "Check 9 words for rows 2 to 3\n\nNo solutions found\n\nRun time (HH:MM:SS) 01:02:03\n"},
      {OutputFormat::kSquares, SquareKind::kSymmetric, 2, true, "BIT ICE TEA\nBIT ICE TEN\n"},
      {OutputFormat::kSquares, SquareKind::kDouble, 0, true, ""},
      {OutputFormat::kCount, SquareKind::kSymmetric, 2, true, "BIT\t2\n"},
      {OutputFormat::kCount, SquareKind::kDouble, 0, true, "BIT\t0\n"},
      // A stopped search's count would be too small: no line.
      {OutputFormat::kCount, SquareKind::kSymmetric, 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(Written(c.format, c.kind, c.squares, c.whole), c.out);
  }
}

// Squares counted, not written by the report (their text goes out as it stands), count as
// squares of the word: in the count line, and a report numbers on after them.
TEST(FirstWordReportTest, CountedSquaresCountAndNumberOn) {
  FirstWordReport counts(OutputFormat::kCount, "HEART");
  EXPECT_FALSE(counts.numbered());
  counts.Counted(40);
  counts.Counted(2);
  std::string out;
  counts.Close(out, 0);
  EXPECT_EQ(out, "HEART\t42\n");

  FirstWordReport report(OutputFormat::kReport, "A");
  EXPECT_TRUE(report.numbered());
  out.clear();
  report.Square(out, "A\n");
  report.Square(out, "A\n");
  EXPECT_EQ(out, "\n#1\nA\n\n#2\nA\n");
  EXPECT_EQ(report.squares(), 2u);
}

}  // namespace
}  // namespace tessellon::search
