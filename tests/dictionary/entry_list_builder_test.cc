// EntryListBuilder: the entries it codes, the words it refuses, and the letter index it
// gathers, which must be the one BuildLetterIndex makes of the same list.
#include "dictionary/entry_list_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;

TEST(EntryListBuilderTest, CodesEachWordAgainstTheOneBefore) {
  const std::string w20a = "efghijklmnopqrstuvwx";
  const std::string w20b = "efghijklmnopqrstuvyz";  // shares 18 letters: the count stops at 15
  const std::string w300 = std::string(299, 'q') + "r";
  const std::string w301 = std::string(299, 'q') + "rs";
  EntryListBuilder builder;
  EXPECT_TRUE(builder.Add("cat", false, false, false));
  EXPECT_TRUE(builder.Add("cats", true, false, false));
  EXPECT_TRUE(builder.Add("dog", 0x20 | 0x10));
  EXPECT_TRUE(builder.Add("dot", 0x8F));  // only the marker bits count
  EXPECT_TRUE(builder.Add(w20a, true, true, true));
  EXPECT_TRUE(builder.Add(w20b, false, false, false));
  EXPECT_TRUE(builder.Add(w300, false, true, false));
  EXPECT_TRUE(builder.Add(w301, false, false, false));
  EXPECT_EQ(builder.Count(), 8u);
  EXPECT_THAT(Entries(builder.Finish()),
              ElementsAre(E(0x80, "cat"), E(0xC3, "s"), E(0xB0, "dog"), E(0x82, "t"), E(0xF0, w20a),
                          E(0x8F, "tuvyz"), E(0xA0, w300), E(0x8F, w301.substr(15))));
  EXPECT_EQ(builder.Count(), 0u);
}

TEST(EntryListBuilderTest, RefusesWhatWouldMakeAnUnsoundList) {
  EntryListBuilder builder;
  EXPECT_FALSE(builder.Add("", 0));  // not even as the first word
  EXPECT_TRUE(builder.Add("bee", 0));
  const std::vector<std::string> refused = {"bee",
                                            "ant",
                                            "be",
                                            "",
                                            "Cat",
                                            "c-d",
                                            "c d",
                                            "caf\xE9",
                                            "cd\r",
                                            "cd\n",
                                            std::string("c\0d", 3)};
  for (const std::string& bad : refused) {
    EXPECT_FALSE(builder.Add(bad, 0)) << bad;
  }
  // A refused word is not the base of the next one.
  EXPECT_TRUE(builder.Add("beetle", 0));
  EXPECT_THAT(Entries(builder.Finish()), ElementsAre(E(0x80, "bee"), E(0x83, "tle")));
  // A finished builder starts a new list: its first word is coded against nothing.
  EXPECT_TRUE(builder.Add("ant", 0));
  EXPECT_THAT(Entries(builder.Finish()), ElementsAre(E(0x80, "ant")));
}

TEST(EntryListBuilderTest, FinishIntoGivesTheIndexThatBuildLetterIndexMakes) {
  std::mt19937 rng(14);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Few letters, so that many first letters are missing, and some long runs of a letter.
    std::set<std::string> words;
    const int n = static_cast<int>(rng() % 40);
    while (static_cast<int>(words.size()) < n) {
      std::string w(1, static_cast<char>('a' + rng() % 26));
      const std::size_t length = rng() % 9 == 0 ? 250 + rng() % 20 : rng() % 6;
      while (w.size() < length) w.push_back(static_cast<char>('a' + rng() % 3));
      words.insert(w);
    }
    EntryListBuilder builder;
    for (const std::string& w : words)
      ASSERT_TRUE(builder.Add(w, static_cast<unsigned char>(rng())));

    TDic built;
    built.Position = 7;  // the cursor and the flags are not the builder's
    built.CurrentWord = "x";
    built.Modified = true;
    built.EntryList.Add(E(0x80, "zzz"));  // replaced, not appended to
    builder.FinishInto(built);
    EXPECT_FALSE(built.IndexStale);
    EXPECT_EQ(built.Position, 7);
    EXPECT_EQ(built.CurrentWord, "x");
    EXPECT_TRUE(built.Modified);

    TDic indexed;
    for (const std::string& e : Entries(built.EntryList)) indexed.EntryList.Add(e);
    indexed.BuildLetterIndex();
    EXPECT_EQ(built.LetterStart, indexed.LetterStart);
    EXPECT_EQ(built.MaxWordLength, indexed.MaxWordLength);
    // And the entries decode to the words given, the long ones whole.
    std::vector<std::string> back;
    std::string word;
    for (const std::string& e : Entries(built.EntryList)) {
      DecodeEntryInPlace(e, word);
      back.push_back(word);
    }
    EXPECT_EQ(back, std::vector<std::string>(words.begin(), words.end()));
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
