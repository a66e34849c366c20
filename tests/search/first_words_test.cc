// The choice of first words by shard and range, against a plain filter of the whole order.

#include "search/first_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "search/candidate_list.h"
#include "tests/support/seeded_random.h"

namespace tessellon::search {
namespace {

using Lists = std::vector<std::vector<std::string>>;

// The pointers lead to the elements of `lists` itself, so `lists` must outlive the result and not
// be resized meanwhile. The ownership check in the last test relies on this too.
std::vector<const std::vector<std::string>*> Pointers(const Lists& lists) {
  std::vector<const std::vector<std::string>*> pointers;
  for (const std::vector<std::string>& list : lists) pointers.push_back(&list);
  return pointers;
}

// "position:word" for each word chosen.
std::vector<std::string> Shown(const std::vector<FirstWord>& chosen) {
  std::vector<std::string> shown;
  for (const FirstWord& first : chosen) {
    // The word is read through its pointer, so the lists chosen from must still be alive here.
    shown.push_back(std::to_string(first.position) + ":" + *first.word);
  }
  return shown;
}

// An empty `from` or `to` leaves that side unbounded, and index 0 of count 1 takes every position.
FirstWordChoice Choice(std::uint64_t index, std::uint64_t count, std::string from = "",
                       std::string to = "") {
  return {.shard_index = index, .shard_count = count, .from = from, .to = to};
}

TEST(FirstWordsTest, ShardsAndRangesKeepThePositionsOfTheWholeOrder) {
  // An empty list between two: positions run on across the lists.
  const Lists lists = {{"ABLE", "ACHE"}, {}, {"BARE", "BITE", "BONE"}, {"CURE"}};
  struct Case {
    FirstWordChoice choice;
    std::vector<std::string> chosen;
  };
  // Worked example: shard 0 of 2 from ACHE to CURE. The range covers positions 1 to 5, and the
  // even ones are 2 and 4, hence BARE and BONE. Counting from the start of the range would give 1,
  // 3 and 5 instead.
  const Case cases[] = {
      {Choice(0, 1), {"0:ABLE", "1:ACHE", "2:BARE", "3:BITE", "4:BONE", "5:CURE"}},
      {Choice(1, 2), {"1:ACHE", "3:BITE", "5:CURE"}},
      {Choice(2, 3), {"2:BARE", "5:CURE"}},
      {Choice(5, 6), {"5:CURE"}},
      // Bounds included; compared without regard to case; a bound that is no word.
      {Choice(0, 1, "ACHE", "BITE"), {"1:ACHE", "2:BARE", "3:BITE"}},
      {Choice(0, 1, "bb", "c"), {"3:BITE", "4:BONE"}},
      {Choice(0, 1, "BONE"), {"4:BONE", "5:CURE"}},
      {Choice(0, 1, "", "ACHE"), {"0:ABLE", "1:ACHE"}},
      // Both: the shard counts positions in the whole order, not in the range.
      {Choice(0, 2, "ACHE", "CURE"), {"2:BARE", "4:BONE"}},
      // An empty range.
      {Choice(0, 1, "CAT", "BAT"), {}},
      {Choice(0, 1, "D"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.chosen));
    EXPECT_EQ(Shown(ChooseFirstWords(Pointers(lists), c.choice)), c.chosen);
  }
  EXPECT_TRUE(ChooseFirstWords({}, {}).empty());
}

TEST(FirstWordsTest, ChosenAreThoseOfAPlainFilterOfTheOrder) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 200; ++round) {
    Lists lists(1 + random() % 5);
    std::vector<std::string> order;
    for (std::size_t l = 0; l < lists.size(); ++l) {
      // List l's words all begin with its own letter, A for the first list, so the lists laid end
      // to end are in alphabetical order.
      std::string word(3, static_cast<char>('A' + l));
      // Between 0 and 7 words, so some lists stay empty.
      for (int i = 0, count = static_cast<int>(random() % 8); i < count; ++i) {
        // The second letter rises with i, which keeps a list's words distinct and ascending
        // whatever the random third letter is.
        word[1] = static_cast<char>('A' + i);
        word[2] = static_cast<char>('A' + random() % 26);
        lists[l].push_back(word);
        order.push_back(word);
      }
    }
    auto pick = [&] {
      // The empty check comes first because the next line takes a remainder by `order.size()`,
      // which must not be zero.
      if (order.empty() || random() % 4 == 0) return std::string();
      std::string bound = order[random() % order.size()];
      // Cuts the bound to 1, 2 or 3 letters. A shortened one is no word of the lists and sorts
      // before the words it begins.
      if (random() % 2 == 0) bound.resize(1 + random() % 3);
      if (random() % 3 == 0) bound[0] = static_cast<char>(bound[0] | 0x20);  // small letter
      return bound;
    };
    FirstWordChoice choice;
    choice.shard_count = 1 + random() % 4;
    // Drawn after the count, so that the index is always below it.
    choice.shard_index = random() % choice.shard_count;
    // The two bounds are drawn independently, so `from` may come after `to`; the filter below then
    // expects nothing.
    choice.from = pick();
    choice.to = pick();
    std::vector<std::string> expected;
    for (std::size_t p = 0; p < order.size(); ++p) {
      // p runs over the whole order, so the bounds never shift which shard a word belongs to.
      if (p % choice.shard_count == choice.shard_index &&
          (choice.from.empty() || CompareCaseInsensitive(order[p], choice.from) >= 0) &&
          (choice.to.empty() || CompareCaseInsensitive(order[p], choice.to) <= 0)) {
        expected.push_back(std::to_string(p) + ":" + order[p]);
      }
    }
    const std::vector<FirstWord> chosen = ChooseFirstWords(Pointers(lists), choice);
    ASSERT_EQ(Shown(chosen), expected) << "round " << round;
    // The words are the lists' own, not copies.
    for (const FirstWord& first : chosen) {
      bool inside = false;
      for (const std::vector<std::string>& list : lists) {
        // `front()` and `back()` are undefined on an empty list, so emptiness is tested first.
        inside =
            inside || (!list.empty() && first.word >= &list.front() && first.word <= &list.back());
      }
      EXPECT_TRUE(inside);
    }
  }
}

}  // namespace
}  // namespace tessellon::search
