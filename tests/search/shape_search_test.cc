// The tool's runs of every grid shape over a dictionary (rectangles, patterns, words to
// include, distinct squares, cubes; one first word or every first word of a length): the
// brute-force enumerators' grids in their order, and the same output on any thread count;
// shards and ranges give the one-thread output's lines of their first words.

#include "search/shape_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/search/grid_brute_force.h"
#include "tests/search/shape_run.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using namespace grid_testing;

// The lines of `text` whose first word (the position before a tab) `keep` takes.
template <class Keep>
std::string LinesOf(const std::string& text, Keep keep) {
  // Each line must end in a newline: `end` is one past it, so the kept line carries its own
  // newline and the pieces join back into text of the same form. On a last line without one,
  // `find` gives npos, `end` wraps to 0 and the loop does not move on.
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    const std::string line = text.substr(at, end - at);
    // The position is read as a number up to the tab, so the text must come from a run with
    // `options.positions` on. A line that starts with a word instead makes `stoull` throw.
    if (keep(std::stoull(line.substr(0, line.find('\t'))))) kept += line;
    at = end;
  }
  return kept;
}

// For every first word: the expected lines, from the brute force.
template <class Brute>
std::string AllExpected(const std::vector<std::string>& firsts, Brute brute) {
  // The order of `firsts` is the order of the expected text, so it has to be the order in which a
  // run takes its first words. A first word without grids adds nothing, and the lines bring their
  // own newlines.
  std::string expected;
  for (const std::string& first : firsts) {
    for (const std::string& line : brute(first)) expected += line;
  }
  return expected;
}

// The same output on several threads; shards (with positions) and a range give the lines of
// their first words.
void CheckThreadsShardsRanges(dictionary::TDic& dic, const ShapeRequest& request,
                              const std::vector<std::string>& firsts, const std::string& one) {
  // `one` is the output the caller has already held against the brute force. These options are
  // built afresh, so nothing the caller set (a count format, a thread count) carries over; `one`
  // must therefore be in the squares format and without positions.
  BulkOptions options;
  options.format = OutputFormat::kSquares;
  for (const int threads : {2, 5, 16}) {
    options.threads = threads;
    EXPECT_TRUE(SameOutput(RunShape(dic, request, options).text, one)) << threads << " threads";
  }
  // Shards and ranges divide a list of first words, so they are checked only when the request runs
  // over every first word of a length. Callers with a pattern or a single first word pass an empty
  // `firsts`, which the indexing for the range below could not take.
  if (request.all_size == 0) return;
  options.positions = true;
  options.threads = 3;
  // The reference for shards and ranges is the whole run with positions. Comparing against its
  // lines also shows that a shard or range keeps the positions of the whole list and does not
  // count again from 0.
  const std::string positioned = RunShape(dic, request, options).text;
  for (std::uint64_t shard = 0; shard < 3; ++shard) {
    options.shard_index = shard;
    options.shard_count = 3;
    // Shard s of 3 holds the first words whose position leaves the remainder s: shard 1 has
    // positions 1, 4, 7 and so on. The lines keep their order from the whole run.
    EXPECT_TRUE(SameOutput(RunShape(dic, request, options).text,
                           LinesOf(positioned, [&](std::uint64_t p) { return p % 3 == shard; })))
        << "shard " << shard;
  }
  // Back to a single shard, or the range would be cut down to the last shard's words as well.
  options.shard_index = 0;
  options.shard_count = 1;
  // The middle third, both ends included: with 10 first words `from` is 3 and `to` is 6, so
  // positions 3, 4, 5 and 6 are expected. With a single word both are 0. The list must not be
  // empty.
  const std::size_t from = firsts.size() / 3;
  const std::size_t to = firsts.size() * 2 / 3;
  options.from = firsts[from];
  options.to = firsts[to];
  EXPECT_TRUE(
      SameOutput(RunShape(dic, request, options).text,
                 LinesOf(positioned, [&](std::uint64_t p) { return p >= from && p <= to; })));
}

// For each size the expected text comes from calling the brute force once per first word, with
// that word fixed as the top row, and joining the results. The same first words then give the
// expected count lines.
TEST(ShapeSearch, RectanglesOfEveryFirstWord) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 6; ++round) {
    // The six rounds give 2 x 3, 3 x 4, 2 x 4, 3 x 5, 2 x 3 and 3 x 4 (m rows of n letters).
    // `distinct` follows the parity of the round as `m` does, so it is on for the sizes of two
    // rows and off for those of three.
    const int m = 2 + round % 2;
    const int n = m + 1 + (round / 2) % 2;  // the square case, m = n, is the test below
    // Rows have n letters and columns m. As the two lengths differ here, the dictionary needs
    // words of both, drawn separately and joined in one list.
    std::vector<std::string> list = RandomWords(random, 30, n, 3);
    const std::vector<std::string> columns = RandomWords(random, 40, m, 3);
    list.insert(list.end(), columns.begin(), columns.end());
    const ShapeDictionary dictionary(list);
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kRectangle;
    request.rows = m;
    request.all_size = n;
    request.distinct = round % 2 == 0;
    const std::vector<std::string>& firsts = words.OfLength(n);
    // A dot leaves a cell open. Only the top row is fixed, so this gives the grids of one first
    // word, the unit in which the run's output is ordered.
    auto brute = [&](const std::string& first) {
      Rows pattern(m, std::string(n, '.'));
      pattern[0] = first;
      return BruteRectangles(words, pattern, request.distinct, "");
    };
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    const std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, AllExpected(firsts, brute))) << m << " x " << n;
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
    // Counts: a line per first word.
    options.format = OutputFormat::kCount;
    std::string counts;
    for (const std::string& first : firsts) {
      // The count has a line for a first word without grids too, ending in 0, so the loop skips no
      // word.
      counts += first + '\t' + std::to_string(brute(first).size()) + '\n';
    }
    EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, counts));
  }
}

// Turning a double square about its diagonal swaps its rows and columns and gives another double
// square of the same words. A run over every first word would meet both, and is expected to give
// one of the two.
TEST(ShapeSearch, DoubleSquaresWithAWordToIncludeKeepOneOrientation) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 4; ++round) {
    const int n = 3;
    const ShapeDictionary dictionary(RandomWords(random, 40, n, 3));
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kRectangle;
    request.rows = n;
    request.all_size = n;
    request.distinct = true;
    // The word is drawn from the dictionary's own list. The remainder needs that list to be
    // non-empty, as do the other random picks in these tests.
    request.include = words.OfLength(n)[random() % words.OfLength(n).size()];
    const std::vector<std::string>& firsts = words.OfLength(n);
    const std::string expected = AllExpected(firsts, [&](const std::string& first) {
      Rows pattern(n, std::string(n, '.'));
      pattern[0] = first;
      std::vector<std::string> kept;
      for (const std::string& line : BruteRectangles(words, pattern, true, request.include)) {
        const Rows rows = Parse(line)[0];
        // The brute force gives both orientations, each under its own first row, and this keeps
        // the one whose rows sort first. With ABC as first row and ACB as first column the grid
        // stays, since ABC comes before ACB; its mirror, found under ACB, is dropped. If the first
        // row and first column are equal, the later ones decide.
        if (rows <= Columns(rows)) kept.push_back(line);
      }
      return kept;
    });
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    const std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, expected)) << "include " << request.include;
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
  }
}

// Each round uses one request twice: first with a pattern, then with a word to include over every
// first word. `kind` is never set, so the comparison with `BruteSquares` relies on the symmetric
// square being the default.
TEST(ShapeSearch, SymmetricPatternsAndWordsToInclude) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 8; ++round) {
    const int n = 3 + round % 2;
    const ShapeDictionary dictionary(RandomWords(random, n == 3 ? 60 : 120, n, 3));
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.distinct = round % 2 == 1;
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    // A pattern: the diagonal of a word.
    request.pattern.assign(n, std::string(n, '.'));
    const std::string diagonal = words.OfLength(n)[random() % words.OfLength(n).size()];
    // A diagonal cell is its own mirror, so any letters there suit a symmetric square and cannot
    // clash across the diagonal.
    for (int k = 0; k < n; ++k) request.pattern[k][k] = diagonal[k];
    std::string expected;
    for (const std::string& line : BruteSquares(words, request.pattern, request.distinct, "")) {
      expected += line;
    }
    std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, expected)) << PatternLabel(request.pattern);
    // No list of first words is given, since `all_size` is still unset at this point; only the
    // thread counts are compared.
    CheckThreadsShardsRanges(dictionary.Dic(), request, {}, one);
    // A word to include, alone: every square of its length that holds it.
    request.pattern.clear();
    // The pattern is cleared first, so that this part of the round asks for every first word and
    // not for the diagonal again.
    request.include = words.OfLength(n)[random() % words.OfLength(n).size()];
    request.all_size = n;
    const std::vector<std::string>& firsts = words.OfLength(n);
    expected = AllExpected(firsts, [&](const std::string& first) {
      Rows pattern(n, std::string(n, '.'));
      pattern[0] = first;
      // In a symmetric square the first column reads the same as the first row, so fixing both
      // states one first word in full.
      for (int k = 0; k < n; ++k) pattern[k][0] = first[k];
      return BruteSquares(words, pattern, request.distinct, request.include);
    });
    one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, expected)) << "include " << request.include;
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
  }
}

// Each round first runs over every first word, then turns the same request into a search for one
// first word, which takes the other way of dividing the work among threads.
TEST(ShapeSearch, CubesOfEveryFirstWordAndOfOne) {
  tessellon::testing::SeededRandom random;
  // Every order 1 to 5, each on words dense enough to hold cubes (order 3 twice).
  struct Order {
    // The length of the words and the edge of the cube.
    int n;
    // How many words are asked of `RandomWords`.
    int words;
    // How many different letters the words are drawn from; fewer letters let more words cross.
    int letters;
  };
  constexpr Order kOrders[] = {{3, 50, 3}, {3, 50, 3}, {2, 6, 3},
                               {4, 30, 3}, {5, 14, 2}, {1, 4, 6}};
  // Two rounds per entry, the first allowing repeated words and the second asking for distinct
  // ones: rounds 4 and 5 both take the entry of order 2. Each round draws new words, so the two do
  // not share a dictionary.
  for (int round = 0; round < 2 * static_cast<int>(std::size(kOrders)); ++round) {
    const Order& order = kOrders[round / 2];
    const int n = order.n;
    // The comparisons inside the helpers do not know the order, so the trace adds it to their
    // failure messages too.
    SCOPED_TRACE("order " + std::to_string(n));
    const ShapeDictionary dictionary(RandomWords(random, order.words, n, order.letters));
    const Words& words = dictionary.words;
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kCube;
    request.all_size = n;
    request.distinct = round % 2 == 1;
    const std::vector<std::string>& firsts = words.OfLength(n);
    const std::string expected = AllExpected(firsts, [&](const std::string& first) {
      return BruteCubes(words, n, first, request.distinct);
    });
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    const std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, expected));
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
    // One first word, cut into tasks on several threads.
    request.all_size = 0;
    request.first_word = firsts[random() % firsts.size()];
    std::string mine;
    for (const std::string& line : BruteCubes(words, n, request.first_word, request.distinct)) {
      mine += line;
    }
    // The thread count is stated here because `mine` is the brute force's text: the undivided run
    // is checked first, and the helper then compares the divided runs with the same text.
    options.threads = 1;
    EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, mine));
    CheckThreadsShardsRanges(dictionary.Dic(), request, {}, mine);
  }
}

// The expected text takes the cubes of each first word and keeps those that `CubeHolds` accepts,
// so the brute force itself needs no notion of a word to include.
TEST(ShapeSearch, CubesHoldingAWordOfEveryFirstWord) {
  tessellon::testing::SeededRandom random;
  struct Order {
    int n;
    int words;
    int letters;
  };
  constexpr Order kOrders[] = {{3, 50, 3}, {4, 30, 3}};
  // Two rounds for each of the two orders, without and then with distinct words.
  for (int round = 0; round < 4; ++round) {
    const Order& order = kOrders[round / 2];
    const int n = order.n;
    SCOPED_TRACE("order " + std::to_string(n));
    const ShapeDictionary dictionary(RandomWords(random, order.words, n, order.letters));
    const Words& words = dictionary.words;
    const std::vector<std::string>& firsts = words.OfLength(n);
    ShapeRequest request;
    request.kind = ShapeRequest::Kind::kCube;
    request.all_size = n;
    request.distinct = round % 2 == 1;
    // The word is taken from the same list as the first words, so it can itself be a cube's first
    // word.
    request.include = firsts[random() % firsts.size()];
    SCOPED_TRACE("holding " + request.include);
    const std::string expected = AllExpected(firsts, [&](const std::string& first) {
      std::vector<std::string> holding;
      for (const std::string& line : BruteCubes(words, n, first, request.distinct)) {
        if (CubeHolds(line, request.include)) holding.push_back(line);
      }
      return holding;
    });
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    const std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, expected));
    // Two empty texts would compare equal and prove nothing. Whether a cube exists depends on the
    // words drawn, so a change to the word counts or to the order of the draws can make this fail
    // while the search is right.
    EXPECT_FALSE(one.empty()) << "no cube holds the word: the case tests little";
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
  }
}

// The grids of a pattern, by brute force: a symmetric square's, or a rectangle's (a double
// square's when its rows are as long as it is high).
std::string PatternExpected(const Words& words, const ShapeRequest& request) {
  // Both enumerators take the whole pattern at once, not one first word at a time. For a double
  // square both orientations stay in the list: the filter used for runs over every first word is
  // not applied to patterns.
  const std::vector<std::string> lines =
      request.kind == ShapeRequest::Kind::kSymmetricSquare
          ? BruteSquares(words, request.pattern, request.distinct, request.include)
          : BruteRectangles(words, request.pattern, request.distinct, request.include);
  std::string expected;
  for (const std::string& line : lines) expected += line;
  return expected;
}

// A pattern's grids, one a line, and in the count form its one line, on any thread count.
void CheckPattern(const ShapeDictionary& dictionary, const ShapeRequest& request,
                  const std::string& what) {
  // The request must have `all_size` at 0, because the thread check below is given no first words.
  const std::string expected = PatternExpected(dictionary.words, request);
  BulkOptions options;
  options.format = OutputFormat::kSquares;
  const std::string one = RunShape(dictionary.Dic(), request, options).text;
  EXPECT_TRUE(SameOutput(one, expected)) << what << ": " << PatternLabel(request.pattern);
  CheckThreadsShardsRanges(dictionary.Dic(), request, {}, one);
  options.format = OutputFormat::kCount;
  // The squares format has one grid a line, so the newlines of `one` give the count. A pattern
  // that nothing fits still has its line: for a Z in the last cell of a 3 x 3 square it is
  // ".../.../..Z", a tab and 0.
  const std::string count = PatternLabel(request.pattern) + '\t' +
                            std::to_string(std::count(one.begin(), one.end(), '\n')) + '\n';
  for (const int threads : {1, 4}) {
    options.threads = threads;
    EXPECT_EQ(RunShape(dictionary.Dic(), request, options).text, count)
        << what << ", " << threads << " threads";
  }
}

// Each case is built as a pattern, first with repeated words allowed and then with distinct ones,
// and handed to `CheckPattern`. The first row is fixed, partly fixed or free, which changes where
// a search can start.
TEST(ShapeSearch, PatternsOfEveryShapeGiveTheBruteForceGridsInOrder) {
  using Kind = ShapeRequest::Kind;
  struct Case {
    const char* what;
    Kind kind;
    // The height of the grid, which is also the length of its column words.
    int rows;
    // The width of the grid, which is also the length of its row words.
    int n;
    // Cells (row, column, from 0) fixed; a letter 0 takes the first row's word's letter there
    // (a word of the list, so that some grids fit).
    std::vector<std::tuple<int, int, char>> cells;
    // Puts a random word of the list in the first row, and for a symmetric square in the first
    // column as well.
    bool fixed_first_row;
  };
  // A cell on one side of a symmetric square's diagonal also binds its mirror. In the case of the
  // first column, the B at row 1, column 0 means that the second letter of the first row must be
  // B, although the pattern leaves that row open.
  const std::vector<Case> cases = {
      {"symmetric, first row fixed", Kind::kSymmetricSquare, 4, 4, {{2, 3, 'B'}}, true},
      {"symmetric, first row free",
       Kind::kSymmetricSquare,
       4,
       4,
       {{1, 1, 'A'}, {3, 2, 'C'}},
       false},
      {"symmetric, first column only (the mirror of row 1)",
       Kind::kSymmetricSquare,
       3,
       3,
       {{1, 0, 'B'}, {2, 1, 'A'}},
       false},
      {"symmetric, no grid (a letter of no word)",
       Kind::kSymmetricSquare,
       3,
       3,
       {{2, 2, 'Z'}},
       false},
      {"double, first row in part", Kind::kRectangle, 3, 3, {{0, 0, 'A'}, {2, 2, 'B'}}, false},
      {"double, first row fixed", Kind::kRectangle, 3, 3, {{1, 1, 'C'}}, true},
      {"double, no first row fits", Kind::kRectangle, 3, 3, {{0, 1, 'Z'}}, false},
      {"rectangle 3 x 4", Kind::kRectangle, 3, 4, {{1, 0, 'B'}, {1, 3, 'A'}}, false},
      {"rectangle 4 x 3, first row fixed", Kind::kRectangle, 4, 3, {{3, 1, 'A'}}, true},
  };
  // One generator serves all the cases in turn, so adding or moving a case changes the words of
  // those after it.
  tessellon::testing::SeededRandom random;
  for (const Case& c : cases) {
    for (const bool distinct : {false, true}) {
      std::vector<std::string> list = RandomWords(random, c.n == 3 ? 40 : 90, c.n, 3);
      // Only when the sides differ do the columns need words of their own length; in a square the
      // one list serves both directions.
      if (c.rows != c.n) {
        const std::vector<std::string> columns = RandomWords(random, 40, c.rows, 3);
        list.insert(list.end(), columns.begin(), columns.end());
      }
      const ShapeDictionary dictionary(list);
      ShapeRequest request;
      request.kind = c.kind;
      request.distinct = distinct;
      if (c.kind == Kind::kRectangle) request.rows = c.rows;
      request.pattern.assign(c.rows, std::string(c.n, '.'));
      if (c.fixed_first_row) {
        const std::vector<std::string>& firsts = dictionary.words.OfLength(c.n);
        request.pattern[0] = firsts[random() % firsts.size()];
        if (c.kind == Kind::kSymmetricSquare) {
          // The first column must repeat the first row, or the pattern would contradict itself
          // across the diagonal.
          for (int k = 0; k < c.n; ++k) request.pattern[k][0] = request.pattern[0][k];
        }
      }
      // The cells are written after the first row and replace what is there. The cases with a
      // fixed first row keep their cells out of row 0 and column 0, so the chosen word stays
      // whole.
      for (const auto& [r, j, letter] : c.cells) request.pattern[r][j] = letter;
      CheckPattern(dictionary, request, std::string(c.what) + (distinct ? ", distinct" : ""));
    }
  }
}

// The word to include may have the length of the rows, of the columns, of both, or of neither.
// Cases with one first word check the grids alone; the others check the grids, the shards and
// ranges, and the counts.
TEST(ShapeSearch, WordsToIncludeOnEveryShape) {
  using Kind = ShapeRequest::Kind;
  struct Case {
    const char* what;
    Kind kind;
    int rows;
    int n;
    int include_length;  // the word to include: a word of this length, or none of the list
    bool first_word;     // one first word (else every first word of n letters)
    bool distinct;
  };
  const std::vector<Case> cases = {
      {"rectangle 3 x 4, a word of the columns only", Kind::kRectangle, 3, 4, 3, false, true},
      {"rectangle 3 x 4, a word of the rows", Kind::kRectangle, 3, 4, 4, false, false},
      {"rectangle 4 x 3, a column's word, one first row", Kind::kRectangle, 4, 3, 4, true, true},
      {"rectangle 3 x 4, a length of no line", Kind::kRectangle, 3, 4, 5, false, true},
      {"double, one first row", Kind::kRectangle, 3, 3, 3, true, true},
      {"symmetric, one first word", Kind::kSymmetricSquare, 4, 4, 4, true, false},
      {"symmetric, distinct, every first word", Kind::kSymmetricSquare, 4, 4, 4, false, true},
  };
  tessellon::testing::SeededRandom random;
  for (const Case& c : cases) {
    std::vector<std::string> list = RandomWords(random, c.n == 3 ? 40 : 90, c.n, 3);
    if (c.rows != c.n) {
      const std::vector<std::string> columns = RandomWords(random, 40, c.rows, 3);
      list.insert(list.end(), columns.begin(), columns.end());
    }
    // This is the only word of five letters in the list, so the case with `include_length` 5 has a
    // word to pick. A 3 x 4 grid has lines of 3 and 4 letters only, so no grid can hold it.
    list.push_back("CCCCC");  // a word of 5 letters
    const ShapeDictionary dictionary(list);
    const Words& words = dictionary.words;
    const std::vector<std::string>& of_length = words.OfLength(c.include_length);
    const std::vector<std::string>& firsts = words.OfLength(c.n);
    ShapeRequest request;
    request.kind = c.kind;
    request.distinct = c.distinct;
    if (c.kind == Kind::kRectangle) request.rows = c.rows;
    request.include = of_length[random() % of_length.size()];
    // `request` is captured by reference, so the enumerator uses the word to include as it stands
    // at the time of the call. A double square appears only with one fixed first row, and its
    // grids are compared without choosing an orientation.
    auto brute = [&](const std::string& first) {
      Rows pattern(c.rows, std::string(c.n, '.'));
      pattern[0] = first;
      if (c.kind == Kind::kRectangle)
        return BruteRectangles(words, pattern, c.distinct, request.include);
      for (int k = 0; k < c.n; ++k) pattern[k][0] = first[k];
      return BruteSquares(words, pattern, c.distinct, request.include);
    };
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    if (c.first_word) {
      // The first word with the most grids without the word to include.
      request.first_word = firsts[random() % firsts.size()];
      const std::string expected = AllExpected({request.first_word}, brute);
      const std::string one = RunShape(dictionary.Dic(), request, options).text;
      EXPECT_TRUE(SameOutput(one, expected)) << c.what << ", include " << request.include;
      CheckThreadsShardsRanges(dictionary.Dic(), request, {}, one);
      // The rest of the loop needs `all_size` and the list of first words, which a request for one
      // first word does not use.
      continue;
    }
    request.all_size = c.n;
    const std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, AllExpected(firsts, brute)))
        << c.what << ", include " << request.include;
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
    options.format = OutputFormat::kCount;
    std::string counts;
    for (const std::string& first : firsts) {
      // Only grids holding the word to include are counted, so many first words may have a 0 here,
      // and in the case of the five-letter word they all do.
      counts += first + '\t' + std::to_string(brute(first).size()) + '\n';
    }
    EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, counts)) << c.what;
  }
}

// One request goes through four forms for each size: every first word as squares, the same as
// counts, one first word, and a first word that is not in the dictionary.
TEST(ShapeSearch, SymmetricSquaresOfDistinctWords) {
  tessellon::testing::SeededRandom random;
  // Size 5 gets the larger list, since longer words cross less often.
  for (const int n : {3, 4, 5}) {
    const ShapeDictionary dictionary(RandomWords(random, n == 5 ? 120 : 80, n, 3));
    const Words& words = dictionary.words;
    const std::vector<std::string>& firsts = words.OfLength(n);
    ShapeRequest request;
    request.distinct = true;
    request.all_size = n;
    auto brute = [&](const std::string& first) {
      Rows pattern(n, std::string(n, '.'));
      pattern[0] = first;
      for (int k = 0; k < n; ++k) pattern[k][0] = first[k];
      return BruteSquares(words, pattern, true, "");
    };
    BulkOptions options;
    options.format = OutputFormat::kSquares;
    const std::string one = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(one, AllExpected(firsts, brute))) << n;
    CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
    options.format = OutputFormat::kCount;
    std::string counts;
    for (const std::string& first : firsts) {
      counts += first + '\t' + std::to_string(brute(first).size()) + '\n';
    }
    EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, counts)) << n;
    // One first word (of the most squares with repeats), and one that is no word.
    request.all_size = 0;
    request.first_word = firsts[random() % firsts.size()];
    // The count runs above left the other format set; the comparison below is of grids.
    options.format = OutputFormat::kSquares;
    const std::string mine = RunShape(dictionary.Dic(), request, options).text;
    EXPECT_TRUE(SameOutput(mine, AllExpected({request.first_word}, brute)));
    CheckThreadsShardsRanges(dictionary.Dic(), request, {}, mine);
    request.first_word = std::string(n, 'Z');
    // An unknown first word is not refused: `RunShape` still expects the run to be taken and
    // complete, and the output is simply empty.
    EXPECT_EQ(RunShape(dictionary.Dic(), request, options).text, "");
  }
}

// With one side of length 1, the lines in one direction are single letters, and these must be
// words of the dictionary like any others.
TEST(ShapeSearch, RectanglesOfOneRowOrOneColumn) {
  struct Case {
    // Either this or `n` is 1 in each case, and the other is the length of the long line.
    int rows;
    int n;
  };
  tessellon::testing::SeededRandom random;
  for (const Case c : {Case{1, 3}, Case{1, 4}, Case{3, 1}, Case{4, 1}}) {
    for (const bool distinct : {false, true}) {
      // Words of one letter for the short lines (not every letter one), the long ones, one
      // of them of different letters that all are words.
      const int longest = std::max(c.rows, c.n);
      std::vector<std::string> list = RandomWords(random, 60, longest, 5);
      // The last word is DCB for length 3 and DCBA for length 4. Its letters all differ and each
      // is a word here, so it makes a grid even when words must be distinct, whatever the random
      // words are.
      list.insert(list.end(), {"A", "B", "C", "D", std::string("DCBA").substr(0, longest)});
      const ShapeDictionary dictionary(list);
      const Words& words = dictionary.words;
      ShapeRequest request;
      request.kind = ShapeRequest::Kind::kRectangle;
      request.rows = c.rows;
      request.distinct = distinct;
      request.all_size = c.n;
      const std::vector<std::string>& firsts = words.OfLength(c.n);
      auto brute = [&](const std::string& first) {
        Rows pattern(c.rows, std::string(c.n, '.'));
        // With one row this fixes the whole grid, so a first word has one grid or none. With one
        // column it fixes only the top letter, and the cells below stay open.
        pattern[0] = first;
        return BruteRectangles(words, pattern, distinct, "");
      };
      const std::string what =
          std::to_string(c.rows) + " x " + std::to_string(c.n) + (distinct ? ", distinct" : "");
      BulkOptions options;
      options.format = OutputFormat::kSquares;
      const std::string one = RunShape(dictionary.Dic(), request, options).text;
      const std::string expected = AllExpected(firsts, brute);
      EXPECT_TRUE(SameOutput(one, expected)) << what;
      EXPECT_FALSE(expected.empty()) << what;  // the case shows something
      CheckThreadsShardsRanges(dictionary.Dic(), request, firsts, one);
      options.format = OutputFormat::kCount;
      std::string counts;
      for (const std::string& first : firsts) {
        counts += first + '\t' + std::to_string(brute(first).size()) + '\n';
      }
      EXPECT_TRUE(SameOutput(RunShape(dictionary.Dic(), request, options).text, counts)) << what;
      // Each first word alone, and a pattern.
      options.format = OutputFormat::kSquares;
      request.all_size = 0;
      for (const std::string& first : firsts) {
        // With `all_size` at 0 the same request is used for each first word in turn, and the
        // joined runs would give the text of the run over all of them.
        request.first_word = first;
        EXPECT_EQ(RunShape(dictionary.Dic(), request, options).text, AllExpected({first}, brute))
            << what << ", " << first;
      }
      request.first_word.clear();
      request.pattern.assign(c.rows, std::string(c.n, '.'));
      // The last cell lies at the end of the long line in either direction: the pattern is "..B"
      // for 1 x 3 and "././B" for 3 x 1. The first word was cleared above so that the pattern
      // alone decides.
      request.pattern[c.rows - 1][c.n - 1] = 'B';
      CheckPattern(dictionary, request, what);
      request.pattern.clear();
    }
  }
}

// Cells are named as row and column counted from 1, the one above the diagonal first. In the first
// pattern the B at the end of row 1 faces the C at the start of row 3; with a B in both places
// there is no clash and the text is empty.
TEST(ShapeSearch, PatternMirrorClashNamesTheCells) {
  EXPECT_EQ(PatternMirrorClash({"A.B", "...", "C.."}), "(1, 3) and (3, 1)");
  EXPECT_EQ(PatternMirrorClash({"A.B", "...", "B.."}), "");
  EXPECT_EQ(PatternMirrorClash({"AB.", "C..", "..."}), "(1, 2) and (2, 1)");
  // The label is the rows joined by slashes, open cells included, the same form that starts a
  // pattern's count line.
  EXPECT_EQ(PatternLabel({"A.B", "...", "B.."}), "A.B/.../B..");
}

}  // namespace
}  // namespace tessellon::search
