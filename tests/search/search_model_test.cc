// The run against a brute-force enumerator of symmetric squares on tiny random dictionaries:
// the same squares in the same order.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/square_search.h"
#include "tests/search/search_test_util.h"

namespace tessellon::search {
namespace {

using testing::DicWord;
using testing::RecordingHost;
using testing::TestDictionary;

std::string Upper(std::string word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return word;
}

// Every square over the candidate sets, in the order of row 2, then row 3, ...: all
// combinations in that order, kept when row i and column i agree for every i.
std::vector<std::vector<std::string>> BruteForceSquares(const std::string& first,
                                                        const std::set<std::string>& usable) {
  const std::size_t n = first.size();
  std::vector<std::vector<std::string>> lists;
  for (std::size_t k = 1; k < n; ++k) {
    std::vector<std::string> list;
    for (const std::string& w : usable) {
      const char letter = first[k];
      const bool letter_ok = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
      if (letter_ok && w.size() == n && w[0] == (letter | 0x20)) list.push_back(Upper(w));
    }
    lists.push_back(list);  // std::set order = order of the capital copies
  }
  std::vector<std::vector<std::string>> squares;
  for (const auto& list : lists) {
    if (list.empty()) return squares;
  }
  std::vector<std::size_t> at(lists.size(), 0);
  while (true) {
    std::vector<std::string> rows = {first};
    for (std::size_t r = 0; r < lists.size(); ++r) rows.push_back(lists[r][at[r]]);
    bool symmetric = true;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) symmetric = symmetric && rows[i][j] == rows[j][i];
    }
    if (symmetric) squares.push_back(rows);
    std::size_t r = lists.size();
    while (r > 0 && ++at[r - 1] == lists[r - 1].size()) at[--r] = 0;
    if (r == 0) break;
  }
  return squares;
}

TEST(SearchModelTest, SameSquaresInTheSameOrderAsBruteForce) {
  const std::uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string alphabet = "abc";
  auto letter = [&] { return alphabet[random() % alphabet.size()]; };
  for (int round = 0; round < 200; ++round) {
    // Random words of 1 to 4 letters, some repeated, some marked.
    std::set<std::string> drawn;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      std::string w;
      for (int len = 1 + static_cast<int>(random() % 4); len > 0; --len) w += letter();
      drawn.insert(w);
    }
    std::vector<DicWord> words;
    std::set<std::string> usable;
    for (const std::string& w : drawn) {
      const unsigned char marks = static_cast<unsigned char>((random() % 8) << 4);
      words.push_back({w, marks});
      if (random() % 5 == 0) words.push_back({w, marks});  // a repeated entry
      if ((marks & 0x60) == 0) usable.insert(w);
    }
    // A first word of 2 to 4 characters: capitals mostly, now and then a lower-case letter
    // or a digit.
    std::string first;
    for (int len = 2 + static_cast<int>(random() % 3); len > 0; --len) {
      const int kind = static_cast<int>(random() % 12);
      first += kind == 0 ? '7' : kind == 1 ? letter() : static_cast<char>(letter() - 32);
    }
    SCOPED_TRACE("round " + std::to_string(round) + " first word " + first);

    TestDictionary dic(words);
    RecordingHost host(first);
    SquareSearch search;
    search.SearchBtnClick(host);

    std::vector<std::string> expected;
    int number = 0;
    for (const auto& square : BruteForceSquares(first, usable)) {
      expected.push_back("");
      expected.push_back(std::string(1, '#').append(std::to_string(++number)));
      expected.insert(expected.end(), square.begin(), square.end());
    }
    const std::size_t head = first.size() + 1;  // heading, count lines, empty line
    ASSERT_GE(host.lines.size(), head + 2);
    std::vector<std::string> found(host.lines.begin() + static_cast<long>(head),
                                   host.lines.end() - 2);
    if (expected.empty()) expected.push_back("No solutions found");
    ASSERT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace tessellon::search
