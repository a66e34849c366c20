#ifndef TESSELLON_SEARCH_FIRST_WORDS_H_
#define TESSELLON_SEARCH_FIRST_WORDS_H_

// Which first words a run over many of them (--all) takes: its words in the run's order,
// every one with its position in that order (from 0), thinned out by a shard and a range.
// Positions count every word of the order, taken or not, so that shards of one order merge
// back by position into the output of one run.

#include <cstdint>
#include <string>
#include <vector>

namespace tessellon::search {

struct FirstWordChoice {
  // The words whose position is shard_index modulo shard_count.
  std::uint64_t shard_index = 0;
  std::uint64_t shard_count = 1;
  // Only the words from `from` to `to`, both included, in the order of CompareCaseInsensitive
  // (empty: no bound).
  std::string from;
  std::string to;
};

struct FirstWord {
  std::uint64_t position = 0;
  const std::string* word = nullptr;  // into the lists given
};

// The whole order of first words, and the positions that a choice's range takes in it.
struct FirstWordOrder {
  std::uint64_t size = 0;   // the words of the order
  std::uint64_t begin = 0;  // the positions from `from` to `to`: [begin, end)
  std::uint64_t end = 0;
};
FirstWordOrder RangeOfFirstWords(const std::vector<const std::vector<std::string>*>& lists,
                                 const FirstWordChoice& choice);

// The words of `lists`, one list after the other (the run's order: lists sorted and in order
// themselves), that `choice` takes, in that order. REQUIRES: choice.shard_count > 0.
std::vector<FirstWord> ChooseFirstWords(const std::vector<const std::vector<std::string>*>& lists,
                                        const FirstWordChoice& choice);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_FIRST_WORDS_H_
