#ifndef TESSELLON_SEARCH_GRID_ENGINE_H_
#define TESSELLON_SEARCH_GRID_ENGINE_H_

// The engine for the grid shapes (grid_shape.h): cells and the lines through them. The tool
// runs only the cubes of order 1 on it; the symmetric and double squares, word rectangles,
// patterns, words to include, distinct words and the other cubes go on the fast engine's row
// walk (fast_search.h), which finds the same grids in the same order with fewer instructions.
//
// Each line is a word of its length, held as a prefix tree (RowTrie) of all the words of
// that length. The engine fills the cells in their index order, one letter at a time, over
// the letters in ascending code order (the order of the word lists), so the grids come in
// the dictionary order of their cells' letters. A shape numbers its cells so that each line
// is read in order as its cells are filled, and the engine keeps, for every line, the tree
// node of the prefix filled so far: a letter may go into a cell only when it continues the
// prefix of every line through the cell (their bit sets are ANDed). Before a cell is tried,
// each line through it is also looked ahead: every later cell of the line whose crossing
// line is filled up to that cell must still take one of the letters the line's words can
// have there (forward checking, as the fast square engine does). Fixed letters (a first
// word, a pattern) narrow a cell's letters to one.
//
// Words complete as a line's last cell is filled: then the rule that the lines of one length
// hold different words is tested, and a word to include is followed (the number of lines that
// can still hold it; none left ends the branch).
//
// A strategy may add, at each cell that completes a line, the later-line test: every line not
// begun yet must still have a word that fits the letters its crossing lines allow at each of
// its cells (their trees' letters ahead, at that line's depth), found by a walk of its tree
// that stops at the first such word. It cuts branches only, so the grids and their order stay.
//
// Memory: the trees (shared, read only) and O(cells + letters of all lines) search state; the
// search allocates nothing. No recursion.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/fast_search.h"
#include "search/grid_shape.h"
#include "search/search_stats.h"

namespace tessellon::search {

struct GridRules {
  // The lines of one length hold different words.
  bool distinct = false;
  // Only grids that hold this word (in the words' alphabet) as a line; empty: any grid.
  std::string include;
};

// How the engine searches (the grids and their order do not depend on it).
struct GridStrategy {
  // The later-line test at the cells that complete a line.
  bool later_lines = false;
  // Fill next, of the cells that come next in every line through them, the one with the
  // fewest letters that continue those lines (the lowest such cell on a tie), instead of the
  // cells in index order. The grids are the same but come in another order, and only the
  // whole search is open (no prefixes); no look-ahead along the lines, no later-line test.
  bool fewest_first = false;
};

// One search over shared tries. Not thread-safe; each thread uses its own engine.
//
// The Visitor of Search / SearchFrom / EnumeratePrefixes provides:
//   static constexpr bool kCountOnly;  // true: Count(1) per grid instead of Grid
//   bool Grid(const char* letters);    // a grid: a letter per cell; true stops the search
//   void Count(int grids);             // kCountOnly only
//   void Prefix(const std::uint8_t* codes, int count);  // EnumeratePrefixes only
//   bool Poll();                       // every kPollInterval steps: true stops the search
// and, to have the walk count (search_stats.h), kProfile true and a SearchProfile* profile.
//   and optionally Branch (BranchingVisitor).
class alignas(64) GridEngine {
 public:
  static constexpr std::uint32_t kPollInterval = 1024;  // a power of 2

  // Sets up a search of `shape`. `fixed` holds a byte per cell: a letter fixes the cell, 0
  // leaves it free. tries[m] is the tree of the words of length m (null when there are none),
  // each built with `alphabet`; the engine keeps pointers to the shape, tries and alphabet.
  void Reset(const GridShape& shape, std::string_view fixed,
             const std::vector<const RowTrie*>& tries, const FastAlphabet& alphabet,
             const GridRules& rules, const GridStrategy& strategy = {});

  // False when a line can hold no word at all (no grid).
  bool Viable() const { return viable_; }
  int Cells() const { return cells_; }
  bool Stopped() const { return stopped_; }
  // The letters placed (tried in a cell) since the last Reset: the steps of the search (its
  // cost, as the tree estimate and the fill-order benchmark count it).
  std::uint64_t Steps() const { return steps_; }
  // The cells before the first free one (fixed by a first word or a pattern).
  int FixedLead() const { return fixed_lead_; }

  template <class Visitor>
  void Search(Visitor& visitor) {
    if (!viable_) return;
    if (fewest_first_) {
      if (include_) {
        WalkFewest<RowTrie::kBuiltWithPopcnt, true>(visitor);
      } else {
        WalkFewest<RowTrie::kBuiltWithPopcnt, false>(visitor);
      }
      return;
    }
    Run(0, cells_, visitor);
  }
  // Each way of filling cells 0..count-1 that the search would go on from, in order.
  // REQUIRES: 1 <= count < Cells(), the strategy not fewest_first.
  template <class Visitor>
  void EnumeratePrefixes(int count, Visitor& visitor) {
    if (viable_) Run(0, count, visitor);
  }
  // The grids that begin with a prefix from EnumeratePrefixes, in order.
  template <class Visitor>
  void SearchFrom(const std::uint8_t* codes, int count, Visitor& visitor) {
    if (!viable_) return;
    for (int t = 0; t < count; ++t) Place(t, codes[t]);
    Run(count, cells_, visitor);
  }

 private:
  static constexpr int kMostLinesPerCell = 3;

  // A line through a cell: where its node is read and written.
  struct Hit {
    const RowTrie::Node* nodes;
    std::uint32_t in;   // the slot of the line's node before the cell
    std::uint32_t out;  // ... after it (at the last cell: the word)
    // At the last cell, with distinct words: the slots of the words of the same length
    // already complete, compare_at .. compare_at + compare_count in compare_.
    std::uint32_t compare_at = 0;
    std::uint32_t compare_count = 0;
    // A word to include: its nodes from the cell's depth on (null for lines of another
    // length).
    const std::uint32_t* path = nullptr;
    // The line's tree's letters ahead and where each node's begin, and its look-aheads at
    // this cell, check_at .. check_at + check_count in checks_.
    const std::uint32_t* ahead = nullptr;
    const std::uint32_t* ahead_at = nullptr;
    std::uint32_t check_at = 0;
    std::uint32_t check_count = 0;
  };
  // A look-ahead along a line: the line's letters at a later position (the place of that
  // position in its node's letters ahead) against the node of the line that crosses there.
  struct Check {
    const RowTrie::Node* cross_nodes;
    std::uint32_t cross_slot;
    std::uint32_t offset;
  };
  struct Cell {
    std::uint32_t fixed_mask = ~0u;
    int hit_count = 0;
    Hit hits[kMostLinesPerCell];
    bool ends_word = false;  // some hit completes its line (with distinct words)
    // The later lines tested after this cell, later_at .. later_at + later_count in later_.
    std::uint32_t later_at = 0;
    std::uint32_t later_count = 0;
  };
  // A line not begun, tested after a cell: its tree, its length and the letters its crossing
  // lines allow, sources source_at .. source_at + source_count in sources_.
  struct LaterLine {
    const RowTrie* trie;
    std::uint32_t length;
    std::uint32_t source_at;
    std::uint32_t source_count;
  };
  // The letters a crossing line allows at a position of a later line: its node's own letters
  // (offset 0) or its letters ahead offset places further on.
  struct Source {
    const RowTrie* trie;
    std::uint32_t slot;
    std::uint32_t offset;
    std::uint32_t position;  // in the later line
  };

  // True when every later line of the cell still has a word that fits.
  template <bool kPopcnt>
  bool LaterLinesFit(const Cell& cell, const std::uint32_t* node) {
    std::uint32_t* const sets = later_sets_.data();
    std::uint32_t* const at = walk_at_.data();
    std::uint32_t* const rest = walk_rest_.data();
    for (std::uint32_t l = 0; l < cell.later_count; ++l) {
      const LaterLine& later = later_[cell.later_at + l];
      const int m = static_cast<int>(later.length);
      for (int q = 0; q < m; ++q) sets[q] = ~0u;
      const Source* source = sources_.data() + later.source_at;
      for (std::uint32_t k = 0; k < later.source_count; ++k, ++source) {
        const std::uint32_t from = node[source->slot];
        sets[source->position] &=
            source->offset == 0
                ? source->trie->Nodes()[from].mask
                : source->trie->Ahead()[source->trie->AheadAt()[from] + source->offset - 1];
      }
      // Depth first through the line's tree, each position's letters narrowed by the set.
      const RowTrie::Node* const nodes = later.trie->Nodes();
      const std::uint32_t* const ahead_of = later.trie->Ahead();
      const std::uint32_t* const ahead_at = later.trie->AheadAt();
      int d = 0;
      at[0] = 0;
      rest[0] = nodes[0].mask & sets[0];
      bool found = false;
      while (!found) {
        const std::uint32_t options = rest[d];
        if (options == 0) {
          if (d == 0) break;
          --d;
          continue;
        }
        rest[d] = options & (options - 1);
        if (d + 1 == m) {
          found = true;
          break;
        }
        const std::uint32_t child =
            RowTrie::Child<kPopcnt>(nodes, at[d], std::countr_zero(options));
        // The child's letters further on must meet every set there.
        const std::uint32_t* ahead = ahead_of + ahead_at[child];
        bool fits = true;
        for (int q = d + 2; q < m && fits; ++q) fits = (ahead[q - d - 2] & sets[q]) != 0;
        if (!fits) continue;
        ++d;
        at[d] = child;
        rest[d] = nodes[child].mask & sets[d];
      }
      if (!found) return false;
    }
    return true;
  }

  template <bool kPopcnt>
  [[gnu::always_inline]] static std::uint32_t Options(const Cell& cell, const std::uint32_t* node,
                                                      const Check* checks) {
    std::uint32_t mask = cell.fixed_mask;
    for (int h = 0; h < cell.hit_count; ++h) mask &= cell.hits[h].nodes[node[cell.hits[h].in]].mask;
    if (mask == 0) return 0;
    for (int h = 0; h < cell.hit_count; ++h) {
      const Hit& hit = cell.hits[h];
      if (hit.check_count == 0) continue;
      const std::uint32_t* ahead = hit.ahead + hit.ahead_at[node[hit.in]];
      const Check* check = checks + hit.check_at;
      for (std::uint32_t k = 0; k < hit.check_count; ++k, ++check) {
        if ((ahead[check->offset] & check->cross_nodes[node[check->cross_slot]].mask) == 0) {
          return 0;
        }
      }
    }
    return mask;
  }

  // Takes every line through cell t one letter on with code c; false when a completed
  // word repeats one of its length (distinct) or no line can hold the word to include.
  // Takes every line through the cell one letter on with code c and follows the word to
  // include from alive_[depth] to alive_[depth + 1]; false when no line can hold it.
  template <bool kPopcnt, bool kInclude>
  [[gnu::always_inline]] bool Advance(const Cell& cell, int depth, int c, std::uint32_t* node) {
    int dropped = 0;
    for (int h = 0; h < cell.hit_count; ++h) {
      const Hit& hit = cell.hits[h];
      const std::uint32_t from = node[hit.in];
      const std::uint32_t to = RowTrie::Child<kPopcnt>(hit.nodes, from, c);
      node[hit.out] = to;
      if constexpr (kInclude) {
        if (hit.path != nullptr && from == hit.path[0] && to != hit.path[1]) ++dropped;
      }
    }
    if constexpr (kInclude) {
      alive_[depth + 1] = alive_[depth] - dropped;
      if (alive_[depth + 1] == 0) return false;
    }
    return true;
  }

  template <bool kPopcnt, bool kInclude>
  [[gnu::always_inline]] bool Take(int t, int c, std::uint32_t* node) {
    const Cell& cell = cells_data_[t];
    if (!Advance<kPopcnt, kInclude>(cell, t, c, node)) return false;
    if (cell.ends_word) {
      for (int h = 0; h < cell.hit_count; ++h) {
        const Hit& hit = cell.hits[h];
        const std::uint32_t word = node[hit.out];
        const std::uint32_t* other = compare_.data() + hit.compare_at;
        for (std::uint32_t k = 0; k < hit.compare_count; ++k) {
          if (node[other[k]] == word) return false;
        }
      }
    }
    return true;
  }

  void Place(int t, int c);
  // The later lines tested after each cell that completes a line.
  void AddLaterLines(const GridShape& shape, const std::vector<std::uint32_t>& base,
                     const std::vector<const RowTrie*>& line_trie);

  template <class Visitor>
  void Run(int base, int limit, Visitor& visitor) {
    // The forms: with a word to include (true) or without.
    const auto choose = [this](auto run) __attribute__((always_inline)) {
      if (include_) {
        run(std::true_type{});
      } else {
        run(std::false_type{});
      }
    };
    const auto walk = [](auto& engine, auto include, auto popcnt, int from, int to, Visitor& v)
        __attribute__((always_inline)) {
      engine.template Walk<decltype(popcnt)::value, decltype(include)::value>(from, to, v);
    };
    RunWalk(choose, walk, *this, base, limit, visitor);
  }

  // Cells below `base` are placed already; at `limit` a grid (limit = cells_) or a prefix is
  // complete.
  template <bool kPopcnt, bool kInclude, class Visitor>
  [[gnu::always_inline]] void Walk(int base, int limit, Visitor& visitor) {
    const Cell* const cells = cells_data_.data();
    const Check* const checks = checks_.data();
    std::uint32_t* const node = node_.data();
    std::uint32_t* const pending = pending_.data();
    std::uint8_t* const chosen = chosen_.data();
    std::uint64_t steps = steps_;
    bool stopped = stopped_;
    constexpr bool kCounts = kProfiled<Visitor>;
    LevelCounts* counts = nullptr;
    int t = base;
    pending[t] = Options<kPopcnt>(cells[t], node, checks);
    if constexpr (kCounts) {
      counts = visitor.profile->Levels(cells_);
      if (base > 0 && pending[base] == 0) ++counts[base - 1].cut;  // a prefix's dead end
    }
    if constexpr (BranchingVisitor<Visitor>) pending[t] = visitor.Branch(t, pending[t]);
    const int last = cells_ - 1;
    for (;;) {
      if constexpr (Visitor::kCountOnly && !kInclude) {
        if (t == last && limit == cells_ && !cells[t].ends_word) {
          // The last cell completes no word that must differ: each letter is a grid.
          const auto grids = RowTrie::BitCount<kPopcnt>(pending[t]);
          visitor.Count(static_cast<int>(grids));
          if constexpr (kCounts) {
            counts[t].tried += grids;
            counts[t].nodes += grids;
          }
          pending[t] = 0;
        }
      }
      const std::uint32_t options = pending[t];
      if (options == 0) {
        if (t == base) break;
        --t;
        continue;
      }
      pending[t] = options & (options - 1);
      const int c = std::countr_zero(options);
      chosen[t] = static_cast<std::uint8_t>(c);
      const bool taken = Take<kPopcnt, kInclude>(t, c, node);
      if ((++steps & (kPollInterval - 1)) == 0 && !stopped && visitor.Poll()) stopped = true;
      if constexpr (kCounts) {
        ++counts[t].tried;
        ++(taken ? counts[t].nodes : counts[t].cut);
      }
      if (!taken) continue;
      if (cells[t].later_count != 0 && !LaterLinesFit<kPopcnt>(cells[t], node)) continue;
      if (t + 1 == limit) {
        if (limit == cells_) {
          if constexpr (Visitor::kCountOnly) {
            visitor.Count(1);
          } else {
            for (int k = 0; k < cells_; ++k) letters_[k] = byte_[chosen[k]];
            if (visitor.Grid(letters_.data())) stopped = true;
          }
        } else {
          visitor.Prefix(chosen, limit);
        }
        continue;
      }
      if (stopped) continue;
      ++t;
      pending[t] = Options<kPopcnt>(cells[t], node, checks);
      if constexpr (kCounts) {
        if (pending[t] == 0) ++counts[t - 1].cut;
      }
      if constexpr (BranchingVisitor<Visitor>) pending[t] = visitor.Branch(t, pending[t]);
    }
    steps_ = steps;
    stopped_ = stopped;
  }

  // The place of a cell's hit h in hit_line_ and hit_position_.
  static std::size_t HitIndex(int cell, int h) {
    return static_cast<std::size_t>(cell) * kMostLinesPerCell + static_cast<std::size_t>(h);
  }

  // Makes `depth`'s cell the open one with the fewest letters, its lines one cell further.
  void ChooseFewest(int depth) {
    const Cell* const cells = cells_data_.data();
    const std::uint32_t* const node = node_.data();
    int best = -1;
    std::uint32_t best_mask = 0;
    std::uint32_t best_count = ~0u;
    for (std::size_t l = 0; l < line_cells_.size() && best_count != 0; ++l) {
      const std::vector<int>& line = line_cells_[l];
      const std::size_t filled = fill_[l];
      if (filled == line.size()) continue;
      const int c = line[filled];
      const Cell& cell = cells[c];
      bool open = true;
      std::uint32_t mask = cell.fixed_mask;
      for (int h = 0; h < cell.hit_count; ++h) {
        const std::size_t x = HitIndex(c, h);
        open = open && fill_[hit_line_[x]] == hit_position_[x];
        mask &= cell.hits[h].nodes[node[cell.hits[h].in]].mask;
      }
      if (!open) continue;
      const auto count = static_cast<std::uint32_t>(std::popcount(mask));
      if (count < best_count || (count == best_count && c < best)) {
        best = c;
        best_mask = mask;
        best_count = count;
      }
    }
    order_[depth] = best;
    pending_[depth] = best_mask;
    const Cell& cell = cells[best];
    for (int h = 0; h < cell.hit_count; ++h) ++fill_[hit_line_[HitIndex(best, h)]];
  }

  // Takes the lines through `depth`'s cell on with code c; false as Take.
  template <bool kPopcnt, bool kInclude>
  bool TakeFewest(int depth, int c) {
    const int t = order_[depth];
    const Cell& cell = cells_data_[t];
    std::uint32_t* const node = node_.data();
    if (!Advance<kPopcnt, kInclude>(cell, depth, c, node)) return false;
    if (!distinct_) return true;
    for (int h = 0; h < cell.hit_count; ++h) {
      const std::size_t x = HitIndex(t, h);
      const std::size_t l = hit_line_[x];
      const std::size_t m = line_cells_[l].size();
      if (hit_position_[x] + 1 != m) continue;
      const std::uint32_t word = node[cell.hits[h].out];
      for (const std::uint32_t o : same_length_[l]) {
        if (fill_[o] == m && node[line_base_[o] + m] == word) return false;
      }
    }
    return true;
  }

  template <bool kPopcnt, bool kInclude, class Visitor>
  void WalkFewest(Visitor& visitor) {
    const Cell* const cells = cells_data_.data();
    std::uint8_t* const chosen = chosen_.data();
    std::uint64_t steps = steps_;
    bool stopped = stopped_;
    int depth = 0;
    ChooseFewest(0);
    const int last = cells_ - 1;
    for (;;) {
      if constexpr (Visitor::kCountOnly && !kInclude) {
        if (depth == last && !distinct_) {
          visitor.Count(static_cast<int>(RowTrie::BitCount<kPopcnt>(pending_[depth])));
          pending_[depth] = 0;
        }
      }
      const std::uint32_t options = pending_[depth];
      if (options == 0) {
        const Cell& cell = cells[order_[depth]];
        for (int h = 0; h < cell.hit_count; ++h) {
          --fill_[hit_line_[HitIndex(order_[depth], h)]];
        }
        if (depth == 0) break;
        --depth;
        continue;
      }
      pending_[depth] = options & (options - 1);
      const int c = std::countr_zero(options);
      chosen[depth] = static_cast<std::uint8_t>(c);
      const bool taken = TakeFewest<kPopcnt, kInclude>(depth, c);
      if ((++steps & (kPollInterval - 1)) == 0 && !stopped && visitor.Poll()) stopped = true;
      if (!taken) continue;
      if (depth == last) {
        if constexpr (Visitor::kCountOnly) {
          visitor.Count(1);
        } else {
          for (int k = 0; k < cells_; ++k) letters_[order_[k]] = byte_[chosen[k]];
          if (visitor.Grid(letters_.data())) stopped = true;
        }
        continue;
      }
      if (stopped) continue;
      ++depth;
      ChooseFewest(depth);
    }
    steps_ = steps;
    stopped_ = stopped;
  }

  int cells_ = 0;
  int fixed_lead_ = 0;
  bool viable_ = false;
  bool stopped_ = false;
  bool include_ = false;
  bool distinct_ = false;
  bool fewest_first_ = false;
  std::uint64_t steps_ = 0;
  char byte_[FastAlphabet::kMaxSymbols] = {};
  std::vector<Cell> cells_data_;
  std::vector<Check> checks_;
  std::vector<LaterLine> later_;
  std::vector<Source> sources_;
  std::vector<std::uint32_t> later_sets_;  // the walk of a later line: a set per position,
  std::vector<std::uint32_t> walk_at_;     // the node at each depth
  std::vector<std::uint32_t> walk_rest_;   // and the letters left to try there
  std::vector<std::uint32_t> compare_;
  std::vector<std::uint32_t> node_;  // a slot per line and prefix length
  std::vector<std::uint32_t> include_path_;
  std::vector<int> alive_;  // before cell t: the lines that can still hold the word to include
  std::vector<std::uint32_t> pending_;
  std::vector<std::uint8_t> chosen_;
  std::string letters_;
  // The fewest-candidates walk: each line's cells and first slot, the lines of its length,
  // the line and position of each cell's hits (kMostLinesPerCell a cell), each line's cells
  // filled, and the cell of each depth.
  std::vector<std::vector<int>> line_cells_;
  std::vector<std::uint32_t> line_base_;
  std::vector<std::vector<std::uint32_t>> same_length_;
  std::vector<std::uint32_t> hit_line_;
  std::vector<std::size_t> hit_position_;
  std::vector<std::size_t> fill_;
  std::vector<int> order_;
};

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_GRID_ENGINE_H_
