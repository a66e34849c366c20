/*
 * Turns a grid of crossing lines into flat per-cell tables for a search that fills it letter by
 * letter. Reset gives each line a run of slots in node_, then records for each cell the lines
 * through it, the equal-length lines finished earlier and the later cells whose crossing lines
 * already hold letters. Depending on the strategy it adds fewest-first tables or, through
 * AddLaterLines, the lines still to begin. Place works on these tables, so Reset has to come
 * first.
 */
#include "search/grid_engine.h"

#include <algorithm>
#include <utility>

namespace tessellon::search {

// Replaces all state of the previous grid. Any input that rules out a solution clears viable_ and
// returns early with the tables only partly built, so they mean something only while viable_ is
// true.
void GridEngine::Reset(const GridShape& shape, std::string_view fixed,
                       const std::vector<const RowTrie*>& tries, const FastAlphabet& alphabet,
                       const GridRules& rules, const GridStrategy& strategy) {
  cells_ = shape.cells;
  stopped_ = false;
  steps_ = 0;
  distinct_ = rules.distinct;
  fewest_first_ = strategy.fewest_first;
  // A zero byte in fixed marks a free cell, so fixed needs exactly one byte per cell.
  viable_ = cells_ > 0 && fixed.size() == static_cast<std::size_t>(cells_);
  for (int c = 0; c < FastAlphabet::kMaxSymbols; ++c) byte_[c] = alphabet.Byte(c);
  cells_data_.assign(static_cast<std::size_t>(cells_), Cell{});
  checks_.clear();
  later_.clear();
  sources_.clear();
  compare_.clear();
  letters_.assign(static_cast<std::size_t>(cells_), ' ');
  pending_.assign(static_cast<std::size_t>(cells_) + 1, 0);
  chosen_.assign(static_cast<std::size_t>(cells_) + 1, 0);
  alive_.assign(static_cast<std::size_t>(cells_) + 1, 0);
  if (!viable_) return;

  const std::size_t line_count = shape.lines.size();
  std::vector<std::uint32_t> base(line_count);
  std::vector<const RowTrie*> line_trie(line_count);
  std::uint32_t slots = 0;
  // A line of m cells takes m + 1 slots: slot p holds its node before position p, slot m its node
  // after the last letter. Lines of 3 and 2 cells get bases 0 and 4, 7 slots in all. A length with
  // no trie, or with an empty root, cannot be filled.
  for (std::size_t l = 0; l < line_count; ++l) {
    const std::size_t m = shape.lines[l].size();
    base[l] = slots;
    slots += static_cast<std::uint32_t>(m + 1);
    line_trie[l] = m < tries.size() ? tries[m] : nullptr;
    if (line_trie[l] == nullptr || line_trie[l]->Nodes()[0].mask == 0) viable_ = false;
  }
  // Node 0 is the root, where every line starts.
  node_.assign(slots, 0);
  if (!viable_) return;

  for (int c = 0; c < cells_; ++c) {
    if (fixed[c] == 0) continue;
    const std::uint8_t code = alphabet.Code(fixed[c]);
    if (code == FastAlphabet::kNone) {
      viable_ = false;
      return;
    }
    // Same bit layout as the masks of the trie nodes: code 4 becomes 16.
    cells_data_[c].fixed_mask = 1u << code;
  }
  fixed_lead_ = 0;
  while (fixed_lead_ < cells_ && fixed[fixed_lead_] != 0) ++fixed_lead_;

  // The word to include, node by node.
  include_ = !rules.include.empty();
  const std::size_t include_length = rules.include.size();
  include_path_.clear();
  if (include_) {
    const RowTrie* trie = include_length < tries.size() ? tries[include_length] : nullptr;
    std::uint32_t at = 0;
    // The path starts with the root, so entry p is the node before letter p and a word of 3
    // letters gives 4 entries.
    include_path_.push_back(at);
    for (std::size_t p = 0; p < include_length && trie != nullptr; ++p) {
      const std::uint8_t code = alphabet.Code(rules.include[p]);
      if (code == FastAlphabet::kNone || (trie->Nodes()[at].mask & (1u << code)) == 0) {
        trie = nullptr;
        break;
      }
      at = RowTrie::Child(trie->Nodes(), at, code);
      include_path_.push_back(at);
    }
    if (trie == nullptr) {
      viable_ = false;  // not a word: no grid holds it
      return;
    }
    // Counts the lines long enough, and no longer, to hold the word; with none the grid fails
    // before any search.
    for (const auto& line : shape.lines) alive_[0] += line.size() == include_length ? 1 : 0;
    if (alive_[0] == 0) {
      viable_ = false;
      return;
    }
  }

  // Which lines run through each cell, and at which position.
  struct Through {
    std::size_t line;
    std::size_t position;
  };
  std::vector<std::vector<Through>> through(static_cast<std::size_t>(cells_));
  for (std::size_t l = 0; l < line_count; ++l) {
    const auto& line = shape.lines[l];
    for (std::size_t p = 0; p < line.size(); ++p) {
      // Slots and look-ahead take a line's earlier cells to be filled before its later ones, which
      // needs strictly rising cell numbers.
      if (p > 0 && line[p] <= line[p - 1]) viable_ = false;  // not in reading order
      through[line[p]].push_back({l, p});
    }
  }
  for (int c = 0; c < cells_; ++c) {
    // This must precede the filling of cell.hits below, which adds one entry per line through the
    // cell without testing for room.
    if (through[c].empty() || through[c].size() > kMostLinesPerCell) viable_ = false;
  }
  if (!viable_) return;

  for (int t = 0; t < cells_; ++t) {
    Cell& cell = cells_data_[t];
    for (const Through& x : through[t]) {
      const auto& line = shape.lines[x.line];
      const std::size_t m = line.size();
      Hit& hit = cell.hits[cell.hit_count++];
      hit.nodes = line_trie[x.line]->Nodes();
      hit.in = base[x.line] + static_cast<std::uint32_t>(x.position);
      hit.out = hit.in + 1;
      // Points into include_path_, which must not grow after this; entry 0 is then the node before
      // this cell's letter and entry 1 the one after it.
      if (include_ && m == include_length) hit.path = include_path_.data() + x.position;
      if (x.position + 1 == m && rules.distinct) {
        // The words of this length complete before: their last cells come earlier, or this
        // cell completes them too, through an earlier hit.
        cell.ends_word = true;
        hit.compare_at = static_cast<std::uint32_t>(compare_.size());
        for (std::size_t o = 0; o < line_count; ++o) {
          const auto& other = shape.lines[o];
          if (o == x.line || other.size() != m) continue;
          // Each pair of equal-length lines is compared once, at the later completion. In a 3x3
          // grid with rows listed before columns, the last row and last column both end at cell 8:
          // the column's hit compares with the row's end slot, not the reverse.
          bool before = other.back() < t;
          if (other.back() == t) {
            for (int h = 0; h + 1 < cell.hit_count; ++h) {
              before = before || cell.hits[h].out == base[o] + m;
            }
          }
          if (before) compare_.push_back(base[o] + static_cast<std::uint32_t>(m));
        }
        hit.compare_count = static_cast<std::uint32_t>(compare_.size()) - hit.compare_at;
      }
      // Look ahead along the line: each later cell whose crossing line is filled up to it.
      hit.ahead = line_trie[x.line]->Ahead();
      hit.ahead_at = line_trie[x.line]->AheadAt();
      hit.check_at = static_cast<std::uint32_t>(checks_.size());
      // Offset 0 is the cell right after this one. In a 3x3 grid at cell 3, the middle row gets
      // checks for cells 4 and 5 with offsets 0 and 1, because cells 1 and 2 above them are
      // filled. A crossing line with no letter before u is skipped, as its root node says nothing
      // about earlier letters.
      for (std::size_t q = x.position + 1; q < m; ++q) {
        const int u = line[q];
        for (const Through& y : through[u]) {
          if (y.line == x.line || y.position == 0) continue;
          if (shape.lines[y.line][y.position - 1] >= t) continue;  // not filled up to u
          Check check{};
          check.offset = static_cast<std::uint32_t>(q - x.position - 1);
          check.cross_nodes = line_trie[y.line]->Nodes();
          check.cross_slot = base[y.line] + static_cast<std::uint32_t>(y.position);
          checks_.push_back(check);
        }
      }
      hit.check_count = static_cast<std::uint32_t>(checks_.size()) - hit.check_at;
    }
  }
  if (fewest_first_) {
    line_cells_ = shape.lines;
    line_base_ = base;
    same_length_.assign(line_count, {});
    // Unlike compare_, which relies on cells being filled in index order, this lists each pair in
    // both directions.
    for (std::size_t l = 0; l < line_count; ++l) {
      for (std::size_t o = 0; o < line_count; ++o) {
        if (o != l && shape.lines[o].size() == shape.lines[l].size()) {
          same_length_[l].push_back(static_cast<std::uint32_t>(o));
        }
      }
    }
    hit_line_.assign(static_cast<std::size_t>(cells_) * kMostLinesPerCell, 0);
    hit_position_.assign(hit_line_.size(), 0);
    for (int t = 0; t < cells_; ++t) {
      // Here h numbers the lines as cell.hits does, since both follow through[t].
      for (std::size_t h = 0; h < through[t].size(); ++h) {
        const std::size_t x = HitIndex(t, static_cast<int>(h));
        hit_line_[x] = static_cast<std::uint32_t>(through[t][h].line);
        hit_position_[x] = through[t][h].position;
      }
    }
    fill_.assign(line_count, 0);
    order_.assign(static_cast<std::size_t>(cells_), 0);
  } else if (strategy.later_lines) {
    AddLaterLines(shape, base, line_trie);
  }
}

void GridEngine::AddLaterLines(const GridShape& shape, const std::vector<std::uint32_t>& base,
                               const std::vector<const RowTrie*>& line_trie) {
  const std::size_t line_count = shape.lines.size();
  std::size_t longest = 0;
  for (const auto& line : shape.lines) longest = std::max(longest, line.size());
  later_sets_.assign(longest + 1, 0);
  walk_at_.assign(longest + 1, 0);
  walk_rest_.assign(longest + 1, 0);
  // The position of each cell in each line through it.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> through(
      static_cast<std::size_t>(cells_));
  for (std::size_t l = 0; l < line_count; ++l) {
    for (std::size_t p = 0; p < shape.lines[l].size(); ++p) {
      through[shape.lines[l][p]].push_back({l, p});
    }
  }
  // Only cells that complete a line get later lines. In a 3x3 grid, cell 2 ends the top row: the
  // middle row begins at cell 3 and is left out, while the bottom row gets three sources, one per
  // column, each with one letter filled and offset 1.
  for (int t = 0; t < cells_; ++t) {
    Cell& cell = cells_data_[t];
    bool completes = false;
    for (const auto& [l, p] : through[t]) completes = completes || p + 1 == shape.lines[l].size();
    if (!completes) continue;
    cell.later_at = static_cast<std::uint32_t>(later_.size());
    for (std::size_t r = 0; r < line_count; ++r) {
      const auto& line = shape.lines[r];
      // The line begun next is searched next: only the ones after it.
      if (line[0] <= t + 1) continue;
      LaterLine later{};
      later.trie = line_trie[r];
      later.length = static_cast<std::uint32_t>(line.size());
      later.source_at = static_cast<std::uint32_t>(sources_.size());
      for (std::size_t q = 0; q < line.size(); ++q) {
        for (const auto& [y, p] : through[line[q]]) {
          if (y == r) continue;
          const auto& cross = shape.lines[y];
          std::size_t filled = 0;  // the crossing line's cells up to t
          while (filled < cross.size() && cross[filled] <= t) ++filled;
          // With no letter filled the crossing line is still at its root and narrows nothing.
          if (filled == 0) continue;
          Source source{};
          source.trie = line_trie[y];
          source.slot = base[y] + static_cast<std::uint32_t>(filled);
          // The number of open cells between the filled part and the crossing. It cannot wrap
          // below zero: line r starts after t and rises, so the crossing cell lies beyond the
          // filled ones.
          source.offset = static_cast<std::uint32_t>(p - filled);
          source.position = static_cast<std::uint32_t>(q);
          sources_.push_back(source);
        }
      }
      later.source_count = static_cast<std::uint32_t>(sources_.size()) - later.source_at;
      // A line that no filled line crosses is dropped; it added no sources, so the later ranges
      // stay contiguous.
      if (later.source_count > 0) later_.push_back(later);
    }
    cell.later_count = static_cast<std::uint32_t>(later_.size()) - cell.later_at;
  }
}

// Records c for cell t and lets Take work on node_ itself. The include test is made here once and
// passed on as a template argument. c is stored in eight bits and must fit them.
void GridEngine::Place(int t, int c) {
  chosen_[t] = static_cast<std::uint8_t>(c);
  if (include_) {
    Take<RowTrie::kBuiltWithPopcnt, true>(t, c, node_.data());
  } else {
    Take<RowTrie::kBuiltWithPopcnt, false>(t, c, node_.data());
  }
}

}  // namespace tessellon::search
