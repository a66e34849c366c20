#ifndef TESSELLON_SEARCH_SIZE_ROWS_H_
#define TESSELLON_SEARCH_SIZE_ROWS_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic.h"
#include "search/candidate_list.h"
#include "search/fast_search.h"

namespace tessellon::search {

// The candidate lists and trees of one word size, one per first letter asked for, made from
// the dictionary as a run makes them (the MarkA and MarkB words left out, in capitals). Both
// are made on up to `threads` threads of the process's pool, the largest first: each list
// from a read-only walk of the dictionary, each tree once every list has given its bytes.
class SizeRows {
 public:
  // REQUIRES: the dictionary's letter index is built (loading builds it).
  // `whole_tree`: instead of a tree per letter, one tree over the words of A to Z (which
  // must be among `letters`), for double squares.
  SizeRows(const dictionary::TDic& dic, int size, std::string_view letters, int threads,
           bool whole_tree = false);

  // False when the lists hold what the fast engine cannot take.
  bool ok() const { return ok_; }
  const FastAlphabet& alphabet() const { return alphabet_; }
  // REQUIRES: `letter` was among those given.
  const CandidateList& List(char letter) const { return lists_[Slot(letter)]; }
  const RowTrie* Trie(char letter) const { return &tries_[Slot(letter)]; }
  // With whole_tree: the tree of every word, and their number.
  const RowTrie& WholeTree() const { return whole_; }
  std::size_t WholeCount() const { return whole_count_; }
  // The words of the lists of A to Z one after the other: every word, in the whole tree's
  // order. REQUIRES: A to Z were among the letters given.
  std::vector<std::string> WholeWords() const;
  // The trees of rows 2..n of `first_word`. REQUIRES: its letters were given.
  void RowTries(std::string_view first_word, std::vector<const RowTrie*>& tries) const;

 private:
  std::size_t Slot(char letter) const {
    return static_cast<std::size_t>(slot_[static_cast<unsigned char>(letter)]);
  }
  std::array<int, 256> slot_;
  std::vector<CandidateList> lists_;
  std::vector<RowTrie> tries_;
  RowTrie whole_;
  std::size_t whole_count_ = 0;
  FastAlphabet alphabet_;
  bool ok_ = false;
};

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_SIZE_ROWS_H_
