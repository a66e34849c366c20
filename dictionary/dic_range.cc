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
  // Each entry is decoded over the word before it: the two scratch buffers take turns, the
  // new word made of the shared letters of the other one and the entry's own. CurrentWord and
  // PreviousWord are set from them when the call returns, as if each step had set them.
  std::size_t length = CurrentWord.size();
  std::size_t at = 0;  // range_scratch_[at] holds the last word decoded, `length` letters
  if (range_scratch_[at].size() < length) range_scratch_[at].resize(length);
  std::memcpy(range_scratch_[at].data(), CurrentWord.data(), length);
  auto set_words = [&](std::size_t previous_length) {
    PreviousWord.assign(range_scratch_[at ^ 1].data(), previous_length);
    CurrentWord.assign(range_scratch_[at].data(), length);
  };
  for (;;) {
    const std::size_t previous_length = length;
    if (Position < count) {
      ++Position;  // (never past the end, so calls after the end cannot overflow it)
    }
    if ((LastLetter != 'z' && Position >= LetterStart[Slot(LastLetter) + 1]) ||
        Position > count - 1) {
      PreviousWord.assign(range_scratch_[at].data(), previous_length);
      CurrentWord.clear();
      return false;
    }
    const std::string_view entry = EntryList[Position];
    std::string& into = range_scratch_[at ^ 1];
    unsigned char flag = 0;
    length = 0;  // an entry without a flag byte decodes to no word
    if (!entry.empty()) {
      flag = static_cast<unsigned char>(entry[0]);
      const std::size_t shared = std::min<std::size_t>(flag & kCountMask, previous_length);
      length = shared + entry.size() - 1;
      if (into.size() < length) into.resize(std::max(length, 2 * into.size()));
      std::memcpy(into.data(), range_scratch_[at].data(), shared);
      std::memcpy(into.data() + shared, entry.data() + 1, entry.size() - 1);
    }
    at ^= 1;
    MarkA = (flag & kMarkABit) != 0;
    MarkB = (flag & kMarkBBit) != 0;
    MarkC = (flag & kMarkCBit) != 0;
    if (length == 0) {
      continue;  // a damaged entry without a word (not made by loading) is passed over
    }
    if (static_cast<unsigned char>(into[0]) > static_cast<unsigned char>(LastLetter)) {
      set_words(previous_length);
      return false;
    }
    if (length >= MinLength && length <= max_length) {
      set_words(previous_length);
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
