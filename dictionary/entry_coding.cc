#include "dictionary/entry_coding.h"

#include <algorithm>

namespace tessellon::dictionary {

std::size_t SharedPrefixCount(std::string_view a, std::string_view b) {
  const std::size_t limit =
      std::min({a.size(), b.size(), static_cast<std::size_t>(kMaxSharedPrefix)});
  std::size_t count = 0;
  while (count < limit && a[count] == b[count]) {
    ++count;
  }
  return count;
}

std::string EncodeEntry(std::string_view Prev, std::string_view Word, bool MarkA, bool MarkB,
                        bool MarkC) {
  std::string entry;
  CodeEntry(SharedPrefixCount(Prev, Word), MarkBits(MarkA, MarkB, MarkC), Word, entry);
  return entry;
}

unsigned char DecodeEntryInPlace(std::string_view entry, std::string& word) {
  if (entry.empty()) {
    word.clear();
    return 0;
  }
  const auto flag = static_cast<unsigned char>(entry[0]);
  word.resize(std::min<std::size_t>(flag & kCountMask, word.size()));
  word.append(entry.substr(1));
  return flag;
}

void DecodeEntry(std::string_view Prev, std::string_view Entry, bool& MarkA, bool& MarkB,
                 bool& MarkC, std::string& Word) {
  std::string decoded(Prev);
  const unsigned char flag = DecodeEntryInPlace(Entry, decoded);
  Word = std::move(decoded);
  MarkA = (flag & kMarkABit) != 0;
  MarkB = (flag & kMarkBBit) != 0;
  MarkC = (flag & kMarkCBit) != 0;
}

void NextTextWord(std::string_view Line, std::int32_t& Pos, std::string& Word) {
  Word.clear();
  if (Line.empty() || Pos <= 0) {
    return;
  }
  // The line is read as if a comma followed it, so the last word always ends at a byte
  // within the line or at that comma, and the next position is the one after that byte.
  std::size_t i = static_cast<std::size_t>(Pos) - 1;  // 0-based
  while (i < Line.size() && !IsWordLetter(Line[i])) {
    ++i;
  }
  if (i >= Line.size()) {
    Pos = 0;
    return;
  }
  const std::size_t start = i;
  while (i < Line.size() && IsWordLetter(Line[i])) {
    ++i;
  }
  Word.assign(Line.substr(start, i - start));
  // i is the 0-based index of the byte that ended the run (Line.size() for the comma).
  Pos = static_cast<std::int32_t>(i + 2);
}

char LowerLetter(char c) { return static_cast<char>(c | 0x20); }

}  // namespace tessellon::dictionary
