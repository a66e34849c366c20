#ifndef TESSELLON_DICTIONARY_ENTRY_LIST_BUILDER_H_
#define TESSELLON_DICTIONARY_ENTRY_LIST_BUILDER_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dictionary/dic_file.h"
#include "platform/string_list.h"

namespace tessellon::dictionary {

class TDic;

// Makes an entry list from words given in ascending order, each with its markers: every word
// is coded against the one before it (the shared-prefix count stops at 15, so a word that
// shares more with its predecessor stores its letters from the 16th on; words of any length
// are kept whole), and the first-letter index and the longest word are gathered on the way,
// so the finished list needs no index pass. Edits and hand-made test dictionaries build their
// lists here instead of coding entries themselves.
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

  std::size_t Count() const { return entries_.Count(); }

  // The entries, with their letter index in `index` when it is given. The builder is empty
  // afterwards and may build another list.
  platform::CompactStringList Finish(LetterIndex* index = nullptr);
  // Makes the list `dic`'s EntryList, replacing what it held, with the letter index and
  // MaxWordLength that BuildLetterIndex would give (IndexStale cleared). Nothing else of `dic`
  // changes: the range cursor, Loaded, Modified and the names stay as they are.
  void FinishInto(TDic& dic);

 private:
  Repeats repeats_;
  platform::CompactStringList entries_;
  std::string previous_;
  std::size_t longest_ = 0;
  std::array<std::size_t, 26> first_of_ = Unset();  // each letter's first entry

  static std::array<std::size_t, 26> Unset();
};

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_ENTRY_LIST_BUILDER_H_
