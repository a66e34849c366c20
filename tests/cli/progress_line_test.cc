// The progress line's text at a terminal's width, and the terminal's width itself.

#include "cli/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace tessellon::cli {
namespace {

const ProgressFigures kFigures{.program = "tessellon-search",
                               .parts = "first words",
                               .done = 1204,
                               .total = 10230,
                               .squares = 3021877,
                               .elapsed_seconds = 5,
                               .left_seconds = 38};

TEST(ProgressTextTest, TheLongestFormThatLeavesTheLastColumnFree) {
  struct Case {
    std::size_t width;
    std::string text;
  };
  const std::string whole =
      "tessellon-search: 1204 of 10230 first words, 3021877 squares, 00:00:05, about 00:00:38 left";
  const std::string without_name = whole.substr(std::string("tessellon-search: ").size());
  const Case cases[] = {
      {0, whole},  // no terminal
      {92, whole},
      {91, without_name},  // the whole line's 91 columns would take the last one
      {80, without_name},
      {74, without_name},
      {73, "1204/10230 first words, 3021877 squares, 00:00:38 left"},
      {55, "1204/10230 first words, 3021877 squares, 00:00:38 left"},
      {54, "1204/10230, 3021877 squares, 00:00:38 left"},
      {40, "1204/10230, 00:00:38 left"},
      {26, "1204/10230, 00:00:38 left"},
      {25, "1204/10230, 00:00:38 lef"},  // none fits: the shortest, cut
      {10, "1204/1023"},
      {1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ProgressText(kFigures, c.width), c.text);
  }
}

TEST(ProgressTextTest, WithoutAnEstimateTheTimeSoFarStays) {
  ProgressFigures figures = kFigures;
  figures.done = 0;
  figures.squares = 0;
  figures.left_seconds = -1;
  EXPECT_EQ(ProgressText(figures, 0),
            "tessellon-search: 0 of 10230 first words, 0 squares, 00:00:05");
  EXPECT_EQ(ProgressText(figures, 41), "0/10230 first words, 0 squares, 00:00:05");
  EXPECT_EQ(ProgressText(figures, 30), "0/10230, 0 squares, 00:00:05");
  EXPECT_EQ(ProgressText(figures, 20), "0/10230, 00:00:05");
}

// The time left goes by the share of the work done when the run weighs it, else by the
// parts done: a heavy first part done is most of the run, not one part of many.
TEST(SecondsLeftTest, TheShareOfTheWorkOrElseThePartsDone) {
  struct Case {
    double elapsed;
    std::uint64_t done, total;
    double share;
    std::int64_t left;
  };
  const Case cases[] = {
      {10, 1, 100, -1, 990},  // by parts
      {10, 1, 100, 0.5, 10},  // by the share: the first part held half the work
      {10, 99, 100, 0.25, 30}, {10, 0, 100, 0.1, 90},  // work done before any part is written
      {10, 0, 100, -1, -1},                            // nothing to go by
      {10, 0, 100, 0, -1},     {10, 100, 100, 1, 0},
      {7, 5, 4, -1, -1},  // more done than there are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsLeft(c.elapsed, c.done, c.total, c.share), c.left)
        << c.elapsed << " s, " << c.done << " of " << c.total << ", share " << c.share;
  }
}

TEST(TerminalWidthTest, ThePseudoTerminalsColumnsAndNoneForAFile) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  for (const unsigned short columns : {80, 40, 132}) {
    const winsize size{.ws_row = 24, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(TerminalWidth(slave), columns);
  }
  const int file = open("/dev/null", O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(TerminalWidth(file), 0u);
  for (const int fd : {master, slave, file}) close(fd);
}

}  // namespace
}  // namespace tessellon::cli
