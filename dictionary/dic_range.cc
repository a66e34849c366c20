#include <algorithm>
#include <cctype>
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
  for (;;) {
    // CurrentWord keeps the previous word's letters: the entry is decoded over them.
    PreviousWord = CurrentWord;
    if (Position < count) {
      ++Position;  // (never past the end, so calls after the end cannot overflow it)
    }
    if (LastLetter != 'z' && Position >= LetterStart[Slot(LastLetter) + 1]) {
      CurrentWord.clear();
      return false;
    }
    if (Position > count - 1) {
      CurrentWord.clear();
      return false;
    }
    const unsigned char flag = DecodeEntryInPlace(EntryList[Position], CurrentWord);
    MarkA = (flag & kMarkABit) != 0;
    MarkB = (flag & kMarkBBit) != 0;
    MarkC = (flag & kMarkCBit) != 0;
    if (CurrentWord.empty()) {
      continue;  // a damaged entry without a word (not made by loading) is passed over
    }
    if (static_cast<unsigned char>(CurrentWord[0]) > static_cast<unsigned char>(LastLetter)) {
      return false;
    }
    const std::size_t length = CurrentWord.size();
    if (length >= MinLength && length <= max_length) {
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
