// The grid engine on every shape (symmetric squares, rectangles and double squares, patterns
// of fixed letters, words to include, cubes) against brute-force enumerators on random small
// dictionaries: the same grids in the same order. Every grid found is also checked on its
// own against the shape's rules, and a search cut at prefixes gives the whole search.

#include "search/grid_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/grid_shape.h"
#include "tests/search/grid_brute_force.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using namespace grid_testing;

struct Collect {
  static constexpr bool kCountOnly = false;
  bool Grid(const char* letters) {
    std::string text;
    AppendGridText(*shape, letters, ' ', " / ", text);
    found.push_back(text);
    return false;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { prefixes.emplace_back(codes, codes + count); }
  bool Poll() { return false; }

  const GridShape* shape = nullptr;
  std::vector<std::string> found;
  std::vector<std::vector<std::uint8_t>> prefixes;
};

struct Counter {
  static constexpr bool kCountOnly = true;
  bool Grid(const char*) { return false; }
  void Count(int k) { count += k; }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
  std::uint64_t count = 0;
};

// The engine's grids of `shape` with `fixed` letters, and checks that a search cut at the
// prefixes of `split` cells, and a count, agree with them.
std::vector<std::string> EngineGrids(const Words& words, const GridShape& shape,
                                     const std::string& fixed, const GridRules& rules, int split) {
  GridEngine engine;
  engine.Reset(shape, fixed, words.tries, words.alphabet, rules);
  Collect all;
  all.shape = &shape;
  engine.Search(all);
  const std::uint64_t placed = engine.Steps();
  {
    // Without POPCNT (as on a processor that lacks it): the same grids and letters placed.
    FastEngine::AllowPopcnt(false);
    GridEngine plain;
    plain.Reset(shape, fixed, words.tries, words.alphabet, rules);
    Collect plain_grids;
    plain_grids.shape = &shape;
    plain.Search(plain_grids);
    FastEngine::AllowPopcnt(true);
    EXPECT_EQ(plain_grids.found, all.found) << "without POPCNT";
    EXPECT_EQ(plain.Steps(), placed) << "without POPCNT";
  }
  Counter counter;
  engine.Search(counter);
  EXPECT_EQ(counter.count, all.found.size());
  if (split > 0 && split < shape.cells) {
    Collect prefixes;
    engine.EnumeratePrefixes(split, prefixes);
    Collect pieces;
    pieces.shape = &shape;
    GridEngine other;
    other.Reset(shape, fixed, words.tries, words.alphabet, rules);
    for (const auto& codes : prefixes.prefixes) {
      other.SearchFrom(codes.data(), static_cast<int>(codes.size()), pieces);
    }
    EXPECT_EQ(pieces.found, all.found) << "cut after " << split << " cells";
  }
  // The later-line test cuts branches only: the same grids in the same order, also from
  // prefixes. The fewest-candidates order finds the same grids in another order.
  GridEngine later;
  later.Reset(shape, fixed, words.tries, words.alphabet, rules, {.later_lines = true});
  Collect later_grids;
  later_grids.shape = &shape;
  later.Search(later_grids);
  EXPECT_EQ(later_grids.found, all.found) << "with the later-line test";
  EXPECT_LE(later.Steps(), placed) << "the later-line test placed more letters";
  if (split > 0 && split < shape.cells) {
    Collect prefixes;
    later.EnumeratePrefixes(split, prefixes);
    Collect pieces;
    pieces.shape = &shape;
    for (const auto& codes : prefixes.prefixes) {
      later.SearchFrom(codes.data(), static_cast<int>(codes.size()), pieces);
    }
    EXPECT_EQ(pieces.found, all.found) << "with the later-line test, cut after " << split;
  }
  GridEngine fewest;
  fewest.Reset(shape, fixed, words.tries, words.alphabet, rules, {.fewest_first = true});
  Collect fewest_grids;
  fewest_grids.shape = &shape;
  fewest.Search(fewest_grids);
  Counter fewest_count;
  fewest.Search(fewest_count);
  EXPECT_EQ(fewest_count.count, all.found.size()) << "fewest candidates first";
  std::vector<std::string> sorted = all.found;
  std::sort(sorted.begin(), sorted.end());
  std::sort(fewest_grids.found.begin(), fewest_grids.found.end());
  EXPECT_EQ(fewest_grids.found, sorted) << "fewest candidates first";
  return all.found;
}

// The symmetric square pattern with `cells` random cells fixed (each and its mirror).
Rows RandomSquarePattern(std::mt19937& random, const Words& words, int n, int cells) {
  Rows pattern(n, std::string(n, '.'));
  const std::vector<std::string>& list = words.OfLength(n);
  for (int k = 0; k < cells; ++k) {
    const int i = static_cast<int>(random() % n);
    const int j = static_cast<int>(random() % n);
    const char letter = list[random() % list.size()][j];
    pattern[i][j] = letter;
    pattern[j][i] = letter;
  }
  return pattern;
}

std::string Fixed(const Rows& pattern, const GridShape& shape) {
  std::string fixed(shape.cells, '\0');
  for (std::size_t r = 0; r < pattern.size(); ++r) {
    for (std::size_t c = 0; c < pattern[r].size(); ++c) {
      if (pattern[r][c] != '.') fixed[shape.layers[0][r][c]] = pattern[r][c];
    }
  }
  return fixed;
}

TEST(GridEngine, SymmetricSquaresAgainstBruteForce) {
  testing::SeededRandom random;
  for (int round = 0; round < 60; ++round) {
    const int n = 2 + round % 4;
    const Words words(RandomWords(random, n <= 3 ? 40 : 60, n, n <= 3 ? 4 : 3));
    const bool distinct = round % 3 == 1;
    Rows pattern(n, std::string(n, '.'));
    if (round % 2 == 0) {
      // A first word.
      pattern[0] = words.OfLength(n)[random() % words.OfLength(n).size()];
      for (int k = 0; k < n; ++k) pattern[k][0] = pattern[0][k];
    } else {
      pattern = RandomSquarePattern(random, words, n, round % 3);
    }
    const std::string include = round % 5 == 4 ? words.OfLength(n)[random() % 5] : "";
    const GridShape shape = SymmetricSquareShape(n);
    const std::vector<std::string> found =
        EngineGrids(words, shape, Fixed(pattern, shape), {.distinct = distinct, .include = include},
                    1 + round % shape.cells);
    EXPECT_EQ(found, BruteSquares(words, pattern, distinct, include)) << "n " << n;
    for (const std::string& line : found) {
      const Rows rows = Parse(line)[0];
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
      EXPECT_EQ(Columns(rows), rows) << line;
      for (int r = 0; r < n; ++r) {
        EXPECT_TRUE(words.Holds(rows[r])) << line;
        EXPECT_TRUE(Matches(rows[r], pattern[r])) << line;
      }
      if (distinct) {
        EXPECT_TRUE(Distinct(rows)) << line;
      }
      EXPECT_TRUE(Holds(rows, include)) << line;
    }
  }
}

TEST(GridEngine, RectanglesAndDoubleSquaresAgainstBruteForce) {
  testing::SeededRandom random;
  for (int round = 0; round < 48; ++round) {
    const int m = 1 + round % 4;        // rows
    const int n = 2 + (round / 4) % 3;  // letters a row
    std::vector<std::string> list = RandomWords(random, round % 2 == 0 ? 30 : 20, n, 3);
    const std::vector<std::string> columns = RandomWords(random, m == 1 ? 3 : 36, m, 3);
    list.insert(list.end(), columns.begin(), columns.end());
    const Words words(list);
    const bool distinct = round % 3 != 2;
    Rows pattern(m, std::string(n, '.'));
    if (round % 2 == 0) {
      pattern[0] = words.OfLength(n)[random() % words.OfLength(n).size()];
    } else {
      for (int k = 0; k < round % 4; ++k) {
        pattern[random() % m][random() % n] = static_cast<char>('A' + random() % 3);
      }
    }
    std::string include;
    if (round % 5 == 3) include = words.OfLength(random() % 2 == 0 ? n : m).front();
    const GridShape shape = RectangleShape(m, n);
    const std::vector<std::string> found =
        EngineGrids(words, shape, Fixed(pattern, shape), {.distinct = distinct, .include = include},
                    1 + round % shape.cells);
    EXPECT_EQ(found, BruteRectangles(words, pattern, distinct, include))
        << m << " x " << n << " pattern " << Line({pattern});
    for (const std::string& line : found) {
      const Rows rows = Parse(line)[0];
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(m));
      Rows all = rows;
      for (const std::string& column : Columns(rows)) all.push_back(column);
      for (const std::string& word : all) EXPECT_TRUE(words.Holds(word)) << line;
      for (int r = 0; r < m; ++r) EXPECT_TRUE(Matches(rows[r], pattern[r])) << line;
      if (distinct) {
        EXPECT_TRUE(Distinct(all)) << line;
      }
      EXPECT_TRUE(Holds(all, include)) << line;
    }
  }
}

TEST(GridEngine, CubesAgainstBruteForce) {
  testing::SeededRandom random;
  for (int round = 0; round < 30; ++round) {
    const int n = 2 + round % 2;
    const Words words(RandomWords(random, n == 2 ? 8 : 60, n, 3));
    const bool distinct = round % 4 == 3;
    const std::string first = words.OfLength(n)[random() % words.OfLength(n).size()];
    const GridShape shape = CubeShape(n);
    std::string fixed(shape.cells, '\0');
    for (int k = 0; k < n; ++k) fixed[shape.lines[0][k]] = first[k];
    const std::vector<std::string> found = EngineGrids(
        words, shape, fixed, {.distinct = distinct, .include = ""}, 1 + round % shape.cells);
    EXPECT_EQ(found, BruteCubes(words, n, first, distinct)) << "first " << first;
    for (const std::string& line : found) CheckCube(line, words, n, first, distinct);
  }
}

TEST(GridEngine, LaterLineTestEndsBranchesEarly) {
  // Rectangles of 3 rows of 2 letters on AB: the columns are ACE or AXE and BDF or BYF, so the
  // third row would be EF, no word. Row by row the search tries each second row first; the
  // later-line test sees at the end of the first row that no word can be the third.
  const Words words({"AB", "CD", "CY", "XD", "XY", "ACE", "AXE", "BDF", "BYF"});
  const GridShape shape = RectangleShape(3, 2);
  const std::string fixed("AB\0\0\0\0", 6);
  GridEngine fixed_order;
  fixed_order.Reset(shape, fixed, words.tries, words.alphabet, {});
  GridEngine later;
  later.Reset(shape, fixed, words.tries, words.alphabet, {}, {.later_lines = true});
  Collect grids;
  grids.shape = &shape;
  fixed_order.Search(grids);
  later.Search(grids);
  EXPECT_TRUE(grids.found.empty());
  EXPECT_EQ(later.Steps(), 2u);             // the first row's letters only
  EXPECT_EQ(fixed_order.Steps(), 2u + 6u);  // and C, D, Y, X, D, Y
}

TEST(GridEngine, KnownGrids) {
  // Small fixtures whose grids are known by hand.
  const Words words({"AB", "BA", "AA", "BB", "ABA", "BAB"});
  struct Case {
    GridShape shape;
    std::string fixed;
    // The rules as plain values: a table of GridRules, which hold a string, made GCC 12 at -O3
    // warn of strings used uninitialised where the table is destroyed.
    bool distinct;
    const char* include;
    std::vector<std::string> grids;
  };
  const Case cases[] = {
      // AB then BA or BB; AA then AA or AB, distinct only AB.
      {SymmetricSquareShape(2), std::string("AB\0", 3), false, "", {"AB BA\n", "AB BB\n"}},
      {SymmetricSquareShape(2), std::string("AA\0", 3), false, "", {"AA AA\n", "AA AB\n"}},
      {SymmetricSquareShape(2), std::string("AA\0", 3), true, "", {"AA AB\n"}},
      // Rows ABA then ABA (columns AA BB AA) or BAB (columns AB BA AB): words repeat in both.
      {RectangleShape(2, 3), std::string("ABA\0\0\0", 6), false, "", {"ABA ABA\n", "ABA BAB\n"}},
      {RectangleShape(2, 3), std::string("ABA\0\0\0", 6), true, "", {}},
      // Cubes on AA: lines (0, 1) = Ax and (1, 1) = xy, every pair a word; distinct: x = B.
      {CubeShape(2),
       std::string("AA\0\0", 4),
       false,
       "",
       {"AA AA / AA AA\n", "AA AA / AA AB\n", "AA AB / AB BA\n", "AA AB / AB BB\n"}},
      {CubeShape(2), std::string("AA\0\0", 4), true, "", {"AA AB / AB BA\n", "AA AB / AB BB\n"}},
      // A word to include.
      {SymmetricSquareShape(2), std::string("AB\0", 3), false, "AA", {}},
      {SymmetricSquareShape(2), std::string("AA\0", 3), false, "AB", {"AA AB\n"}},
      {SymmetricSquareShape(2), std::string("AA\0", 3), false, "ABA", {}},
  };
  for (const Case& c : cases) {
    GridEngine engine;
    engine.Reset(c.shape, c.fixed, words.tries, words.alphabet,
                 {.distinct = c.distinct, .include = c.include});
    Collect collect;
    collect.shape = &c.shape;
    engine.Search(collect);
    EXPECT_EQ(collect.found, c.grids) << c.fixed;
  }
}

}  // namespace
}  // namespace tessellon::search
