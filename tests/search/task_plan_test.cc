// The cutting of a run's work into tasks and of a first word's fillings into pieces.

#include "search/task_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

TEST(TaskPlanTest, TasksRunThroughEachFirstWordsPiecesInOrder) {
  const TaskPlan plan{.words = 3, .pieces = 4};
  EXPECT_EQ(plan.Tasks(), 12u);
  std::vector<std::size_t> words;
  std::vector<std::size_t> pieces;
  std::vector<std::size_t> last;
  for (std::size_t task = 0; task < plan.Tasks(); ++task) {
    words.push_back(plan.Word(task));
    pieces.push_back(plan.Piece(task));
    if (plan.LastPiece(task)) last.push_back(task);
  }
  EXPECT_EQ(words, (std::vector<std::size_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(pieces, (std::vector<std::size_t>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_EQ(last, (std::vector<std::size_t>{3, 7, 11}));
  const TaskPlan whole{.words = 2, .pieces = 1};
  EXPECT_EQ(whole.Tasks(), 2u);
  EXPECT_TRUE(whole.LastPiece(0));
  EXPECT_EQ(whole.Word(1), 1u);
}

// The pieces take every filling once, in order, in shares that differ by at most one.
TEST(TaskPlanTest, PiecesShareTheFillingsOutInOrder) {
  struct Case {
    std::size_t pieces;
    std::size_t fillings;
    std::vector<std::size_t> ends;
  };
  const Case cases[] = {
      {1, 5, {5}},          {2, 5, {2, 5}},
      {4, 2, {0, 1, 1, 2}},  // more pieces than fillings: some empty
      {3, 0, {0, 0, 0}},    {3, 9, {3, 6, 9}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> ends;
    for (std::size_t piece = 0; piece < c.pieces; ++piece) {
      ends.push_back(PieceFillings(piece, c.pieces, c.fillings).end);
    }
    EXPECT_EQ(ends, c.ends) << c.pieces << " pieces of " << c.fillings;
  }
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 500; ++round) {
    const std::size_t pieces = 1 + random() % 100;
    const std::size_t fillings = random() % 5000;
    std::size_t next = 0;
    std::size_t least = fillings;
    std::size_t most = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
      const FillingRange range = PieceFillings(piece, pieces, fillings);
      ASSERT_EQ(range.begin, next) << pieces << " pieces of " << fillings;
      ASSERT_LE(range.begin, range.end);
      least = std::min(least, range.end - range.begin);
      most = std::max(most, range.end - range.begin);
      next = range.end;
    }
    EXPECT_EQ(next, fillings) << pieces << " pieces of " << fillings;
    EXPECT_LE(most - least, 1u) << pieces << " pieces of " << fillings;
  }
}

TEST(TaskPlanTest, PiecesToShareAreEnoughAndNotTooMany) {
  struct Case {
    std::size_t fillings;
    int threads;
    std::size_t per_thread;
    std::size_t pieces;
  };
  const Case cases[] = {
      {0, 4, 64, 1},                          // nothing listed: one piece, the whole search
      {1, 4, 64, 1},      {100, 4, 64, 100},  // fewer than 4 x 64: one filling a piece
      {256, 4, 64, 256},  {257, 4, 64, 129},  // two a piece (the last one)
      {1000, 4, 64, 250},                     // four a piece
      {1000, 1, 64, 63},                      // sixteen a piece
      {1000, 0, 64, 63},                      // no threads count as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PiecesToShare(c.fillings, c.threads, c.per_thread), c.pieces)
        << c.fillings << " fillings on " << c.threads << " threads";
  }
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 500; ++round) {
    const std::size_t fillings = random() % 100000;
    const int threads = 1 + static_cast<int>(random() % 32);
    const std::size_t per_thread = 1 + random() % 100;
    const std::size_t pieces = PiecesToShare(fillings, threads, per_thread);
    const std::size_t most = per_thread * static_cast<std::size_t>(threads);
    EXPECT_GE(pieces, 1u);
    EXPECT_LE(pieces, std::max<std::size_t>(1, std::min(fillings, most)));
    // Enough: at least half the most (or every filling).
    EXPECT_GE(2 * pieces, std::min(fillings, most))
        << fillings << " " << threads << " " << per_thread;
  }
}

}  // namespace
}  // namespace tessellon::search
