#ifndef TESSELLON_DICTIONARY_ENTRY_LIST_BUILDER_H_
#define TESSELLON_DICTIONARY_ENTRY_LIST_BUILDER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "dictionary/entry_coding.h"
#include "dictionary/letter_index.h"
#include "platform/string_list.h"

namespace tessellon::dictionary {

class TDic;

// Makes an entry list from words given in ascending order, each with its markers: every word
// is coded against the one before it (the shared-prefix count stops at 15, so a word that
// shares more with its predecessor stores its letters from the 16th on; words of any length
// are kept whole), and the first-letter index and the longest word are gathered on the way,
// so the finished list needs no index pass. The plain-text reader, the edits and hand-made
// test dictionaries build their lists here instead of coding entries themselves.
class EntryListBuilder {
 public:
  // kKept: a word equal to the one before it is kept as an entry of its own, coded as
  // EncodeEntry codes it (the flag byte alone, or for a word of more than 15 letters count 15
  // and its letters from the 16th). No list that the program makes holds a repeat, but a file
  // made elsewhere may, and the search must bear it; tests build such lists.
  enum class Repeats { kRefused, kKept };
  explicit EntryListBuilder(Repeats repeats = Repeats::kRefused) : repeats_(repeats) {}

  // `marks` are the flag byte's marker bits (kMarkABit | kMarkBBit | kMarkCBit); other bits
  // are ignored. Adds `word` after the words added so far and returns true; returns false and
  // adds nothing when the word is empty, holds a byte outside a..z, or does not come after
  // the word added before it (a repeat included, unless kKept), so a finished list is sound.
  bool Add(std::string_view word, unsigned char marks);
  bool Add(std::string_view word, bool MarkA, bool MarkB, bool MarkC);

  // Add without the tests, for a reader that has sorted its words and knows how many
  // letters each shares with the one before (its own words only; Add may not follow).
  // REQUIRES: `word` is made of a..z and comes after the word added before it, and `shared`
  // is SharedPrefixCount of the two (0 for the first word).
  void AddSorted(std::string_view word, std::size_t shared, unsigned char marks) {
    CodeEntry(shared, marks, word, entry_);
    if (shared == 0) {
      index_.StartRun(entries_.Count(), static_cast<unsigned char>(word[0]));
    }
    index_.AddLength(word.size());
    entries_.Add(entry_);
  }
  // Room for `entries` more entries of `bytes` bytes in all.
  void Reserve(std::size_t entries, std::size_t bytes) { entries_.Reserve(entries, bytes); }

  std::size_t Count() const { return entries_.Count(); }

  // The entries, with their letter index in `index` when it is given. The builder is empty
  // afterwards and may build another list.
  platform::CompactStringList Finish(LetterIndex* index = nullptr);
  // Makes the list `dic`'s EntryList, replacing what it held, with its letter index
  // (TDic::SetLetterIndex). Nothing else of `dic` changes: the range cursor, Loaded, Modified
  // and the names stay as they are.
  void FinishInto(TDic& dic);

 private:
  Repeats repeats_;
  platform::CompactStringList entries_;
  std::string previous_;
  std::string entry_;  // the entry being coded
  LetterIndexBuilder index_;
};

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_ENTRY_LIST_BUILDER_H_
