// The double square shape of the fast engine against a brute-force enumerator on random
// small dictionaries: the same squares in the same order (the rows' dictionary order from the
// second down), with and without repeated words, one orientation for a census, and searches
// cut at a prefix; every square found is checked on its own. Then the tool's runs over a
// dictionary (--double WORD, --all N --double) on any thread count, shard and range.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/bulk_search.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using Rows = std::vector<std::string>;  // a square by its rows
using testing::SquareCounter;

// The words of one length with their alphabet and tree, as the engine takes them.
struct WordTree {
  explicit WordTree(std::vector<std::string> list) : words(std::move(list)) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    alphabet.AddWords(words);
    EXPECT_TRUE(alphabet.Finish());
    EXPECT_TRUE(trie.Build(words, static_cast<int>(words.front().size()), alphabet));
  }
  bool Holds(const std::string& word) const {
    return std::binary_search(words.begin(), words.end(), word);
  }
  std::vector<std::string> words;
  FastAlphabet alphabet;
  RowTrie trie;
};

Rows Columns(const Rows& rows) {
  Rows columns(rows.size(), std::string(rows.size(), ' '));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows.size(); ++j) columns[j][i] = rows[i][j];
  }
  return columns;
}

bool AllDistinct(const Rows& rows) {
  std::set<std::string> seen(rows.begin(), rows.end());
  for (const std::string& column : Columns(rows)) seen.insert(column);
  return seen.size() == 2 * rows.size();
}

// Every double square on `first`: rows 2..n drawn from the words in every way, in the
// words' order, kept when each column is a word (and the 2n words distinct, and the rows
// as a list come before or equal to the columns, when asked).
std::vector<Rows> BruteForce(const WordTree& tree, const std::string& first, DoubleRules rules) {
  const std::size_t n = first.size();
  std::vector<Rows> found;
  Rows rows(n);
  rows[0] = first;
  std::vector<std::size_t> at(n, 0);
  for (;;) {
    for (std::size_t r = 1; r < n; ++r) rows[r] = tree.words[at[r]];
    const Rows columns = Columns(rows);
    bool fits = true;
    for (const std::string& column : columns) fits = fits && tree.Holds(column);
    if (fits && !rules.repeats) fits = AllDistinct(rows);
    if (fits && rules.one_orientation) fits = rows <= columns;
    if (fits) found.push_back(rows);
    // The next choice of rows, the last row fastest.
    std::size_t r = n - 1;
    while (r >= 1 && ++at[r] == tree.words.size()) at[r--] = 0;
    if (r == 0) break;
  }
  return found;
}

// Collects the engine's squares from its grid (rows ended by ' ', the last by '\n').
struct Collect {
  static constexpr bool kCountOnly = false;
  bool Square(const char* grid) {
    Rows rows;
    for (int r = 0; r < n; ++r) rows.emplace_back(grid + r * (n + 1), static_cast<std::size_t>(n));
    EXPECT_EQ(grid[n * (n + 1) - 1], '\n');
    found.push_back(rows);
    return false;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { prefixes.emplace_back(codes, codes + count); }
  bool Poll() { return false; }

  int n = 0;
  std::vector<Rows> found;
  std::vector<std::vector<std::uint8_t>> prefixes;
};

std::vector<Rows> EngineSquares(const WordTree& tree, const std::string& first, DoubleRules rules) {
  FastEngine engine;
  engine.ResetDouble(first, tree.trie, tree.alphabet, ' ', rules);
  Collect collect;
  collect.n = static_cast<int>(first.size());
  engine.Search(collect);
  return collect.found;
}

// Rows 2..n and the columns are words (the first row is `first`, a word or not); the 2n
// distinct unless repeats are allowed.
void CheckSquare(const WordTree& tree, const std::string& first, const Rows& rows,
                 DoubleRules rules) {
  ASSERT_EQ(rows.size(), first.size());
  EXPECT_EQ(rows[0], first);
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_TRUE(tree.Holds(rows[r])) << rows[r];
  const Rows columns = Columns(rows);
  for (const std::string& column : columns) EXPECT_TRUE(tree.Holds(column)) << column;
  if (!rules.repeats) {
    EXPECT_TRUE(AllDistinct(rows)) << rows[1];
  }
  if (rules.one_orientation) {
    EXPECT_LE(rows, columns);
  }
}

std::vector<std::string> RandomWords(std::mt19937& random, int length, int count,
                                     const std::string& letters) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (int p = 0; p < length; ++p) word += letters[random() % letters.size()];
    words.push_back(word);
  }
  return words;
}

// The most words a brute-force round of each length may take (words^(n-1) choices).
int MostWords(int length) {
  constexpr int kMost[] = {0, 0, 300, 110, 32, 15};
  return kMost[length];
}

TEST(DoubleSearchModelTest, SameSquaresInTheSameOrderAsBruteForce) {
  tessellon::testing::SeededRandom random;
  long distinct_squares = 0;
  long repeat_squares = 0;
  for (int round = 0; round < 60; ++round) {
    const int length = 2 + static_cast<int>(random() % 4);
    const std::string letters = std::string("ABCDE").substr(0, 2 + random() % 3);
    const int count = 3 + static_cast<int>(random() % MostWords(length));
    const WordTree tree(RandomWords(random, length, count, letters));
    for (int trial = 0; trial < 4; ++trial) {
      // A word of the list, or any word of its letters (a row 1 outside the list).
      std::string first = trial < 2 ? tree.words[random() % tree.words.size()]
                                    : RandomWords(random, length, 1, letters)[0];
      for (const bool repeats : {false, true}) {
        const DoubleRules rules{.repeats = repeats};
        const std::vector<Rows> expected = BruteForce(tree, first, rules);
        const std::vector<Rows> found = EngineSquares(tree, first, rules);
        ASSERT_EQ(found, expected) << "round " << round << " " << first << " repeats " << repeats;
        for (const Rows& square : found) CheckSquare(tree, first, square, rules);
        (repeats ? repeat_squares : distinct_squares) += static_cast<long>(found.size());

        FastEngine engine;
        engine.ResetDouble(first, tree.trie, tree.alphabet, ' ', rules);
        SquareCounter counted;
        engine.Search(counted);
        EXPECT_EQ(counted.total, static_cast<long>(expected.size())) << first;
      }
    }
  }
  // The rounds must have found something to compare.
  EXPECT_GT(distinct_squares, 100);
  EXPECT_GT(repeat_squares, distinct_squares);
}

// A census: every first word in turn with one orientation gives each square of the list
// once, as the orientation whose rows come first, and the transposes of those found are all
// the others.
TEST(DoubleSearchModelTest, OneOrientationGivesEachSquareOnce) {
  tessellon::testing::SeededRandom random;
  long squares = 0;
  for (int round = 0; round < 30; ++round) {
    const int length = 2 + static_cast<int>(random() % 3);
    const std::string letters = std::string("ABCD").substr(0, 2 + random() % 3);
    const WordTree tree(RandomWords(random, length, 3 + random() % MostWords(length), letters));
    for (const bool repeats : {false, true}) {
      std::set<Rows> all;
      std::set<Rows> census;
      for (const std::string& first : tree.words) {
        const DoubleRules rules{.repeats = repeats, .one_orientation = true};
        const std::vector<Rows> found = EngineSquares(tree, first, rules);
        ASSERT_EQ(found, BruteForce(tree, first, rules)) << "round " << round << " " << first;
        for (const Rows& square : found) {
          CheckSquare(tree, first, square, rules);
          EXPECT_TRUE(census.insert(square).second);
        }
        for (const Rows& square : EngineSquares(tree, first, {.repeats = repeats})) {
          all.insert(square);
        }
      }
      std::set<Rows> both = census;
      for (const Rows& square : census) {
        const Rows transpose = Columns(square);
        if (transpose != square) {
          EXPECT_EQ(census.count(transpose), 0u) << square[0];
        }
        both.insert(transpose);
      }
      EXPECT_EQ(both, all) << "round " << round;
      squares += static_cast<long>(census.size());
    }
  }
  EXPECT_GT(squares, 50);
}

// A symmetric square is its own transpose: found with repeats, never without;
// a double square (BAT ORE WED, columns BOW ARE TED) either way.
TEST(DoubleSearchTest, SymmetricSquareOnlyWithRepeats) {
  const WordTree tree({"ARE", "BAT", "BIT", "BOW", "ICE", "ORE", "TED", "TEN", "WED"});
  // BIT ICE TED and BIT ICE TEN read the same down.
  const std::vector<Rows> symmetric = {{"BIT", "ICE", "TED"}, {"BIT", "ICE", "TEN"}};
  const Rows double_square = {"BAT", "ORE", "WED"};
  EXPECT_EQ(EngineSquares(tree, "BIT", {.repeats = true}), symmetric);
  EXPECT_EQ(EngineSquares(tree, "BIT", {}), std::vector<Rows>{});
  EXPECT_EQ(EngineSquares(tree, "BIT", {.repeats = true, .one_orientation = true}), symmetric);
  EXPECT_EQ(EngineSquares(tree, "BAT", {}), std::vector<Rows>{double_square});
  // Its transpose begins with BOW; one orientation keeps BAT's (BAT before BOW).
  EXPECT_EQ(EngineSquares(tree, "BOW", {}), (std::vector<Rows>{{"BOW", "ARE", "TED"}}));
  EXPECT_EQ(EngineSquares(tree, "BOW", {.one_orientation = true}), std::vector<Rows>{});
  EXPECT_EQ(EngineSquares(tree, "BAT", {.one_orientation = true}),
            std::vector<Rows>{double_square});
  // A first row of letters no word begins with: nothing, and not viable.
  FastEngine engine;
  engine.ResetDouble("BXT", tree.trie, tree.alphabet, ' ', {});
  EXPECT_FALSE(engine.Viable());
}

// The searches from each filling of rows 2..k give the whole search, in order, whether the
// prefixes are listed by the same engine or placed in a fresh one (as worker threads do).
TEST(DoubleSearchModelTest, SearchFromEachPrefixGivesTheWholeSearch) {
  tessellon::testing::SeededRandom random;
  long squares = 0;
  for (int round = 0; round < 25; ++round) {
    const int length = 3 + static_cast<int>(random() % 3);
    const WordTree tree(
        RandomWords(random, length, 10 + random() % (length == 5 ? 60 : 150), "ABC"));
    const std::string first = tree.words[random() % tree.words.size()];
    for (const DoubleRules rules :
         {DoubleRules{}, DoubleRules{.repeats = true}, DoubleRules{.one_orientation = true}}) {
      const std::vector<Rows> whole = EngineSquares(tree, first, rules);
      for (int last_row = 2; last_row < length; ++last_row) {
        FastEngine lister;
        lister.ResetDouble(first, tree.trie, tree.alphabet, ' ', rules);
        Collect prefixes;
        prefixes.n = length;
        lister.EnumeratePrefixes(last_row, prefixes);
        ASSERT_EQ(lister.PrefixLength(last_row), (last_row - 1) * length);
        Collect pieces;
        pieces.n = length;
        FastEngine worker;
        worker.ResetDouble(first, tree.trie, tree.alphabet, ' ', rules);
        for (const auto& prefix : prefixes.prefixes) {
          worker.SearchFrom(prefix.data(), static_cast<int>(prefix.size()), pieces);
        }
        ASSERT_EQ(pieces.found, whole) << "round " << round << " rows 2.." << last_row;
      }
      squares += static_cast<long>(whole.size());
    }
  }
  EXPECT_GT(squares, 20);
}

// The tool's runs on a dictionary with marker bits and repeated entries: its words are those
// of the brute force (the usable ones, in capitals, once each).
std::string Joined(const Rows& rows) {
  std::string line;
  for (const std::string& row : rows) line.append(line.empty() ? "" : " ").append(row);
  return line + "\n";
}

std::string BulkDouble(dictionary::TDic& dic, const std::string& first, int size,
                       BulkOptions options) {
  options.double_squares = true;
  tessellon::testing::TextSink out;
  BulkContext context;
  context.dic = &dic;
  const BulkResult result = first.empty() ? BulkSearchAll(context, size, options, out)
                                          : BulkSearchWord(context, first, options, out);
  EXPECT_TRUE(result.taken);
  EXPECT_TRUE(result.complete);
  return out.text;
}

std::string WithoutRunTimes(const std::string& text) {
  std::string kept;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at + 1);
    if (line.rfind("Run time (HH:MM:SS) ", 0) != 0) kept += line;
  }
  return kept;
}

TEST(DoubleToolTest, SameSquaresOnAnyThreadCountShardAndRange) {
  tessellon::testing::SeededRandom random;
  long squares = 0;
  for (int round = 0; round < 16; ++round) {
    const int length = 3 + static_cast<int>(random() % 2);
    std::vector<std::string> words;
    for (int i = 0, count = 20 + static_cast<int>(random() % MostWords(length)); i < count; ++i) {
      std::string word = RandomWords(random, length + (random() % 5 == 0), 1, "abcd")[0];
      words.push_back(word);
      if (random() % 8 == 0) words.push_back(word);  // held twice
    }
    std::sort(words.begin(), words.end());
    std::vector<testing::DicWord> entries;
    std::vector<std::string> usable;
    for (const std::string& word : words) {
      constexpr unsigned char kMarks[6] = {0x40, 0x20, 0x10, 0, 0, 0};
      entries.push_back({word, kMarks[random() % 6]});
      if (word.size() == static_cast<std::size_t>(length) && (entries.back().marks & 0x60) == 0) {
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(c - ('a' - 'A'));
        usable.push_back(upper);
      }
    }
    if (usable.empty()) continue;
    testing::TestDictionary dic(entries);
    const WordTree tree(usable);
    for (const bool repeats : {false, true}) {
      BulkOptions options;
      options.format = OutputFormat::kSquares;
      options.repeats = repeats;
      // One first word: a usable one, and one of the letters that is none.
      for (const std::string& first :
           {tree.words[random() % tree.words.size()], RandomWords(random, length, 1, "ABCD")[0]}) {
        std::string expected;
        for (const Rows& square : BruteForce(tree, first, {.repeats = repeats})) {
          expected += Joined(square);
          ++squares;
        }
        for (const int threads : {1, 3, 16}) {
          options.threads = threads;
          ASSERT_EQ(BulkDouble(dic.dic(), first, length, options), expected)
              << "round " << round << " " << first << " on " << threads << " threads";
        }
      }
      // Every first word: each square once, one orientation.
      std::string all;
      std::vector<std::string> by_word;  // the lines of each first word
      for (const std::string& first : tree.words) {
        by_word.emplace_back();
        for (const Rows& square :
             BruteForce(tree, first, {.repeats = repeats, .one_orientation = true})) {
          by_word.back() += Joined(square);
        }
        all += by_word.back();
      }
      for (const int threads : {1, 4}) {
        options.threads = threads;
        ASSERT_EQ(BulkDouble(dic.dic(), "", length, options), all) << "round " << round;
      }
      // Counts and reports too: on several threads each first word's search is cut into
      // pieces (most of them empty with so few words), which the output must not show.
      for (const OutputFormat format : {OutputFormat::kCount, OutputFormat::kReport}) {
        BulkOptions each = options;
        each.format = format;
        each.threads = 1;
        const std::string one = WithoutRunTimes(BulkDouble(dic.dic(), "", length, each));
        if (format == OutputFormat::kCount) {
          std::string counts;
          for (std::size_t w = 0; w < tree.words.size(); ++w) {
            counts += tree.words[w] + "\t" +
                      std::to_string(std::count(by_word[w].begin(), by_word[w].end(), '\n')) + "\n";
          }
          EXPECT_EQ(one, counts) << "round " << round;
        }
        for (const int threads : {3, 16}) {
          each.threads = threads;
          EXPECT_EQ(WithoutRunTimes(BulkDouble(dic.dic(), "", length, each)), one)
              << "round " << round << " on " << threads << " threads";
        }
      }
      // Shards, merged back by position, and a range of first words.
      std::vector<std::pair<std::uint64_t, std::string>> merged;
      options.positions = true;
      for (std::uint64_t shard = 0; shard < 3; ++shard) {
        options.shard_index = shard;
        options.shard_count = 3;
        const std::string text = BulkDouble(dic.dic(), "", length, options);
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
          const std::size_t tab = text.find('\t', at);
          merged.emplace_back(std::stoull(text.substr(at, tab - at)),
                              text.substr(tab + 1, end - tab));
        }
      }
      std::stable_sort(merged.begin(), merged.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string joined;
      for (const auto& line : merged) joined += line.second;
      EXPECT_EQ(joined, all) << "round " << round << " shards";
      options = BulkOptions{};
      options.format = OutputFormat::kSquares;
      options.threads = 2;
      options.repeats = repeats;
      const std::size_t from = random() % tree.words.size();
      const std::size_t to = from + random() % (tree.words.size() - from);
      options.from = tree.words[from];
      options.to = tree.words[to];
      std::string range;
      for (std::size_t w = from; w <= to; ++w) range += by_word[w];
      EXPECT_EQ(BulkDouble(dic.dic(), "", length, options), range)
          << "round " << round << " " << options.from << ".." << options.to;
    }
    // The report on one and on many threads: the same lines, the run time aside; its
    // opening lines count the words of each column and of the rows.
    BulkOptions report;
    report.threads = 1;
    const std::string first = tree.words.front();
    const std::string one = BulkDouble(dic.dic(), first, length, report);
    report.threads = 5;
    EXPECT_EQ(WithoutRunTimes(BulkDouble(dic.dic(), first, length, report)), WithoutRunTimes(one));
    std::string head = "Check for double word squares starting with " + first + "\n";
    for (const char letter : first) {
      const auto count = std::count_if(tree.words.begin(), tree.words.end(),
                                       [&](const std::string& w) { return w[0] == letter; });
      head += "Check " + std::to_string(count) + " words starting with " + letter + "\n";
    }
    head += "Check " + std::to_string(tree.words.size()) + " words for rows 2 to " +
            std::to_string(length) + "\n\n";
    EXPECT_EQ(one.substr(0, head.size()), head);
    const std::size_t found = BruteForce(tree, first, {}).size();
    EXPECT_EQ(one.find("No solutions found") != std::string::npos, found == 0);
    // Numbered from #1 to the last square.
    EXPECT_EQ(one.find("\n#" + std::to_string(found + 1) + "\n"), std::string::npos);
    if (found > 0) {
      EXPECT_NE(one.find("\n#" + std::to_string(found) + "\n"), std::string::npos);
    }
  }
  EXPECT_GT(squares, 50);
}

}  // namespace
}  // namespace tessellon::search
