// The fast engine against the row-by-row one: the same report, line for line (the run time
// aside), over a real word list and over random small dictionaries with marker bits and
// repeated words; the engine's parts on their own; and Stop.

#include "search/fast_search.h"
#include "search/fast_search-inl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "platform/files.h"
#include "search/bulk_search.h"
#include "search/candidate_list.h"
#include "search/square_search.h"
#include "tests/search/search_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using testing::DicWord;
using testing::RecordingHost;
using testing::ReportWithoutRunTime;
using testing::TestDictionary;
using Lines = std::vector<std::string>;

constexpr char kWordList[] = "/usr/share/dict/american-english";

Lines Report(const std::string& first_word, Engine engine) {
  RecordingHost host(first_word);
  SquareSearch search;
  search.engine = engine;
  search.SearchBtnClick(host);
  return ReportWithoutRunTime(host.lines);
}

int SquareCount(const Lines& report) {
  int squares = 0;
  for (const std::string& line : report) squares += !line.empty() && line[0] == '#';
  return squares;
}

// The plain word list that the bundled Full.Dic is made from, loaded once, as PrimaryDic.
class RealDictionaryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!platform::FileExists(kWordList)) return;
    dic_ = new dictionary::TDic();
    dic_->LoadDicFile(kWordList);
  }
  static void TearDownTestSuite() {
    delete dic_;
    dic_ = nullptr;
  }
  void SetUp() override {
    if (dic_ == nullptr || !dic_->Loaded) GTEST_SKIP() << kWordList << " is not installed";
    previous_ = dictionary::PrimaryDic;
    dictionary::PrimaryDic = dic_;
  }
  void TearDown() override { dictionary::PrimaryDic = previous_; }

  // Every `step`-th usable word of `length` letters, in capitals.
  static std::vector<std::string> SampleWords(std::uint8_t length, int step) {
    std::vector<std::string> words;
    dic_->SetRange('a', length, 'z', length);
    std::string word;
    std::int32_t index = 0;
    bool a = false;
    bool b = false;
    bool c = false;
    for (int i = 0; dic_->GetNextWord(word, index, a, b, c); ++i) {
      if (i % step != 0) continue;
      for (char& ch : word) ch = static_cast<char>(ch & ~0x20);
      words.push_back(word);
    }
    return words;
  }

  static dictionary::TDic* dic_;
  dictionary::TDic* previous_ = nullptr;
};

dictionary::TDic* RealDictionaryTest::dic_ = nullptr;

TEST_F(RealDictionaryTest, SameReportAsTheReferenceOnManyFirstWords) {
  struct Sample {
    std::uint8_t length;
    int step;
  };
  int words = 0;
  int squares = 0;
  for (const Sample sample :
       {Sample{2, 7}, Sample{3, 41}, Sample{4, 97}, Sample{5, 331}, Sample{6, 1201}}) {
    for (const std::string& word : SampleWords(sample.length, sample.step)) {
      const Lines reference = Report(word, Engine::kReference);
      ASSERT_EQ(Report(word, Engine::kFast), reference) << word;
      ++words;
      squares += SquareCount(reference);
    }
  }
  // The sample must be worth something: many words and many squares.
  EXPECT_GT(words, 100);
  EXPECT_GT(squares, 10000);
}

TEST_F(RealDictionaryTest, SameReportForTheQuirksOfTheFirstWord) {
  // Not in the list; a digit; a lower-case letter; a first character that is no letter
  // (it takes part in no test); the same letter twice; longer than every word.
  for (const std::string word :
       {"QZAB", "SE7EN", "HEaRT", "#EART", "9ONE", "LEVEL", "ABBA", "ZZZZZZZZZZZZZZZZZZZZZZZZZ"}) {
    const Lines reference = Report(word, Engine::kReference);
    EXPECT_EQ(Report(word, Engine::kFast), reference) << word;
  }
  EXPECT_GT(SquareCount(Report("#EART", Engine::kFast)), 0);
  EXPECT_EQ(SquareCount(Report("HEaRT", Engine::kFast)), 0);
}

// A Stop at the first yield, which comes after the first square: the squares that the last
// row's words then still complete appear (those whose rows 2..n-1 are those of square #1),
// then the closing lines, as for the row-by-row search.
TEST_F(RealDictionaryTest, StopAfterTheFirstSquareEndsWithTheClosingLines) {
  const std::string word = "HEART";
  const Lines full = Report(word, Engine::kFast);
  const std::size_t n = word.size();
  const std::size_t head = n + 1;   // heading, n - 1 count lines, empty line
  const std::size_t block = n + 2;  // "", "#k", n rows
  ASSERT_GT(SquareCount(full), 10);
  std::size_t expected_squares = 1;
  auto same_upper_rows = [&](std::size_t square) {
    for (std::size_t row = 0; row + 1 < n; ++row) {
      if (full[head + square * block + 2 + row] != full[head + 2 + row]) return false;
    }
    return true;
  };
  while (same_upper_rows(expected_squares)) ++expected_squares;

  RecordingHost host(word);
  SquareSearch search;
  host.on_yield = [&] { search.StopPanelClick(); };
  search.SearchBtnClick(host);
  Lines expected(full.begin(), full.begin() + head + expected_squares * block);
  expected.push_back("");
  EXPECT_EQ(ReportWithoutRunTime(host.lines), expected);
  EXPECT_EQ(host.events[host.events.size() - 3], "panel off");
}

// The entries of `words`, half of them with marker bits: MarkA, MarkB, MarkC or both of the
// first two, an eighth each.
std::vector<DicWord> RandomlyMarked(const std::vector<std::string>& words, std::mt19937& random) {
  constexpr unsigned char kMarks[8] = {0x40, 0x20, 0x10, 0x60, 0, 0, 0, 0};
  std::vector<DicWord> entries;
  for (const std::string& word : words) entries.push_back({word, kMarks[random() % 8]});
  return entries;
}

// Random dictionaries of few letters, so that squares are many; marker bits and repeated
// entries included; first words from the dictionary and random ones.
TEST(FastSearchModelTest, SameReportAsTheReferenceOnRandomDictionaries) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string letters = "abcde";
  auto pick = [&](int below) { return static_cast<int>(random() % below); };
  for (int round = 0; round < 60; ++round) {
    const int length = 2 + pick(4);
    std::vector<std::string> words;
    for (int i = 0, count = 20 + pick(150); i < count; ++i) {
      std::string word;
      for (int p = 0; p < length + (pick(6) == 0 ? 1 : 0); ++p) word += letters[pick(5)];
      words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    const std::vector<DicWord> entries = RandomlyMarked(words, random);
    TestDictionary dic(entries);
    for (int trial = 0; trial < 6; ++trial) {
      std::string first = trial < 3 ? words[pick(static_cast<int>(words.size()))]
                                    : std::string(static_cast<std::size_t>(length), 'a');
      for (char& c : first) {
        c = static_cast<char>(c & ~0x20);
        if (trial >= 3) c = static_cast<char>('A' + pick(5));
      }
      if (trial == 5) first[pick(length)] = "a1-x"[pick(4)];
      const Lines reference = Report(first, Engine::kReference);
      ASSERT_EQ(Report(first, Engine::kFast), reference) << "round " << round << " " << first;
    }
  }
}

// The tool's output in report form, as lines with the "Run time" lines dropped: from
// BulkSearchWord on `first_word`, or from BulkSearchAll on words of `size` when first_word
// is empty.
Lines ToolReport(const std::string& first_word, int size, int threads) {
  tessellon::testing::TextSink out;
  BulkOptions options;
  options.threads = threads;
  BulkContext context;
  context.dic = dictionary::PrimaryDic;
  const bool fast = first_word.empty() ? BulkSearchAll(context, size, options, out).taken
                                       : BulkSearchWord(context, first_word, options, out).taken;
  EXPECT_TRUE(fast) << first_word;
  const std::string& text = out.text;
  Lines lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    if (line.rfind("Run time (HH:MM:SS) ", 0) != 0) lines.push_back(std::move(line));
  }
  EXPECT_EQ(at, text.size());
  return lines;
}

// The tool makes its lists on several threads at once, sharing a list between rows of the
// same letter: its report is the reference's on random dictionaries with marker bits and
// repeated entries, for first words with repeated letters, on any number of threads; --all
// is the reference report of each usable word of the size, in capitals, in order, once.
TEST(FastSearchModelTest, ToolReportIsTheReferenceOnRandomDictionaries) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto pick = [&](int below) { return static_cast<int>(random() % below); };
  for (int round = 0; round < 12; ++round) {
    const std::string letters = round % 2 == 0 ? "abcde" : "abcdefghijklmnopqrstuvwxyz";
    const int length = 2 + pick(4);
    std::vector<std::string> words;
    for (int i = 0, count = 20 + pick(400); i < count; ++i) {
      std::string word;
      for (int p = 0; p < length + (pick(6) == 0 ? 1 : 0); ++p) {
        word += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
      }
      words.push_back(word);
      if (pick(8) == 0) words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    const std::vector<DicWord> entries = RandomlyMarked(words, random);
    TestDictionary dic(entries);
    for (int trial = 0; trial < 5; ++trial) {
      std::string first(static_cast<std::size_t>(length), 'A');
      for (char& c : first) c = static_cast<char>('A' + pick(5));  // letters repeat
      if (trial == 3) first[static_cast<std::size_t>(pick(length))] = "a1-x"[pick(4)];
      if (trial == 4) first = words[static_cast<std::size_t>(pick(static_cast<int>(words.size())))];
      const Lines reference = Report(first, Engine::kReference);
      for (const int threads : {1, 3, 16}) {
        ASSERT_EQ(ToolReport(first, length, threads), reference)
            << "round " << round << " " << first << " on " << threads << " threads";
      }
    }
    // --all: the usable words of the size, in capitals, each once, in order.
    Lines all;
    std::string last;
    for (const DicWord& entry : entries) {
      if (entry.word.size() != static_cast<std::size_t>(length) || (entry.marks & 0x60) != 0) {
        continue;
      }
      std::string first = entry.word;
      for (char& c : first) c = static_cast<char>(c - ('a' - 'A'));
      if (first == last) continue;
      last = first;
      const Lines report = Report(first, Engine::kReference);
      all.insert(all.end(), report.begin(), report.end());
    }
    for (const int threads : {1, 4}) {
      ASSERT_EQ(ToolReport("", length, threads), all) << "round " << round << " --all";
    }
  }
}

// The tree of a list: node masks and child indices, down to the list positions of the words.
TEST(RowTrieTest, ChildrenAreConsecutiveAndLeadToTheListPositions) {
  const std::vector<std::string> words = {"ABC", "ABD", "ACA", "BAA", "BAB"};
  FastAlphabet alphabet;
  alphabet.AddWords(words);
  ASSERT_TRUE(alphabet.Finish());
  RowTrie trie;
  ASSERT_TRUE(trie.Build(words, 3, alphabet));
  // Root, A, B, AB, AC, BA.
  EXPECT_EQ(trie.NodeCount(), 6u);
  const RowTrie::Node* nodes = trie.Nodes();
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::uint32_t node = 0;
    for (int d = 0; d < 3; ++d) {
      const std::uint8_t code = alphabet.Code(words[i][d]);
      ASSERT_NE(nodes[node].mask & (1u << code), 0u) << words[i] << " " << d;
      node = RowTrie::Child(nodes, node, code);
    }
    EXPECT_EQ(node, i) << words[i];
  }
  EXPECT_EQ(nodes[0].mask, (1u << alphabet.Code('A')) | (1u << alphabet.Code('B')));
}

// A tree made from a list cut into pieces (as the double search takes the lists of A to Z
// one after the other) is the tree of the whole list: the same nodes, children and letters
// ahead, and the same refusals.
TEST(RowTrieTest, ListsOneAfterTheOtherMakeTheTreeOfTheWholeList) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 200; ++round) {
    const int length = std::uniform_int_distribution<int>(1, 5)(random);
    std::vector<std::string> words;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) {
      std::string word;
      for (int p = 0; p < length; ++p) {
        word.push_back(static_cast<char>('A' + std::uniform_int_distribution<int>(0, 3)(random)));
      }
      words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    // Some rounds keep a repeat, which both must refuse.
    if (round % 4 != 0) words.erase(std::unique(words.begin(), words.end()), words.end());
    FastAlphabet alphabet;
    alphabet.AddWords({"ABCD"});
    ASSERT_TRUE(alphabet.Finish());
    // Cut at random places, empty pieces included.
    std::vector<std::vector<std::string>> pieces(1);
    for (const std::string& word : words) {
      while (std::uniform_int_distribution<int>(0, 3)(random) == 0) pieces.emplace_back();
      pieces.back().push_back(word);
    }
    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) pieces.emplace_back();
    std::vector<const std::vector<std::string>*> lists;
    for (const auto& piece : pieces) lists.push_back(&piece);
    RowTrie whole;
    RowTrie joined;
    const bool whole_ok = whole.Build(words, length, alphabet);
    ASSERT_EQ(joined.BuildFromLists(lists, length, alphabet), whole_ok)
        << words.size() << " words in " << pieces.size() << " pieces";
    if (!whole_ok) continue;
    ASSERT_EQ(joined.NodeCount(), whole.NodeCount());
    for (std::size_t x = 0; x < whole.NodeCount(); ++x) {
      EXPECT_EQ(joined.Nodes()[x].mask, whole.Nodes()[x].mask) << x;
      EXPECT_EQ(joined.Nodes()[x].first, whole.Nodes()[x].first) << x;
      EXPECT_EQ(joined.AheadAt()[x], whole.AheadAt()[x]) << x;
    }
    // The last node is a word's last letter, with no letters ahead.
    for (std::uint32_t i = 0; i < whole.AheadAt()[whole.NodeCount() - 1]; ++i) {
      EXPECT_EQ(joined.Ahead()[i], whole.Ahead()[i]) << i;
    }
  }
}

TEST(RowTrieTest, RefusesWhatItCannotHold) {
  FastAlphabet alphabet;
  alphabet.AddWords({"AB", "BA", "ABC"});
  ASSERT_TRUE(alphabet.Finish());
  RowTrie trie;
  EXPECT_FALSE(trie.Build({"AB", "ABC"}, 2, alphabet));  // another length
  EXPECT_FALSE(trie.Build({"BA", "AB"}, 2, alphabet));   // out of order
  EXPECT_FALSE(trie.Build({"AB", "AB"}, 2, alphabet));   // a repeat
  EXPECT_FALSE(trie.Build({"AX"}, 2, alphabet));         // a byte outside the alphabet
  EXPECT_TRUE(trie.Build({}, 2, alphabet));
  EXPECT_EQ(trie.NodeCount(), 1u);
}

// Codes follow the lists' order: A to Z as a to z, so '_' (95) comes before the capitals; a
// capital beside its small letter, or more than 32 bytes, cannot be taken.
TEST(FastAlphabetTest, CodesFollowTheListOrder) {
  FastAlphabet alphabet;
  alphabet.AddWords({"A_", "Z{"});
  ASSERT_TRUE(alphabet.Finish());
  EXPECT_LT(alphabet.Code('_'), alphabet.Code('A'));
  EXPECT_LT(alphabet.Code('Z'), alphabet.Code('{'));
  EXPECT_EQ(alphabet.Code('B'), FastAlphabet::kNone);

  FastAlphabet both_cases;
  both_cases.AddWords({"Aa"});
  EXPECT_FALSE(both_cases.Finish());

  FastAlphabet too_many;
  std::string bytes;
  for (int c = 0; c <= FastAlphabet::kMaxSymbols; ++c) bytes += static_cast<char>('0' + c);
  too_many.AddWords({bytes});
  EXPECT_FALSE(too_many.Finish());
}

// Lists the engine cannot take fall back to the row-by-row search, with the same report.
TEST(FastSearchTest, ListsWithManyBytesFallBackToTheReference) {
  std::vector<CandidateList> lists(1);
  for (int c = 0; c < 40; ++c) lists[0].Add(std::string("B") + static_cast<char>(0xC0 + c));
  int squares = 0;
  const int stop = 0;
  EXPECT_FALSE(FastSearchLists(
      "AB", lists, [&](const char*) { ++squares; }, [] {}, stop));
  EXPECT_EQ(squares, 0);
}

// Squares by the thousand (every word "A??A" fits rows 2 to 4 of AAAA in many ways): a stop
// from Poll ends the search at once, but for the words of the last row then being tried.
struct StopAtPoll {
  static constexpr bool kCountOnly = false;
  bool Square(const char* grid) {
    squares.emplace_back(grid, 4 * 5);
    return false;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() {
    if (++polls < stop_at_poll) return false;
    if (squares_at_stop < 0) squares_at_stop = static_cast<int>(squares.size());
    return true;
  }
  int stop_at_poll = 1 << 30;
  int polls = 0;
  int squares_at_stop = -1;
  std::vector<std::string> squares;
};

// One tree over `words` (of 4 letters) for rows 2 to 4.
struct OneTree {
  explicit OneTree(const std::vector<std::string>& words) {
    alphabet.AddWords(words);
    EXPECT_TRUE(alphabet.Finish());
    EXPECT_TRUE(trie.Build(words, 4, alphabet));
  }
  FastAlphabet alphabet;
  RowTrie trie;
  const std::vector<const RowTrie*> tries = std::vector<const RowTrie*>(3, &trie);
};

TEST(FastEngineTest, PollStopsTheSearchButTheLastRowRunsOut) {
  std::vector<std::string> words;
  for (char b = 'A'; b <= 'Z'; ++b) {
    for (char c = 'A'; c <= 'Z'; ++c) words.push_back({'A', b, c, 'A'});
  }
  const OneTree rows(words);
  FastEngine engine;
  engine.Reset("AAAA", rows.tries, rows.alphabet, ' ');
  StopAtPoll full;
  engine.Search(full);
  // Every row ends in A, so row 4 is AAAA, and rows 2 and 3 are A x y A and A y z A: 26^3.
  ASSERT_EQ(full.squares.size(), 26u * 26 * 26);
  EXPECT_EQ(full.squares.front(), "AAAA AAAA AAAA AAAA\n");
  EXPECT_EQ(full.squares[1], "AAAA AAAA AABA AAAA\n");
  EXPECT_GT(full.polls, 10);

  engine.Reset("AAAA", rows.tries, rows.alphabet, ' ');
  StopAtPoll stopped;
  stopped.stop_at_poll = 5;
  engine.Search(stopped);
  EXPECT_TRUE(engine.Stopped());
  ASSERT_GE(stopped.squares_at_stop, 0);
  EXPECT_LE(stopped.squares.size(), static_cast<std::size_t>(stopped.squares_at_stop) + 26);
  ASSERT_LT(stopped.squares.size(), full.squares.size());
  EXPECT_TRUE(std::equal(stopped.squares.begin(), stopped.squares.end(), full.squares.begin()));
}

struct Prefixes {
  static constexpr bool kCountOnly = false;
  bool Square(const char*) { return false; }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { all.emplace_back(codes, codes + count); }
  bool Poll() { return false; }
  std::vector<std::vector<std::uint8_t>> all;
};

// Prefixes of rows 2..3 and the search from each: together, every square in order.
TEST(FastEngineTest, SearchFromEachPrefixGivesTheWholeSearch) {
  std::vector<std::string> words;
  for (char b = 'A'; b <= 'C'; ++b) {
    for (char c = 'A'; c <= 'C'; ++c) {
      for (char d = 'A'; d <= 'C'; ++d) {
        if ((b + c + d) % 2 == 0) words.push_back({'A', b, c, d});
      }
    }
  }
  const OneTree rows(words);
  FastEngine engine;
  engine.Reset("AAAA", rows.tries, rows.alphabet, ' ');
  StopAtPoll full;
  engine.Search(full);
  ASSERT_GT(full.squares.size(), 3u);

  Prefixes prefixes;
  engine.EnumeratePrefixes(3, prefixes);
  ASSERT_EQ(engine.PrefixLength(3), 3 + 2);
  StopAtPoll pieces;
  for (const auto& prefix : prefixes.all) {
    engine.Reset("AAAA", rows.tries, rows.alphabet, ' ');
    engine.SearchFrom(prefix.data(), static_cast<int>(prefix.size()), pieces);
  }
  EXPECT_EQ(pieces.squares, full.squares);
}

// Without POPCNT (as on a processor that lacks it) the walk counts bits in its own way: the
// same squares in the same order, and the same letters placed, for both shapes.
TEST(FastEngineTest, TheSameSquaresWithAndWithoutPopcnt) {
  tessellon::testing::SeededRandom random;
  std::vector<std::string> words;
  for (int code = 0; code < 4 * 4 * 4 * 4; ++code) {
    if (random() % 100 >= 40) continue;
    std::string word;
    for (int k = 0, rest = code; k < 4; ++k, rest /= 4) word.insert(word.begin(), "ABCD"[rest % 4]);
    words.push_back(word);
  }
  ASSERT_FALSE(words.empty());
  const OneTree rows(words);
  struct Run {
    std::vector<std::string> squares;
    std::uint32_t steps;
  };
  const auto run = [&](const std::string& first, bool double_shape, bool popcnt) {
    FastEngine::AllowPopcnt(popcnt);
    FastEngine engine;
    if (double_shape) {
      engine.ResetDouble(first, rows.trie, rows.alphabet, ' ', {});
    } else {
      engine.Reset(first, rows.tries, rows.alphabet, ' ');
    }
    StopAtPoll visitor;
    engine.Search(visitor);
    FastEngine::AllowPopcnt(true);
    return Run{visitor.squares, engine.Steps()};
  };
  std::size_t squares = 0;
  for (const std::string& first : words) {
    for (const bool double_shape : {false, true}) {
      const Run with = run(first, double_shape, true);
      const Run without = run(first, double_shape, false);
      EXPECT_EQ(without.squares, with.squares) << first << (double_shape ? " double" : "");
      EXPECT_EQ(without.steps, with.steps) << first << (double_shape ? " double" : "");
      squares += with.squares.size();
    }
  }
  EXPECT_GT(squares, 0u);
}

}  // namespace
}  // namespace tessellon::search
