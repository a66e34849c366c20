#include "search/level_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dictionary/word_levels.h"
#include "platform/ascii.h"
#include "search/best_squares.h"
#include "search/bulk_search.h"
#include "tests/search/ranking_check.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using dictionary::WordLevels;
using testing::TestDictionary;

// Random distinct words of length n over `letters`, sorted, each given a level from `choices`
// (few, so that ties are many); the levels are put into `levels`.
std::vector<std::string> RandomWords(std::mt19937& random, int n, const std::string& letters,
                                     int count, const std::vector<int>& choices,
                                     WordLevels& levels) {
  std::set<std::string> chosen;
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (int k = 0; k < n; ++k) word += letters[random() % letters.size()];
    chosen.insert(word);
  }
  std::vector<std::string> by_level(101);
  for (const std::string& word : chosen) {
    by_level[static_cast<std::size_t>(choices[random() % choices.size()])] += word + "\n";
  }
  for (int level = 0; level < 100; ++level) {
    levels.AddList(by_level[static_cast<std::size_t>(level)], level);
  }
  return {chosen.begin(), chosen.end()};
}

TEST(SharedBoundTest, LimitIsTheKthSmallestKeyOnceKAreHeld) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 20; ++round) {
    const std::size_t k = 1 + random() % 5;
    SharedBound bound(k);
    std::vector<std::uint32_t> offered;
    for (int i = 0; i < 30; ++i) {
      const std::uint32_t key =
          LevelKey(static_cast<int>(random() % 4) * 10, static_cast<int>(random() % 6));
      bound.Offer(key);
      offered.push_back(key);
      std::vector<std::uint32_t> sorted = offered;
      std::sort(sorted.begin(), sorted.end());
      const std::uint32_t expected = sorted.size() < k ? SharedBound::kNoLimit : sorted[k - 1];
      ASSERT_EQ(bound.Limit(), expected) << "round " << round << ", K " << k << ", offer " << i;
    }
  }
}

TEST(LevelKeyTest, RanksByRarestThenSum) {
  EXPECT_LT(LevelKey(10, 900), LevelKey(20, 40));
  EXPECT_LT(LevelKey(20, 40), LevelKey(20, 41));
  EXPECT_EQ(LevelKey(35, 160), LevelKey(35, 160));
}

// The least level under each prefix, and per place and letter, against the words themselves.
TEST(TreeLevelsTest, LeastUnderEveryPrefixAndAtEveryPlace) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 20; ++round) {
    const int n = 1 + static_cast<int>(random() % 5);
    WordLevels levels;
    std::vector<std::string> words = RandomWords(
        random, n, "abcdef", 1 + static_cast<int>(random() % 60), {10, 35, 50, 80}, levels);
    for (std::string& word : words) word = platform::UpperAscii(word);
    FastAlphabet alphabet;
    alphabet.AddWords(words);
    ASSERT_TRUE(alphabet.Finish());
    RowTrie tree;
    ASSERT_TRUE(tree.Build(words, n, alphabet));
    TreeLevels tree_levels;
    tree_levels.Build(tree, words, n, levels);
    SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n));
    int least_of_all = 100;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const int level = levels.LevelOf(platform::LowerAscii(words[i]));
      EXPECT_EQ(tree_levels.Word(static_cast<std::uint32_t>(i)), level);
      least_of_all = std::min(least_of_all, level);
      // Down the word's path: each node's least is that of the words with its prefix.
      std::uint32_t node = 0;
      for (int d = 0; d < n; ++d) {
        int least = 100;
        for (const std::string& other : words) {
          if (other.compare(0, static_cast<std::size_t>(d), words[i], 0,
                            static_cast<std::size_t>(d)) == 0) {
            least = std::min(least, levels.LevelOf(platform::LowerAscii(other)));
          }
        }
        EXPECT_EQ(tree_levels.Least(node), least) << words[i] << ", depth " << d;
        node = RowTrie::Child<false>(tree.Nodes(), node, alphabet.Code(words[i][d]));
      }
    }
    EXPECT_EQ(tree_levels.LeastOfAll(), least_of_all);
    for (int place = 0; place < n; ++place) {
      const auto codes = static_cast<std::uint32_t>(random() & 0x3F);
      int least = TreeLevels::kNone;
      for (const std::string& word : words) {
        const std::uint8_t code = alphabet.Code(word[static_cast<std::size_t>(place)]);
        if ((codes >> code) & 1u) {
          least = std::min(least, levels.LevelOf(platform::LowerAscii(word)));
        }
      }
      EXPECT_EQ(tree_levels.LeastWithAny(place, codes), least) << "place " << place;
    }
  }
}

// Collects a search's squares, a line each.
class LineSink final : public BulkSink {
 public:
  void SetPlain(bool) override {}
  void Write(std::string_view text) override {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      if (end != 0) lines.emplace_back(text.substr(0, end));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  std::vector<std::string> lines;
};

// The bounded hunt against the ranking of every square: every double square of a random
// dictionary found by an unbounded search on one thread, scored and sorted (rarest, sum,
// then the order found: a stable sort), for one first word and for every first word, on one
// thread and several. The dictionaries hold many squares, so that the bound cuts.
TEST(LevelBoundTest, BoundedBestEqualsTheRankingOfEverySquare) {
  tessellon::testing::SeededRandom random;
  std::uint64_t cuts = 0;
  for (int round = 0; round < 10; ++round) {
    const int n = 3 + static_cast<int>(random() % 2);
    WordLevels levels;
    const std::vector<std::string> words =
        RandomWords(random, n, n == 3 ? "abcdef" : "abcd", n == 3 ? 120 : 110,
                    {10, 20, 20, 35, 35, 50}, levels);
    TestDictionary dictionary(testing::Words(words));
    std::string first;
    if (random() % 2 == 0) first = platform::UpperAscii(words[random() % words.size()]);
    SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n) + ", first '" +
                 first + "'");

    BulkOptions bulk;
    bulk.double_squares = true;
    bulk.format = OutputFormat::kSquares;
    bulk.threads = 1;
    LineSink every;
    const BulkContext context{&dictionary.dic(), nullptr};
    const BulkResult run = first.empty() ? BulkSearchAll(context, n, bulk, every)
                                         : BulkSearchWord(context, first, bulk, every);
    ASSERT_TRUE(run.taken);
    std::vector<RankedSquare> all;
    for (const std::string& rows : every.lines) {
      RankedSquare square;
      square.rows = rows;
      square.order = all.size();
      ScoreSquare(rows, true, levels, square.rarest, square.sum);
      all.push_back(square);
    }
    ranking::SortByHand(all);

    for (const std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      for (const int threads : {1, 3, 8}) {
        bulk.threads = threads;
        const BestResult best =
            BestSquares(context, levels, first, first.empty() ? n : 0, bulk, {k}, nullptr);
        ranking::ExpectFirstOf(best, all, k,
                               "K " + std::to_string(k) + ", threads " + std::to_string(threads));
        for (const BestStep& step : best.steps) cuts += step.cuts;
      }
    }
  }
  // The bound did cut (else this test would show nothing of it).
  EXPECT_GT(cuts, 0u);
}

}  // namespace
}  // namespace tessellon::search
