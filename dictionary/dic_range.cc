#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"

namespace tessellon::dictionary {
namespace {

constexpr int kSlots = 27;  // 'a'..'z' and '{'

int Slot(char letter) { return static_cast<unsigned char>(letter) - 'a'; }

// Only the ASCII letters lower to 'a'..'z'.
bool IsAsciiLetter(char c) {
  const int lowered = std::tolower(static_cast<unsigned char>(c));
  return lowered >= 'a' && lowered <= 'z';
}

}  // namespace

void TDic::BuildLetterIndex() {
  const std::size_t count = EntryList.Count();
  const auto end = static_cast<std::int32_t>(count);
  LetterStart.fill(-1);
  int previous_letter = 'a' - 1;
  int current_letter = 'a';
  std::size_t longest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view entry = EntryList[i];
    if (entry.empty()) {
      continue;  // no flag byte: no word
    }
    const unsigned shared = static_cast<unsigned char>(entry[0]) & kCountMask;
    longest = std::max(longest, shared + entry.size() - 1);
    // A word outside 'a'..'z' (only a list filled by other means can hold one) continues the
    // run of the word before it, so no slot outside LetterStart is ever touched.
    if (shared == 0 && entry.size() > 1 && IsWordLetter(entry[1])) {
      current_letter = static_cast<unsigned char>(entry[1]);
    }
    if (current_letter != previous_letter) {
      for (int letter = previous_letter + 1; letter <= current_letter; ++letter) {
        LetterStart[letter - 'a'] = static_cast<std::int32_t>(i);
      }
      previous_letter = current_letter;
    }
  }
  if (count == 0) {
    LetterStart.fill(0);
  } else {
    for (int slot = current_letter - 'a' + 1; slot < kSlots; ++slot) {
      LetterStart[slot] = end;
    }
  }
  MaxWordLength = static_cast<std::int32_t>(
      std::min<std::size_t>(longest, std::numeric_limits<std::int32_t>::max()));
  IndexStale = false;
}

void TDic::SetRange(char first_letter, std::uint8_t min_length, char last_letter,
                    std::uint8_t max_length) {
  if (!IsAsciiLetter(first_letter) || !IsAsciiLetter(last_letter)) {
    Position = static_cast<std::int32_t>(EntryList.Count());
    return;
  }
  FirstLetter = LowerLetter(first_letter);
  LastLetter = LowerLetter(last_letter);
  MinLength = min_length;
  MaxLength = max_length;
  if (IndexStale) {
    BuildLetterIndex();
  }
  Position = LetterStart[Slot(FirstLetter)] - 1;
  PreviousWord.clear();
  CurrentWord.clear();
}

bool TDic::NextInRange(std::string& word, std::int32_t* entry_index, bool& MarkA, bool& MarkB,
                       bool& MarkC, std::size_t max_length) {
  if (!IsWordLetter(LastLetter)) {
    return false;  // no range has been set on this object
  }
  const auto count = static_cast<std::int32_t>(EntryList.Count());
  const std::int32_t end =
      LastLetter != 'z' ? std::min(count, LetterStart[Slot(LastLetter) + 1]) : count;
  const auto last_letter = static_cast<unsigned char>(LastLetter);
  const std::size_t min_length = MinLength;
  // Each entry is decoded over the word before it: the two scratch buffers take turns, the
  // new word made of the shared letters of the other one and the entry's own. CurrentWord,
  // PreviousWord, Position and the marks are set from them when the call returns, as if each
  // step had set them. The buffers keep kSlack bytes spare, so that the shared letters (at
  // most kCountMask) are always copied as one block.
  constexpr std::size_t kSlack = 16;
  std::size_t length = CurrentWord.size();
  std::size_t room = std::max(range_scratch_[0].size(), length + kSlack);
  for (std::string& scratch : range_scratch_) scratch.resize(room);
  char* previous = range_scratch_[0].data();
  char* current = range_scratch_[1].data();
  std::memcpy(current, CurrentWord.data(), length);  // (the loop begins by a swap)
  std::int32_t position = Position;
  int flag = -1;  // the last entry's flag byte, once one is decoded
  // The entries lie one after the other: an entry's own letters are copied as one block of
  // kSlack bytes too when that many can be read.
  const char* const entries_end =
      count > 0 ? EntryList[count - 1].data() + EntryList[count - 1].size() : nullptr;
  auto finish = [&](std::size_t previous_length, bool decoded_current) {
    Position = position;
    if (flag >= 0) {
      MarkA = (flag & kMarkABit) != 0;
      MarkB = (flag & kMarkBBit) != 0;
      MarkC = (flag & kMarkCBit) != 0;
    }
    if (decoded_current) {
      PreviousWord.assign(previous, previous_length);
      CurrentWord.assign(current, length);
    } else {
      PreviousWord.assign(current, previous_length);  // the last word decoded
      CurrentWord.clear();
    }
  };
  for (;;) {
    const std::size_t previous_length = length;
    std::swap(previous, current);  // `previous` now holds the last word decoded
    if (position < count) {
      ++position;  // (never past the end, so calls after the end cannot overflow it)
    }
    if (position >= end) {
      std::swap(previous, current);
      finish(previous_length, false);
      return false;
    }
    const std::string_view entry = EntryList[position];
    length = 0;  // an entry without a flag byte decodes to no word
    if (!entry.empty()) {
      flag = static_cast<unsigned char>(entry[0]);
      const std::size_t shared = std::min<std::size_t>(flag & kCountMask, previous_length);
      const std::size_t own = entry.size() - 1;
      length = shared + own;
      if (length + kSlack > room) {
        const bool first = previous == range_scratch_[0].data();
        room = 2 * (length + kSlack);
        for (std::string& scratch : range_scratch_) scratch.resize(room);
        previous = range_scratch_[first ? 0 : 1].data();
        current = range_scratch_[first ? 1 : 0].data();
      }
      std::memcpy(current, previous, kSlack);
      if (own <= kSlack && entries_end - entry.data() > static_cast<std::ptrdiff_t>(kSlack)) {
        std::memcpy(current + shared, entry.data() + 1, kSlack);
      } else {
        std::memcpy(current + shared, entry.data() + 1, own);
      }
    } else {
      flag = 0;
    }
    if (length == 0) {
      continue;  // a damaged entry without a word (not made by loading) is passed over
    }
    if (static_cast<unsigned char>(current[0]) > last_letter) {
      finish(previous_length, true);
      return false;
    }
    if (length >= min_length && length <= max_length) {
      finish(previous_length, true);
      word = CurrentWord;
      if (entry_index != nullptr) {
        *entry_index = Position;
      }
      return true;
    }
  }
}

bool TDic::GetNextWord(std::string& word, std::int32_t& entry_index, bool& MarkA, bool& MarkB,
                       bool& MarkC) {
  return NextInRange(word, &entry_index, MarkA, MarkB, MarkC, MaxLength);
}

bool TDic::NextRangeWord(std::string& word, bool& MarkA, bool& MarkB, bool& MarkC) {
  return NextInRange(word, nullptr, MarkA, MarkB, MarkC, MaxLength);
}

}  // namespace tessellon::dictionary
