#include "search/square_search.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/test_locale.h"
#include "tests/search/search_test_util.h"

namespace tessellon::search {
namespace {

using testing::DicWord;
using testing::RecordingHost;
using testing::ReportWithoutRunTime;
using testing::TestDictionary;
using testing::Words;

using Lines = std::vector<std::string>;

// ice/ire fit row 2 of BIT; ion fits row 2 but no row 3 (column 3 would begin "TN"); tea, tee
// and ten each fit row 3 below ice and ire. The other words are of other letters or lengths.
const std::vector<std::string> kBitWords = {"bat", "bit", "ice", "iced", "ion",
                                            "ire", "tea", "tee", "ten",  "to"};

Lines Square(int number, const Lines& rows) {
  Lines lines = {"", "#" + std::to_string(number)};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(SquareSearchTest, ReportHasItsLinesInOrder) {
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BIT");
  host.clock = {1000, 62'500};
  SquareSearch search;
  search.engine = Engine::kReference;  // the literal engine's calls and yields
  search.SearchBtnClick(host);

  const Lines expected = Concat({
      {"Check for word squares starting with BIT", "Check 3 words starting with I",
       "Check 3 words starting with T", ""},
      Square(1, {"BIT", "ICE", "TEA"}),
      Square(2, {"BIT", "ICE", "TEE"}),
      Square(3, {"BIT", "ICE", "TEN"}),
      Square(4, {"BIT", "IRE", "TEA"}),
      Square(5, {"BIT", "IRE", "TEE"}),
      Square(6, {"BIT", "IRE", "TEN"}),
      {"", "Run time (HH:MM:SS) 00:01:01"},
  });
  EXPECT_EQ(host.lines, expected);
  EXPECT_EQ(search.SolutionCount, 6);
  // TryRow(2), then TryRow(3) for each of ice, ion, ire.
  EXPECT_EQ(search.CallCount, 4);
  EXPECT_EQ(host.yields, 6);  // one after each square
  EXPECT_FALSE(search.Running());
  for (const CandidateList& list : search.Candidates) EXPECT_EQ(list.Count(), 0u);

  // The cursor and the stop panel frame the candidate lists and the search.
  const std::vector<std::string> head(host.events.begin(), host.events.begin() + 7);
  EXPECT_EQ(head,
            (std::vector<std::string>{"clear", "line: Check for word squares starting with BIT",
                                      "busy", "panel on", "line: Check 3 words starting with I",
                                      "line: Check 3 words starting with T", "line: "}));
  const std::vector<std::string> tail(host.events.end() - 5, host.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"yield", "normal", "panel off",
                                            "line: ", "line: Run time (HH:MM:SS) 00:01:01"}));
}

TEST(SquareSearchTest, NoSquareEndsWithNoSolutionsFound) {
  // Only "iced" has four letters, and no T word does.
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BITE");
  SquareSearch search;
  search.SearchBtnClick(host);
  EXPECT_EQ(host.lines,
            (Lines{"Check for word squares starting with BITE", "Check 1 words starting with I",
                   "Check 0 words starting with T", "Check 0 words starting with E", "",
                   "No solutions found", "", "Run time (HH:MM:SS) 00:00:00"}));
  const std::vector<std::string> tail(host.events.end() - 6, host.events.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"line: ", "normal", "panel off", "line: No solutions found",
                                      "line: ", "line: Run time (HH:MM:SS) 00:00:00"}));
}

// A run searches the dictionary it is given, whichever is PrimaryDic; none gives no words.
TEST(SquareSearchTest, SearchesTheDictionaryItIsGiven) {
  TestDictionary other(Words({"ab", "be", "bo", "by"}));
  TestDictionary primary(Words({"ab", "bo", "by"}));
  for (const Engine engine : {Engine::kReference, Engine::kFast}) {
    SquareSearch search;
    search.engine = engine;
    struct Case {
      dictionary::TDic* dic;
      Lines report;
    };
    const Case cases[] = {
        {&other.dic(),
         Concat({{"Check for word squares starting with AB", "Check 3 words starting with B", ""},
                 Square(1, {"AB", "BE"}),
                 Square(2, {"AB", "BO"}),
                 Square(3, {"AB", "BY"}),
                 {""}})},
        {&primary.dic(),
         Concat({{"Check for word squares starting with AB", "Check 2 words starting with B", ""},
                 Square(1, {"AB", "BO"}),
                 Square(2, {"AB", "BY"}),
                 {""}})},
        {nullptr,
         {"Check for word squares starting with AB", "Check 0 words starting with B", "",
          "No solutions found", ""}},
    };
    for (const Case& c : cases) {
      RecordingHost host("AB");
      search.SearchBtnClick(host, c.dic);
      EXPECT_EQ(ReportWithoutRunTime(host.lines), c.report);
    }
    RecordingHost host("AB");
    search.SearchBtnClick(host);  // PrimaryDic
    EXPECT_EQ(ReportWithoutRunTime(host.lines), cases[1].report);
  }
}

// Both dictionaries below give AB the two squares AB/BO and AB/BY.
void ExpectBoAndBySquares(const std::vector<DicWord>& words) {
  TestDictionary dic(words);
  RecordingHost host("AB");
  SquareSearch search;
  search.SearchBtnClick(host);
  EXPECT_EQ(
      ReportWithoutRunTime(host.lines),
      Concat({{"Check for word squares starting with AB", "Check 2 words starting with B", ""},
              Square(1, {"AB", "BO"}),
              Square(2, {"AB", "BY"}),
              {""}}));
}

TEST(SquareSearchTest, MarkAAndMarkBWordsAreLeftOutMarkCIsUsed) {
  ExpectBoAndBySquares(
      {{"be", 0x40}, {"bi", 0x20}, {"bo", 0x10}, {"bu", 0x60}, {"by", 0}, {"bz", 0x70}});
}

TEST(SquareSearchTest, RepeatedWordIsCountedAndTriedOnce) {
  // "by" twice: the second entry is the flag byte alone (all of its letters shared).
  ExpectBoAndBySquares(Words({"bo", "by", "by", "byte"}));
}

TEST(SquareSearchTest, FirstWordCharacters) {
  TestDictionary dic(Words(kBitWords));
  const Lines bit_squares = Concat({Square(1, {"", "ICE", "TEA"}), Square(2, {"", "ICE", "TEE"}),
                                    Square(3, {"", "ICE", "TEN"}), Square(4, {"", "IRE", "TEA"}),
                                    Square(5, {"", "IRE", "TEE"}), Square(6, {"", "IRE", "TEN"})});
  struct Case {
    std::string word;
    Lines counts;  // the lines for rows 2..n
    bool squares;  // the six squares of BIT, with this word as row 1
  };
  const Case cases[] = {
      // Row 1 takes part in no test: a non-letter or a lower-case letter there finds the same.
      {"bIT", {"Check 3 words starting with I", "Check 3 words starting with T"}, true},
      {"%IT", {"Check 3 words starting with I", "Check 3 words starting with T"}, true},
      // A lower-case letter further on fills its list, but no candidate passes the test.
      {"BiT", {"Check 3 words starting with i", "Check 3 words starting with T"}, false},
      {"BIt", {"Check 3 words starting with I", "Check 3 words starting with t"}, false},
      // A non-letter gives an empty list.
      {"B-T", {"Check 0 words starting with -", "Check 3 words starting with T"}, false},
      {"BI9", {"Check 3 words starting with I", "Check 0 words starting with 9"}, false},
      // Bytes of 128 and above (Latin-1 letters among them) are no letters a to z: no words
      // at rows 2 on, and no part in any test at row 1.
      {"B\xC9T", {"Check 0 words starting with \xC9", "Check 3 words starting with T"}, false},
      {"BI\xFF", {"Check 3 words starting with I", "Check 0 words starting with \xFF"}, false},
      {"B\x80\x80",
       {"Check 0 words starting with \x80", "Check 0 words starting with \x80"},
       false},
      {"\xC9IT", {"Check 3 words starting with I", "Check 3 words starting with T"}, true},
      {"\xFFIT", {"Check 3 words starting with I", "Check 3 words starting with T"}, true},
      // A byte 0 is a character like any other.
      {std::string("\0IT", 3),
       {"Check 3 words starting with I", "Check 3 words starting with T"},
       true},
      {std::string("BI\0", 3),
       {"Check 3 words starting with I", std::string("Check 0 words starting with \0", 29)},
       false},
  };
  for (const Case& c : cases) {
    for (const Engine engine : {Engine::kFast, Engine::kReference}) {
      SCOPED_TRACE(c.word + (engine == Engine::kFast ? " (fast)" : " (reference)"));
      RecordingHost host(c.word);
      SquareSearch search;
      search.engine = engine;
      search.SearchBtnClick(host);
      Lines expected = {"Check for word squares starting with " + c.word};
      expected.insert(expected.end(), c.counts.begin(), c.counts.end());
      expected.push_back("");
      if (c.squares) {
        Lines squares = bit_squares;
        for (std::size_t i = 2; i < squares.size(); i += 5) squares[i] = c.word;
        expected.insert(expected.end(), squares.begin(), squares.end());
      } else {
        expected.push_back("No solutions found");
      }
      expected.push_back("");
      EXPECT_EQ(ReportWithoutRunTime(host.lines), expected);
    }
  }
}

TEST(SquareSearchTest, SameLetterTwiceBuildsTwoEqualLists) {
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("TTT");
  SquareSearch search;
  search.SearchBtnClick(host);
  EXPECT_EQ(ReportWithoutRunTime(host.lines),
            Concat({{"Check for word squares starting with TTT", "Check 3 words starting with T",
                     "Check 3 words starting with T", ""},
                    Square(1, {"TTT", "TEE", "TEA"}),
                    Square(2, {"TTT", "TEE", "TEE"}),
                    Square(3, {"TTT", "TEE", "TEN"}),
                    {""}}));
}

TEST(SquareSearchTest, ShortAndLongFirstWords) {
  TestDictionary dic(Words(kBitWords));
  const std::string word255(255, 'B');
  Lines report255 = {"Check for word squares starting with " + word255};
  for (int k = 2; k <= 255; ++k) report255.push_back("Check 0 words starting with B");
  report255.insert(report255.end(), {"", "No solutions found", "", "Run time (HH:MM:SS) 00:00:00"});
  const std::string word256(256, 'B');
  const std::string word300(300, 'B');  // 300 & 0xFF is 44: the length is not cut to a byte
  struct Case {
    std::string word;
    Lines report;
  };
  const Case cases[] = {
      // One character is a 1 x 1 square by itself, whatever it is.
      {"Q",
       {"Check for word squares starting with Q", "", "", "#1", "Q", "",
        "Run time (HH:MM:SS) 00:00:00"}},
      {"7",
       {"Check for word squares starting with 7", "", "", "#1", "7", "",
        "Run time (HH:MM:SS) 00:00:00"}},
      {"", {"Check for word squares starting with ", std::string(kNoFirstWordLine)}},
      {word255, report255},
      {word256,
       {"Check for word squares starting with " + word256,
        "First word too long: 256 characters, at most 255"}},
      {word300,
       {"Check for word squares starting with " + word300,
        "First word too long: 300 characters, at most 255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word.size());
    RecordingHost host(c.word);
    SquareSearch search;
    search.Tag = 1;
    search.SearchBtnClick(host);
    EXPECT_EQ(host.lines, c.report);
    EXPECT_EQ(search.Tag, 0);
    EXPECT_FALSE(search.Running());
  }
  // A refused word shows no busy cursor and leaves no search state.
  RecordingHost host(word256);
  SquareSearch search;
  search.SearchBtnClick(host);
  EXPECT_EQ(host.events.size(), 3u);  // clear and the two lines
  EXPECT_EQ(search.WordSize, 0);
  EXPECT_TRUE(search.Candidates.empty());
}

TEST(SquareSearchTest, WordsOf300LettersAreNoCandidatesOf44) {
  // A length cut to its low byte would take the 300-letter word for one of 44 letters.
  const std::string w44 = "b" + std::string(43, 'z');
  TestDictionary dic(Words({"b" + std::string(299, 'q'), w44}));
  const std::string first = "AB" + std::string(42, 'C');
  for (const Engine engine : {Engine::kFast, Engine::kReference}) {
    RecordingHost host(first);
    SquareSearch search;
    search.engine = engine;
    search.SearchBtnClick(host);
    Lines expected = {"Check for word squares starting with " + first,
                      "Check 1 words starting with B"};
    expected.insert(expected.end(), 42, "Check 0 words starting with C");
    expected.insert(expected.end(), {"", "No solutions found", ""});
    EXPECT_EQ(ReportWithoutRunTime(host.lines), expected);
  }
}

TEST(SquareSearchTest, RunTimeIsTheTimeOfDayPartOfTheElapsedTime) {
  struct Case {
    std::int64_t milliseconds;
    const char* text;
  };
  constexpr std::int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute,
                         kDay = 24 * kHour;
  const Case cases[] = {
      {0, "00:00:00"},
      {999, "00:00:00"},
      {1000, "00:00:01"},
      {59 * kSecond + 999, "00:00:59"},
      {kMinute, "00:01:00"},
      {kHour - 1, "00:59:59"},
      {10 * kHour + 5 * kMinute + 7 * kSecond, "10:05:07"},
      {kDay - 1, "23:59:59"},
      {kDay, "00:00:00"},
      {kDay + 2 * kHour + 3 * kMinute + 4 * kSecond + 900, "02:03:04"},
      {400 * kDay + kHour, "01:00:00"},
      {-1, "00:00:00"},
      {-5 * kHour, "00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRunTime(c.milliseconds), c.text) << c.milliseconds;
  }

  // In a run, with an injected clock: a run of more than a day.
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BIT");
  host.clock = {5 * kDay + 123, 6 * kDay + 2 * kHour + 3 * kMinute + 4 * kSecond + 900 + 123};
  SquareSearch search;
  search.SearchBtnClick(host);
  EXPECT_EQ(host.lines.back(), "Run time (HH:MM:SS) 02:03:04");
  EXPECT_TRUE(host.clock.empty());  // taken once at the start and once at the end
}

TEST(SquareSearchTest, StopDuringTheLastRowStillShowsItsRemainingSquares) {
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BIT");
  SquareSearch search;
  search.engine = Engine::kReference;                // the literal engine's calls and yields
  host.on_yield = [&] { search.StopPanelClick(); };  // the first yield: after square #1
  search.SearchBtnClick(host);
  // tee and ten still complete squares below ice; ire then fits, but row 3 returns at once.
  EXPECT_EQ(ReportWithoutRunTime(host.lines),
            Concat({{"Check for word squares starting with BIT", "Check 3 words starting with I",
                     "Check 3 words starting with T", ""},
                    Square(1, {"BIT", "ICE", "TEA"}),
                    Square(2, {"BIT", "ICE", "TEE"}),
                    Square(3, {"BIT", "ICE", "TEN"}),
                    {""}}));
  EXPECT_EQ(search.CallCount, 2);  // TryRow(2), and TryRow(3) for ice only
  EXPECT_EQ(search.Tag, 1);        // stays set until the next run
  EXPECT_EQ(host.events[host.events.size() - 3], "panel off");
}

// Row 2 of ABCD: b + two of 20 letters + x; row 3: c + two of them + x; row 4 only "dzzz",
// which never fits. So 1 + 400 + 400 * 20 = 8401 calls of TryRow and no square: the first
// yields come from the multiples of 4096, before any square.
std::vector<DicWord> ManyCallsNoSquare() {
  std::vector<DicWord> words;
  for (char first : {'b', 'c'}) {
    for (char x = 'a'; x < 'a' + 20; ++x) {
      for (char y = 'a'; y < 'a' + 20; ++y) words.push_back({{first, x, y, 'x'}, 0});
    }
  }
  words.push_back({"dzzz", 0});
  return words;
}

TEST(SquareSearchTest, YieldsAtMultiplesOf4096Calls) {
  TestDictionary dic(ManyCallsNoSquare());
  RecordingHost host("ABCD");
  SquareSearch search;
  search.engine = Engine::kReference;     // the literal engine's calls and yields
  std::map<std::int64_t, int> yields_at;  // CallCount -> yields
  host.on_yield = [&] { ++yields_at[search.CallCount]; };
  search.SearchBtnClick(host);
  EXPECT_EQ(search.CallCount, 8401);
  EXPECT_EQ(search.SolutionCount, 0);
  EXPECT_EQ(host.lines[3], "Check 1 words starting with D");
  // Call 4096 enters row 4 below the 195th row-2 word (b, letters 9 and 14, x): its
  // one iteration yields, then the 100 row-3 words after the fitting ones, then the next row-2
  // iteration, until it calls row 3 again: 1 + 100 + 1. Call 8192 enters row 3 below the
  // 391st row-2 word (letters 19, 10): its iterations 0 to 200 yield, until the first fitting
  // word (c, letter 10, ...) calls row 4.
  EXPECT_EQ(yields_at, (std::map<std::int64_t, int>{{4096, 102}, {8192, 201}}));
}

TEST(SquareSearchTest, StopBeforeTheFirstYieldTakesEffectThere) {
  TestDictionary dic(ManyCallsNoSquare());
  RecordingHost host("ABCD");
  SquareSearch search;
  search.engine = Engine::kReference;  // the literal engine's calls and yields
  search.Tag = 1;                      // left over from an earlier run: dropped when the run starts
  host.on_yield = [&] { search.StopPanelClick(); };
  search.SearchBtnClick(host);
  // No call is counted after the first yield; the loops in progress run to their ends, and
  // with CallCount left at 4096 each of their iterations yields: 1 + 100 (row 3) + 205 (the
  // rest of row 2).
  EXPECT_EQ(search.CallCount, 4096);
  EXPECT_EQ(host.yields, 306);
  EXPECT_EQ(ReportWithoutRunTime(host.lines),
            (Lines{"Check for word squares starting with ABCD", "Check 400 words starting with B",
                   "Check 400 words starting with C", "Check 1 words starting with D", "",
                   "No solutions found", ""}));
}

TEST(SquareSearchTest, SecondStartFromAYieldIsRefused) {
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BIT");
  SquareSearch search;
  int nested = 0;
  host.on_yield = [&] {
    EXPECT_TRUE(search.Running());
    host.edit_text = "TO";
    const std::size_t before = host.events.size();
    search.SearchBtnClick(host);
    EXPECT_EQ(host.events.size(), before);  // no line, no clearing, nothing
    ++nested;
  };
  search.SearchBtnClick(host);
  EXPECT_EQ(nested, 6);
  EXPECT_EQ(search.SolutionCount, 6);
  EXPECT_EQ(host.lines.size(), 4 + 6 * 5 + 2u);
  EXPECT_FALSE(search.Running());
}

TEST(SquareSearchTest, EveryRunClearsTheMemoAndNumbersFromOne) {
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BIT");
  SquareSearch search;
  search.SearchBtnClick(host);
  const Lines first = host.lines;
  host.edit_text = "AB";  // no B word of two letters: nothing found
  search.SearchBtnClick(host);
  EXPECT_EQ(host.lines.front(), "Check for word squares starting with AB");
  EXPECT_EQ(search.SolutionCount, 0);
  host.edit_text = "BIT";
  search.SearchBtnClick(host);
  EXPECT_EQ(host.lines, first);
  EXPECT_EQ(search.SolutionCount, 6);
}

TEST(SquareSearchTest, HostFailureEndsTheRunCleanly) {
  TestDictionary dic(Words(kBitWords));
  RecordingHost host("BIT");
  SquareSearch search;
  host.on_yield = [] { throw std::runtime_error("output closed"); };
  EXPECT_THROW(search.SearchBtnClick(host), std::runtime_error);
  EXPECT_FALSE(search.Running());
  const std::vector<std::string> tail(host.events.end() - 2, host.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"normal", "panel off"}));
  host.on_yield = nullptr;
  search.SearchBtnClick(host);
  EXPECT_EQ(search.SolutionCount, 6);
}

TEST(SquareSearchTest, AfterAFailedLoadEveryRowIsEmpty) {
  // A load that fails after the save question (a file missing, unreadable or gone before the
  // read) leaves the list empty and the letter index describing the earlier words.
  TestDictionary dic(Words(kBitWords));
  dic.dic().EntryList.Clear();
  ASSERT_FALSE(dic.dic().IndexStale);
  ASSERT_GT(dic.dic().LetterStart['t' - 'a'], 0);
  for (const Engine engine : {Engine::kFast, Engine::kReference}) {
    RecordingHost host("BIT");
    SquareSearch search;
    search.engine = engine;
    search.SearchBtnClick(host);
    EXPECT_EQ(ReportWithoutRunTime(host.lines),
              (Lines{"Check for word squares starting with BIT", "Check 0 words starting with I",
                     "Check 0 words starting with T", "", "No solutions found", ""}));
  }
}

TEST(SquareSearchTest, WithoutDictionaryEveryRowIsEmpty) {
  dictionary::TDic* previous = dictionary::PrimaryDic;
  dictionary::PrimaryDic = nullptr;
  RecordingHost host("BIT");
  SquareSearch search;
  search.SearchBtnClick(host);
  dictionary::PrimaryDic = previous;
  EXPECT_EQ(host.lines[1], "Check 0 words starting with I");
  EXPECT_EQ(host.lines[4], "No solutions found");
}

TEST(SquareSearchTest, BothEnginesFindTheSquaresOfIInEveryLocale) {
  // In Turkish the C library does not lower 'I' to 'i': the row of I must not come out empty.
  for (const char* name : platform::testing::kTurkicLocales) {
    SCOPED_TRACE(name);
    const platform::testing::ScopedGeneratedLocale locale(name);
    if (!locale.ok()) {
      GTEST_SKIP() << locale.reason();
    }
    for (const Engine engine : {Engine::kReference, Engine::kFast}) {
      TestDictionary dic(Words(kBitWords));
      RecordingHost host("BIT");
      SquareSearch search;
      search.engine = engine;
      search.SearchBtnClick(host);
      ASSERT_GE(host.lines.size(), 3u);
      EXPECT_EQ(host.lines[1], "Check 3 words starting with I");
      EXPECT_EQ(search.SolutionCount, 6);
      // A byte that is a capital letter under ISO-8859-9 (I with dot above) is no letter here.
      RecordingHost other("B\xDD");
      search.SearchBtnClick(other);
      ASSERT_GE(other.lines.size(), 2u);
      EXPECT_EQ(other.lines[1], "Check 0 words starting with \xDD");
    }
  }
}

TEST(EditBoxUpperCaseTest, LettersBecomeCapitals) {
  EXPECT_EQ(EditBoxUpperCase("abz-09 AZ"), "ABZ-09 AZ");
  EXPECT_EQ(EditBoxUpperCase("\xE0\xE9\xF7\xFE\xDF\xFF\xB5"), "\xC0\xC9\xF7\xDE\xDF\xFF\xB5");
}

}  // namespace
}  // namespace tessellon::search
