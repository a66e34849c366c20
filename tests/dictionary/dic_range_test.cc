#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "dictionary/entry_list_builder.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/platform/test_locale.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A dictionary holding `words` (sorted, distinct), coded in order, with its index built.
std::unique_ptr<TDic> DicOf(const std::vector<std::string>& words) {
  auto dic = std::make_unique<TDic>();
  EntryListBuilder builder;
  for (const std::string& w : words) {
    EXPECT_TRUE(builder.Add(w, 0)) << w;
  }
  builder.FinishInto(*dic);
  return dic;
}

std::array<std::int32_t, 27> Slots(std::initializer_list<std::pair<char, std::int32_t>> from) {
  // Each pair sets its letter's slot and every slot after it, up to the next pair.
  std::array<std::int32_t, 27> slots{};
  for (const auto& [letter, value] : from) {
    for (int i = letter - 'a'; i < 27; ++i) {
      slots[i] = value;
    }
  }
  return slots;
}

using RangeTest = DicTest;

TEST_F(RangeTest, LetterIndexOfAntAnthemBeeDog) {
  auto dic = DicOf({"ant", "anthem", "bee", "dog"});
  EXPECT_EQ(dic->LetterStart, Slots({{'a', 0}, {'b', 2}, {'c', 3}, {'e', 4}}));
  EXPECT_EQ(dic->MaxWordLength, 6);
  EXPECT_FALSE(dic->IndexStale);

  dic->SetRange('a', 3, 'b', 3);
  std::string word;
  std::int32_t index = -7;
  bool a, b, c;
  ASSERT_TRUE(dic->GetNextWord(word, index, a, b, c));
  EXPECT_EQ(word, "ant");
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(dic->GetNextWord(word, index, a, b, c));
  EXPECT_EQ(word, "bee");
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(dic->GetNextWord(word, index, a, b, c));
  EXPECT_EQ(word, "bee");  // left unchanged
  EXPECT_EQ(index, 2);
  EXPECT_EQ(dic->Position, 3);  // stopped by the slot of 'c', dog not decoded
  EXPECT_EQ(dic->CurrentWord, "");
  EXPECT_FALSE(dic->GetNextWord(word, index, a, b, c));  // and again after False

  EXPECT_THAT(RangeWords(*dic, 'c', 1, 'c', 10), IsEmpty());
  EXPECT_EQ(dic->Position, 3);
}

TEST_F(RangeTest, Bounds) {
  auto dic = DicOf({"ant", "anthem", "bee", "cat", "dog", "yak", "yolk"});
  struct Case {
    char first, last;
    std::uint8_t min, max;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {'A', 'B', 3, 3, {"ant", "bee"}},  // upper case selects the same words
      {'a', 'z', 1, 255, {"ant", "anthem", "bee", "cat", "dog", "yak", "yolk"}},
      {'y', 'y', 1, 255, {"yak", "yolk"}},  // last first letter y: to the end
      {'z', 'z', 1, 255, {}},               // a letter with no words
      {'e', 'x', 1, 255, {}},
      {'d', 'b', 1, 255, {}},  // reversed letters
      {'a', 'z', 5, 4, {}},    // reversed lengths
      {'a', 'z', 6, 6, {"anthem"}},
      {'b', 'Y', 4, 4, {"yolk"}},
      {'1', 'z', 1, 255, {}},  // not letters
      {'a', ' ', 1, 255, {}},
      {'a', '[', 1, 255, {}},  // '[' | 0x20 is '{' but no letter
      {'@', 'z', 1, 255, {}},  // '@' | 0x20 is '`' but no letter
      {'\xE9', 'z', 1, 255, {}},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(RangeWords(*dic, t.first, t.min, t.last, t.max), t.words)
        << t.first << ".." << t.last << " " << int{t.min} << ".." << int{t.max};
  }
  // A capital bounds a range as its small letter does, at either end.
  for (char first = 'a'; first <= 'z'; ++first) {
    for (const char last : {first, 'z'}) {
      const std::vector<std::string> small = RangeWords(*dic, first, 1, last, 255);
      const auto capital = [](char c) { return static_cast<char>(c - 'a' + 'A'); };
      EXPECT_EQ(RangeWords(*dic, capital(first), 1, last, 255), small) << first << last;
      EXPECT_EQ(RangeWords(*dic, first, 1, capital(last), 255), small) << first << last;
    }
  }
}

TEST_F(RangeTest, RejectedRangeEndsTheRangeInProgress) {
  auto dic = DicOf({"ant", "bee", "cat"});
  dic->SetRange('a', 1, 'z', 255);
  std::string word;
  bool a, b, c;
  ASSERT_TRUE(dic->NextRangeWord(word, a, b, c));
  dic->SetRange('b', 1, '9', 255);
  EXPECT_EQ(dic->Position, 3);
  EXPECT_EQ(dic->FirstLetter, 'a');  // the earlier bounds stay
  EXPECT_EQ(dic->LastLetter, 'z');
  EXPECT_EQ(dic->CurrentWord, "ant");
  EXPECT_FALSE(dic->NextRangeWord(word, a, b, c));
}

TEST_F(RangeTest, EmptyList) {
  auto dic = DicOf({});
  EXPECT_EQ(dic->LetterStart, Slots({{'a', 0}}));
  EXPECT_EQ(dic->MaxWordLength, 0);
  EXPECT_THAT(RangeWords(*dic, 'a', 0, 'z', 255), IsEmpty());
  EXPECT_THAT(RangeWords(*dic, 'z', 0, 'z', 255), IsEmpty());
}

TEST_F(RangeTest, FreshObjectBuildsItsIndexOnFirstRangeAndYieldsNothingBefore) {
  TDic dic;
  EXPECT_TRUE(dic.IndexStale);
  std::string word;
  bool a, b, c;
  dic.EntryList.Add(E(0x80, "ox"));
  EXPECT_FALSE(dic.NextRangeWord(word, a, b, c));  // no range set yet
  EXPECT_THAT(RangeWords(dic, 'o', 1, 'o', 9), ElementsAre("ox"));
  EXPECT_FALSE(dic.IndexStale);
}

TEST_F(RangeTest, MarkersAndLongWords) {
  auto dic = std::make_unique<TDic>();
  const std::string long_word = "b" + std::string(299, 'q');
  dic->EntryList.Add(EncodeEntry("", "ant", true, false, false));
  dic->EntryList.Add(EncodeEntry("ant", "anthem", false, true, true));
  dic->EntryList.Add(EncodeEntry("anthem", long_word, false, false, false));
  dic->EntryList.Add(EncodeEntry(long_word, "bz", false, false, false));
  dic->BuildLetterIndex();
  EXPECT_EQ(dic->MaxWordLength, 300);
  EXPECT_THAT(RangeWords(*dic, 'a', 0, 'z', 255), ElementsAre("ant:A", "anthem:BC", "bz"));
}

TEST_F(RangeTest, CountAboveTheLengthOfThePreviousWord) {
  // Such an entry takes the whole word before it; it decodes to a sound word and is kept
  // byte for byte. The longest word is the longest decoded, not count plus suffix.
  const std::vector<std::string> entries = {E(0x80, "aa"), E(0x8D, "cdbb"), E(0x9F, "x")};
  auto dic = LoadFrom("d.dic", CompressedBytes(entries));
  EXPECT_THAT(toolkit_.messages, IsEmpty());
  EXPECT_EQ(Entries(dic->EntryList), entries);
  EXPECT_THAT(RangeWords(*dic, 'a', 1, 'z', 255), ElementsAre("aa", "aacdbb", "aacdbbx:C"));
  EXPECT_EQ(dic->MaxWordLength, 7);
  dic->SaveDicFile(Path("d.txt"));
  EXPECT_EQ(Get("d.txt"), "aa\r\naacdbb\r\naacdbbx\r\n");
}

TEST_F(RangeTest, DamagedEntriesNeverLeaveTheIndex) {
  // Entries only a list filled by hand can hold: no flag byte, a flag byte alone with count 0,
  // words beginning outside a..z. The index stays within its slots and never decreases.
  auto dic = std::make_unique<TDic>();
  for (const std::string& e : {E(0x80, "ant"), std::string(""), E(0x80, ""), E(0x80, "{x"),
                               E(0x80, "\xFF"), E(0x80, "bee"), E(0x80, "~")}) {
    dic->EntryList.Add(e);
  }
  dic->BuildLetterIndex();
  EXPECT_EQ(dic->LetterStart, Slots({{'a', 0}, {'b', 5}, {'c', 7}}));
  EXPECT_EQ(dic->MaxWordLength, 3);
  // Empty words are passed over; a word after the last letter ends the range.
  EXPECT_THAT(RangeWords(*dic, 'a', 0, 'z', 255), ElementsAre("ant"));
  EXPECT_THAT(RangeWords(*dic, 'b', 1, 'b', 9), ElementsAre("bee"));
}

// A word with its marks, as a range delivers it.
using Marked = std::tuple<std::string, bool, bool, bool>;

// What GetNextWord gives after SetRange(letter, length, letter, length).
std::vector<Marked> CursorWords(TDic& dic, char first, std::uint8_t min_length, char last,
                                std::uint8_t max_length) {
  dic.SetRange(first, min_length, last, max_length);
  std::vector<Marked> out;
  std::string word;
  std::int32_t index = 0;
  bool a = false, b = false, c = false;
  while (dic.GetNextWord(word, index, a, b, c)) out.emplace_back(word, a, b, c);
  return out;
}
std::vector<Marked> CursorWords(TDic& dic, char letter, std::uint8_t length) {
  return CursorWords(dic, letter, length, letter, length);
}

// What VisitRange gives for the same letter and length.
std::vector<Marked> WalkWords(const TDic& dic, char letter, std::uint8_t length) {
  std::vector<Marked> out;
  EXPECT_TRUE(dic.VisitRange(letter, length, [&](std::string_view word, bool a, bool b, bool c) {
    out.emplace_back(std::string(word), a, b, c);
  }));
  return out;
}

// The cursor's fields, to show that a walk leaves them as they were.
auto CursorState(const TDic& dic) {
  return std::make_tuple(dic.FirstLetter, dic.LastLetter, dic.MinLength, dic.MaxLength,
                         dic.Position, dic.CurrentWord, dic.PreviousWord);
}

TEST_F(RangeTest, WalkGivesTheCursorsWordsAndMarksAndLeavesTheCursorAlone) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 20; ++round) {
    // Words over a few letters, so that they share long prefixes (beyond the 15 an entry
    // can count), first letters from all of a..z with some left out, repeats included.
    std::vector<std::string> words;
    const int letters = 2 + static_cast<int>(random() % 4);
    for (int i = 0, count = static_cast<int>(random() % 600); i < count; ++i) {
      std::string word(1, static_cast<char>('a' + random() % 26));
      const std::size_t length = 1 + random() % 20;
      while (word.size() < length) word += static_cast<char>('a' + random() % letters);
      words.push_back(word);
      if (random() % 10 == 0) words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    TDic dic;
    std::string previous;
    for (const std::string& word : words) {
      dic.EntryList.Add(
          EncodeEntry(previous, word, random() % 4 == 0, random() % 4 == 0, random() % 3 == 0));
      previous = word;
    }
    EXPECT_FALSE(dic.VisitRange('a', 3, [](std::string_view, bool, bool, bool) {}))
        << "an index not yet built";
    // The walk over every word needs no index: each word once, in order, with its marks.
    std::vector<std::string> every;
    std::vector<Marked> every_marked;
    dic.VisitWords([&](std::string_view word, bool a, bool b, bool c) {
      every.emplace_back(word);
      every_marked.emplace_back(std::string(word), a, b, c);
    });
    EXPECT_EQ(every, words);
    dic.BuildLetterIndex();
    EXPECT_EQ(every_marked, CursorWords(dic, 'a', 1, 'z', 255));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      for (const std::uint8_t length : {0, 1, 2, 3, 5, 8, 15, 16, 17, 20, 255}) {
        const std::vector<Marked> expected = CursorWords(dic, letter, length);
        // A range in progress: a walk between two steps must not move it.
        dic.SetRange('a', 1, 'z', 255);
        std::string word;
        bool a = false, b = false, c = false;
        for (int step = 0; step < 3; ++step) dic.NextRangeWord(word, a, b, c);
        const auto before = CursorState(dic);
        EXPECT_EQ(WalkWords(dic, letter, length), expected) << letter << " " << int{length};
        EXPECT_EQ(dic.CountRange(letter, length), expected.size()) << letter << " " << int{length};
        EXPECT_EQ(dic.CountRange(static_cast<char>(letter - 'a' + 'A'), length), expected.size());
        EXPECT_EQ(WalkWords(dic, static_cast<char>(letter - 'a' + 'A'), length), expected);
        EXPECT_EQ(CursorState(dic), before);
        std::vector<std::string> rest;
        while (dic.NextRangeWord(word, a, b, c)) rest.push_back(word);
        EXPECT_EQ(rest, std::vector<std::string>(
                            words.begin() + std::min<std::size_t>(3, words.size()), words.end()));
      }
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      const auto begins = [letter](const std::string& w) { return w[0] == letter; };
      const auto count =
          static_cast<std::size_t>(std::count_if(words.begin(), words.end(), begins));
      EXPECT_EQ(dic.LetterEntries(letter), count) << letter;
      EXPECT_EQ(dic.LetterEntries(static_cast<char>(letter - 'a' + 'A')), count) << letter;
    }
    for (const char other : {'1', ' ', '[', '\xE9'}) {
      EXPECT_THAT(WalkWords(dic, other, 3), IsEmpty());
      EXPECT_EQ(dic.CountRange(other, 3), 0u);
      EXPECT_EQ(dic.LetterEntries(other), 0u);
    }
  }
}

TEST_F(RangeTest, WalkPassesOverDamagedEntriesAsTheCursorDoes) {
  TDic dic;
  for (const std::string& e : {E(0x80, "ant"), std::string(""), E(0x80, ""), E(0x81, "x"),
                               E(0x80, "\xFF"), E(0x80, "bee"), E(0x83, "s"), E(0x80, "~")}) {
    dic.EntryList.Add(e);
  }
  dic.BuildLetterIndex();
  for (char letter = 'a'; letter <= 'c'; ++letter) {
    for (const std::uint8_t length : {0, 1, 2, 3, 4}) {
      EXPECT_EQ(WalkWords(dic, letter, length), CursorWords(dic, letter, length))
          << letter << " " << int{length};
    }
  }
  EXPECT_THAT(WalkWords(dic, 'b', 3), ElementsAre(Marked{"bee", false, false, false}));
  // The walk over every word decodes the same way but knows no letter bound: the words after
  // a..z are visited too.
  std::vector<std::string> every;
  dic.VisitWords([&](std::string_view word, bool, bool, bool) { every.emplace_back(word); });
  EXPECT_THAT(every, ElementsAre("ant", "x", "\xFF", "bee", "bees", "~"));
}

TEST_F(RangeTest, WalkOverEveryWordTakesWordsOfAnyLengthWithTheirMarks) {
  const std::string long_word(300, 'q');
  TDic dic;
  dic.EntryList.Add(EncodeEntry("", "a", false, true, false));
  dic.EntryList.Add(EncodeEntry("a", long_word, true, false, true));
  dic.EntryList.Add(EncodeEntry(long_word, long_word + "s", false, false, false));
  std::vector<Marked> every;
  dic.VisitWords([&](std::string_view word, bool a, bool b, bool c) {
    every.emplace_back(std::string(word), a, b, c);
  });
  EXPECT_THAT(every,
              ElementsAre(Marked{"a", false, true, false}, Marked{long_word, true, false, true},
                          Marked{long_word + "s", false, false, false}));
  TDic empty;
  empty.VisitWords([](std::string_view word, bool, bool, bool) { ADD_FAILURE() << word; });
}

// Both programs take the locale from the environment. A letter is a letter in every one of
// them: in Turkish 'I' and 'i' are not each other's case in the C library, and under
// ISO-8859-9 the byte 0xDD lowers to 'i'; neither may change what a range gives.
TEST_F(RangeTest, LettersAreTheAsciiOnesInEveryLocale) {
  std::vector<std::string> words;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    words.push_back(std::string(1, letter) + "it");
    words.push_back(std::string(1, letter) + "ota");
  }
  for (const char* name : platform::testing::kTurkicLocales) {
    SCOPED_TRACE(name);
    const platform::testing::ScopedGeneratedLocale locale(name);
    if (!locale.ok()) {
      GTEST_SKIP() << locale.reason();
    }
    auto dic = DicOf(words);
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      const char lower = static_cast<char>(letter ? c | 0x20 : 0);
      const std::vector<std::string> expected =
          letter ? std::vector<std::string>{std::string(1, lower) + "it"}
                 : std::vector<std::string>{};
      EXPECT_EQ(RangeWords(*dic, c, 3, c, 3), expected) << "byte " << byte;
      std::vector<std::string> walked;
      for (const Marked& m : WalkWords(*dic, c, 3)) walked.push_back(std::get<0>(m));
      EXPECT_EQ(walked, expected) << "byte " << byte;
    }
    EXPECT_EQ(RangeWords(*dic, 'H', 4, 'J', 4), (std::vector<std::string>{"hota", "iota", "jota"}));
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
