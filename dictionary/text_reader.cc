// The plain-text path of loading: the words of a text, sorted, without repeats, coded into
// entries.
//
// The work is done in pieces that threads take: the text is cut into pieces at line feeds
// (no word crosses one), and each piece is scanned on its own: one pass that lowers its
// letters with a table and packs them end to end at the piece's front, noting each word's
// place and first eight letters. The words of one piece are then in the order of the text;
// when every piece is ascending and each begins after the one before it ends (a list sorted
// by bytes), the words are already in order and not sorted again. Otherwise a counting sort on
// the first three letters puts them into buckets, each bucket is put in order (a bucket that
// is ascending already is left, two ascending runs are merged, anything else sorted), and the
// buckets go to the threads. The entries are then sized and written in place, from several
// threads, in two passes over the sorted words: no string is made per word. TextScan holds the
// words between the scan and the ordering, so that a fold can add the words it writes later.

#include "dictionary/text_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/entry_coding.h"
#include "platform/large_memory.h"
#include "platform/thread_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessellon::dictionary {
namespace {

// What a byte of the text is to the scan: a letter, lowered (a..z); kDropped, a carriage
// return, which is dropped from its line and so joins the letters on either side of it; or
// kSeparator, which ends a word. The text is cut at its first Ctrl-Z before the scan.
constexpr unsigned char kSeparator = 0;
constexpr unsigned char kDropped = 1;

constexpr std::array<unsigned char, 256> MakeLowered() {
  std::array<unsigned char, 256> lowered{};
  for (int c = 'a'; c <= 'z'; ++c) {
    lowered[c] = static_cast<unsigned char>(c);
    lowered[c - 'a' + 'A'] = static_cast<unsigned char>(c);
  }
  lowered['\r'] = kDropped;
  return lowered;
}
constexpr std::array<unsigned char, 256> kLowered = MakeLowered();

// A word of the text: its first eight letters as a number that sorts like them (big-endian,
// zeros after the end of a shorter word), and its place in the buffer of letters. Most
// comparisons are settled by the number alone, without looking into the buffer.
struct WordRef {
  std::uint64_t prefix;
  std::uint32_t offset;
  std::uint32_t length;
};
using Words = platform::UninitializedVector<WordRef>;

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

[[gnu::always_inline]] inline bool Less(const char* buffer, const WordRef& x, const WordRef& y) {
  if (x.prefix != y.prefix) {
    return x.prefix < y.prefix;
  }
  if (x.length <= kPrefixLetters || y.length <= kPrefixLetters) {
    return x.length < y.length;
  }
  return std::string_view(buffer + x.offset + kPrefixLetters, x.length - kPrefixLetters) <
         std::string_view(buffer + y.offset + kPrefixLetters, y.length - kPrefixLetters);
}

[[gnu::always_inline]] inline bool Same(const char* buffer, const WordRef& x, const WordRef& y) {
  return x.prefix == y.prefix && x.length == y.length &&
         (x.length <= kPrefixLetters ||
          std::memcmp(buffer + x.offset, buffer + y.offset, x.length) == 0);
}

// Shared-prefix count of two words (at most kMaxSharedPrefix), mostly from their numbers.
std::size_t Shared(const char* buffer, const WordRef& x, const WordRef& y) {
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
}

// Which word lengths are kept.
class LengthFilter {
 public:
  explicit LengthFilter(const std::vector<std::size_t>& lengths) : all_(lengths.empty()) {
    for (const std::size_t length : lengths) {
      if (length >= keep_.size()) keep_.resize(length + 1, 0);
      keep_[length] = 1;
    }
  }
  bool Keeps(std::size_t length) const {
    return all_ || (length < keep_.size() && keep_[length] != 0);
  }

 private:
  bool all_;
  std::vector<unsigned char> keep_;
};

// A piece of the text, [begin, end), and what its scan found.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  Words words;
  std::size_t letters = 0;  // letters of all its words, kept or not
  bool ascending = true;    // each kept word comes after the one before it
};

// The words of one piece as its scan finds them: each kept word is noted, but not one equal to
// the word just before it (common in word lists: "cat" of "cat's" after "cat").
class PieceWords {
 public:
  // `bytes`: how many bytes the words are found in (0: the piece's).
  PieceWords(const char* buffer, Piece& piece, const LengthFilter& keep, std::size_t bytes = 0)
      : buffer_(buffer), piece_(piece), keep_(keep) {
    piece.words.clear();
    piece.words.reserve((bytes > 0 ? bytes : piece.end - piece.begin) / 8 + 16);
    piece.ascending = true;
  }
  // The word of the letters [start, stop) of the buffer, all of them in the piece.
  [[gnu::always_inline]] void Add(std::size_t start, std::size_t stop) {
    const auto length = static_cast<std::uint32_t>(stop - start);
    if (!keep_.Keeps(stop - start)) return;
    std::uint64_t prefix;
    if (start + sizeof prefix <= piece_.end) {  // the piece's own bytes
      std::memcpy(&prefix, buffer_ + start, sizeof prefix);
      prefix = __builtin_bswap64(prefix);
      if (length < kPrefixLetters) {
        prefix &= ~(~std::uint64_t{0} >> (8 * length));
      }
    } else {
      prefix = PrefixOf(buffer_ + start, length);
    }
    const WordRef word{prefix, static_cast<std::uint32_t>(start), length};
    Words& words = piece_.words;
    if (!words.empty()) {
      const WordRef& last = words.back();
      if (Same(buffer_, last, word)) return;
      if (piece_.ascending && !Less(buffer_, last, word)) piece_.ascending = false;
    }
    words.push_back(word);
  }

 private:
  const char* buffer_;
  Piece& piece_;
  const LengthFilter& keep_;
};

// The scan of one piece that packs its letters from its front (the writer never overtakes the
// reader), so that a carriage return inside a word joins its letters.
void ScanPiecePacking(char* buffer, Piece& piece, const LengthFilter& keep) {
  PieceWords words(buffer, piece, keep);
  const std::size_t end = piece.end;
  std::size_t write = piece.begin;
  std::size_t word_start = write;
  for (std::size_t read = piece.begin; read < end; ++read) {
    const unsigned char v = kLowered[static_cast<unsigned char>(buffer[read])];
    if (v > kDropped) {
      buffer[write++] = static_cast<char>(v);
    } else if (v == kSeparator && write != word_start) {
      words.Add(word_start, write);
      word_start = write;
    }
  }
  if (write != word_start) {
    words.Add(word_start, write);
  }
  piece.letters = write - piece.begin;
}

#if defined(__SSE2__)
// Lowers the letters among the 64 bytes at `p` in place and returns where they are (bit i:
// byte i is a letter). A byte is a letter when, with bit 0x20 set, it lies in a..z.
std::uint64_t LowerBlock(char* p) {
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i from_a = _mm_set1_epi8(static_cast<char>('a' + 128));
  const __m128i letters = _mm_set1_epi8(static_cast<char>(26 - 128));
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    auto* at = reinterpret_cast<__m128i*>(p + 16 * k);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i letter = _mm_cmplt_epi8(_mm_sub_epi8(_mm_or_si128(v, case_bit), from_a), letters);
    _mm_storeu_si128(at, _mm_or_si128(v, _mm_and_si128(letter, case_bit)));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(letter)))
            << (16 * k);
  }
  return mask;
}

// Where the carriage returns are among the 64 bytes at `p`.
std::uint64_t ReturnsOfBlock(const char* p) {
  const __m128i cr = _mm_set1_epi8('\r');
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    mask |=
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
        << (16 * k);
  }
  return mask;
}

// The scan of one piece that lowers its letters in place, 64 bytes a step, and finds the words
// from the mask of letters, without a branch per byte. A carriage return that a letter follows
// may join two words' letters: the piece then goes to the packing scan. False when it went.
bool ScanPieceInPlace(char* buffer, Piece& piece, const LengthFilter& keep) {
  PieceWords words(buffer, piece, keep);
  const std::size_t end = piece.end;
  std::size_t letters = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  std::uint64_t carry = 0;  // the byte before the block is a letter
  alignas(16) char tail[64];
  for (std::size_t base = piece.begin; base < end; base += 64) {
    const std::size_t n = std::min<std::size_t>(64, end - base);
    char* block = buffer + base;
    if (n < 64) {
      std::memcpy(tail, block, n);
      std::memset(tail + n, 0, 64 - n);  // separators
      block = tail;
    }
    for (std::uint64_t returns = ReturnsOfBlock(block); returns != 0; returns &= returns - 1) {
      const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(returns)) + 1;
      if (at < end && kLowered[static_cast<unsigned char>(buffer[at])] > kDropped) return false;
    }
    const std::uint64_t mask = LowerBlock(block);
    if (n < 64) std::memcpy(buffer + base, tail, n);
    letters += static_cast<std::size_t>(__builtin_popcountll(mask));
    const std::uint64_t before = (mask << 1) | carry;
    // Bit i: a word begins at byte i (a letter after none) or ends before it.
    for (std::uint64_t turns = mask ^ before; turns != 0; turns &= turns - 1) {
      const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(turns));
      if (in_word) {
        words.Add(word_start, at);
      } else {
        word_start = at;
      }
      in_word = !in_word;
    }
    carry = mask >> 63;
  }
  if (in_word) words.Add(word_start, end);
  piece.letters = letters;
  return true;
}
#endif

// The scan of one piece: its letters lowered, its words noted. False when its letters were
// packed from its front (its words' offsets are then places in the packed letters).
bool ScanPiece(char* buffer, Piece& piece, const LengthFilter& keep, bool in_place) {
#if defined(__SSE2__)
  if (in_place && ScanPieceInPlace(buffer, piece, keep)) return true;
#else
  (void)in_place;
#endif
  ScanPiecePacking(buffer, piece, keep);
  return false;
}

// Cuts the first `size` bytes of the text into at most `most` pieces of at least
// `piece_bytes` each (the last may be shorter), each ending just after a line feed or at the
// end. A text of more than 4 GiB is one piece: the words' 32-bit offsets then count its
// packed letters alone.
std::vector<Piece> CutPieces(const char* text, std::size_t size, std::size_t most,
                             std::size_t piece_bytes) {
  std::size_t count = std::max<std::size_t>(1, std::min(most, size / piece_bytes));
  if (size > kMaxTextLetters) count = 1;
  std::vector<Piece> pieces;
  std::size_t begin = 0;
  for (std::size_t k = 1; k <= count && begin < size; ++k) {
    std::size_t end = size;
    if (k < count) {
      const std::size_t aim = std::max(begin, size / count * k);
      const void* feed = std::memchr(text + aim, '\n', size - aim);
      end = feed == nullptr ? size
                            : static_cast<std::size_t>(static_cast<const char*>(feed) - text) + 1;
    }
    Piece piece;
    piece.begin = begin;
    piece.end = end;
    pieces.push_back(std::move(piece));
    begin = end;
  }
  return pieces;
}

constexpr std::size_t kBuckets = std::size_t{27} * 27 * 27;

// The bucket of a word: its first three letters, 27 values each (the end of the word, then
// a..z). A bucket of words shorter than three letters (a multiple of 27) holds one word,
// however often.
std::uint32_t BucketOf(const WordRef& w) {
  std::uint32_t bucket = 0;
  for (int shift = 56; shift >= 40; shift -= 8) {
    const auto letter = static_cast<std::uint32_t>(w.prefix >> shift) & 0xFF;
    bucket = bucket * 27 + (letter == 0 ? 0 : letter - 'a' + 1);
  }
  return bucket;
}

// Puts one bucket in order (see the top of this file): a bucket of a few ascending runs (a
// list sorted with its capitals first has a run for each way of writing) is merged run by run,
// any other sorted.
void OrderBucket(const char* buffer, std::span<WordRef> bucket) {
  const auto less = [buffer](const WordRef& x, const WordRef& y) { return Less(buffer, x, y); };
  constexpr std::size_t kMostRuns = 8;
  std::array<std::size_t, kMostRuns + 1> run_starts{};
  std::size_t runs = 1;
  for (std::size_t i = 1; i < bucket.size(); ++i) {
    if (less(bucket[i], bucket[i - 1])) {
      if (runs == kMostRuns) {
        std::sort(bucket.begin(), bucket.end(), less);
        return;
      }
      run_starts[runs++] = i;
    }
  }
  run_starts[runs] = bucket.size();
  // Merges neighbours in rounds until one run is left.
  while (runs > 1) {
    std::size_t kept = 0;
    for (std::size_t r = 0; r < runs; r += 2) {
      if (r + 1 < runs) {
        std::inplace_merge(bucket.begin() + static_cast<std::ptrdiff_t>(run_starts[r]),
                           bucket.begin() + static_cast<std::ptrdiff_t>(run_starts[r + 1]),
                           bucket.begin() + static_cast<std::ptrdiff_t>(run_starts[r + 2]), less);
      }
      run_starts[kept++] = run_starts[r];
    }
    run_starts[kept] = bucket.size();
    runs = kept;
  }
}

// Sorts the words of all pieces into `sorted`, in parallel (see the top of this file).
void SortPieces(const char* buffer, const std::vector<Piece>& pieces, Words& sorted, int threads) {
  platform::ThreadPool& pool = platform::ThreadPool::Shared();
  // Each piece's count of words per bucket, then where its words of a bucket go: a piece's
  // words come after those of the pieces before it in the same bucket, so the order of the
  // text is kept within a bucket.
  std::vector<std::vector<std::uint32_t>> at(pieces.size());
  pool.Run(
      pieces.size(),
      [&](std::size_t k) {
        at[k].assign(kBuckets, 0);
        for (const WordRef& w : pieces[k].words) ++at[k][BucketOf(w)];
      },
      threads);
  std::vector<std::size_t> starts(kBuckets + 1, 0);
  std::size_t total = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    starts[b] = total;
    for (std::vector<std::uint32_t>& counts : at) {
      const std::uint32_t n = counts[b];
      counts[b] = static_cast<std::uint32_t>(total);
      total += n;
    }
  }
  starts[kBuckets] = total;
  sorted.resize(total);
  pool.Run(
      pieces.size(),
      [&](std::size_t k) {
        std::vector<std::uint32_t>& next = at[k];
        for (const WordRef& w : pieces[k].words) sorted[next[BucketOf(w)]++] = w;
      },
      threads);
  // Groups of whole buckets of about the same number of words.
  const std::size_t groups = std::max<std::size_t>(1, std::min<std::size_t>(total / 4096, 64));
  std::vector<std::size_t> first_bucket(groups + 1, kBuckets);
  first_bucket[0] = 0;
  for (std::size_t b = 0, g = 1; b < kBuckets && g < groups; ++b) {
    if (starts[b] >= total / groups * g) first_bucket[g++] = b;
  }
  pool.Run(
      groups,
      [&](std::size_t g) {
        for (std::size_t b = first_bucket[g]; b < first_bucket[g + 1]; ++b) {
          if (b % 27 != 0 && starts[b + 1] - starts[b] > 1) {
            OrderBucket(buffer,
                        std::span<WordRef>(sorted.data() + starts[b], starts[b + 1] - starts[b]));
          }
        }
      },
      threads);
}

// A stretch of the sorted words, coded by one thread, and what its first pass found.
struct Stretch {
  std::span<const WordRef> words;
  const WordRef* before = nullptr;  // the word just before the stretch, if any
  std::size_t counts_at = 0;        // where its words' counts are in the counts
  std::size_t entries = 0;
  std::size_t bytes = 0;
  std::size_t longest = 0;
};

// A count that marks a repeat, which gets no entry.
constexpr std::uint8_t kRepeat = 0xFF;

// Codes the sorted words of the stretches into `entries`, in two passes on the threads: the
// shared-prefix count and size of each entry, then the entries where they belong.
void CodeStretches(const char* buffer, std::vector<Stretch>& stretches,
                   platform::CompactStringList& entries, LetterIndex* index, int threads) {
  platform::ThreadPool& pool = platform::ThreadPool::Shared();
  std::size_t words = 0;
  for (Stretch& s : stretches) {
    s.counts_at = words;
    words += s.words.size();
  }
  platform::UninitializedVector<std::uint8_t> counts(words);
  pool.Run(
      stretches.size(),
      [&](std::size_t k) {
        Stretch& s = stretches[k];
        const WordRef* before = s.before;
        std::uint8_t* count = counts.data() + s.counts_at;
        for (const WordRef& w : s.words) {
          if (before != nullptr && Same(buffer, *before, w)) {
            *count++ = kRepeat;
          } else {
            const std::size_t shared = before == nullptr ? 0 : Shared(buffer, *before, w);
            *count++ = static_cast<std::uint8_t>(shared);
            ++s.entries;
            s.bytes += 1 + w.length - shared;
            s.longest = std::max<std::size_t>(s.longest, w.length);
          }
          before = &w;
        }
      },
      threads);
  std::size_t total_entries = 0;
  std::size_t total_bytes = 0;
  std::vector<std::size_t> entry_at(stretches.size());
  std::vector<std::size_t> byte_at(stretches.size());
  LetterIndexBuilder letters;
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    entry_at[k] = total_entries;
    byte_at[k] = total_bytes;
    total_entries += stretches[k].entries;
    total_bytes += stretches[k].bytes;
    letters.AddLength(stretches[k].longest);
  }
  const platform::CompactStringList::FillTarget target =
      entries.PrepareFill(total_entries, total_bytes);
  // Each stretch's first entries of a first letter, for the index.
  std::vector<std::vector<std::pair<std::size_t, unsigned char>>> runs(stretches.size());
  pool.Run(
      stretches.size(),
      [&](std::size_t k) {
        const Stretch& s = stretches[k];
        const std::uint8_t* count = counts.data() + s.counts_at;
        std::size_t entry = entry_at[k];
        char* const start = target.bytes;
        char* out = start + byte_at[k];
        unsigned char letter = s.before == nullptr ? 0 : buffer[s.before->offset];
        for (const WordRef& w : s.words) {
          const std::uint8_t shared = *count++;
          if (shared == kRepeat) continue;
          const std::string_view word(buffer + w.offset, w.length);
          const auto first = static_cast<unsigned char>(word[0]);
          if (first != letter) {
            runs[k].emplace_back(entry, first);
            letter = first;
          }
          out = CodeEntry(shared, 0, word, out);
          target.ends[entry++] = static_cast<std::uint32_t>(out - start);
        }
      },
      threads);
  for (const auto& stretch_runs : runs) {
    for (const auto& [entry, letter] : stretch_runs) letters.StartRun(entry, letter);
  }
  if (index != nullptr) *index = letters.Finish(total_entries);
}

std::atomic<std::size_t> text_letter_limit{kMaxTextLetters};

}  // namespace

void SetTextLetterLimitForTesting(std::size_t limit) {
  text_letter_limit.store(limit == 0 ? kMaxTextLetters : limit);
}

struct TextScan::State {
  explicit State(const TextReadOptions& options) : keep(options.lengths) {}
  char* buffer = nullptr;  // the text, or `moved` once AddText has moved it
  std::size_t size = 0;    // of the text up to its first Ctrl-Z
  int threads = 1;
  LengthFilter keep;
  bool in_place = true;
  std::vector<Piece> pieces;
  platform::UninitializedVector<char> moved;
};

TextScan::TextScan(std::span<char> text, const TextReadOptions& options)
    : state_(std::make_unique<State>(options)) {
  State& s = *state_;
  s.buffer = text.data();
  s.size = text.size();
  if (const void* end = std::memchr(s.buffer, 26, s.size); end != nullptr) {
    s.size = static_cast<std::size_t>(static_cast<const char*>(end) - s.buffer);  // Ctrl-Z ends it
  }
  platform::ThreadPool& pool = platform::ThreadPool::Shared();
  s.threads =
      options.threads > 0 ? std::min(options.threads, pool.ThreadLimit()) : pool.ThreadLimit();
  const std::size_t piece_bytes =
      options.piece_bytes > 0 ? options.piece_bytes : std::size_t{256} * 1024;
  s.pieces = CutPieces(s.buffer, s.size,
                       s.threads <= 1 ? 1 : 4 * static_cast<std::size_t>(s.threads), piece_bytes);
  // The words' offsets are places in the text when it is at most 4 GiB (its letters lowered
  // in place), else places of its letters packed from the front.
  const bool in_place = s.size <= kMaxTextLetters;
  std::atomic<bool> packed{false};
  pool.Run(
      s.pieces.size(),
      [&](std::size_t k) {
        if (!ScanPiece(s.buffer, s.pieces[k], s.keep, in_place)) packed.store(true);
      },
      s.threads);
  s.in_place = !packed.load();
}

TextScan::~TextScan() = default;

bool TextScan::ScannedInPlace() const { return state_->in_place; }

void TextScan::AddStretches(std::span<const std::pair<std::size_t, std::size_t>> stretches) {
  State& s = *state_;
  // One more piece, of the stretches' words: its bounds are the whole text's (the scan is over,
  // so that a word's first eight bytes may be read past its piece).
  Piece piece;
  piece.end = s.size;
  std::size_t bytes = 0;
  for (const auto& [begin, end] : stretches) bytes += end - begin;
  PieceWords words(s.buffer, piece, s.keep, bytes);
  for (const auto& [begin, end] : stretches) {
    std::size_t start = begin;
    for (std::size_t i = begin; i < end; ++i) {
      const unsigned char v = kLowered[static_cast<unsigned char>(s.buffer[i])];
      if (v > kDropped) {
        s.buffer[i] = static_cast<char>(v);
        ++piece.letters;
      } else {
        if (i > start) words.Add(start, i);
        start = i + 1;
      }
    }
    if (end > start) words.Add(start, end);
  }
  s.pieces.push_back(std::move(piece));
}

void TextScan::AddText(std::string_view more) {
  State& s = *state_;
  platform::UninitializedVector<char> moved(s.size + more.size());
  std::memcpy(moved.data(), s.buffer, s.size);
  std::memcpy(moved.data() + s.size, more.data(), more.size());
  const std::size_t begin = s.size;
  s.size += more.size();
  s.moved = std::move(moved);
  s.buffer = s.moved.data();
  AddStretches(std::vector<std::pair<std::size_t, std::size_t>>{{begin, s.size}});
}

bool TextScan::Finish(platform::CompactStringList& entries, LetterIndex* index) {
  State& s = *state_;
  char* const buffer = s.buffer;
  std::vector<Piece>& pieces = s.pieces;
  const int threads = s.threads;
  std::size_t letters = 0;
  for (const Piece& piece : pieces) letters += piece.letters;
  if (letters > text_letter_limit.load()) {
    return false;  // the offsets past the bound have wrapped: none is used
  }
  // In order already: each piece ascends, and begins after the last word before it.
  bool in_order = true;
  const WordRef* last = nullptr;
  for (const Piece& piece : pieces) {
    if (!piece.ascending) in_order = false;
    if (piece.words.empty() || !in_order) continue;
    if (last != nullptr && Less(buffer, piece.words.front(), *last)) in_order = false;
    last = &piece.words.back();
  }
  std::vector<Stretch> stretches;
  Words sorted;
  if (in_order) {
    last = nullptr;
    for (const Piece& piece : pieces) {
      if (piece.words.empty()) continue;
      stretches.push_back({.words = std::span<const WordRef>(piece.words), .before = last});
      last = &piece.words.back();
    }
  } else {
    SortPieces(buffer, pieces, sorted, threads);
    for (Piece& piece : pieces) Words().swap(piece.words);
    const std::size_t count = std::max<std::size_t>(
        1, std::min<std::size_t>(sorted.size() / 8192, 4 * static_cast<std::size_t>(threads)));
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t from = sorted.size() / count * k;
      const std::size_t to = k + 1 == count ? sorted.size() : sorted.size() / count * (k + 1);
      if (from == to) continue;
      stretches.push_back({.words = std::span<const WordRef>(sorted.data() + from, to - from),
                           .before = from == 0 ? nullptr : &sorted[from - 1]});
    }
  }
  CodeStretches(buffer, stretches, entries, index, threads);
  return true;
}

bool BuildEntriesFromText(std::span<char> text, platform::CompactStringList& entries,
                          LetterIndex* index, const TextReadOptions& options) {
  return TextScan(text, options).Finish(entries, index);
}

}  // namespace tessellon::dictionary
