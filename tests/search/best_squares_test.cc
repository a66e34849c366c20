#include "search/best_squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dictionary/word_levels.h"
#include "platform/ascii.h"
#include "search/bulk_search.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using dictionary::WordLevels;
using testing::TestDictionary;

// Every square of the words `words` (lower case, sorted, distinct) in the order the search
// gives them, found by trying every word in every row: for `first` (capitals), or with
// `first` empty for every word of length n as the first word. Each square is its rows in
// capitals joined by spaces.
class Enumerator {
 public:
  Enumerator(const std::vector<std::string>& words, int n, bool double_squares)
      : n_(n), double_(double_squares) {
    for (const std::string& word : words) {
      if (static_cast<int>(word.size()) == n) words_.push_back(platform::UpperAscii(word));
    }
    all_.insert(words_.begin(), words_.end());
  }

  std::vector<std::string> Squares(const std::string& first) {
    squares_.clear();
    const bool every = first.empty();
    for (const std::string& word : every ? words_ : std::vector<std::string>{first}) {
      rows_.assign(1, word);
      every_ = every;
      Fill();
    }
    return squares_;
  }

 private:
  void Fill() {
    const std::size_t k = rows_.size();
    if (static_cast<int>(k) == n_) {
      if (double_ && !DoubleFits()) return;
      std::string line;
      for (const std::string& row : rows_) line += (line.empty() ? "" : " ") + row;
      squares_.push_back(line);
      return;
    }
    for (const std::string& word : words_) {
      bool fits = true;
      for (std::size_t i = 0; i < k && fits && !double_; ++i) fits = word[i] == rows_[i][k];
      if (!fits) continue;
      rows_.push_back(word);
      Fill();
      rows_.pop_back();
    }
  }
  // Every column a word, the 2n words all different; with every first word, the square
  // whose first row comes before its first column.
  bool DoubleFits() const {
    std::set<std::string> seen(rows_.begin(), rows_.end());
    std::string first_column;
    for (int c = 0; c < n_; ++c) {
      std::string column;
      for (const std::string& row : rows_) column += row[static_cast<std::size_t>(c)];
      if (all_.count(column) == 0 || !seen.insert(column).second) return false;
      if (c == 0) first_column = column;
    }
    return static_cast<int>(seen.size()) == 2 * n_ && (!every_ || rows_[0] < first_column);
  }

  int n_;
  bool double_;
  bool every_ = false;
  std::vector<std::string> words_;
  std::set<std::string> all_;
  std::vector<std::string> rows_;
  std::vector<std::string> squares_;
};

TEST(ScoreSquareTest, RowsAndForDoubleSquaresColumnsCount) {
  WordLevels levels;
  levels.AddList("bit\nice\n", 10);
  levels.AddList("ten\nbin\n", 35);
  int rarest = -1;
  int sum = -1;
  ScoreSquare("BIT ICE TEN", false, levels, rarest, sum);
  EXPECT_EQ(rarest, 35);
  EXPECT_EQ(sum, 55);
  // Columns BIT, ICE, TEN too: the same words again.
  ScoreSquare("BIT ICE TEN", true, levels, rarest, sum);
  EXPECT_EQ(rarest, 35);
  EXPECT_EQ(sum, 110);
  // Rows BIT (10), INK, NEW (no level: 100); columns BIN (35), INE, TKW (100).
  ScoreSquare("BIT INK NEW", true, levels, rarest, sum);
  EXPECT_EQ(rarest, 100);
  EXPECT_EQ(sum, 10 + 100 + 100 + 35 + 100 + 100);
}

// BestSquares against every square of a small random dictionary sorted by hand (rarest,
// then sum, then the order found, so ties are broken as the search orders them), for
// symmetric and double squares, one first word and every first word, several K and top
// levels; few levels, so that ties are many.
TEST(BestSquaresTest, EqualsEverySquareSortedByHand) {
  tessellon::testing::SeededRandom random;
  const std::vector<int> level_choices = {10, 20, 20, 35, 50, 100};
  for (int round = 0; round < 40; ++round) {
    const int n = 3 + static_cast<int>(random() % 2);
    const bool double_squares = random() % 3 == 0;
    const std::string letters = double_squares ? "abcde" : "abcd";
    std::set<std::string> chosen;
    const int count = n == 3 ? 40 : double_squares ? 30 : 60;
    for (int i = 0; i < count; ++i) {
      std::string word;
      for (int k = 0; k < n; ++k) word += letters[random() % letters.size()];
      chosen.insert(word);
    }
    const std::vector<std::string> words(chosen.begin(), chosen.end());
    WordLevels levels;
    std::vector<std::string> by_level(101);
    for (const std::string& word : words) {
      by_level[static_cast<std::size_t>(level_choices[random() % level_choices.size()])] +=
          word + "\n";
    }
    for (int level = 0; level < 100; ++level) {
      levels.AddList(by_level[static_cast<std::size_t>(level)], level);
    }
    TestDictionary dictionary(testing::Words(words));
    std::string first;
    if (random() % 2 == 0) {
      first = platform::UpperAscii(words[random() % words.size()]);
    }
    const int max_level = random() % 3 == 0 ? 35 : 100;
    SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n) +
                 (double_squares ? ", double" : "") + ", first '" + first + "', max level " +
                 std::to_string(max_level));

    // Every square, scored, the words above max_level (the first word apart) left out.
    Enumerator enumerator(words, n, double_squares);
    std::vector<RankedSquare> all;
    for (const std::string& rows : enumerator.Squares(first)) {
      RankedSquare square;
      square.rows = rows;
      square.order = all.size();
      bool within = true;
      for (std::size_t at = first.empty() ? 0 : 1; at * (n + 1) < rows.size(); ++at) {
        const std::string row = platform::LowerAscii(rows.substr(at * (n + 1), n));
        within = within && levels.LevelOf(row) <= max_level;
      }
      if (double_squares) {
        for (int c = 0; c < n; ++c) {
          std::string column;
          for (int r = 0; r < n; ++r) column += rows[static_cast<std::size_t>(r * (n + 1) + c)];
          within = within && levels.LevelOf(platform::LowerAscii(column)) <= max_level;
        }
      }
      if (!within) continue;
      ScoreSquare(rows, double_squares, levels, square.rarest, square.sum);
      all.push_back(square);
    }
    std::stable_sort(all.begin(), all.end(), [](const RankedSquare& a, const RankedSquare& b) {
      return a.rarest != b.rarest ? a.rarest < b.rarest : a.sum < b.sum;
    });

    for (const std::size_t k : {std::size_t{1}, std::size_t{3}, all.size(), all.size() + 2}) {
      if (k == 0) continue;
      BulkOptions bulk;
      bulk.double_squares = double_squares;
      bulk.threads = 1 + static_cast<int>(random() % 4);
      const BestResult best = BestSquares({&dictionary.dic(), nullptr}, levels, first,
                                          first.empty() ? n : 0, bulk, {k, max_level}, nullptr);
      ASSERT_TRUE(best.taken);
      EXPECT_TRUE(best.complete);
      const std::size_t expected = std::min(k, all.size());
      ASSERT_EQ(best.squares.size(), expected) << "K " << k;
      for (std::size_t i = 0; i < expected; ++i) {
        EXPECT_EQ(best.squares[i].rows, all[i].rows) << "K " << k << ", place " << i;
        EXPECT_EQ(best.squares[i].rarest, all[i].rarest);
        EXPECT_EQ(best.squares[i].sum, all[i].sum);
      }
      ASSERT_FALSE(best.steps.empty());
      // The hunt stops at the first level with K squares, and only runs out without them.
      for (std::size_t s = 0; s + 1 < best.steps.size(); ++s) {
        EXPECT_LT(best.steps[s].squares, k);
        EXPECT_LT(best.steps[s].level, best.steps[s + 1].level);
      }
      EXPECT_LE(best.steps.back().level, max_level);
    }
    // The dictionary searched is the one given, whole, after the hunt.
    std::size_t kept = 0;
    dictionary.dic().VisitWords([&](std::string_view, bool, bool, bool) { ++kept; });
    EXPECT_EQ(kept, words.size());
  }
}

}  // namespace
}  // namespace tessellon::search
