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
// Three shapes share the walk. A symmetric square has row k = column k, so a letter placed at
// (r, j) is also (j, r) and row j's prefix grows with it; the walk covers the letters from the
// diagonal on. A double square has n different columns: rows 2..n are free, column j begins
// with letter j of the first row, and the walk covers every letter of rows 2..n; the letter
// at (r, j) goes one step down column j's tree, which plays the part of row j's. A word
// rectangle of M rows is a double square whose columns are words of M letters: column j's
// tree is the tree of those words, and the walk covers rows 2..M. The shapes are the same
// levels over the same loop; the double square and the rectangle add, at the letters that
// finish a word, the test that the words are distinct (unless repeats are allowed: a
// rectangle's rows and columns, of different lengths, are compared only among themselves)
// and, for a census, the test that keeps one orientation of a square and its transpose. The
// loop is compiled once per shape (template flags), so that no shape pays for another's
// tests.
//
// A symmetric cube of order n is the symmetric square's walk with a second crossing line. Its
// letters are the cells (a, b, c), a <= b <= c, the same at every reordering of the three
// places; its lines are the (a, b), a <= b, line (a, b) reading the cells (a, b, k) (sorted)
// for k = 0..n-1, and every line of the cube along any axis is one of them. The walk fills
// the lines in order (0, 1), (0, 2), .., (0, n-1), (1, 1), (1, 2), .. (line (0, 0) is the
// first word), each from position b on: its letters before b lie on lines filled before it.
// Cell (a, b, c) is position c of line (a, b), position b of line (a, c) and position a of
// line (b, c), and when it is placed both crossing lines are whole up to it, so a level ANDs
// the row line's letters with those of one crossing line (a = b or b = c, where two of the
// three lines are one) or two. The row line's letters ahead are looked ahead against the
// crossing lines (a, c') at position b and (b, c') at position a of the later cells
// (a, b, c'). The cubes come in the
// dictionary order of the lines (0, 1), (0, 2), .. in turn. With distinct words, a line's
// word is compared with the lines' before it as it completes, at the last letter of its row;
// with a word to include, the walk counts the lines whose letters so far are the word's first
// ones (each letter makes up to three lines one longer), and a branch ends when none is left.
//
// The tool's shapes add to the squares' and rectangles' walk, each compiled in only where it
// is asked for: fixed letters (a pattern) are a mask per level ANDed into its options (a
// symmetric square's cell and its mirror are one level); a word to include is followed as
// the number of lines whose prefix is still a prefix of it (each line's node against the
// word's node at that depth), and a branch ends when none is; a symmetric square of distinct
// words tests row r against rows 1..r-1 at the letter that ends it. A grid of one row (a
// symmetric square or a cube of one letter) is whole from its first row: it has no level,
// and the search gives it as it is.
//
// Memory: a tree has one node per distinct prefix of length 0..n-1 of its list's words, and a
// node of depth d costs 12 + 4 (n - 1 - d) bytes: 8 for the Node, 4 for the place of its
// letters ahead and 4 for each of the n - 1 - d positions ahead (the 6-letter words of
// wamerican-huge: 29,140 nodes, 16,685 positions ahead, 416 KB, 21 bytes a word; 9 letters:
// 58 bytes a word). Build holds the nodes once more while it puts the depths together. An
// engine's state is O(n^2): per level an 80-byte Level and 9 bytes, (n + 1)^2 node slots of 4
// bytes and the n (n + 1) bytes of the grid; the search itself allocates nothing. The walk is
// an explicit stack (no recursion), so the square size is bounded only by the 255 letters of
// a word.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tessellon::search {

class CandidateList;

// A visitor that follows some branches of the tree only (a probe, tree_estimate.h) also
// provides Branch: given the level (from 0) and the options of a node the walk has reached
// (a bit per letter that may go next), the options to go on with.
template <class Visitor>
concept BranchingVisitor = requires(Visitor& visitor, int level, std::uint32_t options) {
  { visitor.Branch(level, options) } -> std::same_as<std::uint32_t>;
};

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
  // The same over the words of `lists` one after the other, without a copy of them.
  bool BuildFromLists(std::span<const std::vector<std::string>* const> lists, int length,
                      const FastAlphabet& alphabet);

  const Node* Nodes() const { return nodes_.data(); }
  std::size_t NodeCount() const { return nodes_.size(); }
  // For a node of depth d: the codes at each position q = d + 1 .. n - 1 (from 0) of the
  // words below it, one bit set per position: Ahead()[AheadAt()[node] + q - d - 1].
  const std::uint32_t* Ahead() const { return ahead_.data(); }
  const std::uint32_t* AheadAt() const { return ahead_at_.data(); }
  // The number of set bits. The base x86-64 instruction set has no POPCNT, and there
  // std::popcount is a library call: kPopcnt says the caller is compiled for the instruction
  // (a function with the target attribute, chosen at run time); otherwise the bits are
  // counted inline.
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__))
  static constexpr bool kBuiltWithPopcnt = true;
#else
  static constexpr bool kBuiltWithPopcnt = false;
#endif

  template <bool kPopcnt = kBuiltWithPopcnt>
  [[gnu::always_inline]] static std::uint32_t Child(const Node* nodes, std::uint32_t node,
                                                    int code) {
    const Node& x = nodes[node];
    return x.first + BitCount<kPopcnt>(x.mask & ((1u << code) - 1));
  }
  template <bool kPopcnt = kBuiltWithPopcnt>
  [[gnu::always_inline]] static std::uint32_t BitCount(std::uint32_t bits) {
    if constexpr (kPopcnt) {
      return static_cast<std::uint32_t>(__builtin_popcount(bits));
    } else {
      bits = bits - ((bits >> 1) & 0x55555555u);
      bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
      bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
      return (bits * 0x01010101u) >> 24;
    }
  }

 private:
  std::vector<Node> nodes_;  // node 0 is the root
  std::vector<std::uint32_t> ahead_;
  std::vector<std::uint32_t> ahead_at_;
};

// The rules of a double square search.
struct DoubleRules {
  // A word may appear more than once among the 2n (so symmetric squares are found too).
  bool repeats = false;
  // Only one of a square and its transpose: the one whose rows, read as a list of words from
  // the first, come first in dictionary order (its first row before its first column; with
  // repeats a symmetric square, its own transpose, is kept). Needs the first row to be a
  // word of the tree.
  bool one_orientation = false;
  // Only squares whose first row is a word of the rows' tree (else it may be any letters).
  bool word_first_row = false;
};

// A visitor that bounds the search: asked at each row a double square's walk completes
// (level_bound.h's DoubleBound::RowDone); false drops the partial square.
template <class Visitor>
concept RowBoundingVisitor = requires(Visitor& visitor, const std::uint32_t* words) {
  { visitor.RowDone(2, words, words) } -> std::same_as<bool>;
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
// and, to have the walk count (search_stats.h), kProfile true and a SearchProfile* profile.
//   and optionally Branch (BranchingVisitor).
// It may also provide (RowBoundingVisitor), for double squares:
//   bool RowDone(int r, const std::uint32_t* rows, const std::uint32_t* columns);
//     row r (2..Rows()) is whole: rows[i] the word (list index) of row i <= r (row 1's ~0u when
//     the first row is no word), columns[j] column j's tree node after r rows (for the last
//     row column j's word), j = 1..n; false drops the square being built at that row.
// After a stop no new row is begun; the last row's words already being tried still give
// their squares, as in the row-by-row search.
class alignas(64) FastEngine {  // engines of several threads side by side share no line
 public:
  static constexpr std::uint32_t kPollInterval = 1024;  // a power of 2

  // Sets up a search for symmetric squares on `first_word` (n = its length, 2 <= n <= 255).
  // tries[k - 2] is row k's tree (equal pointers are fine). `row_end` ends each row but the
  // last in Grid(); the last ends with '\n'. All tries must be built with `alphabet` and
  // length n.
  void Reset(std::string_view first_word, const std::vector<const RowTrie*>& tries,
             const FastAlphabet& alphabet, char row_end);
  // Sets up a search for double squares whose first row is `first_word` (2 <= n <= 255):
  // every row and every column a word of `words`, a tree of all the words of length n.
  void ResetDouble(std::string_view first_word, const RowTrie& words, const FastAlphabet& alphabet,
                   char row_end, DoubleRules rules);
  // Sets up a search for word rectangles of `rows` rows (1 <= rows <= 255) whose first row is
  // `first_word` (n letters, 1 <= n <= 255): every row a word of `row_words` (the tree of the
  // words of n letters) and every column one of `column_words` (of `rows` letters). The same
  // tree for both is the double square of ResetDouble (2 <= n); with two trees rows and columns
  // are never compared (words of different lengths) and one_orientation does not apply. One
  // row is a grid of no level, its columns tested here.
  void ResetRectangle(std::string_view first_word, const RowTrie& row_words,
                      const RowTrie& column_words, int rows, const FastAlphabet& alphabet,
                      char row_end, DoubleRules rules);
  // Sets up a search for symmetric cubes whose line (0, 0) is `first_word` (n letters,
  // 1 <= n <= 255, not viable when it is no word of `words`, the tree of the words of n
  // letters): every line a word of `words`, all n (n + 1) / 2 different when `distinct`,
  // and, unless `include` is empty, some line the word `include` (not viable when it is no
  // word of `words`). Grid() gives the n layers i (letters (i, j, k)), each as its rows j
  // joined by `row_end`, the layers joined by `layer_end`, and '\n'. A cube of one letter is
  // its first word, a grid of no level.
  void ResetCube(std::string_view first_word, const RowTrie& words, const FastAlphabet& alphabet,
                 char row_end, std::string_view layer_end, bool distinct,
                 std::string_view include = {});
  // Sets up a search for symmetric squares on `first_word` (1 <= n <= 255) whose rows are all
  // words of `words`, the tree of every word of n letters: row 1 too, or there is none; with
  // `distinct` the n rows are n different words.
  void ResetSymmetric(std::string_view first_word, const RowTrie& words,
                      const FastAlphabet& alphabet, char row_end, bool distinct);

  // After a Reset of any shape (before searching), what narrows it further. The visitor of a
  // search with any of them provides `static constexpr bool kShapeAdds = true` (the walks of
  // the other visitors are compiled without them).
  //
  // Fixes the letters that `pattern` gives (one string of n letters or '.' for free per row
  // of the grid; a symmetric square's cell and its mirror do not differ) in rows 2 on; row 1
  // is the first word's. Not viable when a letter is no word's.
  void FixLetters(const std::vector<std::string>& pattern, const FastAlphabet& alphabet);
  // Only grids that hold `word` as a row or a column. `tree` is the engine's tree of the words
  // of its length (the rows' or the columns'; null, or for a length of neither, there is no
  // grid). Not viable when it is no word of the tree or no line can hold it.
  void Include(std::string_view word, const RowTrie* tree, const FastAlphabet& alphabet);
  // The same search (shape, trees, rules, additions) on another first row of the same length.
  // REQUIRES: a Reset before.
  void ResetFirstRow(std::string_view first_word, const FastAlphabet& alphabet);
  // A mark of the caller's (null after each Reset): what the engine was set up for, so that a
  // caller that sets it up for many first rows may go on with ResetFirstRow.
  const void* Owner() const { return owner_; }
  void SetOwner(const void* owner) { owner_ = owner; }

  // False when some row has no word at all with its first letter: there is no square.
  bool Viable() const { return viable_; }
  int Size() const { return n_; }
  // The rows of the grid: n but for a rectangle (a cube's: the lines, n (n + 1) / 2).
  int Rows() const { return rows_; }
  // The square being built: Rows() rows of n + 1 bytes, each row's letters then its row end
  // (a cube's layers: see ResetCube, whole only when a cube is handed on).
  const char* Grid() const { return grid_.data(); }
  std::size_t GridBytes() const { return grid_.size(); }
  bool Stopped() const { return stopped_; }
  // The letters placed since the last Reset (modulo 2^32): the work of a search, for
  // measurements.
  std::uint32_t Steps() const { return steps_; }
  // The number of codes that fix rows 2..last_row (for EnumeratePrefixes / SearchFrom).
  int PrefixLength(int last_row) const { return row_start_[last_row + 1]; }
  // The letters the walk places: PrefixLength(Rows()).
  int Levels() const { return levels_; }

  // Every square, in order. The walk's templates are in fast_search-inl.h, which the files
  // that run the engine include.
  template <class Visitor>
  void Search(Visitor& visitor);
  // Each way of filling rows 2..last_row that the search would go on from, in order, as
  // PrefixLength(last_row) codes. REQUIRES: 2 <= last_row < n.
  template <class Visitor>
  void EnumeratePrefixes(int last_row, Visitor& visitor);
  // The same for the first `count` levels (1 <= count < Levels()), rows or not.
  template <class Visitor>
  void EnumeratePrefixLevels(int count, Visitor& visitor);
  // The squares that begin with a prefix from EnumeratePrefixes, in order. Searches from
  // one prefix after another need no Reset between them.
  template <class Visitor>
  void SearchFrom(const std::uint8_t* codes, int count, Visitor& visitor);

  // True when the processor has POPCNT and the walk uses it.
  static bool UsesPopcnt();
  // For measurements: false has the walk count bits without the instruction.
  static void AllowPopcnt(bool allow);

 private:
  // What the tool's shapes add to the walk (bits of adds_; kDistinctRows symmetric only).
  static constexpr int kForms = 10;  // the walk's shapes without additions (Run): 0 to 9
  static constexpr int kFixedAdd = 1;
  static constexpr int kIncludeAdd = 2;
  static constexpr int kDistinctRowsAdd = 4;
  template <int kKind, int kAdds, int kBit, class RunForm>
  [[gnu::always_inline]] static void ChooseAdds(int adds, RunForm& run);
  // A visitor whose walks are compiled with the additions too.
  template <class Visitor>
  static constexpr bool kTakesAdds = requires {
    requires Visitor::kShapeAdds;
  };

  // What the word to include does at a level: a line at (or through) the level's letter whose
  // node before it is the word's prefix node of that depth stays on the word only with the
  // word's letter there. ~0u: the line (the level's row, or the line it crosses) is not of the
  // word's length, or no line crosses.
  struct IncludeLevel {
    std::uint32_t row_node = ~0u;
    std::uint32_t cross_node = ~0u;
    std::uint8_t row_code = 0;
    std::uint8_t cross_code = 0;
  };
  // The lines that can still hold the word after code c at a level, `alive` before it, the
  // row's node and the crossing line's before it.
  [[gnu::always_inline]] static int IncludeLeft(const IncludeLevel& at, int alive,
                                                std::uint32_t row_node, std::uint32_t cross_node,
                                                int c) {
    return alive - static_cast<int>(row_node == at.row_node && c != at.row_code) -
           static_cast<int>(cross_node == at.cross_node && c != at.cross_code);
  }

  // What a double square's level does besides the walk (bits of Level::words).
  static constexpr std::uint8_t kTieColumn = 1;   // j = 1: column 1 against row 1
  static constexpr std::uint8_t kEndsWord = 2;    // j = n: row r is a word now
  static constexpr std::uint8_t kEndsColumn = 4;  // r = n: column j is a word now

  // What one level, a letter position (r, j), works with: for a symmetric square row r from
  // its diagonal on, for a double square every letter of row r.
  struct Level {
    const RowTrie::Node* row_nodes;     // row r's tree
    const RowTrie::Node* column_nodes;  // row j's (symmetric) or column j's (double) tree
    std::uint32_t column_in;            // column_ slot of row/column j's node after rows 1..r-1
    std::uint32_t column_out;           // ... after rows 1..r
    std::uint32_t next_row_node;        // j = n: column_ slot of row r + 1's first node
    std::uint32_t grid_at;              // the letter's place in the grid, (r, j)
    std::uint32_t grid_mirror;          // and (j, r) (symmetric; double: (r, j) again)
    bool crosses;                       // the letter also takes row/column j one step on
    bool ends_row;                      // j = n
    std::uint8_t words = 0;             // double: kTieColumn | kEndsWord | kEndsColumn
    std::uint8_t tie_code = 0;          // kTieColumn: the code of letter r of row 1
    std::uint16_t row = 0;              // r
    std::uint16_t column = 0;           // j
    std::uint32_t above_tie = ~0u;      // kTieColumn: the codes at or above tie_code
    // j < n: row r's letters ahead, and the trees of rows/columns j + 1..n.
    const std::uint32_t* ahead = nullptr;
    const std::uint32_t* ahead_at = nullptr;
    const RowTrie::Node* const* later_rows = nullptr;
    int later_count = 0;
  };

  // The part of the Resets that every shape shares: the shape and its rules, the letters'
  // bytes, the grid, the column slots cleared.
  void Begin(int n, int rows, const FastAlphabet& alphabet, char row_end, bool double_shape,
             DoubleRules rules);
  // The part of the Resets that the first row decides, once the levels are built: row 1 and
  // the lines it begins, its word, a double square's tie of column 1 to row 1, the lines that
  // may hold a word to include; viable until a line fails.
  void StartFirstRow(std::string_view first_word, const FastAlphabet& alphabet);
  // The lines that can hold the word to include with row 1 placed (include_lines_[0]).
  void CountIncludeLines(const FastAlphabet& alphabet);
  // Row (symmetric) or column (double) m, 2 <= m <= n (double: 1 <= m), begins with letter m
  // of the first word: its node in `nodes` after row 1, or not viable when no word of the
  // tree begins so (a byte no word uses fits none). Returns the letter's code.
  std::uint8_t StartLine(int m, const RowTrie::Node* nodes, std::string_view first_word,
                         const FastAlphabet& alphabet);
  void BuildLevels(const std::vector<const RowTrie*>& row_tries, bool double_shape);
  // The list index of `word` in the tree of `nodes`, ~0u when it is none.
  static std::uint32_t WordOf(const RowTrie::Node* nodes, std::string_view word,
                              const FastAlphabet& alphabet);
  std::uint32_t Slot(int d, int m) const { return static_cast<std::uint32_t>(d * (n_ + 1) + m); }

  // A double square's tests at level t with code c just placed (the column nodes already
  // taken on): records row r's word, column 1's tie with row 1, and false when a word
  // repeats or (at the last letter) the transpose is the one to keep.
  template <bool kPopcnt, bool kRectangle>
  [[gnu::always_inline]] bool Admit(int t, int c, const std::uint32_t* row_node,
                                    const std::uint32_t* column);
  // A symmetric square of distinct rows at the letter c that ends row r (level t): records
  // its word, false when an earlier row holds it.
  template <bool kPopcnt>
  [[gnu::always_inline]] bool RowDiffers(int t, int c, const std::uint32_t* row_node);
  // A rectangle's test at the last row's letter of column j, now a word: false when it
  // repeats a column before it (rows, of another length, hold other words). Out of the
  // walk's loop: the last row's letters are few of those placed.
  [[gnu::noinline]] bool RectangleColumnAdmitted(int j, const std::uint32_t* column) const;

  // What a cube's level (a, b, c) works with besides its Level, whose column fields are one
  // of the crossing lines (the second when the first is the row line itself): the other
  // crossing line, the slots of the later cells' crossing lines for the look-ahead, and the
  // row line.
  struct CubeLevel {
    std::uint32_t second_in = 0;        // the second crossing line's node before the cell
    std::uint32_t second_out = 0;       // ... and after it
    std::uint32_t later_in = 0;         // the later cells' (a, c') at position b, c' = c + 1..n-1
    std::uint32_t later_second_in = 0;  // and their (b, c') at position a (a < b)
    std::uint32_t line = 0;             // the row line's place in the order, (0, 0) being 0
    bool second = false;                // the cell is on two crossing lines
    bool later_second = false;          // a < b: the later cells are on two crossing lines
    // The positions of the cell on its row line (c) and on the crossing lines of the Level's
    // column fields and of second_in (for the word to include).
    std::uint16_t row_depth = 0;
    std::uint16_t column_depth = 0;
    std::uint16_t second_depth = 0;
  };
  // The walk's forms of a cube (template argument kCube): 0 or kCubeShape with the bits of
  // its rules.
  static constexpr int kNoCube = 0;
  static constexpr int kCubeShape = 1;
  static constexpr int kCubeDistinct = 2;  // the lines' words all different
  static constexpr int kCubeInclude = 4;   // some line the word to include

  // The node slot of cube line (x, y) (x <= y) after its first p letters: for a fixed x and p
  // the lines y lie side by side, as the look-ahead reads them.
  std::uint32_t CubeSlot(int x, int p, int y) const {
    return static_cast<std::uint32_t>((x * (n_ + 1) + p) * n_ + y);
  }
  // The place in Grid() of cube cell (i, j, k).
  std::uint32_t CubePlace(int i, int j, int k) const {
    return static_cast<std::uint32_t>(i * (n_ * n_ + n_ + 2) + j * (n_ + 1) + k);
  }
  void BuildCubeLevels(const RowTrie& words);
  // Writes the letters of the levels placed (chosen_) into every place of their cells.
  [[gnu::noinline]] void FillCubeGrid();
  // A cube with distinct words at level t, whose row line completes with `word`: false when
  // an earlier line holds it; else records it.
  [[gnu::always_inline]] bool CubeLineAdmitted(int t, std::uint32_t word);
  // A cube with a word to include, at level t with code c just placed (the crossing lines'
  // nodes taken on): the lines whose letters so far are the word's first letters (a whole
  // line: the word), counted on from level t's; false when none is left. Records the count
  // for level t + 1.
  template <bool kPopcnt>
  [[gnu::always_inline]] bool CubeIncludeAlive(int t, int c, const std::uint32_t* row_node,
                                               const std::uint32_t* column);

  // Puts code c at level t: the letter into the grid, row/column j's node one letter
  // deeper, and the node where level t + 1 goes on.
  void Place(int t, int c);

  // The walk for the shape (a rectangle, a double or a symmetric square) and the processor
  // (POPCNT or not).
  template <class Visitor>
  void Run(int base, int limit, Visitor& visitor);
  // The walk. Levels below `base` are placed already; at level `limit` a square (limit =
  // levels_) or a prefix is complete. The state is held in locals: the grid's char stores
  // could alias any member, which would have every member read again after each of them.
  // kRectangle: a double square's walk whose rows and columns have different lengths.
  // kCube: a cube's walk (kCubeAny, kCubeDistinct) or none (kNoCube).
  // kAdds: the tool's shapes' additions compiled in (kFixedAdd | kIncludeAdd | ...).
  template <bool kDouble, bool kPopcnt, bool kRectangle, int kCube, int kAdds, class Visitor>
  [[gnu::always_inline]] void Walk(int base, int limit, Visitor& visitor);
  // A grid of no level (one row): whole as it was set up.
  template <class Visitor>
  void WholeGrid(Visitor& visitor);

  int n_ = 0;
  int rows_ = 0;            // n but for a rectangle
  int levels_ = 0;          // symmetric: n (n - 1) / 2, from the diagonal on; double: (rows - 1) n
  bool same_lines_ = true;  // rows and columns are words of one tree
  bool viable_ = false;
  bool shape_viable_ = false;  // false when the additions leave no grid on any first row
  bool word_first_row_ = false;
  bool stopped_ = false;
  bool double_ = false;
  bool repeats_ = false;
  bool one_orientation_ = false;
  std::uint32_t steps_ = 0;
  char byte_[FastAlphabet::kMaxSymbols] = {};
  std::vector<Level> level_;
  std::vector<const RowTrie::Node*> row_nodes_;     // by row (symmetric) or column (double) 2..n
  std::vector<const RowTrie*> row_tries_;           // the tree of each row 2..Rows()
  const RowTrie::Node* first_row_nodes_ = nullptr;  // the tree of row 1's word
  const void* owner_ = nullptr;
  // Slot (d, m): row m's (symmetric) or column m's (double) node once rows 1..d are placed;
  // for a double square the slots (n, m) are the words of the columns. Slot (0, 0) stays 0,
  // the root, where each row of a double square begins.
  std::vector<std::uint32_t> column_;
  std::vector<int> row_start_;  // first level of each row; row_start_[n + 1] = levels_
  std::vector<std::uint32_t> pending_;
  std::vector<std::uint32_t> row_node_;
  std::vector<std::uint8_t> chosen_;
  // Double, or symmetric with distinct rows: the word of each row 1..n placed so far.
  std::vector<std::uint32_t> row_word_;
  std::vector<std::uint8_t> tied_;  // double: column 1 is row 1 as far as row r
  // The tool's shapes' additions (kFixedAdd ...), the fixed letters' mask of each level, the
  // word to include at each level, and before level t the lines that can still hold it.
  int adds_ = 0;
  std::vector<std::uint32_t> level_mask_;
  std::vector<IncludeLevel> include_level_;
  std::vector<int> include_lines_;
  // The word to include: its codes, its list index in the tree of its length (`nodes`), and
  // whether the rows, and the columns, are of its length.
  std::vector<std::uint8_t> include_codes_;
  const RowTrie::Node* include_nodes_ = nullptr;
  std::uint32_t include_word_ = ~0u;
  bool include_rows_ = false;
  bool include_columns_ = false;
  std::string grid_;
  // A cube's: its form (kNoCube for the other shapes), its levels beside level_, the places
  // in grid_ of each level's cell (6 a level, some the same) and the words of its lines
  // placed so far (distinct).
  int cube_ = kNoCube;
  std::vector<CubeLevel> cube_level_;
  std::vector<std::uint32_t> cube_place_;
  std::vector<std::uint32_t> line_word_;
  // A word to include: its tree node after each of its first d letters (d = 0..n; ~0u past
  // the end of its path) and, per level, the lines that may still be it (see
  // CubeIncludeAlive).
  std::vector<std::uint32_t> include_path_;
  std::vector<std::uint32_t> include_alive_;
};

namespace fast_search_internal {
#if defined(__x86_64__) || defined(__i386__)
template <class Kind, class Walk, class Engine, class Visitor>
[[gnu::target("popcnt")]] void WalkWithPopcnt(Engine& engine, int base, int limit,
                                              Visitor& visitor) {
  Walk()(engine, Kind{}, std::true_type{}, base, limit, visitor);
}
#endif
}  // namespace fast_search_internal

// Runs an engine's walk for the processor: walk(engine, kind, popcnt, base, limit, visitor),
// popcnt a std::bool_constant, true when the walk may use POPCNT, and kind the form of the
// walk that choose(run) passes to run (a std::integral_constant, std::bool_constant or the
// like: choose tells the engine's forms apart). A build for the base x86-64 instruction set
// (which has no POPCNT) runs the walk compiled for the instruction, in a function with the
// target attribute, when the processor has it (chosen at run time, so the build runs on any
// x86-64). `walk` is a lambda without captures (the arguments stay in registers) that calls an
// always-inline walk, so that each form is compiled whole into the function that runs it.
template <class Choose, class Walk, class Engine, class Visitor>
[[gnu::always_inline]] inline void RunWalk(Choose choose, Walk walk, Engine& engine, int base,
                                           int limit, Visitor& visitor) {
#if defined(__x86_64__) || defined(__i386__)
  if (!RowTrie::kBuiltWithPopcnt && FastEngine::UsesPopcnt()) {
    choose([&](auto kind) __attribute__((always_inline)) {
      fast_search_internal::WalkWithPopcnt<decltype(kind), Walk>(engine, base, limit, visitor);
    });
    return;
  }
#endif
  choose([&](auto kind) __attribute__((always_inline)) {
    walk(engine, kind, std::bool_constant<RowTrie::kBuiltWithPopcnt>{}, base, limit, visitor);
  });
}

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
