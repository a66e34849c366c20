// Fuzzing harness: the entry coder and the plain-text word scanner on arbitrary bytes.
//
// Input: byte 0 gives the three markers (bits 0x40, 0x20, 0x10), byte 1 where the rest is
// cut into a previous word and a second string. The second string is coded against the
// previous word, decoded as an entry against it, scanned as a line of plain text, and cut at
// line feeds into a list that is coded and decoded word by word.
//
// Checks: EncodeEntry then DecodeEntry gives the word and markers back, with the flag byte and
// the shared-prefix count as the format fixes them; any entry decodes to the previous word's
// first count letters and its suffix, and coding that word again gives an entry that decodes
// to it (the very same bytes when the entry's count was the true shared count); the in-place
// decoder agrees; NextTextWord gives the maximal runs of a..z with the positions after them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/entry_coding.h"
#include "fuzz/fuzz_check.h"

namespace tessellon::dictionary {
namespace {

struct Marks {
  bool a = false;
  bool b = false;
  bool c = false;
  bool operator==(const Marks&) const = default;
};

Marks MarksOf(unsigned char flag) {
  return {(flag & 0x40) != 0, (flag & 0x20) != 0, (flag & 0x10) != 0};
}

std::size_t ModelSharedCount(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && n < 15 && a[n] == b[n]) {
    ++n;
  }
  return n;
}

// Codes `word` against `prev` and checks the entry and its decoding.
void CheckRoundTrip(std::string_view prev, std::string_view word, Marks marks) {
  const std::string entry = EncodeEntry(prev, word, marks.a, marks.b, marks.c);
  const std::size_t count = ModelSharedCount(prev, word);
  FUZZ_CHECK(SharedPrefixCount(prev, word) == count);
  FUZZ_CHECK(!entry.empty());
  const auto flag = static_cast<unsigned char>(entry[0]);
  FUZZ_CHECK((flag & 0x80) != 0);
  FUZZ_CHECK((flag & 0x0F) == count);
  FUZZ_CHECK(MarksOf(flag) == marks);
  FUZZ_CHECK_SAME(std::string_view(entry).substr(1), word.substr(count));
  std::string coded = "left over";
  CodeEntry(count, MarkBits(marks.a, marks.b, marks.c), word, coded);
  FUZZ_CHECK_SAME(coded, entry);

  Marks decoded;
  std::string back = "left over";
  DecodeEntry(prev, entry, decoded.a, decoded.b, decoded.c, back);
  FUZZ_CHECK_SAME(back, word);
  FUZZ_CHECK(decoded == marks);
}

// Decodes arbitrary bytes as an entry against `prev`.
void CheckDecode(std::string_view prev, std::string_view entry) {
  Marks marks{true, true, true};
  std::string word = "left over";
  DecodeEntry(prev, entry, marks.a, marks.b, marks.c, word);
  std::string in_place(prev);
  const unsigned char flag = DecodeEntryInPlace(entry, in_place);
  FUZZ_CHECK_SAME(in_place, word);
  if (entry.empty()) {
    FUZZ_CHECK(word.empty());
    FUZZ_CHECK(flag == 0);
    FUZZ_CHECK(marks == Marks{});
    return;
  }
  const auto first = static_cast<unsigned char>(entry[0]);
  FUZZ_CHECK(flag == first);
  FUZZ_CHECK(marks == MarksOf(first));
  const std::size_t count = first & 0x0F;
  const std::string expected =
      std::string(prev.substr(0, std::min(count, prev.size()))) + std::string(entry.substr(1));
  FUZZ_CHECK_SAME(word, expected);

  // Coded again, the word comes back; and the entry was already canonical when its count is
  // the true one.
  CheckRoundTrip(prev, word, marks);
  if (count == ModelSharedCount(prev, word)) {
    std::string canonical(entry);
    canonical[0] = static_cast<char>(first | 0x80);
    FUZZ_CHECK_SAME(EncodeEntry(prev, word, marks.a, marks.b, marks.c), canonical);
  }
}

// NextTextWord over `line`, as the loader calls it, against the runs of a..z.
void CheckTextWords(std::string_view line) {
  struct Run {
    std::string word;
    std::int32_t next;  // the position after the byte that ends the run, from 1
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < line.size();) {
    if (!IsWordLetter(line[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && IsWordLetter(line[i])) {
      ++i;
    }
    runs.push_back({std::string(line.substr(start, i - start)), static_cast<std::int32_t>(i + 2)});
  }

  std::int32_t pos = 1;
  std::string word = "left over";
  std::size_t taken = 0;
  while (pos > 0 && pos <= static_cast<std::int32_t>(line.size())) {
    const std::int32_t before = pos;
    NextTextWord(line, pos, word);
    if (pos == 0) {
      FUZZ_CHECK(word.empty());
      break;
    }
    FUZZ_CHECK(taken < runs.size());
    FUZZ_CHECK_SAME(word, runs[taken].word);
    FUZZ_CHECK(pos == runs[taken].next);
    FUZZ_CHECK(pos > before);
    ++taken;
  }
  if (line.empty()) {
    FUZZ_CHECK(pos == 1);
  }
  FUZZ_CHECK(taken == runs.size());

  std::int32_t zero = 0;
  NextTextWord(line, zero, word);
  FUZZ_CHECK(zero == 0 && word.empty());
  if (!line.empty()) {
    std::int32_t beyond = static_cast<std::int32_t>(line.size()) + 1 + (line[0] & 3);
    NextTextWord(line, beyond, word);
    FUZZ_CHECK(beyond == 0 && word.empty());
  }
}

// The pieces of `text` between line feeds, coded one after the other and decoded again.
void CheckChain(std::string_view text, Marks marks) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    const std::size_t feed = text.find('\n', start);
    words.push_back(text.substr(start, feed == std::string_view::npos ? feed : feed - start));
    if (feed == std::string_view::npos) {
      break;
    }
    start = feed + 1;
  }
  std::vector<std::string> entries;
  std::string prev;
  for (const std::string_view word : words) {
    entries.push_back(EncodeEntry(prev, word, marks.a, marks.b, marks.c));
    prev = word;
  }
  std::string decoded;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Marks got;
    DecodeEntry(std::string(decoded), entries[i], got.a, got.b, got.c, decoded);
    FUZZ_CHECK_SAME(decoded, words[i]);
    FUZZ_CHECK(got == marks);
  }
}

}  // namespace
}  // namespace tessellon::dictionary

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::dictionary;
  if (size < 2) {
    return 0;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto head = static_cast<unsigned char>(bytes[0]);
  const Marks marks = MarksOf(head);
  const std::string_view rest = bytes.substr(2);
  const std::size_t cut = static_cast<unsigned char>(bytes[1]) % (rest.size() + 1);
  const std::string_view prev = rest.substr(0, cut);
  const std::string_view second = rest.substr(cut);

  CheckRoundTrip(prev, second, marks);
  CheckRoundTrip(second, prev, marks);
  CheckDecode(prev, second);
  CheckTextWords(second);
  CheckChain(rest, marks);
  return 0;
}
