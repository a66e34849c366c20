/*
 * Checks that CandidateList sorts its words without regard to case and that Add refuses a word it
 * already holds in other capitals. The first test uses fixed words at the edges of the order; the
 * second makes random adds beside a std::map keyed by the folded word and compares both at the
 * end.
 */
#include "search/candidate_list.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace tessellon::search {
namespace {

std::string Folded(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return word;
}

TEST(CandidateListTest, SortedWithoutRegardToCaseAndRepeatsIgnored) {
  CandidateList list;
  EXPECT_TRUE(list.Add("BEE"));
  EXPECT_TRUE(list.Add("BEES"));
  EXPECT_TRUE(list.Add("ANT"));
  EXPECT_FALSE(list.Add("bee"));
  EXPECT_FALSE(list.Add("BEES"));
  EXPECT_TRUE(list.Add("be"));
  EXPECT_TRUE(list.Add("Bz"));
  // Capitals compare as small letters, so '[' and '_' (between them) come before every letter.
  EXPECT_TRUE(list.Add("_"));
  EXPECT_TRUE(list.Add("[x"));
  EXPECT_EQ(list.Words(), (std::vector<std::string>{"[x", "_", "ANT", "be", "BEE", "BEES", "Bz"}));
  EXPECT_EQ(CompareCaseInsensitive("abc", "ABC"), 0);
  EXPECT_LT(CompareCaseInsensitive("AB", "abc"), 0);
  EXPECT_GT(CompareCaseInsensitive("\xE9", "z"), 0);  // bytes compare unsigned
}

TEST(CandidateListTest, ModelAgainstMapOfFoldedWords) {
  const std::uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  CandidateList list;
  std::map<std::string, std::string> model;  // folded -> the first spelling added
  for (int i = 0; i < 2000; ++i) {
    std::string word;
    // One to three letters out of a, b and c give 3 + 9 + 27 = 39 folded words, so at least 1961
    // of the 2000 adds must be refused.
    for (int len = 1 + static_cast<int>(random() % 3); len > 0; --len) {
      word += "abcABC"[random() % 6];
    }
    EXPECT_EQ(list.Add(word), model.emplace(Folded(word), word).second);
  }
  std::vector<std::string> expected;
  for (const auto& [folded, word] : model) expected.push_back(word);
  EXPECT_EQ(list.Words(), expected);
}

}  // namespace
}  // namespace tessellon::search
