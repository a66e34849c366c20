#ifndef TESSELLON_TESTS_SUPPORT_WORD_LISTS_H_
#define TESSELLON_TESTS_SUPPORT_WORD_LISTS_H_

#include <string>
#include <vector>

namespace tessellon::testing {

// Word lists that make a search behave in a known way.

// Rows 2 to 5 of ABCDEF take every word of six letters over a..h that begins with b, c, d or
// e (8^5 each), but row 6 wants a z at position 5 that row 5 never has: the search finds
// nothing and would run for days, while the first words of an --all 6 before it end at once
// (the 512 words "f?? ?za"). In alphabetical order.
std::vector<std::string> EndlessSearchWords();

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_WORD_LISTS_H_
