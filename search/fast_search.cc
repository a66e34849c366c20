#include "search/fast_search.h"
#include "search/fast_search-inl.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/ascii.h"
#include "search/candidate_list.h"

namespace tessellon::search {

namespace {

// The order of the candidate lists: A to Z fold onto a to z, other bytes keep their value.
unsigned OrderKey(unsigned byte) {
  return static_cast<unsigned char>(platform::LowerAscii(static_cast<char>(byte)));
}

}  // namespace

void FastAlphabet::AddWords(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    for (const char c : word) used_[static_cast<unsigned char>(c)] = true;
  }
}

bool FastAlphabet::Finish() {
  std::vector<unsigned> bytes;
  for (unsigned b = 0; b < 256; ++b) {
    if (used_[b]) bytes.push_back(b);
  }
  if (bytes.size() > static_cast<std::size_t>(kMaxSymbols)) return false;
  std::sort(bytes.begin(), bytes.end(),
            [](unsigned a, unsigned b) { return OrderKey(a) < OrderKey(b); });
  std::fill(std::begin(code_), std::end(code_), kNone);
  high_bytes_ = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && OrderKey(bytes[i - 1]) == OrderKey(bytes[i])) return false;
    code_[bytes[i]] = static_cast<std::uint8_t>(i);
    byte_[i] = static_cast<char>(bytes[i]);
    if (bytes[i] >= 0x80) high_bytes_ = true;
  }
  return true;
}

bool RowTrie::Build(const std::vector<std::string>& words, int length,
                    const FastAlphabet& alphabet) {
  const std::vector<std::string>* const lists[] = {&words};
  return BuildFromLists(lists, length, alphabet);
}

bool RowTrie::BuildFromLists(std::span<const std::vector<std::string>* const> lists, int length,
                             const FastAlphabet& alphabet) {
  const auto n = static_cast<std::size_t>(length);
  // The nodes of each depth 0..n-1, in list order; merged into one array at the end.
  std::vector<std::vector<Node>> depth(n);
  depth[0].push_back({0, 0});
  std::vector<std::uint8_t> codes(n);
  std::vector<std::uint8_t> previous_codes(n);
  std::size_t i = 0;  // the word's index in the lists taken as one
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& word : *list) {
      if (word.size() != n) return false;
      for (std::size_t p = 0; p < n; ++p) {
        codes[p] = alphabet.Code(word[p]);
        if (codes[p] == FastAlphabet::kNone) return false;
      }
      std::size_t shared = 0;
      if (i > 0) {
        while (shared < n && codes[shared] == previous_codes[shared]) ++shared;
        // Strictly ascending: a repeat or a step back would break the consecutive children.
        if (shared == n || codes[shared] < previous_codes[shared]) return false;
      }
      for (std::size_t d = shared; d < n; ++d) {
        depth[d].back().mask |= 1u << codes[d];
        if (d + 1 < n) {
          // A new node; its first child is the next one made one depth below (or word i).
          // (An index within its depth for now; the depth's offset is added below.)
          const std::size_t first = d + 2 < n ? depth[d + 2].size() : i;
          depth[d + 1].push_back({0, static_cast<std::uint32_t>(first)});
        }
      }
      previous_codes.swap(codes);
      ++i;
    }
  }
  // The root's children are the first nodes of depth 1 (or the words, for n = 1).
  std::size_t total = 0;
  std::vector<std::size_t> offset(n + 1);
  for (std::size_t d = 0; d < n; ++d) {
    offset[d] = total;
    total += depth[d].size();
  }
  offset[n] = 0;  // depth n is the words: indices into the list
  if (total > std::numeric_limits<std::uint32_t>::max()) return false;
  nodes_.clear();
  nodes_.reserve(total);
  for (std::size_t d = 0; d < n; ++d) {
    for (Node node : depth[d]) {
      node.first += static_cast<std::uint32_t>(offset[d + 1]);
      nodes_.push_back(node);
    }
    std::vector<Node>().swap(depth[d]);
  }
  // The letters ahead, depth by depth from the deepest: a node's set at position q is the
  // union of its children's (their own bit sets for q = d + 1).
  auto depth_end = [&](std::size_t d) { return d + 1 < n ? offset[d + 1] : total; };
  ahead_at_.assign(total, 0);
  std::size_t ahead_size = 0;
  for (std::size_t d = 0; d < n; ++d) {
    for (std::size_t x = offset[d]; x < depth_end(d); ++x) {
      ahead_at_[x] = static_cast<std::uint32_t>(ahead_size);
      ahead_size += n - 1 - d;
    }
  }
  if (ahead_size > std::numeric_limits<std::uint32_t>::max()) return false;
  ahead_.assign(ahead_size, 0);
  for (std::size_t d = n - 1; d-- > 0;) {
    for (std::size_t x = offset[d]; x < depth_end(d); ++x) {
      std::uint32_t* mine = &ahead_[ahead_at_[x]];
      const Node& node = nodes_[x];
      const std::uint32_t children = BitCount(node.mask);
      for (std::uint32_t y = node.first; y < node.first + children; ++y) {
        mine[0] |= nodes_[y].mask;
        const std::uint32_t* theirs = &ahead_[ahead_at_[y]];
        for (std::size_t q = d + 2; q < n; ++q) mine[q - d - 1] |= theirs[q - d - 2];
      }
    }
  }
  return true;
}

void FastEngine::Begin(int n, int rows, const FastAlphabet& alphabet, char row_end,
                       bool double_shape, DoubleRules rules) {
  n_ = n;
  rows_ = rows;
  same_lines_ = true;
  double_ = double_shape;
  repeats_ = rules.repeats;
  one_orientation_ = rules.one_orientation;
  cube_ = kNoCube;
  word_first_row_ = rules.word_first_row;
  adds_ = 0;
  shape_viable_ = true;
  owner_ = nullptr;
  for (int c = 0; c < FastAlphabet::kMaxSymbols; ++c) byte_[c] = alphabet.Byte(c);
  grid_.assign(static_cast<std::size_t>(rows_) * (n_ + 1), row_end);
  grid_.back() = '\n';
  column_.assign(static_cast<std::size_t>(rows_ + 1) * (n_ + 1), 0);
  row_word_.assign(rows_ + 1, ~0u);
}

std::uint8_t FastEngine::StartLine(int m, const RowTrie::Node* nodes, std::string_view first_word,
                                   const FastAlphabet& alphabet) {
  const std::uint8_t code = alphabet.Code(first_word[m - 1]);
  if (code == FastAlphabet::kNone || (nodes[0].mask & (1u << code)) == 0) {
    viable_ = false;
  } else {
    column_[Slot(1, m)] = RowTrie::Child(nodes, 0, code);
  }
  return code;
}

void FastEngine::StartFirstRow(std::string_view first_word, const FastAlphabet& alphabet) {
  viable_ = shape_viable_;
  stopped_ = false;
  steps_ = 0;
  const auto stride = static_cast<std::size_t>(n_) + 1;
  for (int p = 0; p < n_; ++p) {
    grid_[p] = first_word[p];                                                   // row 1
    if (!double_) grid_[static_cast<std::size_t>(p) * stride] = first_word[p];  // column 1
  }
  // The lines row 1 begins: a symmetric square's rows 2..n, the columns of the others.
  for (int m = double_ ? 1 : 2; m <= n_; ++m) StartLine(m, row_nodes_[m], first_word, alphabet);
  // Row 1's word, if it is one: a double square's rows and columns must differ from it.
  if (double_ || word_first_row_) row_word_[1] = WordOf(first_row_nodes_, first_word, alphabet);
  if (word_first_row_ && row_word_[1] == ~0u) viable_ = false;
  if (double_) {
    tied_.assign(rows_ + 1, 0);
    tied_[1] = 1;  // column 1 begins with row 1's first letter
    for (Level& level : level_) {
      if (level.words & kTieColumn) {
        const std::uint8_t code = alphabet.Code(first_word[level.row - 1]);
        level.tie_code = code == FastAlphabet::kNone ? 0 : code;
        // With one orientation only, column 1 must not fall below row 1.
        level.above_tie =
            one_orientation_ && code != FastAlphabet::kNone ? ~((1u << code) - 1) : ~0u;
      }
    }
  }
  if (rows_ == 1 && !repeats_) {
    // The grid is whole: its columns, words of one letter, must differ (and from the row when
    // that has one letter too).
    for (int j = 1; j <= n_ && viable_; ++j) {
      const std::uint32_t word = column_[Slot(1, j)];
      if (same_lines_ && word == row_word_[1]) viable_ = false;
      for (int i = 1; i < j; ++i) {
        if (column_[Slot(1, i)] == word) viable_ = false;
      }
    }
  }
  if ((adds_ & kIncludeAdd) != 0) CountIncludeLines(alphabet);
  if (levels_ > 0) row_node_[0] = double_ ? 0 : column_[Slot(1, 2)];
}

void FastEngine::ResetFirstRow(std::string_view first_word, const FastAlphabet& alphabet) {
  StartFirstRow(first_word, alphabet);
}

void FastEngine::Reset(std::string_view first_word, const std::vector<const RowTrie*>& tries,
                       const FastAlphabet& alphabet, char row_end) {
  // No word is compared with another: the double square's rules do not apply.
  Begin(static_cast<int>(first_word.size()), static_cast<int>(first_word.size()), alphabet, row_end,
        false, DoubleRules{.repeats = true});
  row_nodes_.assign(n_ + 2, nullptr);
  row_tries_.assign(n_ + 1, nullptr);
  for (int m = 2; m <= n_; ++m) {
    row_nodes_[m] = tries[m - 2]->Nodes();
    row_tries_[m] = tries[m - 2];
  }
  first_row_nodes_ = n_ >= 2 ? row_nodes_[2] : nullptr;
  BuildLevels(row_tries_, false);
  StartFirstRow(first_word, alphabet);
}

void FastEngine::ResetSymmetric(std::string_view first_word, const RowTrie& words,
                                const FastAlphabet& alphabet, char row_end, bool distinct) {
  Begin(static_cast<int>(first_word.size()), static_cast<int>(first_word.size()), alphabet, row_end,
        false, DoubleRules{.repeats = true, .word_first_row = true});
  row_nodes_.assign(n_ + 2, words.Nodes());
  row_tries_.assign(n_ + 1, &words);
  first_row_nodes_ = words.Nodes();
  BuildLevels(row_tries_, false);
  if (distinct) adds_ |= kDistinctRowsAdd;
  StartFirstRow(first_word, alphabet);
}

std::uint32_t FastEngine::WordOf(const RowTrie::Node* nodes, std::string_view word,
                                 const FastAlphabet& alphabet) {
  std::uint32_t node = 0;
  for (const char letter : word) {
    const std::uint8_t code = alphabet.Code(letter);
    if (code == FastAlphabet::kNone || (nodes[node].mask & (1u << code)) == 0) return ~0u;
    node = RowTrie::Child(nodes, node, code);
  }
  return node;
}

void FastEngine::FixLetters(const std::vector<std::string>& pattern, const FastAlphabet& alphabet) {
  adds_ |= kFixedAdd;
  level_mask_.assign(static_cast<std::size_t>(levels_), ~0u);
  for (int t = 0; t < levels_; ++t) {
    const Level& level = level_[t];
    const int r = level.row - 1;
    const int j = level.column - 1;
    char letter = pattern[r][j];
    if (!double_ && letter == '.') letter = pattern[j][r];  // the mirror cell
    if (letter == '.') continue;
    const std::uint8_t code = alphabet.Code(letter);
    if (code == FastAlphabet::kNone) {
      shape_viable_ = viable_ = false;
    } else {
      level_mask_[t] = 1u << code;
    }
  }
}

void FastEngine::Include(std::string_view word, const RowTrie* words,
                         const FastAlphabet& alphabet) {
  adds_ |= kIncludeAdd;
  include_level_.assign(static_cast<std::size_t>(levels_), IncludeLevel{});
  include_lines_.assign(static_cast<std::size_t>(levels_) + 1, 0);
  include_codes_.clear();
  include_nodes_ = words == nullptr ? nullptr : words->Nodes();
  // The word's prefix nodes and codes, depth by depth.
  std::vector<std::uint32_t> path{0};
  for (const char letter : word) {
    const std::uint8_t code = alphabet.Code(letter);
    if (include_nodes_ == nullptr || code == FastAlphabet::kNone ||
        (include_nodes_[path.back()].mask & (1u << code)) == 0) {
      shape_viable_ = viable_ = false;  // no word: no grid holds it
      return;
    }
    include_codes_.push_back(code);
    path.push_back(RowTrie::Child(include_nodes_, path.back(), code));
  }
  include_word_ = path.back();
  const int length = static_cast<int>(word.size());
  include_rows_ = length == n_;  // a symmetric square's rows are its columns
  include_columns_ = double_ && length == rows_;
  for (int t = 0; t < levels_; ++t) {
    const Level& level = level_[t];
    const int r = level.row;
    const int j = level.column;
    IncludeLevel& at = include_level_[t];
    if (include_rows_) {  // row r, from depth j - 1 to j
      at.row_node = path[j - 1];
      at.row_code = include_codes_[j - 1];
    }
    if (level.crosses && (double_ ? include_columns_ : include_rows_)) {
      // Column j (a symmetric square's row j), from depth r - 1 to r.
      at.cross_node = path[r - 1];
      at.cross_code = include_codes_[r - 1];
    }
  }
  CountIncludeLines(alphabet);
}

void FastEngine::CountIncludeLines(const FastAlphabet& alphabet) {
  if (!shape_viable_) return;  // (no word to follow)
  // Row 1 is whole; the lines it begins have its letters as their first; a double square's
  // or rectangle's other rows are not begun.
  const std::string_view row = std::string_view(grid_.data(), static_cast<std::size_t>(n_));
  int alive = include_rows_ && WordOf(include_nodes_, row, alphabet) == include_word_ ? 1 : 0;
  if (double_ && include_rows_) alive += rows_ - 1;
  if (double_ ? include_columns_ : include_rows_) {
    for (int m = double_ ? 1 : 2; m <= n_; ++m) {
      alive += alphabet.Code(row[m - 1]) == include_codes_[0] ? 1 : 0;
    }
  }
  include_lines_[0] = alive;
  if (alive == 0) viable_ = false;
}

void FastEngine::ResetDouble(std::string_view first_word, const RowTrie& words,
                             const FastAlphabet& alphabet, char row_end, DoubleRules rules) {
  ResetRectangle(first_word, words, words, static_cast<int>(first_word.size()), alphabet, row_end,
                 rules);
}

void FastEngine::ResetRectangle(std::string_view first_word, const RowTrie& row_words,
                                const RowTrie& column_words, int rows, const FastAlphabet& alphabet,
                                char row_end, DoubleRules rules) {
  Begin(static_cast<int>(first_word.size()), rows, alphabet, row_end, true, rules);
  // Rows and columns are words of one list only when they have one length.
  same_lines_ = &row_words == &column_words;
  if (!same_lines_) one_orientation_ = false;  // no transpose of that shape
  word_first_row_ = word_first_row_ || one_orientation_;
  row_nodes_.assign(n_ + 2, column_words.Nodes());
  row_tries_.assign(rows_ + 1, &row_words);
  first_row_nodes_ = row_words.Nodes();
  BuildLevels(row_tries_, true);
  StartFirstRow(first_word, alphabet);
}

void FastEngine::BuildLevels(const std::vector<const RowTrie*>& row_tries, bool double_shape) {
  const auto stride = static_cast<std::uint32_t>(n_ + 1);
  level_.clear();
  row_start_.assign(rows_ + 2, 0);
  for (int r = 2; r <= rows_; ++r) {
    row_start_[r] = static_cast<int>(level_.size());
    // A symmetric square's row r is fixed up to its diagonal by the rows above it.
    for (int j = double_shape ? 1 : r; j <= n_; ++j) {
      Level level{};
      level.row_nodes = row_tries[r]->Nodes();
      level.column_nodes = row_nodes_[j];
      level.column_in = Slot(r - 1, j);
      level.column_out = Slot(r, j);
      level.grid_at = static_cast<std::uint32_t>((r - 1) * stride + (j - 1));
      level.grid_mirror =
          double_shape ? level.grid_at : static_cast<std::uint32_t>((j - 1) * stride + (r - 1));
      level.crosses = double_shape || j > r;
      level.ends_row = j == n_;
      // Where row r + 1 begins: a symmetric row at the node its letters so far fix, a
      // double one at the root (slot (0, 0)).
      level.next_row_node = r < n_ && !double_shape ? Slot(r, r + 1) : 0;
      level.row = static_cast<std::uint16_t>(r);
      level.column = static_cast<std::uint16_t>(j);
      if (double_shape) {
        if (j == 1 && same_lines_) level.words |= kTieColumn;
        if (j == n_) level.words |= kEndsWord;
        if (r == rows_) level.words |= kEndsColumn;
      }
      if (j < n_) {
        level.ahead = row_tries[r]->Ahead();
        level.ahead_at = row_tries[r]->AheadAt();
        level.later_rows = &row_nodes_[j + 1];
        level.later_count = n_ - j;
      }
      level_.push_back(level);
    }
  }
  levels_ = static_cast<int>(level_.size());
  row_start_[rows_ + 1] = levels_;
  pending_.assign(levels_, 0);
  row_node_.assign(levels_, 0);
  chosen_.assign(levels_, 0);
}

void FastEngine::ResetCube(std::string_view first_word, const RowTrie& words,
                           const FastAlphabet& alphabet, char row_end, std::string_view layer_end,
                           bool distinct, std::string_view include) {
  const int n = static_cast<int>(first_word.size());
  const int lines = n * (n + 1) / 2;
  Begin(n, lines, alphabet, row_end, false, DoubleRules{.repeats = !distinct});
  cube_ = kCubeShape | (distinct ? kCubeDistinct : 0) | (include.empty() ? 0 : kCubeInclude);
  viable_ = true;
  // The layers' text: rows joined by row_end, layers by layer_end.
  grid_.clear();
  for (int i = 0; i < n; ++i) {
    if (i > 0) grid_.append(layer_end);
    for (int j = 0; j < n; ++j) {
      if (j > 0) grid_.push_back(row_end);
      grid_.append(static_cast<std::size_t>(n), ' ');
    }
  }
  grid_.push_back('\n');
  column_.assign(static_cast<std::size_t>(n) * (n + 1) * n, 0);
  // Line (0, 0), the first word, must be a word; its letter k begins line (0, k), which
  // must be some word's first letter.
  const RowTrie::Node* const nodes = words.Nodes();
  std::uint32_t node = 0;
  for (int k = 0; k < n && viable_; ++k) {
    const std::uint8_t code = alphabet.Code(first_word[k]);
    if (code == FastAlphabet::kNone || (nodes[node].mask & (1u << code)) == 0) {
      viable_ = false;
      break;
    }
    node = RowTrie::Child(nodes, node, code);
    if (k > 0 && (nodes[0].mask & (1u << code)) == 0) viable_ = false;
    if (k > 0) column_[CubeSlot(0, 1, k)] = RowTrie::Child(nodes, 0, code);
    for (const std::uint32_t place : {CubePlace(0, 0, k), CubePlace(0, k, 0), CubePlace(k, 0, 0)}) {
      grid_[place] = first_word[k];
    }
  }
  line_word_.assign(static_cast<std::size_t>(lines), ~0u);
  line_word_[0] = node;
  BuildCubeLevels(words);
  if (viable_ && levels_ > 0) row_node_[0] = column_[CubeSlot(0, 1, 1)];
  if (include.empty()) return;
  // The word to include, node by node: no cube holds a word of another length or none of
  // the tree.
  include_path_.assign(static_cast<std::size_t>(n) + 1, ~0u);
  include_path_[0] = 0;
  if (include.size() != first_word.size()) viable_ = false;
  for (int d = 0; d < n && viable_; ++d) {
    const std::uint8_t code = alphabet.Code(include[d]);
    if (code == FastAlphabet::kNone || (nodes[include_path_[d]].mask & (1u << code)) == 0) {
      viable_ = false;
    } else {
      include_path_[d + 1] = RowTrie::Child(nodes, include_path_[d], code);
    }
  }
  // A cube of one letter is its one line.
  if (levels_ == 0 && node != include_path_[n]) viable_ = false;
  // Before the first level: line (0, 0) whole, the lines (0, k) of one letter, the others
  // of none.
  include_alive_.assign(static_cast<std::size_t>(levels_), 0);
  if (!viable_ || levels_ == 0) return;
  std::uint32_t alive = node == include_path_[n] ? 1 : 0;
  for (int k = 1; k < n; ++k) alive += column_[CubeSlot(0, 1, k)] == include_path_[1] ? 1 : 0;
  alive += static_cast<std::uint32_t>(lines - n);
  include_alive_[0] = alive;
}

void FastEngine::BuildCubeLevels(const RowTrie& words) {
  const int n = n_;
  stopped_ = false;
  steps_ = 0;
  level_.clear();
  cube_level_.clear();
  cube_place_.clear();
  row_start_.assign(rows_ + 2, 0);
  const RowTrie::Node* const nodes = words.Nodes();
  int line = 0;
  for (int a = 0; a < n; ++a) {
    for (int b = a; b < n; ++b, ++line) {
      if (b == 0) continue;  // line (0, 0): the first word
      row_start_[line + 1] = static_cast<int>(level_.size());
      for (int c = b; c < n; ++c) {
        Level level{};
        CubeLevel cube{};
        level.row_nodes = nodes;
        level.column_nodes = nodes;
        // The crossing lines: (a, c) at position b unless it is the row line (c = b), and
        // (b, c) at position a unless it is (a, c) (a = b).
        const bool first = c > b;
        const bool second = a < b;
        cube.row_depth = static_cast<std::uint16_t>(c);
        if (first) {
          level.crosses = true;
          level.column_in = CubeSlot(a, b, c);
          level.column_out = CubeSlot(a, b + 1, c);
          cube.column_depth = static_cast<std::uint16_t>(b);
        }
        if (second) {
          std::uint32_t& in = first ? cube.second_in : level.column_in;
          std::uint32_t& out = first ? cube.second_out : level.column_out;
          in = CubeSlot(b, a, c);
          out = CubeSlot(b, a + 1, c);
          (first ? cube.second_depth : cube.column_depth) = static_cast<std::uint16_t>(a);
          level.crosses = true;
          cube.second = first;
        }
        level.ends_row = c == n - 1;
        // Where the next line begins: its node after the letters the lines before it fix.
        if (b + 1 < n) {
          level.next_row_node = CubeSlot(a, b + 1, b + 1);
        } else if (a + 1 < n) {
          level.next_row_node = CubeSlot(a + 1, a + 1, a + 1);
        }
        level.grid_at = CubePlace(a, b, c);
        level.grid_mirror = level.grid_at;
        level.row = static_cast<std::uint16_t>(line);
        level.column = static_cast<std::uint16_t>(c);
        if (c + 1 < n) {
          level.ahead = words.Ahead();
          level.ahead_at = words.AheadAt();
          level.later_count = n - 1 - c;
          cube.later_in = CubeSlot(a, b, c + 1);
          cube.later_second_in = CubeSlot(b, a, c + 1);
          cube.later_second = a < b;
        }
        cube.line = static_cast<std::uint32_t>(line);
        for (const std::uint32_t place :
             {CubePlace(a, b, c), CubePlace(a, c, b), CubePlace(b, a, c), CubePlace(b, c, a),
              CubePlace(c, a, b), CubePlace(c, b, a)}) {
          cube_place_.push_back(place);
        }
        level_.push_back(level);
        cube_level_.push_back(cube);
      }
    }
  }
  levels_ = static_cast<int>(level_.size());
  row_start_[0] = 0;
  row_start_[rows_ + 1] = levels_;
  pending_.assign(levels_, 0);
  row_node_.assign(levels_, 0);
  chosen_.assign(levels_, 0);
}

void FastEngine::FillCubeGrid() {
  const std::uint32_t* place = cube_place_.data();
  for (int t = 0; t < levels_; ++t, place += 6) {
    const char letter = byte_[chosen_[t]];
    for (int k = 0; k < 6; ++k) grid_[place[k]] = letter;
  }
}

bool FastEngine::RectangleColumnAdmitted(int j, const std::uint32_t* column) const {
  if (repeats_) return true;
  const std::uint32_t* const column_word = column + Slot(rows_, 0);
  for (int i = 1; i < j; ++i) {
    if (column_word[i] == column_word[j]) return false;
  }
  return true;
}

void FastEngine::Place(int t, int c) {
  const Level& level = level_[t];
  std::uint32_t* column = column_.data();
  char* grid = grid_.data();
  const char letter = byte_[c];
  grid[level.grid_at] = letter;
  grid[level.grid_mirror] = letter;
  chosen_[t] = static_cast<std::uint8_t>(c);
  if (level.crosses) {
    column[level.column_out] = RowTrie::Child(level.column_nodes, column[level.column_in], c);
  }
  if (cube_ != kNoCube) {
    const CubeLevel& cube = cube_level_[t];
    if (cube.second) {
      column[cube.second_out] = RowTrie::Child(level.column_nodes, column[cube.second_in], c);
    }
    if ((cube_ & kCubeInclude) != 0) {
      CubeIncludeAlive<RowTrie::kBuiltWithPopcnt>(t, c, row_node_.data(), column);
    }
    if ((cube_ & kCubeDistinct) != 0 && level.ends_row) {
      CubeLineAdmitted(t, RowTrie::Child(level.row_nodes, row_node_[t], c));
    }
  }
  // The prefix passed the tests when it was listed; this records the words it fixes.
  if (double_ && level.words != 0) {
    if (same_lines_) {
      Admit<RowTrie::kBuiltWithPopcnt, false>(t, c, row_node_.data(), column);
    } else {
      Admit<RowTrie::kBuiltWithPopcnt, true>(t, c, row_node_.data(), column);
    }
  }
  if ((adds_ & kDistinctRowsAdd) != 0 && level.ends_row) {
    RowDiffers<RowTrie::kBuiltWithPopcnt>(t, c, row_node_.data());
  }
  if ((adds_ & kIncludeAdd) != 0) {
    include_lines_[t + 1] =
        IncludeLeft(include_level_[t], include_lines_[t], row_node_[t], column[level.column_in], c);
  }
  if (t + 1 < levels_) {
    row_node_[t + 1] = level.ends_row ? column[level.next_row_node]
                                      : RowTrie::Child(level.row_nodes, row_node_[t], c);
  }
}

namespace {
std::atomic<bool> popcnt_allowed{true};
}  // namespace

bool FastEngine::UsesPopcnt() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("popcnt");
  return RowTrie::kBuiltWithPopcnt || (has && popcnt_allowed.load(std::memory_order_relaxed));
#else
  return true;
#endif
}

void FastEngine::AllowPopcnt(bool allow) { popcnt_allowed = allow; }

namespace {

// Hands the squares on and yields when the clock says so.
class RunVisitor {
 public:
  static constexpr bool kCountOnly = false;

  RunVisitor(const std::function<void(const char*)>& square, const std::function<void()>& yield,
             const int& stop_flag)
      : square_(square), yield_(yield), stop_flag_(stop_flag), last_yield_(Clock::now()) {}

  bool Square(const char* grid) {
    square_(grid);
    return stop_flag_ != 0;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() {
    if (stop_flag_ != 0) return true;
    const Clock::time_point now = Clock::now();
    if (now - last_yield_ >= kYieldInterval) {
      yield_();
      last_yield_ = Clock::now();
    }
    return stop_flag_ != 0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  const std::function<void(const char*)>& square_;
  const std::function<void()>& yield_;
  const int& stop_flag_;
  Clock::time_point last_yield_;
};

}  // namespace

bool FastSearchLists(std::string_view first_word, const std::vector<CandidateList>& lists,
                     const std::function<void(const char* grid)>& square,
                     const std::function<void()>& yield, const int& stop_flag) {
  const int n = static_cast<int>(first_word.size());
  FastAlphabet alphabet;
  for (const CandidateList& list : lists) alphabet.AddWords(list.Words());
  if (!alphabet.Finish()) return false;
  // Rows with the same letter have the same list: one tree serves them all.
  std::vector<RowTrie> tries(lists.size());
  std::vector<const RowTrie*> row_tries(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    for (std::size_t j = 0; j < i && row_tries[i] == nullptr; ++j) {
      if (lists[j].Words() == lists[i].Words()) row_tries[i] = row_tries[j];
    }
    if (row_tries[i] != nullptr) continue;
    if (!tries[i].Build(lists[i].Words(), n, alphabet)) return false;
    row_tries[i] = &tries[i];
  }
  FastEngine engine;
  engine.Reset(first_word, row_tries, alphabet, '\n');
  RunVisitor visitor(square, yield, stop_flag);
  engine.Search(visitor);
  return true;
}

}  // namespace tessellon::search
