#ifndef TESSELLON_TESTS_SEARCH_RANKING_CHECK_H_
#define TESSELLON_TESTS_SEARCH_RANKING_CHECK_H_

// The best squares' tests' common check: a hunt's K best against every square sorted by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/best_squares.h"

namespace tessellon::search::ranking {

// Sorts `all` (each with its order found) by rarest level, then sum, keeping that order
// among equals.
inline void SortByHand(std::vector<RankedSquare>& all) {
  std::stable_sort(all.begin(), all.end(), [](const RankedSquare& a, const RankedSquare& b) {
    return a.rarest != b.rarest ? a.rarest < b.rarest : a.sum < b.sum;
  });
}

// `best` holds the first K of `sorted` (all of them when fewer), with their figures.
inline void ExpectFirstOf(const BestResult& best, const std::vector<RankedSquare>& sorted,
                          std::size_t k, const std::string& label) {
  ASSERT_TRUE(best.taken) << label;
  const std::size_t expected = std::min(k, sorted.size());
  ASSERT_EQ(best.squares.size(), expected) << label;
  for (std::size_t i = 0; i < expected; ++i) {
    EXPECT_EQ(best.squares[i].rows, sorted[i].rows) << label << ", place " << i;
    EXPECT_EQ(best.squares[i].rarest, sorted[i].rarest) << label << ", place " << i;
    EXPECT_EQ(best.squares[i].sum, sorted[i].sum) << label << ", place " << i;
  }
}

}  // namespace tessellon::search::ranking

#endif  // TESSELLON_TESTS_SEARCH_RANKING_CHECK_H_
