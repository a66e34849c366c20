#ifndef TESSELLON_SEARCH_FAST_SEARCH_H_
#define TESSELLON_SEARCH_FAST_SEARCH_H_

// The fast square engine. It finds exactly the squares of the row-by-row search, in the same
// order, but never tries a candidate that cannot fit.
//
// Row k of a square must begin with the column read down rows 1..k-1 at position k, so its
// candidates are the words of row k's list with that prefix. Each list is held as a prefix
// tree (RowTrie) whose nodes carry a bit set of the letters that follow; the engine keeps, for
// every row not yet placed, the tree node of the prefix that the rows placed so far fix for
// it. A letter may go at row r, position j only when it continues both row r's own prefix
// and row j's (the two bit sets are ANDed), so every later row keeps at least one word with
// its prefix (forward checking) and a dead end is seen at the first letter that causes it.
// The search walks row by row, letter by letter, over the bits in ascending order; the codes
// of the letters follow the lists' order, so the words of each row are met in list order and
// the squares come in the order of the row-by-row search: by row 2's list position, then
// row 3's, and so on. Pruning drops only branches without squares, so nothing else changes.
//
// Memory: 8 bytes per tree node (at most one node per distinct prefix of a list's words) and
// O(n^2) search state; the search itself allocates nothing. The walk is an explicit stack
// (no recursion), so the square size is bounded only by the 255 letters of a word.

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessellon::search {

class CandidateList;

// The bytes that the candidate words use, numbered 0..kMaxSymbols-1 in the order of the
// candidate lists (case-insensitive for A to Z, then by byte value).
class FastAlphabet {
 public:
  static constexpr int kMaxSymbols = 32;
  static constexpr std::uint8_t kNone = 0xFF;

  void AddWords(const std::vector<std::string>& words);
  // Numbers the bytes seen. False when the engine cannot take them: more than kMaxSymbols,
  // or two bytes that the lists' order holds equal (a capital and its small letter).
  bool Finish();

  // kNone for a byte no word uses.
  std::uint8_t Code(char c) const { return code_[static_cast<unsigned char>(c)]; }
  char Byte(int code) const { return byte_[code]; }
  // True when a word uses a byte of 128 or above.
  bool HasHighBytes() const { return high_bytes_; }

 private:
  bool used_[256] = {};
  std::uint8_t code_[256] = {};
  char byte_[kMaxSymbols] = {};
  bool high_bytes_ = false;
};

// A prefix tree over one sorted candidate list of words of one length n. The nodes of each
// depth lie together in list order, so the children of a node are consecutive: a node holds
// the bit set of the codes that follow its prefix and the index of its first child; the
// child for code c is first + the number of set bits below c. For a node of depth n - 1 the
// "children" are the words themselves: first is the list index of its first word.
class RowTrie {
 public:
  struct Node {
    std::uint32_t mask;
    std::uint32_t first;
  };

  // False when the list cannot be taken: a word of another length or with a byte outside
  // `alphabet`, words not strictly ascending in the alphabet's order, or more than 2^32 nodes.
  // REQUIRES: length >= 1.
  bool Build(const std::vector<std::string>& words, int length, const FastAlphabet& alphabet);

  const Node* Nodes() const { return nodes_.data(); }
  std::size_t NodeCount() const { return nodes_.size(); }
  // For a node of depth d: the codes at each position q = d + 1 .. n - 1 (from 0) of the
  // words below it, one bit set per position: Ahead()[AheadAt()[node] + q - d - 1].
  const std::uint32_t* Ahead() const { return ahead_.data(); }
  const std::uint32_t* AheadAt() const { return ahead_at_.data(); }
  static std::uint32_t Child(const Node* nodes, std::uint32_t node, int code) {
    const Node& x = nodes[node];
    return x.first + BitCount(x.mask & ((1u << code) - 1));
  }
  // The number of set bits, inline: std::popcount is a library call on the base x86-64
  // instruction set, which has no POPCNT.
  static std::uint32_t BitCount(std::uint32_t bits) {
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__))
    return static_cast<std::uint32_t>(std::popcount(bits));
#else
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return (bits * 0x01010101u) >> 24;
#endif
  }

 private:
  std::vector<Node> nodes_;  // node 0 is the root
  std::vector<std::uint32_t> ahead_;
  std::vector<std::uint32_t> ahead_at_;
};

// One search over prepared tries. Not thread-safe; each thread uses its own engine over
// shared tries and alphabet.
//
// The Visitor of Search / SearchFrom / EnumeratePrefixes provides:
//   static constexpr bool kCountOnly;  // true: Count(k) instead of k calls of Square
//   bool Square(const char* grid);     // a square (Grid() layout); true stops the search
//   void Count(int squares);           // kCountOnly only
//   void Prefix(const std::uint8_t* codes, int count);  // EnumeratePrefixes only
//   bool Poll();                       // every kPollInterval steps: true stops the search
// After a stop no new row is begun; the last row's words already being tried still give
// their squares, as in the row-by-row search.
class alignas(64) FastEngine {  // engines of several threads side by side share no line
 public:
  static constexpr std::uint32_t kPollInterval = 1024;  // a power of 2

  // Sets up a search for `first_word` (n = its length, 2 <= n <= 255). tries[k - 2] is row
  // k's tree (equal pointers are fine). `row_end` ends each row but the last in Grid();
  // the last ends with '\n'. All tries must be built with `alphabet` and length n.
  void Reset(std::string_view first_word, const std::vector<const RowTrie*>& tries,
             const FastAlphabet& alphabet, char row_end);

  // False when some row has no word at all with its first letter: there is no square.
  bool Viable() const { return viable_; }
  int Size() const { return n_; }
  // The square being built: n rows of n + 1 bytes, each row's letters then its row end.
  const char* Grid() const { return grid_.data(); }
  std::size_t GridBytes() const { return grid_.size(); }
  bool Stopped() const { return stopped_; }
  // The number of codes that fix rows 2..last_row (for EnumeratePrefixes / SearchFrom).
  int PrefixLength(int last_row) const { return row_start_[last_row + 1]; }

  // Every square, in order.
  template <class Visitor>
  void Search(Visitor& visitor) {
    if (!viable_) return;
    Run(0, levels_, visitor);
  }
  // Each way of filling rows 2..last_row that the search would go on from, in order, as
  // PrefixLength(last_row) codes. REQUIRES: 2 <= last_row < n.
  template <class Visitor>
  void EnumeratePrefixes(int last_row, Visitor& visitor) {
    if (!viable_) return;
    Run(0, PrefixLength(last_row), visitor);
  }
  // The squares that begin with a prefix from EnumeratePrefixes, in order. Searches from
  // one prefix after another need no Reset between them.
  template <class Visitor>
  void SearchFrom(const std::uint8_t* codes, int count, Visitor& visitor) {
    if (!viable_) return;
    for (int t = 0; t < count; ++t) Place<true>(t, codes[t]);
    Run(count, levels_, visitor);
  }

 private:
  // What one level, a letter position (r, j) of row r from its diagonal on, works with.
  struct Level {
    const RowTrie::Node* row_nodes;     // row r's tree
    const RowTrie::Node* column_nodes;  // row j's tree, for j > r
    std::uint32_t column_in;            // column_ slot of row j's node after rows 1..r-1
    std::uint32_t column_out;           // ... after rows 1..r
    std::uint32_t next_row_node;        // j = n: column_ slot of row r + 1's node
    std::uint32_t grid_at;              // the letter's place in the grid, (r, j)
    std::uint32_t grid_mirror;          // and (j, r)
    bool crosses;                       // j > r: the letter also begins part of row j
    bool ends_row;                      // j = n
    // Row starts (j = r < n): row r's letters ahead, and the trees of rows r + 1..n.
    const std::uint32_t* ahead = nullptr;
    const std::uint32_t* ahead_at = nullptr;
    const RowTrie::Node* const* later_rows = nullptr;
    int later_count = 0;
  };

  // Puts code c at level t: the letter into the grid at (r, j) and (j, r), row j's node
  // one letter deeper, and the node where level t + 1 goes on.
  template <bool kGrid>
  [[gnu::always_inline]] void Place(int t, int c) {
    const Level& level = level_[t];
    std::uint32_t* column = column_.data();
    if constexpr (kGrid) {
      char* grid = grid_.data();
      const char letter = byte_[c];
      grid[level.grid_at] = letter;
      grid[level.grid_mirror] = letter;
      chosen_[t] = static_cast<std::uint8_t>(c);
    }
    if (level.crosses) {
      column[level.column_out] = RowTrie::Child(level.column_nodes, column[level.column_in], c);
    }
    if (t + 1 < levels_) {
      row_node_[t + 1] = level.ends_row ? column[level.next_row_node]
                                        : RowTrie::Child(level.row_nodes, row_node_[t], c);
    }
  }
  // The walk. Levels below `base` are placed already; at level `limit` a square (limit =
  // levels_) or a prefix is complete. The state is held in locals: the grid's char stores
  // could alias any member, which would have every member read again after each of them.
  template <class Visitor>
  void Run(int base, int limit, Visitor& visitor) {
    constexpr bool kGrid = !Visitor::kCountOnly;
    const int last = levels_ - 1;
    const Level* const levels = level_.data();
    std::uint32_t* const pending = pending_.data();
    std::uint32_t* const row_node = row_node_.data();
    std::uint32_t* const column = column_.data();
    char* const grid = grid_.data();
    std::uint8_t* const chosen = chosen_.data();
    const char* const bytes = byte_;
    std::uint32_t steps = steps_;
    bool stopped = stopped_;
    auto options_at = [&](int t) -> std::uint32_t {
      const Level& level = levels[t];
      const std::uint32_t node = row_node[t];
      std::uint32_t mask = level.row_nodes[node].mask;
      if (level.crosses) mask &= level.column_nodes[column[level.column_in]].mask;
      if (mask != 0 && level.later_count != 0) {
        // A row begins: each later row j must still take one of the letters that this
        // row's words have at position j, or no word of this row fits.
        const std::uint32_t* ahead = level.ahead + level.ahead_at[node];
        const std::uint32_t* later = column + level.column_in + 1;  // rows r + 1..n
        for (int k = 0; k < level.later_count; ++k) {
          if ((ahead[k] & level.later_rows[k][later[k]].mask) == 0) return 0;
        }
      }
      return mask;
    };
    auto step = [&] {
      if ((++steps & (kPollInterval - 1)) == 0 && !stopped && visitor.Poll()) stopped = true;
    };

    int t = base;
    pending[t] = options_at(t);
    for (;;) {
      if constexpr (Visitor::kCountOnly) {
        if (t == last) {
          // The last row's letter is free: each option is a square.
          visitor.Count(static_cast<int>(RowTrie::BitCount(pending[t])));
          pending[t] = 0;
        } else if (t == last - 1 && t >= base) {
          // Row n - 1's last letter: each option leaves as many squares as row n has words
          // with the prefix it completes.
          const Level& level = levels[t];
          const std::uint32_t from = column[level.column_in];
          int squares = 0;
          for (std::uint32_t options = pending[t]; options != 0; options &= options - 1) {
            const std::uint32_t node =
                RowTrie::Child(level.column_nodes, from, std::countr_zero(options));
            squares += static_cast<int>(RowTrie::BitCount(level.column_nodes[node].mask));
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
      pending[t] = options & (options - 1);
      const int c = std::countr_zero(options);
      const Level& level = levels[t];
      if constexpr (kGrid) {
        const char letter = bytes[c];
        grid[level.grid_at] = letter;
        grid[level.grid_mirror] = letter;
        chosen[t] = static_cast<std::uint8_t>(c);
      }
      if (level.crosses) {
        column[level.column_out] = RowTrie::Child(level.column_nodes, column[level.column_in], c);
      }
      step();
      if (t + 1 == limit) {
        if (limit == levels_) {
          if constexpr (!Visitor::kCountOnly) {
            if (visitor.Square(grid)) stopped = true;
          }
        } else {
          visitor.Prefix(chosen, limit);
        }
        continue;
      }
      if (stopped) continue;  // no new row; loops in progress run out
      row_node[t + 1] = level.ends_row ? column[level.next_row_node]
                                       : RowTrie::Child(level.row_nodes, row_node[t], c);
      ++t;
      pending[t] = options_at(t);
    }
    steps_ = steps;
    stopped_ = stopped;
  }

  int n_ = 0;
  int levels_ = 0;  // n (n - 1) / 2: one per letter of rows 2..n from the diagonal on
  bool viable_ = false;
  bool stopped_ = false;
  std::uint32_t steps_ = 0;
  char byte_[FastAlphabet::kMaxSymbols] = {};
  std::vector<Level> level_;
  std::vector<const RowTrie::Node*> row_nodes_;  // by row 2..n
  std::vector<std::uint32_t> column_;            // slot (d, m): row m's node after rows 1..d
  std::vector<int> row_start_;  // first level of each row; row_start_[n + 1] = levels_
  std::vector<std::uint32_t> pending_;
  std::vector<std::uint32_t> row_node_;
  std::vector<std::uint8_t> chosen_;
  std::string grid_;
};

// The longest stretch of search work between two yields of a run.
inline constexpr std::chrono::milliseconds kYieldInterval{2};

// The fast engine over the candidate lists of one run (lists[k - 2] is row k's, 2 <= n):
// square(grid) for each square in order (Grid() layout, each row ended by '\n'); yield()
// at least every kYieldInterval of search work; the search stops (as described at
// FastEngine) once stop_flag is not 0, which is read at those points and after each square.
// Returns false, having called nothing, when the lists hold what the engine cannot take
// (more than FastAlphabet::kMaxSymbols different bytes, or a capital beside its small
// letter); the caller then uses the row-by-row search.
bool FastSearchLists(std::string_view first_word, const std::vector<CandidateList>& lists,
                     const std::function<void(const char* grid)>& square,
                     const std::function<void()>& yield, const int& stop_flag);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_FAST_SEARCH_H_
