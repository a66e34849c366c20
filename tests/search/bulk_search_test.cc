// The tool's bulk runs with a clock of the test's own: the run time of each first word in the
// closing lines is the clock's.

#include "search/bulk_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <vector>

#include "tests/search/search_test_util.h"

namespace tessellon::search {
namespace {

using testing::TestDictionary;
using testing::Words;

// A clock that moves on by `step` milliseconds at each reading, from any thread.
struct SteppingClock {
  std::int64_t step = 0;
  std::atomic<std::int64_t> readings{0};

  std::function<std::int64_t()> Function() {
    return [this] { return 1'000'000 + step * readings.fetch_add(1); };
  }
};

// The run times of the closing lines, in order.
std::vector<std::string> RunTimes(const std::string& text) {
  std::vector<std::string> times;
  const std::regex line("Run time \\(HH:MM:SS\\) ([0-9:]+)\n");
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    times.push_back((*it)[1]);
  }
  return times;
}

class BulkClockTest : public ::testing::Test {
 protected:
  // A run's context with `clock`.
  BulkContext Context(SteppingClock& clock) {
    BulkContext context;
    context.dic = &dic_.dic();
    context.now = clock.Function();
    return context;
  }

  TestDictionary dic_{Words({"are", "bat", "bit", "ice", "ire", "ore", "tea", "ted", "ten"})};
  tessellon::testing::TextSink out_;
};

// One first word: the clock is read at the start and at the end, and the difference shows.
TEST_F(BulkClockTest, OneFirstWordShowsTheClocksRunTime) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SteppingClock clock{.step = 3'723'000};  // 1 h 2 min 3 s
    BulkOptions options;
    options.threads = threads;
    out_.text.clear();
    ASSERT_TRUE(BulkSearchWord(Context(clock), "BIT", options, out_).taken);
    EXPECT_EQ(clock.readings.load(), 2);
    EXPECT_TRUE(out_.text.ends_with("TEN\n\nRun time (HH:MM:SS) 01:02:03\n")) << out_.text;
  }
}

// --all on one thread: each first word is timed on its own, from its start to its end.
TEST_F(BulkClockTest, EachFirstWordOfAllShowsItsOwnRunTime) {
  SteppingClock clock{.step = 61'000};
  const BulkContext context = Context(clock);
  BulkOptions options;
  options.threads = 1;
  ASSERT_TRUE(BulkSearchAll(context, 3, options, out_).taken);
  EXPECT_EQ(RunTimes(out_.text), std::vector<std::string>(9, "00:01:01"));
  EXPECT_EQ(clock.readings.load(), 18);
  // No clock for the formats that show no time.
  for (const OutputFormat format : {OutputFormat::kSquares, OutputFormat::kCount}) {
    options.format = format;
    clock.readings = 0;
    ASSERT_TRUE(BulkSearchAll(context, 3, options, out_).taken);
    EXPECT_EQ(clock.readings.load(), 0);
  }
}

// Double squares on several threads: a first word's search is in pieces, and its run time is
// from the start of its first piece to the end of the last, a number of the clock's steps.
TEST_F(BulkClockTest, AFirstWordInPiecesShowsTheClocksRunTime) {
  SteppingClock clock{.step = 60'000};
  BulkOptions options;
  options.threads = 3;
  options.double_squares = true;
  ASSERT_TRUE(BulkSearchAll(Context(clock), 3, options, out_).taken);
  const std::vector<std::string> times = RunTimes(out_.text);
  ASSERT_EQ(times.size(), 9u) << out_.text;
  const std::int64_t readings = clock.readings.load();
  for (const std::string& time : times) {
    const int minutes = std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(3, 2));
    EXPECT_EQ(time.substr(6), "00") << time;
    EXPECT_GE(minutes, 1) << time;
    EXPECT_LT(minutes, readings) << time;
  }
}

}  // namespace
}  // namespace tessellon::search
