#include <algorithm>
#include <cstring>
#include <limits>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "dictionary/letter_index.h"
#include "platform/ascii.h"

namespace tessellon::dictionary {
namespace {

int Slot(char letter) { return static_cast<unsigned char>(letter) - 'a'; }

using platform::IsAsciiLetter;

}  // namespace

void TDic::BuildLetterIndex() {
  const std::size_t count = EntryList.Count();
  LetterIndexBuilder index;
  int current_letter = 'a';
  std::size_t previous_length = 0;  // of the word before, as the range cursor decodes it
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view entry = EntryList[i];
    if (entry.empty()) {
      previous_length = 0;
      continue;  // no flag byte: no word
    }
    const unsigned shared = static_cast<unsigned char>(entry[0]) & kCountMask;
    // A count above the length of the word before takes that whole word (a file may hold
    // such an entry; it is kept as it decodes).
    previous_length = std::min<std::size_t>(shared, previous_length) + entry.size() - 1;
    index.AddLength(previous_length);
    // A word outside 'a'..'z' (only a list filled by other means can hold one) continues the
    // run of the word before it, so no slot outside LetterStart is ever touched.
    if (shared == 0 && entry.size() > 1 && IsWordLetter(entry[1])) {
      current_letter = static_cast<unsigned char>(entry[1]);
    }
    index.StartRun(i, static_cast<unsigned char>(current_letter));
  }
  SetLetterIndex(index.Finish(count));
}

void TDic::CopyLetterIndexFrom(const TDic& other) {
  if (other.IndexStale) {
    BuildLetterIndex();  // other has none to give
    return;
  }
  SetLetterIndex(LetterIndex{other.LetterStart, static_cast<std::size_t>(other.MaxWordLength)});
}

void TDic::SetLetterIndex(const LetterIndex& index) {
  LetterStart = index.start;
  MaxWordLength = static_cast<std::int32_t>(
      std::min<std::size_t>(index.longest, std::numeric_limits<std::int32_t>::max()));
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

namespace {

// The range cursor's working state. The entries are decoded in place in one scratch buffer:
// each writes its own letters over the word before it, after the letters they share. The
// buffer keeps kSlack bytes spare, so that short letters are written as one block.
struct RangeCursor {
  static constexpr std::size_t kSlack = 16;

  const platform::CompactStringList* entries = nullptr;
  std::int32_t count = 0;  // entries in the list
  std::int32_t end = 0;    // the first entry after the range's last letter
  unsigned char last_letter = 0;
  std::size_t min_length = 0;
  std::size_t max_length = 0;
  // The entries lie one after the other: a block may be read when that many bytes follow.
  const char* entries_end = nullptr;
  std::string* scratch = nullptr;
  char* letters = nullptr;  // scratch's data: the word of the entry read last
  std::size_t length = 0;   // its letters
  unsigned char first_letter = 0;
  std::int32_t position = -1;  // the entry read last
  int flag = -1;               // its flag byte, once one is decoded

  RangeCursor(const TDic& dic, unsigned char last, std::size_t shortest, std::size_t longest,
              std::string& buffer, std::string_view current, std::int32_t at)
      : entries(&dic.EntryList),
        count(static_cast<std::int32_t>(dic.EntryList.Count())),
        last_letter(last),
        min_length(shortest),
        max_length(longest),
        scratch(&buffer),
        length(current.size()),
        first_letter(current.empty() ? 0 : static_cast<unsigned char>(current[0])),
        position(at) {
    // Past 'z' (the walk over every word) the letter bound is the list's end.
    end = last < 'z' ? std::min(count, dic.LetterStart[Slot(static_cast<char>(last)) + 1]) : count;
    if (count > 0) {
      const std::string_view tail = (*entries)[static_cast<std::size_t>(count) - 1];
      entries_end = tail.data() + tail.size();
    }
    if (scratch->size() < length + kSlack) scratch->resize(length + kSlack);
    letters = scratch->data();
    if (length > 0) std::memcpy(letters, current.data(), length);  // (an empty view may be null)
  }
};

enum class RangeStep {
  kWord,   // the next word of the range: in letters, its entry at position
  kBound,  // the letter bound or the list's end; letters still hold the word before
  kPast,   // a word after the last letter was decoded (in letters): the range is over
};

// One step of the range cursor: decodes entries until one is in the range's lengths or the
// range ends. keep_previous(letters, length) is called before the step that ends the call
// (with kWord or kPast) writes over the word before it.
template <typename KeepPrevious>
RangeStep Advance(RangeCursor& cursor, KeepPrevious&& keep_previous) {
  for (;;) {
    const std::size_t previous_length = cursor.length;
    if (cursor.position < cursor.count) {
      ++cursor.position;  // (never past the end, so calls after the end cannot overflow it)
    }
    if (cursor.position >= cursor.end) return RangeStep::kBound;
    const std::string_view entry = (*cursor.entries)[static_cast<std::size_t>(cursor.position)];
    if (entry.empty()) {
      cursor.flag = 0;
      cursor.length = 0;
      continue;  // an entry without a flag byte: no word, passed over
    }
    cursor.flag = static_cast<unsigned char>(entry[0]);
    const std::size_t shared = std::min<std::size_t>(cursor.flag & kCountMask, previous_length);
    const std::size_t own = entry.size() - 1;
    const std::size_t length = shared + own;
    cursor.length = length;
    if (length == 0) {
      continue;  // a damaged entry without a word (not made by loading) is passed over
    }
    if (shared == 0) cursor.first_letter = static_cast<unsigned char>(entry[1]);
    const bool past_range = cursor.first_letter > cursor.last_letter;
    const bool returns = past_range || (length >= cursor.min_length && length <= cursor.max_length);
    if (returns) keep_previous(static_cast<const char*>(cursor.letters), previous_length);
    if (length + RangeCursor::kSlack > cursor.scratch->size()) {
      cursor.scratch->resize(2 * (length + RangeCursor::kSlack));
      cursor.letters = cursor.scratch->data();
    }
    if (own <= RangeCursor::kSlack &&
        cursor.entries_end - entry.data() > static_cast<std::ptrdiff_t>(RangeCursor::kSlack)) {
      std::memcpy(cursor.letters + shared, entry.data() + 1, RangeCursor::kSlack);
    } else {
      std::memcpy(cursor.letters + shared, entry.data() + 1, own);
    }
    if (returns) return past_range ? RangeStep::kPast : RangeStep::kWord;
  }
}

}  // namespace

bool TDic::NextInRange(std::string& word, std::int32_t* entry_index, bool& MarkA, bool& MarkB,
                       bool& MarkC, std::size_t max_length) {
  if (!IsWordLetter(LastLetter)) {
    return false;  // no range has been set on this object
  }
  // CurrentWord, PreviousWord, Position and the marks are set when the call returns, as if
  // each decoding step had set them.
  RangeCursor cursor(*this, static_cast<unsigned char>(LastLetter), MinLength, max_length,
                     range_scratch_, CurrentWord, Position);
  const RangeStep step = Advance(cursor, [&](const char* letters, std::size_t length) {
    PreviousWord.assign(letters, length);
  });
  Position = cursor.position;
  if (cursor.flag >= 0) {
    MarkA = (cursor.flag & kMarkABit) != 0;
    MarkB = (cursor.flag & kMarkBBit) != 0;
    MarkC = (cursor.flag & kMarkCBit) != 0;
  }
  if (step == RangeStep::kBound) {
    PreviousWord.assign(cursor.letters, cursor.length);
    CurrentWord.clear();
    return false;
  }
  CurrentWord.assign(cursor.letters, cursor.length);
  if (step == RangeStep::kPast) {
    return false;
  }
  word = CurrentWord;
  if (entry_index != nullptr) {
    *entry_index = Position;
  }
  return true;
}

bool TDic::VisitRange(char letter, std::uint8_t length, RangeVisitor visit, void* context) const {
  if (IndexStale) return false;
  if (!IsAsciiLetter(letter)) return true;  // an empty range
  const char lowered = LowerLetter(letter);
  std::string scratch;
  RangeCursor cursor(*this, static_cast<unsigned char>(lowered), length, length, scratch, {},
                     LetterStart[Slot(lowered)] - 1);
  while (Advance(cursor, [](const char*, std::size_t) {}) == RangeStep::kWord) {
    const int flag = cursor.flag;
    visit(context, std::string_view(cursor.letters, cursor.length), (flag & kMarkABit) != 0,
          (flag & kMarkBBit) != 0, (flag & kMarkCBit) != 0);
  }
  return true;
}

void TDic::VisitWords(RangeVisitor visit, void* context) const {
  std::string scratch;
  // A last letter above every byte: no first letter ends the walk, only the list's end.
  RangeCursor cursor(*this, 0xFF, 1, std::numeric_limits<std::size_t>::max(), scratch, {}, -1);
  while (Advance(cursor, [](const char*, std::size_t) {}) == RangeStep::kWord) {
    const int flag = cursor.flag;
    visit(context, std::string_view(cursor.letters, cursor.length), (flag & kMarkABit) != 0,
          (flag & kMarkBBit) != 0, (flag & kMarkCBit) != 0);
  }
}

std::size_t TDic::LetterEntries(char letter) const {
  if (!IsAsciiLetter(letter)) return 0;
  const int slot = Slot(LowerLetter(letter));
  return static_cast<std::size_t>(std::max(0, LetterStart[slot + 1] - LetterStart[slot]));
}

std::size_t TDic::CountRange(char letter, std::uint8_t length) const {
  if (!IsAsciiLetter(letter)) return 0;
  const int slot = Slot(LowerLetter(letter));
  const auto end = std::min(EntryList.Count(), static_cast<std::size_t>(LetterStart[slot + 1]));
  std::size_t count = 0;
  std::size_t previous_length = 0;  // as the walk decodes it, from the letter's first entry
  for (auto i = static_cast<std::size_t>(LetterStart[slot]); i < end; ++i) {
    const std::string_view entry = EntryList[i];
    if (entry.empty()) {
      previous_length = 0;
      continue;
    }
    const std::size_t shared =
        std::min<std::size_t>(static_cast<unsigned char>(entry[0]) & kCountMask, previous_length);
    previous_length = shared + entry.size() - 1;
    if (previous_length == length) ++count;
  }
  return count;
}

bool TDic::GetNextWord(std::string& word, std::int32_t& entry_index, bool& MarkA, bool& MarkB,
                       bool& MarkC) {
  return NextInRange(word, &entry_index, MarkA, MarkB, MarkC, MaxLength);
}

bool TDic::NextRangeWord(std::string& word, bool& MarkA, bool& MarkB, bool& MarkC) {
  return NextInRange(word, nullptr, MarkA, MarkB, MarkC, MaxLength);
}

}  // namespace tessellon::dictionary
