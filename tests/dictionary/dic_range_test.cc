#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A dictionary holding `words` (sorted, distinct), coded in order, with its index built.
std::unique_ptr<TDic> DicOf(const std::vector<std::string>& words) {
  auto dic = std::make_unique<TDic>();
  std::string prev;
  for (const std::string& w : words) {
    dic->EntryList.Add(EncodeEntry(prev, w, false, false, false));
    prev = w;
  }
  dic->BuildLetterIndex();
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
      {'\xE9', 'z', 1, 255, {}},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(RangeWords(*dic, t.first, t.min, t.last, t.max), t.words)
        << t.first << ".." << t.last << " " << int{t.min} << ".." << int{t.max};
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

}  // namespace
}  // namespace tessellon::dictionary::testing
