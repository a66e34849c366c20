#include "dictionary/dic_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dictionary/entry_coding.h"
#include "platform/text_lines.h"

namespace tessellon::dictionary {
namespace {

bool AllWordLetters(std::string_view s) { return std::all_of(s.begin(), s.end(), IsWordLetter); }

// The word a line stands for, decoded over the word of the line before it; a blank line
// stands for nothing. Returns false for a blank line.
bool DecodeLine(std::string_view line, std::string& chain) {
  if (line.empty()) {
    return false;
  }
  DecodeEntryInPlace(line, chain);
  return true;
}

bool IsSoundWord(std::string_view word) { return !word.empty() && AllWordLetters(word); }

// Adds the entry of a kept line: its own bytes when they decode to `word` against `kept`
// (the word kept before it), else the word coded anew with the line's markers. A first entry
// must have count 0 so that it decodes on its own, as the letter index expects.
void AddKept(std::string_view line, const std::string& word, const std::string& kept,
             std::string& scratch, platform::CompactStringList& entries,
             CompressedReadReport& report) {
  const auto flag = static_cast<unsigned char>(line[0]);
  scratch.assign(kept);
  DecodeEntryInPlace(line, scratch);
  if (scratch == word && !(kept.empty() && (flag & kCountMask) != 0)) {
    entries.Add(line);
    return;
  }
  entries.Add(EncodeEntry(kept, word, (flag & kMarkABit) != 0, (flag & kMarkBBit) != 0,
                          (flag & kMarkCBit) != 0));
  ++report.recoded;
}

// The number of letters a..z from `p` on, before `end`. Sixteen bytes are tested at a time
// where the machine allows, so that the end of a short run costs no branch per letter.
std::size_t LetterRun(const char* p, const char* end) {
  const char* q = p;
#if defined(__SSE2__)
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  while (end - q >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // a..z become -128..-103, every other byte something else.
    const __m128i letters = _mm_cmplt_epi8(_mm_add_epi8(bytes, shift), limit);
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(letters)) & 0xFFFF;
    if (others != 0) {
      return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(__builtin_ctz(others));
    }
    q += 16;
  }
#endif
  while (q < end && IsWordLetter(*q)) {
    ++q;
  }
  return static_cast<std::size_t>(q - p);
}

// Copies the `n` letters at `from` to `to`, which has room for 16 bytes at least. A short
// run is copied as one block of 16 bytes when the data has them, so the copy costs no
// branch per letter either.
void CopyLetters(const char* from, const char* end, std::size_t n, char* to) {
#if defined(__SSE2__)
  if (n <= 16 && end - from >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    return;
  }
#endif
  static_cast<void>(end);
  std::memcpy(to, from, n);
}

// The case of every file this program writes, in one tight pass over the bytes: each line a
// flag byte and one or more letters a..z, its word after the word before it, the first
// entry with count 0, lines ended by CR LF, LF or CR, the data by its end or a byte 0. Adds
// the entries and returns true; false as soon as anything else is met (the caller starts
// again with the general reader below).
bool ReadSound(std::string_view data, platform::CompactStringList& entries) {
  const char* p = data.data();
  const char* const end = p + data.size();
  std::vector<char> kept(64);  // the word of the last entry: kept[0, kept_length)
  std::size_t kept_length = 0;
  while (p < end) {
    const char* const line = p;
    const unsigned flag = static_cast<unsigned char>(*p);
    if (flag == '\r' || flag == '\n') {
      return false;  // an empty line
    }
    if (flag == 0) {
      break;
    }
    const char* q = p + 1 + LetterRun(p + 1, end);
    const auto suffix_length = static_cast<std::size_t>(q - line - 1);
    if (suffix_length == 0 || (q < end && *q != '\r' && *q != '\n' && *q != 0)) {
      return false;
    }
    const unsigned count = flag & kCountMask;
    const std::size_t shared = std::min<std::size_t>(count, kept_length);
    if (kept_length == 0 && count != 0) {
      return false;
    }
    // After kept when the suffix comes after the rest of kept; mostly settled by its first
    // letter.
    if (shared < kept_length && line[1] <= kept[shared]) {
      const int order = std::memcmp(line + 1, kept.data() + shared,
                                    std::min(suffix_length, kept_length - shared));
      if (order < 0 || (order == 0 && suffix_length <= kept_length - shared)) {
        return false;
      }
    }
    if (shared + std::max<std::size_t>(suffix_length, 16) > kept.size()) {
      kept.resize(2 * (shared + std::max<std::size_t>(suffix_length, 16)));
    }
    CopyLetters(line + 1, end, suffix_length, kept.data() + shared);
    kept_length = shared + suffix_length;
    entries.Add(std::string_view(line, suffix_length + 1));
    if (q < end && *q == 0) {
      break;
    }
    p = q + 1;
    if (*q == '\r' && p < end && *p == '\n') {
      ++p;
    }
  }
  return true;
}

// The general case, one pass: keeps each line whose word is sound and after the word kept
// before it. Returns false at the first sound word that is not after it: the order can then
// only be judged over the whole file (see ReadOutOfOrder).
bool ReadInOrder(std::string_view data, platform::CompactStringList& entries,
                 CompressedReadReport& report) {
  std::string kept;   // the word of the last kept entry
  std::string chain;  // the word of the last non-blank line, when in_sync is false
  std::string scratch;
  bool in_sync = true;  // chain == kept
  bool in_order = true;
  platform::SplitCompressedLines(data, [&](std::string_view line) {
    if (!in_order) {
      return;
    }
    if (line.empty()) {
      ++report.skipped;
      return;
    }
    if (in_sync) {
      // Fast path: the word is kept[0, shared) + suffix, after kept when suffix comes after
      // the rest of kept (or extends all of it).
      const unsigned count = static_cast<unsigned char>(line[0]) & kCountMask;
      const std::string_view suffix = line.substr(1);
      const std::size_t shared = std::min<std::size_t>(count, kept.size());
      if (!suffix.empty() && AllWordLetters(suffix) &&
          (shared == kept.size() || suffix > std::string_view(kept).substr(shared)) &&
          !(kept.empty() && count != 0)) {
        kept.resize(shared);
        kept.append(suffix);
        entries.Add(line);
        return;
      }
      chain = kept;
    }
    DecodeLine(line, chain);
    if (!IsSoundWord(chain)) {
      ++report.skipped;
      in_sync = chain == kept;
      return;
    }
    if (chain <= kept) {
      in_order = false;
      return;
    }
    AddKept(line, chain, kept, scratch, entries, report);
    kept = chain;
    in_sync = true;
  });
  return in_order;
}

// A file with words out of order: keeps the longest run of sound lines whose words ascend
// (patience sorting, O(n log n)), so one entry that is far out of place costs only itself,
// not every entry after it. Where two choices keep as many, the earlier line wins, as it
// would when the file is read from the top.
void ReadOutOfOrder(std::string_view data, platform::CompactStringList& entries,
                    CompressedReadReport& report) {
  struct Candidate {
    std::string_view line;
    std::string word;
  };
  std::vector<Candidate> candidates;
  std::string chain;
  platform::SplitCompressedLines(data, [&](std::string_view line) {
    if (!DecodeLine(line, chain) || !IsSoundWord(chain)) {
      ++report.skipped;
      return;
    }
    candidates.push_back({line, chain});
  });

  // Walked from the end: tails[k] is the run of length k+1 with the largest first word seen
  // so far (its word falls as k grows), next[] links each run to the rest of it.
  std::vector<std::size_t> tails;
  std::vector<std::size_t> next(candidates.size(), SIZE_MAX);
  for (std::size_t i = candidates.size(); i-- > 0;) {
    const std::string& word = candidates[i].word;
    const auto place = std::partition_point(
        tails.begin(), tails.end(), [&](std::size_t t) { return candidates[t].word > word; });
    if (place != tails.begin()) {
      next[i] = *(place - 1);
    }
    if (place == tails.end()) {
      tails.push_back(i);
    } else {
      *place = i;  // an equal or larger first word, and earlier in the file
    }
  }
  std::vector<std::size_t> kept_lines;
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = next[i]) {
    kept_lines.push_back(i);
  }
  report.skipped += candidates.size() - kept_lines.size();

  std::string kept;
  std::string scratch;
  for (const std::size_t i : kept_lines) {
    AddKept(candidates[i].line, candidates[i].word, kept, scratch, entries, report);
    kept = candidates[i].word;
  }
}

// Byte classes of the plain-text scan.
enum : unsigned char { kSeparator, kLetter, kDropped, kEndOfText };

constexpr std::array<unsigned char, 256> MakeTextClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) {
    classes[c] = kLetter;
    classes[c - 'a' + 'A'] = kLetter;
  }
  classes['\r'] = kDropped;
  classes[26] = kEndOfText;
  return classes;
}
constexpr std::array<unsigned char, 256> kTextClasses = MakeTextClasses();

// A word of the text: its first eight letters as a number that sorts like them (big-endian,
// zeros after the end of a shorter word), and its place in the buffer of letters. Most
// comparisons are settled by the number alone, without looking into the buffer.
struct WordRef {
  std::uint64_t prefix;
  std::uint32_t offset;
  std::uint32_t length;
};

constexpr std::uint32_t kPrefixLetters = 8;

std::uint64_t PrefixOf(const char* word, std::uint32_t length) {
  std::uint64_t prefix = 0;
  const std::uint32_t n = std::min(length, kPrefixLetters);
  for (std::uint32_t i = 0; i < n; ++i) {
    prefix |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[i]))
              << (8 * (kPrefixLetters - 1 - i));
  }
  return prefix;
}

// Sorts the words into ascending order: a counting sort on the first three letters (27
// values each: the end of the word, then a..z) puts them into 19683 buckets in one pass, and
// each bucket is sorted by comparisons that mostly look at the prefix numbers only. A bucket
// of words shorter than three letters holds one word, however often, and needs no sorting.
void SortWords(const char* buffer, std::vector<WordRef>& words) {
  constexpr std::size_t kBuckets = 27 * 27 * 27;
  const auto bucket_of = [](const WordRef& w) {
    std::uint32_t bucket = 0;
    for (int shift = 56; shift >= 40; shift -= 8) {
      const auto letter = static_cast<std::uint32_t>(w.prefix >> shift) & 0xFF;
      bucket = bucket * 27 + (letter == 0 ? 0 : letter - 'a' + 1);
    }
    return bucket;
  };
  std::vector<std::uint32_t> starts(kBuckets + 1, 0);
  for (const WordRef& w : words) {
    ++starts[bucket_of(w) + 1];
  }
  for (std::size_t b = 0; b < kBuckets; ++b) {
    starts[b + 1] += starts[b];
  }
  std::vector<WordRef> sorted(words.size());
  {
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const WordRef& w : words) {
      sorted[next[bucket_of(w)]++] = w;
    }
  }
  const auto less = [buffer](const WordRef& x, const WordRef& y) {
    if (x.prefix != y.prefix) {
      return x.prefix < y.prefix;
    }
    if (x.length <= kPrefixLetters || y.length <= kPrefixLetters) {
      return x.length < y.length;
    }
    return std::string_view(buffer + x.offset + kPrefixLetters, x.length - kPrefixLetters) <
           std::string_view(buffer + y.offset + kPrefixLetters, y.length - kPrefixLetters);
  };
  for (std::size_t b = 0; b < kBuckets; ++b) {
    if (b % 27 != 0 && starts[b + 1] - starts[b] > 1) {
      std::sort(sorted.begin() + starts[b], sorted.begin() + starts[b + 1], less);
    }
  }
  words.swap(sorted);
}

}  // namespace

bool IsCompressedForm(std::string_view data) {
  // Blank lines are made of CR and LF only; the first other byte begins the first line that
  // is not empty. A byte 26 there ends the text: no line at all, plain text.
  const std::size_t first = data.find_first_not_of("\r\n");
  return first != std::string_view::npos && (static_cast<unsigned char>(data[first]) & 0x80);
}

CompressedReadReport ReadCompressedEntries(std::string_view data,
                                           platform::CompactStringList& entries) {
  CompressedReadReport report;
  if (ReadSound(data, entries)) {
    return report;
  }
  entries.Clear();
  if (!ReadInOrder(data, entries, report)) {
    entries.Clear();
    report = CompressedReadReport();
    ReadOutOfOrder(data, entries, report);
  }
  return report;
}

void BuildEntriesFromText(std::string& text, platform::CompactStringList& entries) {
  // One pass lowers the letters and packs them end to end at the front of the buffer (the
  // writer never overtakes the reader), so each word begins where the one before it ends.
  // A dropped CR joins the letters on either side of it, as it is dropped from its line;
  // every other byte ends a word.
  char* const buffer = text.data();
  const std::size_t size = text.size();
  std::vector<WordRef> words;
  words.reserve(size / 8 + 16);
  const auto add_word = [&](std::size_t start, std::size_t end) {
    const auto length = static_cast<std::uint32_t>(end - start);
    std::uint64_t prefix;
    if (start + sizeof prefix <= size) {
      std::memcpy(&prefix, buffer + start, sizeof prefix);
      prefix = __builtin_bswap64(prefix);
      if (length < kPrefixLetters) {
        prefix &= ~(~std::uint64_t{0} >> (8 * length));
      }
    } else {
      prefix = PrefixOf(buffer + start, length);
    }
    // A word equal to the one just before it (common in word lists: "cat" of "cat's" after
    // "cat") is dropped at once.
    if (!words.empty()) {
      const WordRef& last = words.back();
      if (last.prefix == prefix && last.length == length &&
          (length <= kPrefixLetters ||
           std::memcmp(buffer + last.offset, buffer + start, length) == 0)) {
        return;
      }
    }
    words.push_back({prefix, static_cast<std::uint32_t>(start), length});
  };
  std::size_t write = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t read = 0; read < size; ++read) {
    const auto c = static_cast<unsigned char>(buffer[read]);
    const unsigned char kind = kTextClasses[c];
    if (kind == kLetter) {
      in_word = true;
      buffer[write++] = static_cast<char>(c | 0x20);
    } else if (kind == kSeparator) {
      if (in_word) {
        add_word(word_start, write);
        word_start = write;
        in_word = false;
      }
    } else if (kind == kEndOfText) {
      break;
    }
  }
  if (in_word) {
    add_word(word_start, write);
  }

  SortWords(buffer, words);
  const auto same = [buffer](const WordRef& x, const WordRef& y) {
    return x.prefix == y.prefix && x.length == y.length &&
           (x.length <= kPrefixLetters ||
            std::memcmp(buffer + x.offset, buffer + y.offset, x.length) == 0);
  };
  words.erase(std::unique(words.begin(), words.end(), same), words.end());

  // Shared-prefix count of two words, mostly from their prefix numbers.
  const auto shared = [buffer](const WordRef& x, const WordRef& y) -> std::size_t {
    const std::uint64_t differ = x.prefix ^ y.prefix;
    const std::size_t shorter = std::min(x.length, y.length);
    if (differ != 0) {
      return std::min<std::size_t>(static_cast<std::size_t>(__builtin_clzll(differ)) / 8, shorter);
    }
    const std::size_t limit = std::min<std::size_t>(shorter, kMaxSharedPrefix);
    std::size_t count = std::min<std::size_t>(limit, kPrefixLetters);
    while (count < limit && buffer[x.offset + count] == buffer[y.offset + count]) {
      ++count;
    }
    return count;
  };
  // Size the list exactly, then code each word against the one before it.
  std::vector<std::uint8_t> counts(words.size());
  std::size_t bytes = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    counts[i] = static_cast<std::uint8_t>(shared(words[i - 1], words[i]));
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes += 1 + words[i].length - counts[i];
  }
  entries.Reserve(words.size(), bytes);
  std::string entry;
  for (std::size_t i = 0; i < words.size(); ++i) {
    entry.assign(1, EntryFlag(counts[i], false, false, false));
    entry.append(buffer + words[i].offset + counts[i], words[i].length - counts[i]);
    entries.Add(entry);
  }
}

std::string CompressedFileBytes(const platform::CompactStringList& entries) {
  std::string data;
  data.reserve(entries.DataBytes() + 2 * entries.Count());
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    data.append(entries[i]);
    data.append("\r\n");
  }
  return data;
}

std::string DamageMessage(const std::string& name, const CompressedReadReport& report) {
  const auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + (n == 1 ? " entry was " : " entries were ") + what;
  };
  std::string text = "Dictionary file " + name + " is damaged: ";
  if (report.skipped != 0) {
    text += count(report.skipped, "skipped");
  }
  if (report.recoded != 0) {
    text += (report.skipped != 0 ? " and " : "") + count(report.recoded, "repaired");
  }
  return text;
}

}  // namespace tessellon::dictionary
