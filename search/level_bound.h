#ifndef TESSELLON_SEARCH_LEVEL_BOUND_H_
#define TESSELLON_SEARCH_LEVEL_BOUND_H_

// The branch and bound of the best squares by word level (best_squares.h). A square's rank
// is the pair (rarest level, sum of levels), packed into one number so that a smaller number
// ranks before (LevelKey). Once K squares have been found, the K-th smallest of their keys
// is a limit: a square whose key is above it ranks after K squares already found, so it is
// none of the K best, and neither is any square that a partial square can still become when
// the least its words can come to is above it. A key equal to the limit is kept: of squares
// with equal keys the search order decides, and the one being built may come before.
//
// The least a partial square can come to is the levels of its whole words, plus for each
// word begun the least level of the words under its prefix in the tree (TreeLevels), plus
// for each word not begun the least level that the letters its crossing words still allow
// at each of its places admit. The walk asks at each row it completes
// (FastEngine::RowDone); the letter loop is not touched.
//
// The limit is shared by the threads of a run: read with no lock (relaxed: a stale limit
// only cuts less), lowered under a lock. Whatever the threads and their timing, no square
// among the K best is ever cut, so the best squares are those of the whole search.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "dictionary/word_levels.h"
#include "search/fast_search.h"

namespace tessellon::search {

// (rarest, sum) as one number: smaller ranks before.
inline std::uint32_t LevelKey(int rarest, int sum) {
  return (static_cast<std::uint32_t>(rarest) << 20) | static_cast<std::uint32_t>(sum);
}

// The K-th best key of the squares found so far, shared by a run's threads.
class SharedBound {
 public:
  static constexpr std::uint32_t kNoLimit = ~0u;

  // k >= 1.
  explicit SharedBound(std::size_t k) : k_(k) {}

  // Above this no square can be among the K best (kNoLimit while fewer than K are held).
  std::uint32_t Limit() const { return limit_.load(std::memory_order_relaxed); }
  // A square found with this key.
  void Offer(std::uint32_t key);
  // Squares offered, and partial squares cut (counted by each engine's hook when it ends).
  std::uint64_t offered() const;
  void AddCuts(std::uint64_t cuts) { cuts_.fetch_add(cuts, std::memory_order_relaxed); }
  std::uint64_t cuts() const { return cuts_.load(std::memory_order_relaxed); }

 private:
  std::size_t k_;
  std::atomic<std::uint32_t> limit_{kNoLimit};
  std::atomic<std::uint64_t> cuts_{0};
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> heap_;  // the largest of the K smallest on top
  std::uint64_t offered_ = 0;
};

// The levels of one tree's words (RowTrie): each word's, by its place in the list, and the
// least of the words under each node; and per place in a word and letter code, the least
// level of the words with that letter there.
class TreeLevels {
 public:
  // `words`: the tree's list (capitals or small letters), in its order.
  void Build(const RowTrie& tree, const std::vector<std::string>& words, int length,
             const dictionary::WordLevels& levels);

  std::uint8_t Word(std::uint32_t index) const { return word_[index]; }
  std::uint8_t Least(std::uint32_t node) const { return least_[node]; }
  // The least level of a word whose letter at `place` is one of `codes` (kNone: none).
  std::uint8_t LeastWithAny(int place, std::uint32_t codes) const {
    for (const std::uint8_t code : by_level_[static_cast<std::size_t>(place)]) {
      if ((codes >> code) & 1u) return at_[static_cast<std::size_t>(place) * 32 + code];
    }
    return kNone;
  }
  std::uint8_t LeastOfAll() const { return least_.empty() ? kNone : least_[0]; }

  static constexpr std::uint8_t kNone = 0xFF;

 private:
  std::vector<std::uint8_t> word_;
  std::vector<std::uint8_t> least_;
  std::vector<std::uint8_t> at_;                     // [place * 32 + code]
  std::vector<std::vector<std::uint8_t>> by_level_;  // per place: the codes used, least first
};

// The bound of one double-square engine: the tree of every word (rows and columns), the first
// row's level, and the run's shared limit. Counts what it cuts.
class DoubleBound {
 public:
  DoubleBound(const TreeLevels& tree, const RowTrie& trie, int size, SharedBound& shared)
      : tree_(tree), trie_(trie), n_(size), shared_(shared) {}
  ~DoubleBound() { shared_.AddCuts(cuts_); }
  DoubleBound(const DoubleBound&) = delete;
  DoubleBound& operator=(const DoubleBound&) = delete;

  void SetFirstLevel(int level) { first_level_ = level; }

  // Row r (2..n) is whole: rows[1..r] are its words (rows[1] may be none), columns[1..n] the
  // columns' tree nodes after r rows (for r = n their words). False: the partial square cannot
  // become one of the K best. A whole square that can is offered to the limit.
  bool RowDone(int r, const std::uint32_t* rows, const std::uint32_t* columns);

 private:
  const TreeLevels& tree_;
  const RowTrie& trie_;
  int n_;
  SharedBound& shared_;
  int first_level_ = 0;
  std::uint64_t cuts_ = 0;
};

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_LEVEL_BOUND_H_
