// The plain-text path of loading: the words of a text, sorted, without repeats, coded into
// entries.

#include "dictionary/text_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/entry_coding.h"
#include "dictionary/entry_list_builder.h"
#include "platform/ascii.h"

namespace tessellon::dictionary {
namespace {

// Byte classes of the plain-text scan.
enum : unsigned char { kSeparator, kLetter, kDropped, kEndOfText };

constexpr std::array<unsigned char, 256> MakeTextClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (platform::IsAsciiLetter(static_cast<char>(c))) classes[c] = kLetter;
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
  constexpr std::size_t kBuckets = std::size_t{27} * 27 * 27;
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

namespace {
std::atomic<std::size_t> text_letter_limit{kMaxTextLetters};
}  // namespace

void SetTextLetterLimitForTesting(std::size_t limit) {
  text_letter_limit.store(limit == 0 ? kMaxTextLetters : limit);
}

bool BuildEntriesFromText(std::span<char> text, platform::CompactStringList& entries,
                          LetterIndex* index) {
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
      buffer[write++] = platform::LowerAscii(static_cast<char>(c));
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
  if (write > text_letter_limit.load()) {
    return false;  // the offsets past the bound have wrapped: none is used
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
  EntryListBuilder builder;
  builder.Reserve(words.size(), bytes);
  for (std::size_t i = 0; i < words.size(); ++i) {
    builder.AddSorted(std::string_view(buffer + words[i].offset, words[i].length), counts[i], 0);
  }
  entries = builder.Finish(index);
  return true;
}

}  // namespace tessellon::dictionary
