// The search profile (--stats) of the square and grid runs on random small dictionaries: the
// same counts on any thread count and in both output forms, the shards' counts adding up to
// the whole run's, the first words' to the run's, a grid a node of the last level, and a
// stopped run's counts those of its whole first words, which a resumed run completes.

#include "search/search_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/bulk_search.h"
#include "search/shape_search.h"
#include "tests/search/search_test_util.h"
#include "tests/support/recording_host.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

// The shapes whose profiles are compared.
enum class Shape { kSymmetric, kDouble, kRectangle, kDistinctSquare };

struct Case {
  const char* name;
  Shape shape;
  int size;  // the first word's length
};

// Every word of `lengths` over a, b, c, d that the generator keeps (about `percent` %).
std::vector<std::string> RandomWords(std::mt19937& random, const std::vector<int>& lengths,
                                     int percent) {
  std::set<std::string> words;
  for (const int length : lengths) {
    int all = 1;
    for (int k = 0; k < length; ++k) all *= 4;
    for (int code = 0; code < all; ++code) {
      if (static_cast<int>(random() % 100) >= percent) continue;
      std::string word(static_cast<std::size_t>(length), 'a');
      for (int k = length - 1, rest = code; k >= 0; --k, rest /= 4) {
        word[k] = static_cast<char>('a' + rest % 4);
      }
      words.insert(word);
    }
  }
  return {words.begin(), words.end()};
}

// Stops the run once a line of a first word at or after `position` is written.
struct StoppingSink : tessellon::testing::TextSink {
  void Write(std::string_view bytes) override {
    TextSink::Write(bytes);
    for (std::size_t at = 0; at < bytes.size();) {
      if (std::stoull(std::string(bytes.substr(at, bytes.find('\t', at) - at))) >= position) {
        stop->store(true);
      }
      at = bytes.find('\n', at) + 1;
    }
  }
  std::atomic<bool>* stop = nullptr;
  std::uint64_t position = 0;
};

BulkResult Profiled(dictionary::TDic& dic, const Case& c, BulkOptions options,
                    tessellon::testing::TextSink& out, std::atomic<bool>* stop = nullptr) {
  options.profile = true;
  const BulkContext context{&dic, stop};
  if (c.shape == Shape::kSymmetric || c.shape == Shape::kDouble) {
    options.double_squares = c.shape == Shape::kDouble;
    return BulkSearchAll(context, c.size, options, out);
  }
  ShapeRequest request;
  request.all_size = c.size;
  if (c.shape == Shape::kRectangle) {
    request.kind = ShapeRequest::Kind::kRectangle;
    request.rows = c.size - 1;
  } else {
    request.distinct = true;
  }
  if (options.format == OutputFormat::kReport) options.format = OutputFormat::kSquares;
  return ShapeSearch(context, request, options, out);
}

BulkResult Profiled(dictionary::TDic& dic, const Case& c, const BulkOptions& options) {
  tessellon::testing::TextSink out;
  BulkResult result = Profiled(dic, c, options, out);
  EXPECT_TRUE(result.taken);
  EXPECT_TRUE(result.complete);
  return result;
}

std::string Shown(const SearchProfile& profile) {
  std::string text;
  for (const LevelCounts& level : profile.levels()) {
    text += std::to_string(level.tried) + "/" + std::to_string(level.nodes) + "/" +
            std::to_string(level.cut) + " ";
  }
  return text;
}

// Whether `counts` are `expected`, both shown when not.
::testing::AssertionResult SameCounts(const SearchProfile& counts, const SearchProfile& expected) {
  if (counts.SameCounts(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Shown(counts) << "\nagainst\n" << Shown(expected);
}

constexpr Case kCases[] = {
    {"symmetric 4 x 4", Shape::kSymmetric, 4},
    {"symmetric 5 x 5", Shape::kSymmetric, 5},
    {"double 3 x 3", Shape::kDouble, 3},
    {"double 4 x 4", Shape::kDouble, 4},
    {"rectangle 3 x 4", Shape::kRectangle, 4},
    {"distinct symmetric 4 x 4", Shape::kDistinctSquare, 4},
};

// The dictionary of a case: words of its lengths, dense enough to have squares.
std::vector<std::string> CaseWords(std::mt19937& random, const Case& c) {
  const int percent = c.size == 5 ? 20 : c.size == 4 ? 30 : 60;
  if (c.shape == Shape::kRectangle) return RandomWords(random, {c.size - 1, c.size}, percent);
  return RandomWords(random, {c.size}, percent);
}

// Calls test(c, dic, options) for each case, on a dictionary of its own and with options of
// `format` on `threads` threads (the seed is printed when a test fails).
template <class Test>
void ForEachCase(OutputFormat format, int threads, Test test) {
  tessellon::testing::SeededRandom random;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TestDictionary dic(testing::Words(CaseWords(random, c)));
    BulkOptions options;
    options.format = format;
    options.threads = threads;
    test(c, dic.dic(), options);
  }
}

TEST(SearchStatsTest, CountsDoNotDependOnThreadsFormOrShards) {
  const auto test = [](const Case& c, dictionary::TDic& dic, BulkOptions options) {
    const BulkResult whole = Profiled(dic, c, options);
    const SearchProfile& counts = whole.profile.all;
    ASSERT_FALSE(counts.levels().empty());
    EXPECT_GT(counts.Totals().nodes, 0u);
    for (const int threads : {2, 5}) {
      for (const OutputFormat format : {OutputFormat::kSquares, OutputFormat::kCount}) {
        options.threads = threads;
        options.format = format;
        const BulkResult again = Profiled(dic, c, options);
        EXPECT_TRUE(SameCounts(again.profile.all, counts))
            << threads << " threads, form " << static_cast<int>(format);
        EXPECT_EQ(again.profile.first_words, whole.profile.first_words);
      }
    }
    // Four shards add up to the whole run.
    SearchProfile sum;
    std::uint64_t first_words = 0;
    for (std::uint64_t k = 0; k < 4; ++k) {
      options.threads = static_cast<int>(1 + k);
      options.format = OutputFormat::kSquares;
      options.shard_index = k;
      options.shard_count = 4;
      const BulkResult shard = Profiled(dic, c, options);
      sum.Add(shard.profile.all);
      first_words += shard.profile.first_words;
    }
    EXPECT_TRUE(SameCounts(sum, counts));
    EXPECT_EQ(first_words, whole.profile.first_words);
  };
  ForEachCase(OutputFormat::kSquares, 1, test);
}

TEST(SearchStatsTest, LevelsFirstWordsAndGrids) {
  const auto test = [](const Case& c, dictionary::TDic& dic, BulkOptions options) {
    options.profile_each = true;
    const BulkResult result = Profiled(dic, c, options);
    const std::vector<LevelCounts>& levels = result.profile.all.levels();
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(result.profile.levels));
    // Every square is a node of the last level (the distinct squares' last cell already tests
    // its word, and a rectangle of different sides has no transpose to drop).
    EXPECT_EQ(levels.back().nodes, result.squares);
    EXPECT_GT(result.squares, 0u);
    for (std::size_t k = 0; k < levels.size(); ++k) {
      SCOPED_TRACE("level " + std::to_string(k + 1));
      // A tried letter is a node or cut; a node that is cut had no letter after it.
      EXPECT_GE(levels[k].tried, levels[k].nodes);
      EXPECT_GE(levels[k].cut, levels[k].tried - levels[k].nodes);
      if (k + 1 < levels.size()) {
        const std::uint64_t dead = levels[k].cut - (levels[k].tried - levels[k].nodes);
        EXPECT_GE(levels[k + 1].tried, levels[k].nodes - dead);
      } else {
        EXPECT_EQ(levels[k].cut, levels[k].tried - levels[k].nodes);
      }
    }
    if (c.shape == Shape::kSymmetric) {
      // Nothing but the look-ahead chooses the letters of a symmetric square.
      EXPECT_EQ(result.profile.all.Totals().tried, result.profile.all.Totals().nodes);
    }
    // The first words' counts, in order of position, add up to the run's.
    SearchProfile sum;
    std::uint64_t last = 0;
    for (const FirstWordProfile& first : result.profile.by_first_word) {
      EXPECT_TRUE(&first == &result.profile.by_first_word.front() || first.position > last);
      last = first.position;
      sum.Add(first.profile);
    }
    EXPECT_EQ(result.profile.by_first_word.size(), result.profile.first_words);
    EXPECT_TRUE(SameCounts(sum, result.profile.all));
  };
  ForEachCase(OutputFormat::kSquares, 3, test);
}

TEST(SearchStatsTest, AStoppedRunCountsItsWholeFirstWordsAndAResumedRunTheRest) {
  const auto test = [](const Case& c, dictionary::TDic& dic, BulkOptions options) {
    const BulkResult whole = Profiled(dic, c, options);
    ASSERT_GT(whole.order.size, 6u);
    std::atomic<bool> stop{false};
    StoppingSink out;
    out.stop = &stop;
    out.position = 3;
    options.positions = true;
    const BulkResult stopped = Profiled(dic, c, options, out, &stop);
    ASSERT_FALSE(stopped.complete);
    EXPECT_GT(stopped.resume_position, 3u);
    EXPECT_EQ(stopped.profile.first_words, stopped.resume_position);
    options.from = stopped.resume_word;
    const BulkResult rest = Profiled(dic, c, options);
    SearchProfile sum = stopped.profile.all;
    sum.Add(rest.profile.all);
    EXPECT_TRUE(SameCounts(sum, whole.profile.all));
    EXPECT_EQ(stopped.profile.first_words + rest.profile.first_words, whole.profile.first_words);
  };
  ForEachCase(OutputFormat::kCount, 1, test);  // a line for every first word
}

TEST(SearchStatsTest, ProfileText) {
  RunProfile profile;
  profile.levels = 3;
  LevelCounts* levels = profile.all.Levels(3);
  levels[0] = {.tried = 5, .nodes = 4, .cut = 2};
  levels[1] = {.tried = 3, .nodes = 3, .cut = 0};
  profile.first_words = 2;
  profile.by_first_word.push_back({7, "ABC", profile.all});
  EXPECT_EQ(ProfileText(profile, {.heading = "a run", .squares = 3, .seconds = 1.5, .all = true}),
            "# a run\n"
            "first_words\t2\nsquares\t3\nlevels\t3\nseconds\t1.500\n"
            "nodes\t7\ntried\t8\ncut\t2\n"
            "nodes.1\t4\ntried.1\t5\ncut.1\t2\n"
            "nodes.2\t3\ntried.2\t3\ncut.2\t0\n"
            "7\tword\tABC\n"
            "7\tnodes\t7\n7\ttried\t8\n7\tcut\t2\n"
            "7\tnodes.1\t4\n7\ttried.1\t5\n7\tcut.1\t2\n"
            "7\tnodes.2\t3\n7\ttried.2\t3\n7\tcut.2\t0\n");
}

// The heading names the levels; a grid that its first row or word fills has none.
TEST(SearchStatsTest, LevelsText) {
  EXPECT_EQ(SquareLevelsText(false, 5),
            "a level is a letter of rows 2 to 5 from the diagonal on, row by row");
  EXPECT_EQ(SquareLevelsText(true, 3), "a level is a letter of rows 2 to 3, row by row");
  EXPECT_EQ(SquareLevelsText(true, 1), "no level: the first row is the whole grid");
  EXPECT_EQ(CubeLevelsText(4),
            "a level is a letter of lines (1, 2) to (4, 4) from the diagonal on, line by line");
  EXPECT_EQ(CubeLevelsText(1), "no level: the first word is the whole cube");
}

}  // namespace
}  // namespace tessellon::search
