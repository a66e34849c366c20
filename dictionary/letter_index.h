#ifndef TESSELLON_DICTIONARY_LETTER_INDEX_H_
#define TESSELLON_DICTIONARY_LETTER_INDEX_H_

// The first-letter index of an entry list and the one builder of it. TDic::BuildLetterIndex
// builds it in a pass over a finished list; the entry list builder and the compressed reader
// build it on their way through the words they write; TDic::SetLetterIndex alone stores it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace tessellon::dictionary {

// For each letter 'a'..'z' the index of the first entry whose word begins with that letter or
// a later one (the entry count when there is none), slot 26 (after 'z') the entry count; and
// the length of the longest word.
struct LetterIndex {
  std::array<std::int32_t, 27> start{};
  std::size_t longest = 0;
};

// Told where the runs of first letters begin, in list order, makes the index: a run that
// begins with a higher letter than the one before takes the slots from the letter after the
// one before up to its own; a lower letter (only a list out of order has one) takes none, and
// the slots after the last run's letter take the entry count. For an ascending list this is
// each letter's first entry, and a letter without words takes the slot of the next letter
// that has some; every slot lies from 0 to the entry count, and they never fall.
class LetterIndexBuilder {
 public:
  // Entry `entry` begins a run of words whose first letter is `letter` ('a'..'z'). A letter
  // equal to the current run's adds nothing, so a caller may tell every entry.
  void StartRun(std::size_t entry, unsigned char letter) {
    if (letter > current_) {
      for (unsigned slot = current_ + 1U; slot <= letter; ++slot) {
        start_[slot - 'a'] = static_cast<std::int32_t>(entry);
      }
    }
    current_ = letter;
  }
  // A word of `length` letters is in the list.
  void AddLength(std::size_t length) { longest_ = std::max(longest_, length); }

  // The index of a list of `entries` entries, all of whose runs have been told.
  LetterIndex Finish(std::size_t entries) const {
    LetterIndex index;
    index.longest = longest_;
    const auto end = static_cast<std::int32_t>(entries);
    if (entries == 0) {
      index.start.fill(0);
      return index;
    }
    index.start = start_;
    for (unsigned slot = current_ + 1U - 'a'; slot < index.start.size(); ++slot) {
      index.start[slot] = end;
    }
    return index;
  }

 private:
  std::array<std::int32_t, 27> start_{};
  unsigned char current_ = 'a' - 1;  // the letter of the current run, before 'a' at first
  std::size_t longest_ = 0;
};

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_LETTER_INDEX_H_
