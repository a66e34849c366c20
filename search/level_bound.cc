#include "search/level_bound.h"

#include <algorithm>
#include <bit>

#include "platform/ascii.h"

namespace tessellon::search {

void SharedBound::Offer(std::uint32_t key) {
  if (key > Limit()) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  ++offered_;
  if (heap_.size() == k_) {
    if (key >= heap_.front()) return;
    std::pop_heap(heap_.begin(), heap_.end());
    heap_.back() = key;
  } else {
    heap_.push_back(key);
  }
  std::push_heap(heap_.begin(), heap_.end());
  if (heap_.size() == k_) limit_.store(heap_.front(), std::memory_order_relaxed);
}

std::uint64_t SharedBound::offered() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return offered_;
}

void TreeLevels::Build(const RowTrie& tree, const std::vector<std::string>& words, int length,
                       const dictionary::WordLevels& levels) {
  const auto n = static_cast<std::size_t>(length);
  word_.resize(words.size());
  at_.assign(n * 32, kNone);
  std::string lower;
  for (std::size_t i = 0; i < words.size(); ++i) {
    lower = platform::LowerAscii(words[i]);
    word_[i] = static_cast<std::uint8_t>(std::min<int>(levels.LevelOf(lower), kNone - 1));
  }
  // The nodes of each depth lie together, depth by depth: depth d + 1 runs from the first
  // child of depth d's first node to the last child of its last.
  const RowTrie::Node* nodes = tree.Nodes();
  least_.assign(tree.NodeCount(), kNone);
  std::vector<std::uint32_t> begin(n + 1, 0);
  std::vector<std::uint32_t> end(n + 1, 0);
  end[0] = tree.NodeCount() == 0 ? 0 : 1;
  for (std::size_t d = 0; d < n; ++d) {
    if (begin[d] == end[d]) {
      begin[d + 1] = end[d + 1] = 0;
      continue;
    }
    const RowTrie::Node& last = nodes[end[d] - 1];
    begin[d + 1] = nodes[begin[d]].first;
    end[d + 1] = last.first + static_cast<std::uint32_t>(std::popcount(last.mask));
  }
  // From the deepest nodes up: the least of a node's children (at depth n - 1, its words).
  for (std::size_t d = n; d-- > 0;) {
    for (std::uint32_t x = begin[d]; x < end[d]; ++x) {
      const RowTrie::Node& node = nodes[x];
      const auto children = static_cast<std::uint32_t>(std::popcount(node.mask));
      std::uint8_t least = kNone;
      for (std::uint32_t y = node.first; y < node.first + children; ++y) {
        least = std::min(least, d + 1 == n ? word_[y] : least_[y]);
      }
      least_[x] = least;
    }
  }
  // The least level per place and letter: the words' codes are found by walking down from
  // the root along each word (the trees' codes follow the list, so each word is one path).
  std::vector<std::uint8_t> codes(n, 0);
  struct Frame {
    std::uint32_t node;
    std::uint32_t rest;  // codes of the node still to visit
  };
  std::vector<Frame> stack;
  if (tree.NodeCount() != 0 && n != 0) stack.push_back({0, nodes[0].mask});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.rest == 0) {
      stack.pop_back();
      continue;
    }
    const int code = std::countr_zero(top.rest);
    top.rest &= top.rest - 1;
    const std::size_t depth = stack.size() - 1;
    codes[depth] = static_cast<std::uint8_t>(code);
    const std::uint32_t child = RowTrie::Child<false>(nodes, top.node, code);
    if (depth + 1 == n) {
      const std::uint8_t level = word_[child];
      for (std::size_t p = 0; p < n; ++p) {
        std::uint8_t& at = at_[p * 32 + codes[p]];
        at = std::min(at, level);
      }
    } else {
      stack.push_back({child, nodes[child].mask});
    }
  }
  by_level_.assign(n, {});
  for (std::size_t p = 0; p < n; ++p) {
    for (std::uint8_t code = 0; code < 32; ++code) {
      if (at_[p * 32 + code] != kNone) by_level_[p].push_back(code);
    }
    std::stable_sort(by_level_[p].begin(), by_level_[p].end(), [&](std::uint8_t a, std::uint8_t b) {
      return at_[p * 32 + a] < at_[p * 32 + b];
    });
  }
}

bool DoubleBound::RowDone(int r, const std::uint32_t* rows, const std::uint32_t* columns) {
  const std::uint32_t limit = shared_.Limit();
  // No limit yet: nothing to cut before the square is whole.
  if (r < n_ && limit == SharedBound::kNoLimit) return true;
  int rarest = first_level_;
  int sum = first_level_;
  auto add = [&](int level) {
    rarest = std::max(rarest, level);
    sum += level;
  };
  for (int i = 2; i <= r; ++i) add(tree_.Word(rows[i]));
  if (r == n_) {
    for (int j = 1; j <= n_; ++j) add(tree_.Word(columns[j]));
    const std::uint32_t key = LevelKey(rarest, sum);
    if (key > limit) {
      ++cuts_;
      return false;
    }
    shared_.Offer(key);
    return true;
  }
  for (int j = 1; j <= n_; ++j) add(tree_.Least(columns[j]));
  // The cheap part first; then row by row, the rows not begun, each as it is added.
  if (LevelKey(rarest, sum) > limit) {
    ++cuts_;
    return false;
  }
  // Row k > r: at place j its letter is letter k of column j, one of those that the words
  // under column j's node have there (the node's own bit set for k = r + 1).
  const RowTrie::Node* nodes = trie_.Nodes();
  const std::uint32_t* ahead = trie_.Ahead();
  const std::uint32_t* ahead_at = trie_.AheadAt();
  for (int k = r + 1; k <= n_; ++k) {
    int least = 0;
    for (int j = 1; j <= n_; ++j) {
      const std::uint32_t node = columns[j];
      const std::uint32_t codes =
          k == r + 1 ? nodes[node].mask
                     : ahead[ahead_at[node] + static_cast<std::uint32_t>(k - r - 2)];
      least = std::max(least, static_cast<int>(tree_.LeastWithAny(j - 1, codes)));
    }
    add(least);
    if (LevelKey(rarest, sum) > limit) {
      ++cuts_;
      return false;
    }
  }
  return true;
}

}  // namespace tessellon::search
