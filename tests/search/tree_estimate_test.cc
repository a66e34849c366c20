// The estimates of a run's tree against the tree itself, counted by searching it whole, on
// small random dictionaries.

#include "search/tree_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "search/bulk_search.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "search/shape_search.h"
#include "search/size_rows.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using testing::TestDictionary;
using testing::Words;

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// `count` random words of `length` letters from `letters`, sorted, each once.
std::vector<std::string> RandomWords(std::mt19937& random, int length, int count,
                                     std::string_view letters) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (int p = 0; p < length; ++p) word += letters[random() % letters.size()];
    words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// The size of a tree: the letters its search places and the squares it completes.
struct Exact {
  double nodes = 0;
  double squares = 0;
};

struct Counting {
  static constexpr bool kCountOnly = false;
  bool Square(const char*) {
    ++squares;
    return false;
  }
  bool Grid(const char*) {
    ++squares;
    return false;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
  double squares = 0;
};

struct CountOnly {
  static constexpr bool kCountOnly = true;
  bool Square(const char*) { return false; }
  void Count(int) {}
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
};

// The tree of BulkSearchAll's run over every first word, searched whole.
Exact ExactSquareTree(const dictionary::TDic& dic, int n, bool double_squares) {
  const SizeRows rows(dic, n, kLetters, 1, double_squares);
  Exact exact;
  FastEngine engine;
  for (const char letter : kLetters) {
    for (const std::string& word : rows.List(letter).Words()) {
      if (double_squares) {
        engine.ResetDouble(word, rows.WholeTree(), rows.alphabet(), '\n',
                           {.repeats = false, .one_orientation = true});
      } else {
        std::vector<const RowTrie*> tries;
        rows.RowTries(word, tries);
        engine.Reset(word, tries, rows.alphabet(), '\n');
      }
      Counting counting;
      engine.Search(counting);
      exact.nodes += engine.Steps();
      exact.squares += counting.squares;
    }
  }
  return exact;
}

// The tree of rectangles of `rows` rows whose first row is each word of n letters in turn.
Exact ExactRectangleTree(const std::vector<std::string>& long_words,
                         const std::vector<std::string>& short_words, int rows, int n) {
  FastAlphabet alphabet;
  alphabet.AddWords(long_words);
  alphabet.AddWords(short_words);
  EXPECT_TRUE(alphabet.Finish());
  RowTrie long_trie;
  RowTrie short_trie;
  EXPECT_TRUE(long_trie.Build(long_words, n, alphabet));
  EXPECT_TRUE(short_trie.Build(short_words, rows, alphabet));
  Exact exact;
  FastEngine engine;  // the walk ShapeSearch runs rectangles on
  for (const std::string& word : long_words) {
    engine.ResetRectangle(word, long_trie, short_trie, rows, alphabet, ' ', {});
    Counting counting;
    engine.Search(counting);
    exact.nodes += engine.Steps();
    exact.squares += counting.squares;
  }
  return exact;
}

// The squares a run counts.
std::uint64_t RunSquares(const BulkContext& context, int n, const BulkOptions& options) {
  tessellon::testing::TextSink sink;
  BulkOptions counting = options;
  counting.format = OutputFormat::kCount;
  counting.threads = 1;
  EXPECT_TRUE(BulkSearchAll(context, n, counting, sink).taken);
  std::uint64_t total = 0;
  for (std::size_t at = sink.text.find('\t'); at != std::string::npos;
       at = sink.text.find('\t', at + 1)) {
    total += std::stoull(sink.text.substr(at + 1));
  }
  return total;
}

// Estimates with seeds 1..kSeeds: their mean must lie within four standard errors (of the
// mean, from the estimates' own spread) of the exact figure, and each estimate's own error
// must be of the size of that spread.
constexpr int kSeeds = 40;

template <class Estimate>
void ExpectUnbiased(const Exact& exact, const Estimate& estimate_with_seed) {
  std::vector<TreeEstimate> estimates;
  for (int seed = 1; seed <= kSeeds; ++seed) estimates.push_back(estimate_with_seed(seed));
  for (const bool squares : {false, true}) {
    SCOPED_TRACE(squares ? "squares" : "nodes");
    const double truth = squares ? exact.squares : exact.nodes;
    double sum = 0;
    double sum_squared = 0;
    double reported = 0;
    for (const TreeEstimate& estimate : estimates) {
      const Estimated& value = squares ? estimate.squares : estimate.nodes;
      sum += value.mean;
      sum_squared += value.mean * value.mean;
      reported += value.standard_error;
    }
    const double mean = sum / kSeeds;
    const double spread = std::sqrt(std::max(0.0, (sum_squared - sum * mean) / (kSeeds - 1)));
    EXPECT_NEAR(mean, truth, 4 * spread / std::sqrt(kSeeds) + 1e-9 * truth)
        << "exact " << truth << ", estimates' spread " << spread;
    if (spread > 1e-9 * truth) {
      const double typical = reported / kSeeds;
      EXPECT_GT(typical, spread / 2) << "the errors given understate the spread";
      EXPECT_LT(typical, spread * 2) << "the errors given overstate the spread";
    }
  }
}

EstimateOptions Probes(std::uint64_t probes, std::uint64_t seed) {
  return {.probes = probes, .seed = seed, .threads = 2, .measure = std::chrono::milliseconds(0)};
}

TEST(TreeEstimateTest, SymmetricAndDoubleEstimatesAreUnbiased) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 6; ++round) {
    const bool double_squares = round % 2 == 1;
    const int n = double_squares ? 3 + round % 4 / 2 : 4 + round % 4 / 2;
    const std::vector<std::string> words =
        RandomWords(random, n, double_squares ? 40 : 120, double_squares ? "abcd" : "abcde");
    SCOPED_TRACE("round " + std::to_string(round) + (double_squares ? " double" : " symmetric") +
                 " n " + std::to_string(n) + ", " + std::to_string(words.size()) + " words");
    TestDictionary dic(Words(words));
    const BulkContext context(&dic.dic(), nullptr);
    BulkOptions options;
    options.double_squares = double_squares;
    const Exact exact = ExactSquareTree(dic.dic(), n, double_squares);
    ASSERT_GT(exact.nodes, 0);
    // The tree counted here is the one the run walks.
    ASSERT_EQ(exact.squares, static_cast<double>(RunSquares(context, n, options)));
    ExpectUnbiased(exact, [&](int seed) {
      const BulkEstimate estimate = EstimateAll(context, n, options, Probes(400, seed));
      EXPECT_TRUE(estimate.taken);
      EXPECT_EQ(estimate.estimate.roots, static_cast<std::uint64_t>(words.size()));
      return estimate.estimate;
    });
  }
}

TEST(TreeEstimateTest, RectangleEstimatesAreUnbiased) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 4; ++round) {
    const int n = 4;
    const int rows = 3;
    const std::vector<std::string> long_words = RandomWords(random, n, 60, "abcd");
    const std::vector<std::string> short_words = RandomWords(random, rows, 30, "abcd");
    std::vector<std::string> all = long_words;
    all.insert(all.end(), short_words.begin(), short_words.end());
    std::sort(all.begin(), all.end());
    TestDictionary dic(Words(all));
    const BulkContext context(&dic.dic(), nullptr);
    std::vector<std::string> capitals;
    for (std::string word : long_words) {
      for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
      capitals.push_back(word);
    }
    std::vector<std::string> short_capitals;
    for (std::string word : short_words) {
      for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
      short_capitals.push_back(word);
    }
    const Exact exact = ExactRectangleTree(capitals, short_capitals, rows, n);
    ASSERT_GT(exact.nodes, 0);
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kRectangle;
    request.rows = rows;
    request.all_size = n;
    request.distinct = true;
    tessellon::testing::TextSink sink;
    BulkOptions counting;
    counting.format = OutputFormat::kCount;
    ASSERT_TRUE(ShapeSearch(context, request, counting, sink).taken);
    double run_squares = 0;
    for (std::size_t at = sink.text.find('\t'); at != std::string::npos;
         at = sink.text.find('\t', at + 1)) {
      run_squares += std::stod(sink.text.substr(at + 1));
    }
    ASSERT_EQ(exact.squares, run_squares);
    ExpectUnbiased(exact, [&](int seed) {
      const BulkEstimate estimate = EstimateShape(context, request, counting, Probes(400, seed));
      EXPECT_TRUE(estimate.taken);
      return estimate.estimate;
    });
  }
}

// The same seed gives the same figures on any number of threads; another seed others.
TEST(TreeEstimateTest, TheSeedFixesTheFigures) {
  tessellon::testing::SeededRandom random;
  TestDictionary dic(Words(RandomWords(random, 5, 400, "abcdef")));
  const BulkContext context(&dic.dic(), nullptr);
  BulkOptions options;
  auto lines = [&](std::uint64_t seed, int threads) {
    EstimateOptions estimate = Probes(3000, seed);
    estimate.threads = threads;
    const TreeEstimate result = EstimateAll(context, 5, options, estimate).estimate;
    EXPECT_EQ(result.threads, threads);
    std::string text = EstimateLines(result, seed);
    return text.substr(0, text.find("threads\t"));
  };
  const std::string one = lines(7, 1);
  EXPECT_NE(one.find("nodes\t"), std::string::npos) << one;
  EXPECT_EQ(lines(7, 4), one);
  EXPECT_EQ(lines(7, 1), one);
  EXPECT_NE(lines(8, 1), one);
}

// A count walks fewer steps than it places letters in the other forms: the last two rows of a
// symmetric square are counted, not placed; the estimate of the steps follows the walk.
TEST(TreeEstimateTest, StepsFollowTheRunsWalk) {
  tessellon::testing::SeededRandom random;
  TestDictionary dic(Words(RandomWords(random, 4, 150, "abcde")));
  const BulkContext context(&dic.dic(), nullptr);
  const Exact exact = ExactSquareTree(dic.dic(), 4, false);
  BulkOptions squares;
  BulkOptions counts;
  counts.format = OutputFormat::kCount;
  const TreeEstimate placed = EstimateAll(context, 4, squares, Probes(2000, 3)).estimate;
  const TreeEstimate counted = EstimateAll(context, 4, counts, Probes(2000, 3)).estimate;
  EXPECT_EQ(placed.steps.mean, placed.nodes.mean);
  EXPECT_EQ(counted.nodes.mean, placed.nodes.mean);
  EXPECT_LT(counted.steps.mean, placed.steps.mean);
  // The count walk itself, searched whole.
  const SizeRows rows(dic.dic(), 4, kLetters, 1);
  double count_steps = 0;
  for (const char letter : kLetters) {
    for (const std::string& word : rows.List(letter).Words()) {
      std::vector<const RowTrie*> tries;
      rows.RowTries(word, tries);
      FastEngine engine;
      engine.Reset(word, tries, rows.alphabet(), '\n');
      CountOnly visitor;
      engine.Search(visitor);
      count_steps += engine.Steps();
    }
  }
  ASSERT_GT(exact.nodes, count_steps);
  ExpectUnbiased({.nodes = count_steps, .squares = exact.squares}, [&](int seed) {
    TreeEstimate estimate = EstimateAll(context, 4, counts, Probes(300, seed)).estimate;
    estimate.nodes = estimate.steps;
    return estimate;
  });
}

// The shares of the work done that a run weighing its progress tells its sink.
struct ShareSink : tessellon::testing::TextSink {
  void WorkDone(double share) override { shares.push_back(share); }
  void Progress(std::uint64_t done, std::uint64_t, std::uint64_t) override {
    if (shares.size() > progress.size()) progress.push_back(done);
  }
  std::vector<double> shares;
  std::vector<std::uint64_t> progress;  // the first words written at each share
};

// One heavy first word at the head (AAAA: every row begins with A, and 64 words do) and many
// light ones: the share done after the first word is its weight, not one part of 67.
TEST(WorkWeightsTest, AHeavyFirstWordCountsForItsWork) {
  std::vector<std::string> words;
  for (const char b : std::string("abcd")) {
    for (const char c : std::string("abcd")) {
      for (const char d : std::string("abcd")) words.push_back(std::string("a") + b + c + d);
    }
  }
  for (const char* word : {"bzzz", "czzz", "dzzz"}) words.push_back(word);
  TestDictionary dic(Words(words));
  const BulkContext context(&dic.dic(), nullptr);
  for (const OutputFormat format : {OutputFormat::kCount, OutputFormat::kSquares}) {
    for (const bool double_squares : {false, true}) {
      SCOPED_TRACE(std::string(double_squares ? "double" : "symmetric") +
                   (format == OutputFormat::kCount ? " count" : " squares"));
      BulkOptions options;
      options.format = format;
      options.double_squares = double_squares;
      options.threads = 1;
      ShareSink plain;
      ASSERT_TRUE(BulkSearchAll(context, 4, options, plain).taken);
      EXPECT_TRUE(plain.shares.empty());  // only when asked for
      options.weigh_progress = true;
      ShareSink weighed;
      ASSERT_TRUE(BulkSearchAll(context, 4, options, weighed).taken);
      EXPECT_EQ(weighed.text, plain.text);
      ASSERT_FALSE(weighed.shares.empty());
      EXPECT_TRUE(std::is_sorted(weighed.shares.begin(), weighed.shares.end()));
      EXPECT_GE(weighed.shares.front(), 0.0);
      EXPECT_NEAR(weighed.shares.back(), 1.0, 1e-9);
      if (!double_squares) {
        // AAAA's squares come first; its tree is most of the run's.
        ASSERT_EQ(weighed.progress.front(), 1u);
        EXPECT_GT(weighed.shares.front(), 0.2) << "of " << words.size() << " first words";
      }
    }
  }
}

// The weights of each first word are its tree's steps, exactly so when it is walked whole.
TEST(WorkWeightsTest, EachRootsStepsAndTheSharesTheyGive) {
  tessellon::testing::SeededRandom random;
  const std::vector<std::string> words = RandomWords(random, 4, 120, "abcde");
  TestDictionary dic(Words(words));
  const SizeRows rows(dic.dic(), 4, kLetters, 1);
  std::vector<std::string> first_words;
  for (const char letter : kLetters) {
    for (const std::string& word : rows.List(letter).Words()) first_words.push_back(word);
  }
  const auto set_up = [&](FastEngine& engine, std::uint64_t root) {
    std::vector<const RowTrie*> tries;
    rows.RowTries(first_words[root], tries);
    engine.Reset(first_words[root], tries, rows.alphabet(), '\n');
    return engine.Viable();
  };
  TreeWalk whole;
  whole.levels = 6;
  whole.whole_from = 0;
  const std::vector<double> steps =
      EstimateEachRoot<FastEngine>(first_words.size(), set_up, whole, 2, 3, 5);
  ASSERT_EQ(steps.size(), first_words.size());
  double total = 0;
  for (std::size_t w = 0; w < first_words.size(); ++w) {
    FastEngine engine;
    double exact = 0;
    if (set_up(engine, w)) {
      Counting counting;
      engine.Search(counting);
      exact = engine.Steps();
    }
    EXPECT_EQ(steps[w], exact) << first_words[w];
    total += exact + 6;
  }
  WorkWeights weights(steps, 6);
  double done = 0;
  for (std::size_t w = 0; w < first_words.size(); w += 2) {
    weights.Done(w, 0.5);
    weights.Done(w, 0.5);
    done += steps[w] + 6;
    EXPECT_NEAR(weights.Share(), done / total, 1e-9) << first_words[w];
  }
  EXPECT_TRUE(WorkWeights({0.0, 0.0}, 0).empty());
  // A deadline passed: nothing probed, every first word unknown, each weighs the same.
  const std::vector<double> none = EstimateEachRoot<FastEngine>(
      first_words.size(), set_up, whole, 2, 3, 5, std::chrono::steady_clock::now());
  EXPECT_EQ(std::count(none.begin(), none.end(), -1.0), static_cast<long>(none.size()));
  // Unknown words weigh the mean of the known ones.
  WorkWeights mixed({10.0, -1.0, 30.0, -1.0}, 0);
  mixed.Done(1, 1.0);
  EXPECT_NEAR(mixed.Share(), 0.25, 1e-9);
  mixed.Done(2, 1.0);
  EXPECT_NEAR(mixed.Share(), 0.625, 1e-9);
}

// A measured rate turns the steps into seconds, after the time spent preparing.
TEST(TreeEstimateTest, SecondsAreTheStepsAtTheMeasuredRate) {
  TreeEstimate estimate;
  estimate.steps = {.mean = 3e9, .standard_error = 1e8};
  estimate.prepare_seconds = 0.5;
  EXPECT_EQ(estimate.Seconds().mean, 0.5);  // not measured
  estimate.steps_per_second = 1e8;
  EXPECT_DOUBLE_EQ(estimate.Seconds().mean, 30.5);
  EXPECT_DOUBLE_EQ(estimate.Seconds().standard_error, 1.0);
  EXPECT_DOUBLE_EQ(estimate.Seconds().Low(), 30.5 - 1.6449);
  estimate.load_seconds = 2;
  EXPECT_DOUBLE_EQ(estimate.Seconds().mean, 32.5);
  EXPECT_DOUBLE_EQ(estimate.Seconds().standard_error, 1.0);
}

}  // namespace
}  // namespace tessellon::search
