/*
 * Walks the free cells of a word grid depth first, one level per cell, with letters as bit masks
 * and half-read words as nodes of word trees. The entry points return at once when the engine's
 * reset found the first word hopeless; otherwise they go through Run, which turns the shape and
 * its rules into template constants and starts Walk. Walk intersects the masks of the lines
 * through a cell, takes the letters one by one, has the shape's rules test them and reports to the
 * visitor. A prefix enumerated by one engine can be continued by another through SearchFrom,
 * provided both were reset alike.
 */
#ifndef TESSELLON_SEARCH_FAST_SEARCH_INL_H_
#define TESSELLON_SEARCH_FAST_SEARCH_INL_H_

// The walk of the fast square engine, FastEngine's templates: included by the .cc files that
// run the engine with a visitor of their own, so that the walk is compiled for that visitor
// with its calls inlined.

#include <bit>
#include <cstdint>

#include "search/fast_search.h"
#include "search/search_stats.h"

namespace tessellon::search {

template <class Visitor>
inline void FastEngine::Search(Visitor& visitor) {
  // Walk reads the masks of its base level before it compares anything with the limit, so a shape
  // without free cells, such as a symmetric square of one letter, has to be handled apart.
  if (!viable_) return;
  if (levels_ == 0) {
    WholeGrid(visitor);
    return;
  }
  Run(0, levels_, visitor);
}

template <class Visitor>
inline void FastEngine::WholeGrid(Visitor& visitor) {
  if constexpr (Visitor::kCountOnly) {
    visitor.Count(1);
  } else if (visitor.Square(grid_.data())) {
    stopped_ = true;
  }
}

template <class Visitor>
inline void FastEngine::EnumeratePrefixes(int last_row, Visitor& visitor) {
  EnumeratePrefixLevels(PrefixLength(last_row), visitor);
}

// The walk stops descending after `count` levels and hands the chosen codes to Visitor::Prefix.
// When `count` equals levels_ the grids are whole, and they go to Square or Count instead.
template <class Visitor>
inline void FastEngine::EnumeratePrefixLevels(int count, Visitor& visitor) {
  if (!viable_) return;
  Run(0, count, visitor);
}

template <class Visitor>
inline void FastEngine::SearchFrom(const std::uint8_t* codes, int count, Visitor& visitor) {
  if (!viable_) return;
  // Place repeats the walk's bookkeeping for each letter and ignores the results of the tests, so
  // the codes must be a prefix that already passed them. The order matters: placing level t sets
  // the row node that level t + 1 reads.
  for (int t = 0; t < count; ++t) Place(t, codes[t]);
  Run(count, levels_, visitor);
}

// Applies the rules of double squares and rectangles to a letter that ends a row or column or lies
// in column 1. It also records what later cells compare with. A whole word is known by its index
// in the word list, the child number at the tree's last depth, so equal indices in one tree mean
// equal words.
template <bool kPopcnt, bool kRectangle>
[[gnu::always_inline]] inline bool FastEngine::Admit(int t, int c, const std::uint32_t* row_node,
                                                     const std::uint32_t* column) {
  const Level& level = level_[t];
  const int r = level.row;
  std::uint32_t* const row_word = row_word_.data();
  // True while column 1 repeats row 1 letter for letter down to row r. It is stored per row, so
  // going back up needs no undoing.
  if (level.words & kTieColumn) tied_[r] = tied_[r - 1] && c == level.tie_code;
  if (level.words & kEndsWord) {
    const std::uint32_t word = RowTrie::Child<kPopcnt>(level.row_nodes, row_node[t], c);
    if (!repeats_) {
      for (int i = 1; i < r; ++i) {
        if (row_word[i] == word) return false;
      }
    }
    row_word[r] = word;
  }
  // Rows and columns come from different trees here, so their indices cannot be compared with each
  // other; columns are tested only among themselves.
  if constexpr (kRectangle) {
    if (level.words & kEndsColumn) return RectangleColumnAdmitted(level.column, column);
    return true;
  }
  if (level.words & kEndsColumn) {
    const int j = level.column;
    const std::uint32_t* const column_word = column + Slot(n_, 0);
    const std::uint32_t word = column_word[j];
    if (!repeats_) {
      // Row n is left out because it is still being filled while columns 1 to n - 1 end. Its word
      // is compared with all the columns at once when j reaches n.
      for (int i = 1; i < n_; ++i) {
        if (row_word[i] == word) return false;
      }
      for (int i = 1; i < j; ++i) {
        if (column_word[i] == word) return false;
      }
      if (j == n_) {
        // Row n is whole too.
        for (int i = 1; i <= n_; ++i) {
          if (column_word[i] == row_word[n_]) return false;
        }
      }
    }
    if (j == n_ && one_orientation_ && tied_[n_]) {
      // Column 1 is row 1: the rows as a list against the columns as a list.
      for (int k = 2; k <= n_; ++k) {
        // The first pair that differs decides. With rows 5, 8, 3 and columns 5, 8, 6 the grid is
        // kept, as 3 < 6; its transpose compares 6 with 3 and is dropped. A grid equal to its
        // transpose has no differing pair and is kept once.
        if (row_word[k] != column_word[k]) return row_word[k] < column_word[k];
      }
    }
  }
  return true;
}

[[gnu::always_inline]] inline bool FastEngine::CubeLineAdmitted(int t, std::uint32_t word) {
  const std::uint32_t line = cube_level_[t].line;
  std::uint32_t* const words = line_word_.data();
  for (std::uint32_t i = 0; i < line; ++i) {
    if (words[i] == word) return false;
  }
  words[line] = word;
  return true;
}

// Counts the lines that can still become the word to include and fails when none is left. The
// count for the next level goes into that level's own entry, so another letter at this level
// starts again from the old count. The crossing lines' new nodes must already be in `column`.
template <bool kPopcnt>
[[gnu::always_inline]] inline bool FastEngine::CubeIncludeAlive(int t, int c,
                                                                const std::uint32_t* row_node,
                                                                const std::uint32_t* column) {
  const Level& level = level_[t];
  const CubeLevel& cube = cube_level_[t];
  const std::uint32_t* const path = include_path_.data();
  // Each line through the cell is one letter longer: one that held the word's first letters
  // holds them still only when its node is the word's one letter on.
  std::uint32_t alive = include_alive_[t];
  const auto longer = [&](std::uint32_t before, std::uint32_t after, int depth) {
    if (before == path[depth] && after != path[depth + 1]) --alive;
  };
  longer(row_node[t], RowTrie::Child<kPopcnt>(level.row_nodes, row_node[t], c), cube.row_depth);
  if (level.crosses) longer(column[level.column_in], column[level.column_out], cube.column_depth);
  if (cube.second) longer(column[cube.second_in], column[cube.second_out], cube.second_depth);
  if (alive == 0) return false;
  if (t + 1 < levels_) include_alive_[t + 1] = alive;
  return true;
}

// Turns the run-time bits of `adds` into a template constant, one bit per recursion step from kBit
// down to 0, then calls `run` with the form number kKind + kForms * kAdds. Run takes that number
// apart again with % and /.
template <int kKind, int kAdds, int kBit, class RunForm>
[[gnu::always_inline]] inline void FastEngine::ChooseAdds(int adds, RunForm& run) {
  if constexpr (kBit == 0) {
    run(std::integral_constant<int, kKind + kForms * kAdds>{});
  } else {
    // A double square's or rectangle's words differ by its own rules.
    constexpr int kTaken = kBit != kDistinctRowsAdd || kKind == 2 ? kBit : 0;
    if ((adds & kTaken) != 0) {
      ChooseAdds<kKind, kAdds | kTaken, kBit / 2>(adds, run);
    } else {
      ChooseAdds<kKind, kAdds, kBit / 2>(adds, run);
    }
  }
}

// The distinct-words test of a symmetric square, made when row r ends. Its indices are comparable
// because the rows share one tree, and row 1's word was recorded at the reset.
template <bool kPopcnt>
[[gnu::always_inline]] inline bool FastEngine::RowDiffers(int t, int c,
                                                          const std::uint32_t* row_node) {
  const Level& level = level_[t];
  const int r = level.row;
  std::uint32_t* const row_word = row_word_.data();
  const std::uint32_t word = RowTrie::Child<kPopcnt>(level.row_nodes, row_node[t], c);
  for (int i = 1; i < r; ++i) {
    if (row_word[i] == word) return false;
  }
  row_word[r] = word;
  return true;
}

template <class Visitor>
inline void FastEngine::Run(int base, int limit, Visitor& visitor) {
  static_assert(3 + (kCubeDistinct | kCubeInclude) < kForms, "a form of the walk past kForms");
  // The forms: 0 a rectangle, 1 a double square, 2 a symmetric one, 3 + r a cube of rules r
  // (kCubeDistinct | kCubeInclude bits); with the additions (adds_), kForms times them more.
  const auto choose = [this](auto run) __attribute__((always_inline)) {
    // Forms with additions are compiled only for visitors that take them; for other visitors adds_
    // is not looked at here.
    if constexpr (kTakesAdds<Visitor>) {
      if (adds_ != 0) {
        if (!same_lines_) {
          ChooseAdds<0, 0, kDistinctRowsAdd>(adds_, run);
        } else if (double_) {
          ChooseAdds<1, 0, kDistinctRowsAdd>(adds_, run);
        } else {
          ChooseAdds<2, 0, kDistinctRowsAdd>(adds_, run);
        }
        return;
      }
    }
    // A rectangle has double_ set too, so same_lines_ must be tested first.
    if (!same_lines_) {
      run(std::integral_constant<int, 0>{});
    } else if (double_) {
      run(std::integral_constant<int, 1>{});
    } else if (cube_ == kNoCube) {
      run(std::integral_constant<int, 2>{});
    } else if (cube_ == kCubeShape) {
      run(std::integral_constant<int, 3>{});
    } else if (cube_ == (kCubeShape | kCubeDistinct)) {
      run(std::integral_constant<int, 3 + kCubeDistinct>{});
    } else if (cube_ == (kCubeShape | kCubeInclude)) {
      run(std::integral_constant<int, 3 + kCubeInclude>{});
    } else {
      run(std::integral_constant<int, 3 + (kCubeDistinct | kCubeInclude)>{});
    }
  };
  const auto walk = [](auto& engine, auto kind, auto popcnt, int from, int to, Visitor& v)
      __attribute__((always_inline)) {
    constexpr int kKind = decltype(kind)::value % kForms;
    constexpr int kAdds = decltype(kind)::value / kForms;
    constexpr int kCube = kKind >= 3 ? kCubeShape | (kKind - 3) : kNoCube;
    engine.template Walk<kKind <= 1, decltype(popcnt)::value, kKind == 0, kCube, kAdds>(from, to,
                                                                                        v);
  };
  RunWalk(choose, walk, *this, base, limit, visitor);
}

// An iterative depth-first walk: pending[t] holds the letters of level t not yet tried, and the
// walk ends when those of `base` run out. A level reads the nodes left by earlier levels and
// writes its own slots, so backtracking is just --t. Needs base < limit.
template <bool kDouble, bool kPopcnt, bool kRectangle, int kCube, int kAdds, class Visitor>
[[gnu::always_inline]] inline void FastEngine::Walk(int base, int limit, Visitor& visitor) {
  constexpr bool kGrid = !Visitor::kCountOnly;
  constexpr bool kFixed = (kAdds & kFixedAdd) != 0;
  constexpr bool kInclude = (kAdds & kIncludeAdd) != 0;
  constexpr bool kDistinctRows = (kAdds & kDistinctRowsAdd) != 0;
  const std::uint32_t* const fixed = level_mask_.data();
  const IncludeLevel* const include = include_level_.data();
  int* const alive = include_lines_.data();
  const int last = levels_ - 1;
  const Level* const levels = level_.data();
  std::uint32_t* const pending = pending_.data();
  std::uint32_t* const row_node = row_node_.data();
  std::uint32_t* const column = column_.data();
  char* const grid = grid_.data();
  std::uint8_t* const chosen = chosen_.data();
  const char* const bytes = byte_;
  const CubeLevel* const cube_levels = cube_level_.data();
  std::uint32_t steps = steps_;
  bool stopped = stopped_;
  // Gives the letters that fit both the row and its crossing lines, bit c standing for code c. Row
  // mask 01101 and column mask 01010 leave 01000, code 3 alone. The result is 0 as soon as a later
  // cell of the row has no letter left.
  auto options_at = [&](int t) __attribute__((always_inline))->std::uint32_t {
    const Level& level = levels[t];
    const std::uint32_t node = row_node[t];
    std::uint32_t mask = level.row_nodes[node].mask;
    if (level.crosses) mask &= level.column_nodes[column[level.column_in]].mask;
    if constexpr (kCube != kNoCube) {
      // One tree for every line: the row line's letters ahead against the later cells'
      // crossing lines (a, c') and (b, c'), whose slots lie side by side.
      const RowTrie::Node* const nodes = level.column_nodes;
      const CubeLevel& cube = cube_levels[t];
      if (cube.second) mask &= nodes[column[cube.second_in]].mask;
      if (mask != 0 && level.later_count != 0) {
        const std::uint32_t* ahead = level.ahead + level.ahead_at[node];
        const std::uint32_t* later = column + cube.later_in;
        if (cube.later_second) {
          const std::uint32_t* also = column + cube.later_second_in;
          for (int k = 0; k < level.later_count; ++k) {
            if ((ahead[k] & nodes[later[k]].mask & nodes[also[k]].mask) == 0) return 0;
          }
        } else {
          for (int k = 0; k < level.later_count; ++k) {
            if ((ahead[k] & nodes[later[k]].mask) == 0) return 0;
          }
        }
      }
      return mask;
    }
    if constexpr (kFixed) mask &= fixed[t];
    if constexpr (kDouble) {
      // While column 1 still equals row 1, letters below row 1's letter at this place would make
      // the transpose the smaller grid. With tie code 4 the mask keeps codes 4 and up; when both
      // orientations are wanted it keeps everything.
      if ((level.words & kTieColumn) && tied_[level.row - 1]) mask &= level.above_tie;
    }
    if (mask != 0 && level.later_count != 0) {
      // Each later row (column) j must still take one of the letters that this row's
      // words have at position j, or no word of this row fits.
      const std::uint32_t* ahead = level.ahead + level.ahead_at[node];
      const std::uint32_t* later = column + level.column_in + 1;  // rows/columns j + 1..n
      for (int k = 0; k < level.later_count; ++k) {
        if ((ahead[k] & level.later_rows[k][later[k]].mask) == 0) return 0;
      }
    }
    return mask;
  };
  auto step = [&]() __attribute__((always_inline)) {
    // The mask works as a remainder only if kPollInterval is a power of two. After a stop the
    // visitor is not polled again.
    if ((++steps & (kPollInterval - 1)) == 0 && !stopped && visitor.Poll()) stopped = true;
  };

  constexpr bool kCounts = kProfiled<Visitor>;
  LevelCounts* counts = nullptr;
  int t = base;
  pending[t] = options_at(t);
  if constexpr (kCounts) {
    counts = visitor.profile->Levels(levels_);
    // The walk that listed the prefix ended before it worked out this level's options, so the dead
    // end is booked here, on the prefix's last letter.
    if (base > 0 && pending[base] == 0) ++counts[base - 1].cut;  // a prefix's dead end
  }
  if constexpr (BranchingVisitor<Visitor>) pending[t] = visitor.Branch(t, pending[t]);
  for (;;) {
    // (Not with a cube's rules, a word to include or distinct words, whose tests fall on the
    // last letters too.)
    if constexpr (Visitor::kCountOnly && !kDouble && (kCube & ~kCubeShape) == 0 && !kInclude &&
                  !kDistinctRows) {
      // Reached only when the walk starts at the last level, since the branch below otherwise
      // settles the last two levels together.
      if (t == last) {
        // The last row's letter is free: each option is a square.
        const auto squares = RowTrie::BitCount<kPopcnt>(pending[t]);
        visitor.Count(static_cast<int>(squares));
        if constexpr (kCounts) {
          counts[t].tried += squares;
          counts[t].nodes += squares;
        }
        pending[t] = 0;
      } else if (t == last - 1 && t >= base) {
        // Row n - 1's last letter: each option leaves as many squares as row n has words
        // with the prefix it completes.
        const Level& level = levels[t];
        const std::uint32_t from = column[level.column_in];
        int squares = 0;
        // Two options whose nodes allow 3 and 0 last letters give 3 squares. This level then books
        // 2 tried, 2 nodes and 1 cut, and the last level, which is never entered, 3 tried and 3
        // nodes.
        for (std::uint32_t options = pending[t]; options != 0; options &= options - 1) {
          const std::uint32_t node =
              RowTrie::Child<kPopcnt>(level.column_nodes, from, std::countr_zero(options));
          std::uint32_t last_options = level.column_nodes[node].mask;
          // options_at is not called for the last level on this path, so its fixed letter has to
          // be applied here.
          if constexpr (kFixed) last_options &= fixed[last];
          const auto below = RowTrie::BitCount<kPopcnt>(last_options);
          squares += static_cast<int>(below);
          if constexpr (kCounts) {
            ++counts[t].tried;
            ++counts[t].nodes;
            if (below == 0) ++counts[t].cut;
          }
        }
        if constexpr (kCounts) {
          counts[t + 1].tried += static_cast<std::uint64_t>(squares);
          counts[t + 1].nodes += static_cast<std::uint64_t>(squares);
        }
        visitor.Count(squares);
        pending[t] = 0;
        step();
      }
    }
    const std::uint32_t options = pending[t];
    if (options == 0) {
      if (t == base) break;
      --t;
      continue;
    }
    // Clears the lowest set bit, the letter taken now: 10100 gives c = 2 and leaves 10000. Codes
    // follow the alphabet's order, so grids come out in that order too.
    pending[t] = options & (options - 1);
    const int c = std::countr_zero(options);
    const Level& level = levels[t];
    if constexpr (kCounts) ++counts[t].tried;
    if constexpr (kGrid && kCube != kNoCube) {
      chosen[t] = static_cast<std::uint8_t>(c);  // the cube's grid is written when whole
    } else if constexpr (kGrid) {
      const char letter = bytes[c];
      grid[level.grid_at] = letter;
      grid[level.grid_mirror] = letter;
      chosen[t] = static_cast<std::uint8_t>(c);
    }
    // The crossing nodes are stored before the tests because those read them. A diagonal cell of a
    // symmetric square has no crossing line.
    if (level.crosses) {
      column[level.column_out] =
          RowTrie::Child<kPopcnt>(level.column_nodes, column[level.column_in], c);
    }
    if constexpr (kCube != kNoCube) {
      const CubeLevel& cube = cube_levels[t];
      if (cube.second) {
        column[cube.second_out] =
            RowTrie::Child<kPopcnt>(level.column_nodes, column[cube.second_in], c);
      }
    }
    // Counted before the tests, so that long stretches of rejected letters still reach the poll.
    step();
    if constexpr ((kCube & kCubeInclude) != 0) {
      if (!CubeIncludeAlive<kPopcnt>(t, c, row_node, column)) {
        if constexpr (kCounts) ++counts[t].cut;
        continue;
      }
    }
    if constexpr ((kCube & kCubeDistinct) != 0) {
      if (level.ends_row &&
          !CubeLineAdmitted(t, RowTrie::Child<kPopcnt>(level.row_nodes, row_node[t], c))) {
        if constexpr (kCounts) ++counts[t].cut;
        continue;
      }
    }
    if constexpr (kDistinctRows) {
      if (level.ends_row && !RowDiffers<kPopcnt>(t, c, row_node)) {
        if constexpr (kCounts) ++counts[t].cut;
        continue;
      }
    }
    if constexpr (kInclude) {
      // The lines through the letter that leave the word.
      const int left = IncludeLeft(include[t], alive[t], row_node[t], column[level.column_in], c);
      if (left == 0) {
        if constexpr (kCounts) ++counts[t].cut;
        continue;
      }
      alive[t + 1] = left;
    }
    if constexpr (kDouble) {
      if (level.words != 0 && !Admit<kPopcnt, kRectangle>(t, c, row_node, column)) {
        if constexpr (kCounts) ++counts[t].cut;
        continue;
      }
      if constexpr (RowBoundingVisitor<Visitor>) {
        // Asked after Admit, which has just recorded this row's word in row_word_; a refusal drops
        // the row like a failed test.
        if (level.ends_row &&
            !visitor.RowDone(level.row, row_word_.data(), column + Slot(level.row, 0))) {
          if constexpr (kCounts) ++counts[t].cut;
          continue;
        }
      }
    }
    // `nodes` counts letters that passed the tests. One of them can still be booked as cut, when
    // the next level turns out to have no options.
    if constexpr (kCounts) ++counts[t].nodes;
    if (t + 1 == limit) {
      if (limit == levels_) {
        if constexpr (!Visitor::kCountOnly) {
          if constexpr (kCube != kNoCube) FillCubeGrid();
          if (visitor.Square(grid)) stopped = true;
        } else {
          visitor.Count(1);
        }
      } else {
        // `chosen` is filled only for visitors that are not kCountOnly, so listing prefixes needs
        // such a visitor.
        visitor.Prefix(chosen, limit);
      }
      continue;
    }
    // This comes after the report above, so a visitor that asked to stop may still be handed the
    // remaining grids of the level in progress.
    if (stopped) continue;  // no new row; loops in progress run out
    // A finished row is followed by the node that earlier letters fixed for the next one. In a
    // symmetric square the letter just placed may be part of it, so this must follow the column
    // update.
    row_node[t + 1] = level.ends_row ? column[level.next_row_node]
                                     : RowTrie::Child<kPopcnt>(level.row_nodes, row_node[t], c);
    ++t;
    pending[t] = options_at(t);
    if constexpr (kCounts) {
      if (pending[t] == 0) ++counts[t - 1].cut;
    }
    if constexpr (BranchingVisitor<Visitor>) pending[t] = visitor.Branch(t, pending[t]);
  }
  // Both values outlive the walk. After a stop, a further walk tries the letters of its base level
  // but goes no deeper until a reset clears stopped_.
  steps_ = steps;
  stopped_ = stopped;
}

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_FAST_SEARCH_INL_H_
