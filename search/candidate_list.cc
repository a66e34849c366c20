/*
 * Keeps words in sorted order without duplicates. One case-folding comparison decides both the
 * append path and the binary search in Add, so the two agree on which words are equal.
 */
#include "search/candidate_list.h"

#include <algorithm>

#include "platform/ascii.h"

namespace tessellon::search {

namespace {

unsigned char FoldCase(char c) { return static_cast<unsigned char>(platform::LowerAscii(c)); }

}  // namespace

int CompareCaseInsensitive(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char ca = FoldCase(a[i]);
    const unsigned char cb = FoldCase(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // The common part is equal, so the shorter word sorts first: "car" comes before "CARD".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool CandidateList::Add(std::string_view word) {
  if (words_.empty() || CompareCaseInsensitive(words_.back(), word) < 0) {
    words_.emplace_back(word);
    return true;
  }
  const auto at = std::lower_bound(words_.begin(), words_.end(), word,
                                   [](const std::string& held, std::string_view w) {
                                     return CompareCaseInsensitive(held, w) < 0;
                                   });
  // The search stops at the first held word not below the new one, so an equal word can only be
  // here.
  if (at != words_.end() && CompareCaseInsensitive(*at, word) == 0) return false;
  words_.emplace(at, word);
  return true;
}

}  // namespace tessellon::search
