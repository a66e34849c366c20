// Word rectangles on the fast engine's row walk (FastEngine::ResetRectangle) against the
// brute-force enumerator on random small dictionaries: the same rectangles in the same order
// (the rows' dictionary order from the second down), with and without repeated words, one
// orientation when rows and columns have one length, the count-only walk, and searches cut
// at every prefix; every rectangle found is checked on its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "tests/search/grid_brute_force.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using grid_testing::BruteRectangles;
using grid_testing::Columns;
using grid_testing::Distinct;
using grid_testing::RandomWords;
using grid_testing::Rows;
using grid_testing::Words;
using testing::GridsFromPrefixes;
using testing::SquareCollector;
using testing::SquareCounter;

// The rows of a grid line ("ROW ROW ...\n").
Rows RowsOf(const std::string& line) {
  Rows rows;
  std::string row;
  for (const char c : line) {
    if (c == ' ' || c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row.push_back(c);
    }
  }
  return rows;
}

struct Case {
  int rows;
  int n;
  int letters;
  int long_words;
  int short_words;
};

// Sizes of every kind: more rows than letters a row and fewer, two rows, and square ones
// (where rows and columns are words of one tree).
constexpr Case kCases[] = {
    {2, 3, 3, 14, 7},  {2, 5, 3, 60, 7},  {3, 2, 3, 9, 24}, {3, 4, 3, 45, 16},
    {4, 3, 3, 16, 50}, {4, 5, 2, 26, 12}, {3, 3, 3, 16, 0}, {4, 4, 2, 12, 0},
};

// A case's random words: rows of n letters and columns of `rows`.
Words CaseWords(std::mt19937& random, const Case& c) {
  std::vector<std::string> list = RandomWords(random, c.long_words, c.n, c.letters);
  const std::vector<std::string> columns = RandomWords(random, c.short_words, c.rows, c.letters);
  list.insert(list.end(), columns.begin(), columns.end());
  return Words(list);
}

TEST(RectangleWalkTest, EveryFirstRowGivesTheBruteForceRectanglesInOrder) {
  tessellon::testing::SeededRandom random;
  long found = 0;
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : kCases) {
      SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(c.rows) + " x " +
                   std::to_string(c.n));
      const Words words = CaseWords(random, c);
      const RowTrie& row_tree = *words.tries[c.n];
      const RowTrie& column_tree = *words.tries[c.rows];
      const bool square = c.rows == c.n;
      // Each word as first row, and one of a letter no word has (no rectangle).
      std::vector<std::string> firsts = words.OfLength(c.n);
      firsts.push_back(std::string(c.n, static_cast<char>('A' + c.letters)));
      for (const std::string& first : firsts) {
        for (const DoubleRules rules :
             {DoubleRules{.repeats = false, .one_orientation = false, .word_first_row = true},
              DoubleRules{.repeats = true, .one_orientation = false, .word_first_row = true},
              DoubleRules{.repeats = false, .one_orientation = true, .word_first_row = true}}) {
          if (rules.one_orientation && (!square || !words.Holds(first))) continue;
          SCOPED_TRACE(first + (rules.repeats ? " repeats" : "") +
                       (rules.one_orientation ? " one orientation" : ""));
          Rows pattern(static_cast<std::size_t>(c.rows), std::string(c.n, '.'));
          pattern[0] = first;
          std::vector<std::string> expected = BruteRectangles(words, pattern, !rules.repeats, "");
          if (rules.one_orientation) {
            std::erase_if(expected, [](const std::string& line) {
              const Rows rows = RowsOf(line);
              return Columns(rows) < rows;
            });
          }
          FastEngine engine;
          engine.ResetRectangle(first, row_tree, column_tree, c.rows, words.alphabet, ' ', rules);
          ASSERT_EQ(engine.Rows(), c.rows);
          ASSERT_EQ(engine.Levels(), (c.rows - 1) * c.n);
          SquareCollector collect;
          collect.bytes = engine.GridBytes();
          engine.Search(collect);
          EXPECT_EQ(collect.found, expected);
          for (const std::string& line : collect.found) {
            const Rows rows = RowsOf(line);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
            EXPECT_EQ(rows[0], first);
            Rows all = rows;
            for (const std::string& row : rows) EXPECT_TRUE(words.Holds(row)) << row;
            for (const std::string& column : Columns(rows)) {
              EXPECT_TRUE(words.Holds(column)) << column;
              all.push_back(column);
            }
            if (!rules.repeats) {
              EXPECT_TRUE(Distinct(all)) << line;
            }
          }
          SquareCounter count;
          FastEngine counter;
          counter.ResetRectangle(first, row_tree, column_tree, c.rows, words.alphabet, ' ', rules);
          counter.Search(count);
          EXPECT_EQ(count.total, static_cast<long>(expected.size()));
          found += static_cast<long>(expected.size());
        }
      }
    }
  }
  EXPECT_GT(found, 100) << "few rectangles: the cases test little";
}

// Repeated words allowed, for more rectangles to compare.
constexpr DoubleRules kRepeats{.repeats = true, .one_orientation = false, .word_first_row = true};

TEST(RectangleWalkTest, SearchesFromEveryPrefixGiveTheWholeSearch) {
  tessellon::testing::SeededRandom random;
  long compared = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.n));
    const Words words = CaseWords(random, c);
    const RowTrie& row_tree = *words.tries[c.n];
    const RowTrie& column_tree = *words.tries[c.rows];
    for (const std::string& first : words.OfLength(c.n)) {
      FastEngine whole;
      whole.ResetRectangle(first, row_tree, column_tree, c.rows, words.alphabet, ' ', kRepeats);
      if (!whole.Viable()) continue;  // a column has no word with its letter
      SquareCollector all;
      all.bytes = whole.GridBytes();
      whole.Search(all);
      for (int count = 1; count < whole.Levels(); ++count) {
        SCOPED_TRACE(first + ", prefixes of " + std::to_string(count));
        EXPECT_EQ(GridsFromPrefixes<FastEngine>(count,
                                                [&](FastEngine& engine) {
                                                  engine.ResetRectangle(
                                                      first, row_tree, column_tree, c.rows,
                                                      words.alphabet, ' ', kRepeats);
                                                }),
                  all.found);
        compared += static_cast<long>(all.found.size());
      }
    }
  }
  EXPECT_GT(compared, 100) << "few rectangles from the prefixes: the cases test little";
}

}  // namespace
}  // namespace tessellon::search
