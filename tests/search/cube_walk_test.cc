// Symmetric cubes on the fast engine's row walk (FastEngine::ResetCube) against the brute-force
// enumerator on random small dictionaries, orders 2 to 5: the same cubes in the same order
// (the dictionary order of the lines (0, 1), (0, 2), .. in turn), with and without distinct
// words and a word to include, the count-only walk, the walk without POPCNT, and searches cut
// at every prefix; every cube found is checked on its own.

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

using grid_testing::BruteCubes;
using grid_testing::CheckCube;
using grid_testing::CubeHolds;
using grid_testing::RandomWords;
using grid_testing::Rows;
using grid_testing::Words;
using testing::GridsFromPrefixes;
using testing::SquareCollector;
using testing::SquareCounter;

struct Case {
  int n;
  int letters;
  int words;
};

// Every order the cubes are tested on, with dictionaries dense enough to hold cubes.
constexpr Case kCases[] = {{2, 3, 6}, {3, 3, 16}, {4, 2, 9}, {4, 3, 30}, {5, 2, 14}};

TEST(CubeWalkTest, EveryFirstWordGivesTheBruteForceCubesInOrder) {
  tessellon::testing::SeededRandom random;
  long found = 0;
  long distinct_found = 0;
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : kCases) {
      SCOPED_TRACE("round " + std::to_string(round) + ": order " + std::to_string(c.n));
      const Words words(RandomWords(random, c.words, c.n, c.letters));
      const RowTrie& tree = *words.tries[c.n];
      // Each word as the first, a first word of a letter no word has and one of the words'
      // letters that is no word (no cube on either).
      std::vector<std::string> firsts = words.OfLength(c.n);
      firsts.push_back(std::string(c.n, static_cast<char>('A' + c.letters)));
      std::string none(c.n, 'A');
      while (words.Holds(none) && none.back() < 'A' + c.letters - 1) ++none.back();
      if (!words.Holds(none)) firsts.push_back(none);
      // One engine for every first word, as a run of every first word has.
      FastEngine engine;
      for (const std::string& first : firsts) {
        for (const bool distinct : {false, true}) {
          SCOPED_TRACE(first + (distinct ? " distinct" : ""));
          const std::vector<std::string> expected = BruteCubes(words, c.n, first, distinct);
          engine.ResetCube(first, tree, words.alphabet, ' ', " / ", distinct);
          if (!words.Holds(first)) {
            EXPECT_FALSE(engine.Viable());
          }
          EXPECT_EQ(engine.Levels(), c.n * (c.n + 1) * (c.n + 2) / 6 - c.n);
          SquareCollector collect;
          collect.bytes = engine.GridBytes();
          engine.Search(collect);
          EXPECT_EQ(collect.found, expected);
          for (const std::string& line : collect.found) {
            CheckCube(line, words, c.n, first, distinct);
          }
          SquareCounter count;
          FastEngine counter;
          counter.ResetCube(first, tree, words.alphabet, ' ', " / ", distinct);
          counter.Search(count);
          EXPECT_EQ(count.total, static_cast<long>(expected.size()));
          // Without POPCNT (as on a processor that lacks it): the same cubes and letters.
          FastEngine::AllowPopcnt(false);
          FastEngine plain;
          plain.ResetCube(first, tree, words.alphabet, ' ', " / ", distinct);
          SquareCollector plain_cubes;
          plain_cubes.bytes = plain.GridBytes();
          plain.Search(plain_cubes);
          FastEngine::AllowPopcnt(true);
          EXPECT_EQ(plain_cubes.found, expected) << "without POPCNT";
          EXPECT_EQ(plain.Steps(), engine.Steps()) << "without POPCNT";
          (distinct ? distinct_found : found) += static_cast<long>(expected.size());
        }
      }
    }
  }
  EXPECT_GT(found, 100) << "few cubes: the cases test little";
  EXPECT_GT(distinct_found, 20) << "few cubes of distinct words: the cases test little";
}

TEST(CubeWalkTest, AWordToIncludeKeepsTheCubesThatHoldIt) {
  tessellon::testing::SeededRandom random;
  long found = 0;
  long dropped = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    const Words words(RandomWords(random, c.words, c.n, c.letters));
    const RowTrie& tree = *words.tries[c.n];
    const std::vector<std::string>& all = words.OfLength(c.n);
    // Words of the list (the first word among them), a word of another length and one no
    // word is: none of the last two holds.
    std::vector<std::string> includes;
    for (int k = 0; k < 4; ++k) includes.push_back(all[random() % all.size()]);
    includes.push_back(std::string(c.n + 1, 'A'));
    includes.push_back(std::string(c.n, static_cast<char>('A' + c.letters)));
    FastEngine engine;
    for (const std::string& first : all) {
      for (const bool distinct : {false, true}) {
        const std::vector<std::string> cubes = BruteCubes(words, c.n, first, distinct);
        for (const std::string& include : includes) {
          SCOPED_TRACE(first + (distinct ? " distinct" : "") + " holding " + include);
          std::vector<std::string> expected;
          for (const std::string& line : cubes) {
            if (CubeHolds(line, include)) expected.push_back(line);
          }
          engine.ResetCube(first, tree, words.alphabet, ' ', " / ", distinct, include);
          SquareCollector collect;
          collect.bytes = engine.GridBytes();
          engine.Search(collect);
          EXPECT_EQ(collect.found, expected);
          SquareCounter count;
          FastEngine counter;
          counter.ResetCube(first, tree, words.alphabet, ' ', " / ", distinct, include);
          counter.Search(count);
          EXPECT_EQ(count.total, static_cast<long>(expected.size()));
          found += static_cast<long>(expected.size());
          dropped += static_cast<long>(cubes.size() - expected.size());
          if (!engine.Viable() || engine.Levels() < 2) continue;
          const int split = 1 + static_cast<int>(random() % (engine.Levels() - 1));
          EXPECT_EQ(GridsFromPrefixes<FastEngine>(split,
                                                  [&](FastEngine& e) {
                                                    e.ResetCube(first, tree, words.alphabet, ' ',
                                                                " / ", distinct, include);
                                                  }),
                    expected)
              << "from prefixes of " << split;
        }
      }
    }
  }
  EXPECT_GT(found, 100) << "few cubes with the word: the cases test little";
  EXPECT_GT(dropped, 100) << "few cubes without the word: the cases test little";
}

TEST(CubeWalkTest, SearchesFromEveryPrefixGiveTheWholeSearch) {
  tessellon::testing::SeededRandom random;
  long compared = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    const Words words(RandomWords(random, c.words, c.n, c.letters));
    const RowTrie& tree = *words.tries[c.n];
    for (const std::string& first : words.OfLength(c.n)) {
      for (const bool distinct : {false, true}) {
        FastEngine whole;
        whole.ResetCube(first, tree, words.alphabet, ' ', " / ", distinct);
        if (!whole.Viable()) continue;  // a line has no word with its first letter
        SquareCollector all;
        all.bytes = whole.GridBytes();
        whole.Search(all);
        for (int count = 1; count < whole.Levels(); ++count) {
          SCOPED_TRACE(first + (distinct ? " distinct" : "") + ", prefixes of " +
                       std::to_string(count));
          EXPECT_EQ(GridsFromPrefixes<FastEngine>(count,
                                                  [&](FastEngine& engine) {
                                                    engine.ResetCube(first, tree, words.alphabet,
                                                                     ' ', " / ", distinct);
                                                  }),
                    all.found);
          compared += static_cast<long>(all.found.size());
        }
      }
    }
  }
  EXPECT_GT(compared, 100) << "few cubes from the prefixes: the cases test little";
}

}  // namespace
}  // namespace tessellon::search
