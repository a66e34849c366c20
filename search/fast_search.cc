#include "search/fast_search.h"

#include <algorithm>
#include <limits>

#include "search/candidate_list.h"

namespace tessellon::search {

namespace {

// The order of the candidate lists: A to Z fold onto a to z, other bytes keep their value.
unsigned OrderKey(unsigned byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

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
  const auto n = static_cast<std::size_t>(length);
  // The nodes of each depth 0..n-1, in list order; merged into one array at the end.
  std::vector<std::vector<Node>> depth(n);
  depth[0].push_back({0, 0});
  std::vector<std::uint8_t> codes(n);
  std::vector<std::uint8_t> previous_codes(n);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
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

void FastEngine::Reset(std::string_view first_word, const std::vector<const RowTrie*>& tries,
                       const FastAlphabet& alphabet, char row_end) {
  n_ = static_cast<int>(first_word.size());
  const auto stride = static_cast<std::size_t>(n_ + 1);
  levels_ = n_ * (n_ - 1) / 2;
  stopped_ = false;
  steps_ = 0;
  for (int c = 0; c < FastAlphabet::kMaxSymbols; ++c) byte_[c] = alphabet.Byte(c);

  grid_.assign(static_cast<std::size_t>(n_) * stride, row_end);
  grid_.back() = '\n';
  for (int p = 0; p < n_; ++p) {
    grid_[p] = first_word[p];                                     // row 1
    grid_[static_cast<std::size_t>(p) * stride] = first_word[p];  // column 1
  }

  // Slot (d, m) of column_: row m's node once rows 1..d are placed.
  auto slot = [&](int d, int m) { return static_cast<std::uint32_t>(d * (n_ + 1) + m); };
  column_.assign(stride * stride, 0);
  std::vector<const RowTrie::Node*>& nodes = row_nodes_;
  nodes.assign(n_ + 2, nullptr);
  viable_ = true;
  for (int m = 2; m <= n_; ++m) {
    nodes[m] = tries[m - 2]->Nodes();
    // Row m begins with letter m of the first word (a byte no word uses fits no row).
    const std::uint8_t code = alphabet.Code(first_word[m - 1]);
    if (code == FastAlphabet::kNone || (nodes[m][0].mask & (1u << code)) == 0) {
      viable_ = false;
    } else {
      column_[slot(1, m)] = RowTrie::Child(nodes[m], 0, code);
    }
  }

  level_.clear();
  row_start_.assign(n_ + 2, 0);
  for (int r = 2; r <= n_; ++r) {
    row_start_[r] = static_cast<int>(level_.size());
    for (int j = r; j <= n_; ++j) {
      Level level{};
      level.row_nodes = nodes[r];
      level.column_nodes = nodes[j];
      level.column_in = slot(r - 1, j);
      level.column_out = slot(r, j);
      level.next_row_node = r < n_ ? slot(r, r + 1) : 0;
      level.grid_at = static_cast<std::uint32_t>((r - 1) * stride + (j - 1));
      level.grid_mirror = static_cast<std::uint32_t>((j - 1) * stride + (r - 1));
      level.crosses = j > r;
      level.ends_row = j == n_;
      if (j < n_) {
        level.ahead = tries[r - 2]->Ahead();
        level.ahead_at = tries[r - 2]->AheadAt();
        level.later_rows = &nodes[j + 1];
        level.later_count = n_ - j;
      }
      level_.push_back(level);
    }
  }
  row_start_[n_ + 1] = levels_;
  pending_.assign(levels_, 0);
  row_node_.assign(levels_, 0);
  chosen_.assign(levels_, 0);
  if (viable_) row_node_[0] = column_[slot(1, 2)];
}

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
