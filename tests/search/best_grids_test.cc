// The best grids of every shape by word level (BestGrids) against the brute-force
// enumerators' grids, each scored by its own lines here and sorted by hand (rarest level,
// then sum, then the order found), ties included, on one thread and several.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dictionary/word_levels.h"
#include "search/best_squares.h"
#include "search/shape_search.h"
#include "tests/search/grid_brute_force.h"
#include "tests/search/ranking_check.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using namespace grid_testing;
using dictionary::WordLevels;

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// The words of a grid that count: a symmetric square's rows, a rectangle's rows and
// columns, a cube's lines (a, b) along the third axis, a <= b.
Rows CountedWords(ShapeRequest::Kind kind, const std::vector<Rows>& layers) {
  switch (kind) {
    case ShapeRequest::Kind::kSymmetricSquare:
      return layers[0];
    case ShapeRequest::Kind::kRectangle: {
      Rows words = layers[0];
      for (const std::string& column : Columns(layers[0])) words.push_back(column);
      return words;
    }
    case ShapeRequest::Kind::kCube:
      break;
  }
  Rows words;
  for (const auto& [a, b] : CubeLines(static_cast<int>(layers.size()))) {
    words.push_back(layers[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]);
  }
  return words;
}

// Each of the 5 cases: a request and the brute force's grids for it, in order.
struct Case {
  ShapeRequest request;
  std::vector<std::string> grids;
};

TEST(BestGridsTest, EqualsTheBruteForceGridsSortedByHand) {
  tessellon::testing::SeededRandom random;
  const std::vector<int> level_choices = {10, 20, 20, 35, 50};
  std::vector<std::size_t> grids_of_case(5, 0);
  for (int round = 0; round < 10; ++round) {
    // Words of 3 and 2 letters over few letters, so that grids (and ties) are many.
    std::vector<std::string> list = RandomWords(random, 45, 3, 3);
    const std::vector<std::string> short_words = RandomWords(random, 8, 2, 3);
    list.insert(list.end(), short_words.begin(), short_words.end());
    const Words words(list);
    std::vector<std::string> lower;
    for (const std::string& word : words.sorted) lower.push_back(Lower(word));
    testing::TestDictionary dictionary(testing::Words(lower));
    WordLevels levels;
    for (const std::string& word : lower) {
      levels.AddList(word + "\n", level_choices[random() % level_choices.size()]);
    }
    const std::vector<std::string>& threes = words.OfLength(3);
    const std::string first = threes[random() % threes.size()];

    std::vector<Case> cases;
    {
      Case rectangles;  // 2 x 3, every first word
      rectangles.request.kind = ShapeRequest::Kind::kRectangle;
      rectangles.request.rows = 2;
      rectangles.request.all_size = 3;
      rectangles.request.distinct = true;
      for (const std::string& word : threes) {
        const std::vector<std::string> grids = BruteRectangles(words, {word, "..."}, true, "");
        rectangles.grids.insert(rectangles.grids.end(), grids.begin(), grids.end());
      }
      cases.push_back(rectangles);
    }
    {
      Case rectangle;  // 2 x 3 of one first word, repeats allowed
      rectangle.request.kind = ShapeRequest::Kind::kRectangle;
      rectangle.request.rows = 2;
      rectangle.request.first_word = first;
      rectangle.grids = BruteRectangles(words, {first, "..."}, false, "");
      cases.push_back(rectangle);
    }
    {
      Case pattern;  // a symmetric 3 x 3 pattern of distinct words holding a word
      const std::string include = threes[random() % threes.size()];
      const Rows rows = {std::string(1, first[0]) + "..", "...", "..."};
      pattern.request.kind = ShapeRequest::Kind::kSymmetricSquare;
      pattern.request.pattern = rows;
      pattern.request.distinct = true;
      pattern.request.include = include;
      pattern.grids = BruteSquares(words, rows, true, include);
      cases.push_back(pattern);
    }
    for (const bool distinct : {false, true}) {
      Case cube;  // 3 x 3 x 3 of one first word
      cube.request.kind = ShapeRequest::Kind::kCube;
      cube.request.first_word = first;
      cube.request.distinct = distinct;
      cube.grids = BruteCubes(words, 3, first, distinct);
      cases.push_back(cube);
    }

    for (std::size_t c = 0; c < cases.size(); ++c) {
      const Case& one = cases[c];
      grids_of_case[c] += one.grids.size();
      SCOPED_TRACE("round " + std::to_string(round) + ", case " + std::to_string(c) + ", " +
                   std::to_string(one.grids.size()) + " grids");
      std::vector<RankedSquare> all;
      for (const std::string& line : one.grids) {
        RankedSquare grid;
        grid.rows = line.substr(0, line.size() - 1);  // without its '\n'
        grid.order = all.size();
        for (const std::string& word : CountedWords(one.request.kind, Parse(line))) {
          const int level = levels.LevelOf(Lower(word));
          grid.rarest = std::max(grid.rarest, level);
          grid.sum += level;
        }
        all.push_back(grid);
      }
      ranking::SortByHand(all);
      for (const std::size_t k : {std::size_t{1}, std::size_t{3}, all.size() + 1}) {
        for (const int threads : {1, 4}) {
          BulkOptions bulk;
          bulk.threads = threads;
          const BestResult best =
              BestGrids({&dictionary.dic(), nullptr}, levels, one.request, bulk, {k}, nullptr);
          ranking::ExpectFirstOf(best, all, k,
                                 "K " + std::to_string(k) + ", threads " + std::to_string(threads));
        }
      }
    }
  }
  // Every case had grids to rank in some round (else it would show nothing).
  for (std::size_t c = 0; c < grids_of_case.size(); ++c) {
    EXPECT_GT(grids_of_case[c], 0u) << "case " << c;
  }
}

TEST(BestGridsTest, TitleNamesTheShapeAndWhatFixesIt) {
  ShapeRequest rectangle;
  rectangle.kind = ShapeRequest::Kind::kRectangle;
  rectangle.rows = 3;
  rectangle.first_word = "HEART";
  ShapeRequest cube;
  cube.kind = ShapeRequest::Kind::kCube;
  cube.distinct = true;
  cube.all_size = 4;
  ShapeRequest pattern;
  pattern.pattern = {"A..", "...", "..."};
  pattern.include = "ANT";
  const struct {
    const ShapeRequest* request;
    const char* title;
  } cases[] = {
      {&rectangle, "Best 2 word rectangles of 3 rows starting with HEART, by word level"},
      {&cube, "Best 2 word cubes of distinct words of 4 letters, by word level"},
      {&pattern, "Best 2 word squares of the pattern A../.../... holding ANT, by word level"},
  };
  for (const auto& c : cases) EXPECT_EQ(BestGridTitle(2, *c.request), c.title);
}

}  // namespace
}  // namespace tessellon::search
