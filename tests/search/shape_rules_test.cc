// The tool's runs of patterns of fixed letters, words to include and distinct words on every
// shape (symmetric squares, rectangles of one row or more and double squares, cubes) against
// the brute-force enumerators on random small dictionaries: the same grids in the same order,
// with and without POPCNT, on one thread and cut into tasks on several, and the count form's
// total. Every grid found is also checked on its own against the shape's rules.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/fast_search.h"
#include "search/shape_search.h"
#include "tests/search/grid_brute_force.h"
#include "tests/search/shape_run.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using namespace grid_testing;

// The run's grids, checked against `expected`: the same text without POPCNT and on several
// threads, and the count form's total.
std::vector<std::string> CheckedGrids(const ShapeDictionary& dictionary,
                                      const ShapeRequest& request,
                                      const std::vector<std::string>& expected) {
  BulkOptions options;
  options.format = OutputFormat::kSquares;
  const std::string one = RunShape(dictionary.Dic(), request, options).text;
  std::string want;
  for (const std::string& line : expected) want += line;
  EXPECT_TRUE(SameOutput(one, want));
  FastEngine::AllowPopcnt(false);
  EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, one))
      << "without POPCNT";
  FastEngine::AllowPopcnt(true);
  for (const int threads : {3, 8}) {
    options.threads = threads;
    EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, one))
        << threads << " threads";
  }
  options.threads = 1;
  options.format = OutputFormat::kCount;
  const std::string label =
      request.pattern.empty() ? request.first_word : PatternLabel(request.pattern);
  EXPECT_EQ(RunShape(dictionary.Dic(), request, options).text,
            label + '\t' + std::to_string(expected.size()) + '\n');
  return expected;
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

TEST(ShapeRules, SymmetricSquaresAgainstBruteForce) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 60; ++round) {
    const int n = 2 + round % 4;
    const ShapeDictionary dictionary(RandomWords(random, n <= 3 ? 40 : 60, n, n <= 3 ? 4 : 3));
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.distinct = round % 3 == 1;
    Rows pattern(n, std::string(n, '.'));
    if (round % 2 == 0) {
      // A first word.
      pattern[0] = words.OfLength(n)[random() % words.OfLength(n).size()];
      for (int k = 0; k < n; ++k) pattern[k][0] = pattern[0][k];
    } else {
      pattern = RandomSquarePattern(random, words, n, round % 3);
    }
    request.pattern = pattern;
    if (round % 5 == 4) request.include = words.OfLength(n)[random() % 5];
    SCOPED_TRACE("n " + std::to_string(n) + " pattern " + PatternLabel(pattern) + " include " +
                 request.include);
    const std::vector<std::string> found = CheckedGrids(
        dictionary, request, BruteSquares(words, pattern, request.distinct, request.include));
    for (const std::string& line : found) {
      const Rows rows = Parse(line)[0];
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
      EXPECT_EQ(Columns(rows), rows) << line;
      for (int r = 0; r < n; ++r) {
        EXPECT_TRUE(words.Holds(rows[r])) << line;
        EXPECT_TRUE(Matches(rows[r], pattern[r])) << line;
      }
      if (request.distinct) {
        EXPECT_TRUE(Distinct(rows)) << line;
      }
      EXPECT_TRUE(Holds(rows, request.include)) << line;
    }
  }
}

TEST(ShapeRules, RectanglesAndDoubleSquaresAgainstBruteForce) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 48; ++round) {
    const int m = 1 + round % 4;        // rows
    const int n = 2 + (round / 4) % 3;  // letters a row
    std::vector<std::string> list = RandomWords(random, round % 2 == 0 ? 30 : 20, n, 3);
    const std::vector<std::string> columns = RandomWords(random, m == 1 ? 3 : 36, m, 3);
    list.insert(list.end(), columns.begin(), columns.end());
    const ShapeDictionary dictionary(list);
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kRectangle;
    request.distinct = round % 3 != 2;
    Rows pattern(m, std::string(n, '.'));
    if (round % 2 == 0) {
      pattern[0] = words.OfLength(n)[random() % words.OfLength(n).size()];
    } else {
      for (int k = 0; k < round % 4; ++k) {
        pattern[random() % m][random() % n] = static_cast<char>('A' + random() % 3);
      }
    }
    request.pattern = pattern;
    if (round % 5 == 3) request.include = words.OfLength(random() % 2 == 0 ? n : m).front();
    SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n) + " pattern " +
                 PatternLabel(pattern) + " include " + request.include);
    const std::vector<std::string> found = CheckedGrids(
        dictionary, request, BruteRectangles(words, pattern, request.distinct, request.include));
    for (const std::string& line : found) {
      const Rows rows = Parse(line)[0];
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(m));
      Rows all = rows;
      for (const std::string& column : Columns(rows)) all.push_back(column);
      for (const std::string& word : all) EXPECT_TRUE(words.Holds(word)) << line;
      for (int r = 0; r < m; ++r) EXPECT_TRUE(Matches(rows[r], pattern[r])) << line;
      if (request.distinct) {
        EXPECT_TRUE(Distinct(all)) << line;
      }
      EXPECT_TRUE(Holds(all, request.include)) << line;
    }
  }
}

TEST(ShapeRules, CubesAgainstBruteForce) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 30; ++round) {
    const int n = 2 + round % 2;
    const ShapeDictionary dictionary(RandomWords(random, n == 2 ? 8 : 60, n, 3));
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kCube;
    request.distinct = round % 4 == 3;
    request.first_word = words.OfLength(n)[random() % words.OfLength(n).size()];
    SCOPED_TRACE("first " + request.first_word);
    const std::vector<std::string> found = CheckedGrids(
        dictionary, request, BruteCubes(words, n, request.first_word, request.distinct));
    for (const std::string& line : found) {
      CheckCube(line, words, n, request.first_word, request.distinct);
    }
  }
  // Order 1: a cube of one letter is its first word when that is a word (some letters are
  // none here), holding a word only when it is that word.
  for (int round = 0; round < 6; ++round) {
    std::vector<std::string> list = RandomWords(random, 3, 1, 5);
    const std::vector<std::string> pairs = RandomWords(random, 4, 2, 5);
    list.insert(list.end(), pairs.begin(), pairs.end());
    const ShapeDictionary dictionary(list);
    const Words& words = dictionary.words;
    for (const char letter : std::string("ABCDE")) {
      ShapeRequest request;
      request.kind = ShapeRequest::Kind::kCube;
      request.distinct = round % 2 == 1;
      request.first_word = std::string(1, letter);
      if (round >= 4) request.include = words.OfLength(1)[random() % words.OfLength(1).size()];
      SCOPED_TRACE("first " + request.first_word + " include " + request.include);
      std::vector<std::string> expected;
      for (const std::string& line : BruteCubes(words, 1, request.first_word, request.distinct)) {
        if (request.include.empty() || CubeHolds(line, request.include)) expected.push_back(line);
      }
      const std::vector<std::string> found = CheckedGrids(dictionary, request, expected);
      EXPECT_EQ(found.size(),
                words.Holds(request.first_word) &&
                        (request.include.empty() || request.include == request.first_word)
                    ? 1u
                    : 0u);
    }
  }
}

TEST(ShapeRules, KnownGrids) {
  // Small fixtures whose grids are known by hand.
  const ShapeDictionary dictionary({"AB", "BA", "AA", "BB", "ABA", "BAB"});
  struct Case {
    ShapeRequest::Kind kind;
    std::vector<std::string> pattern;
    const char* first_word;  // a cube's
    bool distinct;
    const char* include;
    std::vector<std::string> grids;
  };
  using Kind = ShapeRequest::Kind;
  const Case cases[] = {
      // AB then BA or BB; AA then AA or AB, distinct only AB.
      {Kind::kSymmetricSquare, {"AB", "B."}, "", false, "", {"AB BA\n", "AB BB\n"}},
      {Kind::kSymmetricSquare, {"AA", "A."}, "", false, "", {"AA AA\n", "AA AB\n"}},
      {Kind::kSymmetricSquare, {"AA", "A."}, "", true, "", {"AA AB\n"}},
      // Rows ABA then ABA (columns AA BB AA) or BAB (columns AB BA AB): words repeat in both.
      {Kind::kRectangle, {"ABA", "..."}, "", false, "", {"ABA ABA\n", "ABA BAB\n"}},
      {Kind::kRectangle, {"ABA", "..."}, "", true, "", {}},
      // Cubes on AA: lines (0, 1) = Ax and (1, 1) = xy, every pair a word; distinct: x = B.
      {Kind::kCube,
       {},
       "AA",
       false,
       "",
       {"AA AA / AA AA\n", "AA AA / AA AB\n", "AA AB / AB BA\n", "AA AB / AB BB\n"}},
      {Kind::kCube, {}, "AA", true, "", {"AA AB / AB BA\n", "AA AB / AB BB\n"}},
      // A word to include.
      {Kind::kSymmetricSquare, {"AB", "B."}, "", false, "AA", {}},
      {Kind::kSymmetricSquare, {"AA", "A."}, "", false, "AB", {"AA AB\n"}},
      {Kind::kSymmetricSquare, {"AA", "A."}, "", false, "ABA", {}},
  };
  for (const Case& c : cases) {
    ShapeRequest request;
    request.kind = c.kind;
    request.pattern = c.pattern;
    request.first_word = c.first_word;
    request.distinct = c.distinct;
    request.include = c.include;
    SCOPED_TRACE(PatternLabel(c.pattern) + c.first_word + " include " + c.include);
    CheckedGrids(dictionary, request, c.grids);
  }
}

}  // namespace
}  // namespace tessellon::search
