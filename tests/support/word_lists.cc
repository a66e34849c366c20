/*
 * Builds the list in two groups, the words on b to e and then those on f, and sorts them together.
 */
#include "tests/support/word_lists.h"

#include <algorithm>

namespace tessellon::testing {

std::vector<std::string> EndlessSearchWords() {
  std::vector<std::string> words;
  std::string word(6, 'a');
  for (const char first : {'b', 'c', 'd', 'e'}) {
    word[0] = first;
    for (int n = 0; n < 8 * 8 * 8 * 8 * 8; ++n) {
      // Writes n in base 8, lowest digit first: with b in front, n = 8 gives "babaaa".
      for (int p = 1, rest = n; p < 6; ++p, rest /= 8) word[p] = static_cast<char>('a' + rest % 8);
      words.push_back(word);
    }
  }
  for (int n = 0; n < 8 * 8 * 8; ++n) {
    words.push_back(std::string("f") + static_cast<char>('a' + n % 8) +
                    static_cast<char>('a' + n / 8 % 8) + static_cast<char>('a' + n / 64) + "za");
  }
  // Needed because the lowest digit stands leftmost: "bbaaaa" (n = 1) is made before "babaaa" (n =
  // 8).
  std::sort(words.begin(), words.end());
  return words;
}

}  // namespace tessellon::testing
