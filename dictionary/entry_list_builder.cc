#include "dictionary/entry_list_builder.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"

namespace tessellon::dictionary {
namespace {

constexpr std::size_t kNoEntry = std::numeric_limits<std::size_t>::max();

}  // namespace

std::array<std::size_t, 26> EntryListBuilder::Unset() {
  std::array<std::size_t, 26> unset;
  unset.fill(kNoEntry);
  return unset;
}

bool EntryListBuilder::Add(std::string_view word, unsigned char marks) {
  if (word.empty() || !std::all_of(word.begin(), word.end(), IsWordLetter) ||
      (!entries_.Empty() && (repeats_ == Repeats::kKept ? word < previous_ : word <= previous_))) {
    return false;
  }
  const std::size_t count = SharedPrefixCount(previous_, word);
  std::string entry(1, EntryFlag(count, (marks & kMarkABit) != 0, (marks & kMarkBBit) != 0,
                                 (marks & kMarkCBit) != 0));
  entry.append(word.substr(count));
  std::size_t& first = first_of_[static_cast<std::size_t>(word[0] - 'a')];
  if (first == kNoEntry) {
    first = entries_.Count();
  }
  entries_.Add(entry);
  longest_ = std::max(longest_, word.size());
  previous_.assign(word);
  return true;
}

bool EntryListBuilder::Add(std::string_view word, bool MarkA, bool MarkB, bool MarkC) {
  return Add(word, static_cast<unsigned char>((MarkA ? kMarkABit : 0) | (MarkB ? kMarkBBit : 0) |
                                              (MarkC ? kMarkCBit : 0)));
}

platform::CompactStringList EntryListBuilder::Finish(LetterIndex* index) {
  if (index != nullptr) {
    // A letter without words takes the slot of the next letter that has some, or the end.
    const std::size_t count = entries_.Count();
    std::size_t next = count;
    index->start[26] = static_cast<std::int32_t>(count);
    for (std::size_t letter = 26; letter-- > 0;) {
      if (first_of_[letter] != kNoEntry) {
        next = first_of_[letter];
      }
      index->start[letter] = static_cast<std::int32_t>(next);
    }
    index->longest = longest_;
  }
  platform::CompactStringList entries = std::move(entries_);
  entries_ = platform::CompactStringList();
  previous_.clear();
  longest_ = 0;
  first_of_ = Unset();
  entries.ShrinkToFit();
  return entries;
}

void EntryListBuilder::FinishInto(TDic& dic) {
  LetterIndex index;
  dic.EntryList = Finish(&index);
  dic.LetterStart = index.start;
  dic.MaxWordLength = static_cast<std::int32_t>(
      std::min<std::size_t>(index.longest, std::numeric_limits<std::int32_t>::max()));
  dic.IndexStale = false;
}

}  // namespace tessellon::dictionary
