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
  // The entries are decoded in place in one scratch buffer: each writes its own letters over
  // the word before it, after the letters they share. CurrentWord, PreviousWord, Position and
  // the marks are set when the call returns, as if each step had set them; the step that
  // returns knows it does before it writes, and takes the word before it first. The buffer
  // keeps kSlack bytes spare, so that short letters are written as one block.
  constexpr std::size_t kSlack = 16;
  std::string& scratch = range_scratch_;
  std::size_t length = CurrentWord.size();
  if (scratch.size() < length + kSlack) scratch.resize(length + kSlack);
  char* letters = scratch.data();
  std::memcpy(letters, CurrentWord.data(), length);
  unsigned char first_letter = length > 0 ? static_cast<unsigned char>(CurrentWord[0]) : 0;
  std::int32_t position = Position;
  int flag = -1;  // the last entry's flag byte, once one is decoded
  // The entries lie one after the other: the block may be read when that many bytes follow.
  const char* const entries_end =
      count > 0 ? EntryList[count - 1].data() + EntryList[count - 1].size() : nullptr;
  auto set_marks = [&] {
    Position = position;
    if (flag >= 0) {
      MarkA = (flag & kMarkABit) != 0;
      MarkB = (flag & kMarkBBit) != 0;
      MarkC = (flag & kMarkCBit) != 0;
    }
  };
  for (;;) {
    const std::size_t previous_length = length;
    if (position < count) {
      ++position;  // (never past the end, so calls after the end cannot overflow it)
    }
    if (position >= end) {
      set_marks();
      PreviousWord.assign(letters, previous_length);
      CurrentWord.clear();
      return false;
    }
    const std::string_view entry = EntryList[position];
    if (entry.empty()) {
      flag = 0;
      length = 0;
      continue;  // an entry without a flag byte: no word, passed over
    }
    flag = static_cast<unsigned char>(entry[0]);
    const std::size_t shared = std::min<std::size_t>(flag & kCountMask, previous_length);
    const std::size_t own = entry.size() - 1;
    length = shared + own;
    if (length == 0) {
      continue;  // a damaged entry without a word (not made by loading) is passed over
    }
    if (shared == 0) first_letter = static_cast<unsigned char>(entry[1]);
    const bool past_range = first_letter > last_letter;
    const bool returns = past_range || (length >= min_length && length <= max_length);
    if (returns) PreviousWord.assign(letters, previous_length);
    if (length + kSlack > scratch.size()) {
      scratch.resize(2 * (length + kSlack));
      letters = scratch.data();
    }
    if (own <= kSlack && entries_end - entry.data() > static_cast<std::ptrdiff_t>(kSlack)) {
      std::memcpy(letters + shared, entry.data() + 1, kSlack);
    } else {
      std::memcpy(letters + shared, entry.data() + 1, own);
    }
    if (returns) {
      set_marks();
      CurrentWord.assign(letters, length);
      if (past_range) {
        return false;
      }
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
