/*
 * Builds a prefix-compressed entry list: Add checks each word against the last accepted one and
 * codes it, and Finish releases the list with its letter index.
 */
#include "dictionary/entry_list_builder.h"

#include <algorithm>
#include <utility>

#include "dictionary/dic.h"

namespace tessellon::dictionary {

bool EntryListBuilder::Add(std::string_view word, unsigned char marks) {
  if (word.empty() || !std::all_of(word.begin(), word.end(), IsWordLetter) ||
      (!entries_.Empty() && (repeats_ == Repeats::kKept ? word < previous_ : word <= previous_))) {
    return false;
  }
  // With "care" before it, "cart" shares 3 letters and is stored as its flag byte and "t".
  AddSorted(word, SharedPrefixCount(previous_, word), marks);
  previous_.assign(word);
  return true;
}

bool EntryListBuilder::Add(std::string_view word, bool MarkA, bool MarkB, bool MarkC) {
  return Add(word, MarkBits(MarkA, MarkB, MarkC));
}

platform::CompactStringList EntryListBuilder::Finish(LetterIndex* index) {
  // Must precede the move below, since the index closes with the entry count.
  if (index != nullptr) {
    *index = index_.Finish(entries_.Count());
  }
  platform::CompactStringList entries = std::move(entries_);
  entries_ = platform::CompactStringList();
  previous_.clear();
  index_ = LetterIndexBuilder();
  entries.ShrinkToFit();
  return entries;
}

void EntryListBuilder::FinishInto(TDic& dic) {
  LetterIndex index;
  dic.EntryList = Finish(&index);
  // Also clears IndexStale, so SetRange won't rebuild the index.
  dic.SetLetterIndex(index);
}

}  // namespace tessellon::dictionary
