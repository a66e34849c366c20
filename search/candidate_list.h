#ifndef TESSELLON_SEARCH_CANDIDATE_LIST_H_
#define TESSELLON_SEARCH_CANDIDATE_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessellon::search {

// The words allowed in one row of a square: kept sorted at all times in ascending order of a
// case-insensitive comparison, and an addition equal (without regard to case) to a word
// already held leaves the list unchanged. The list owns copies of its words.
//
// The comparison folds the letters A to Z onto a to z and then compares unsigned bytes, so
// for words of letters it is alphabetical order; other bytes order by their value. Words
// arrive in dictionary order, which is already this order, so an addition after the last
// word is the fast path (one comparison); any other goes through a binary search.
class CandidateList {
 public:
  // Returns false when an equal word was already held.
  bool Add(std::string_view word);
  std::size_t Count() const { return words_.size(); }
  // REQUIRES: index < Count().
  const std::string& operator[](std::size_t index) const { return words_[index]; }
  const std::vector<std::string>& Words() const { return words_; }
  void Clear() { words_.clear(); }
  // Room for `count` words in all, so that as many additions allocate nothing more.
  void Reserve(std::size_t count) { words_.reserve(count); }

 private:
  std::vector<std::string> words_;
};

// The order of CandidateList: negative, zero or positive as `a` sorts before, equal to or
// after `b`, without regard to the case of A to Z.
int CompareCaseInsensitive(std::string_view a, std::string_view b);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_CANDIDATE_LIST_H_
