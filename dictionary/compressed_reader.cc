// Reading the compressed form has two ways.
//
// The sound-file pass takes what this program writes, and does it fast: every line a flag
// byte with bit 7 set, one or more letters a..z and a line break, each word after the word
// before it, with no more shared letters than that word has, the first entry with count 0.
// The data is cut at line starts into chunks (one for short data), which the calling thread
// and a pool of worker threads take in turn. A first pass tests the shape of each chunk's
// lines and counts what it holds (CountChunk), so that the list is sized once and every chunk
// has its place in it; the second pass writes each chunk's entries, without the line breaks,
// straight to that place, and checks their order (ScanChunk). A chunk's first entries may take
// letters from the word before the chunk, which is not known while it is checked: their order
// checks wait until the chunks are joined in order (ChunkScan). The pass gathers the letter index
// on its way.
//
// At anything else (an empty line, a byte outside a..z, a flag byte without bit 7 or alone,
// a byte 0, a word out of order or a repeat, a count above the length of the word before)
// the pass empties the list again and the general reader reads the data from the start, by
// the rules of entry_coding.h: ReadInOrder in one pass, and ReadOutOfOrder when words are out of
// order. What the general reader keeps of a sound file is the same, byte for byte, only slower; the
// tests hold the two readers to that.

#include "dictionary/compressed_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dictionary/entry_coding.h"
#include "platform/text_lines.h"
#include "platform/thread_pool.h"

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

// A flag byte that may begin a list as it stands: count 0, and bit 7 set, which the form test
// of a saved file looks for.
bool IsFirstEntryFlag(unsigned char flag) {
  return (flag & kCountMask) == 0 && (flag & kCoderBit) != 0;
}

bool IsSoundWord(std::string_view word) { return !word.empty() && AllWordLetters(word); }

// Adds the entry of a kept line: its own bytes when they decode to `word` against `kept`
// (the word kept before it), else the word coded anew with the line's markers. A first entry
// must have count 0 so that it decodes on its own, as the letter index expects, and bit 7
// set, so that a file saved from the list is read as a compressed one again.
void AddKept(std::string_view line, const std::string& word, const std::string& kept,
             std::string& scratch, platform::CompactStringList& entries,
             CompressedReadReport& report) {
  const auto flag = static_cast<unsigned char>(line[0]);
  scratch.assign(kept);
  DecodeEntryInPlace(line, scratch);
  if (scratch == word && !(kept.empty() && !IsFirstEntryFlag(flag))) {
    entries.Add(line);
    return;
  }
  entries.Add(EncodeEntry(kept, word, (flag & kMarkABit) != 0, (flag & kMarkBBit) != 0,
                          (flag & kMarkCBit) != 0));
  ++report.recoded;
}

// Copies the `n` bytes at `from` to `to`. A short run is copied as one block of 16 bytes
// when both sides have them (before `from_end` and `to_end`), so the copy costs no branch
// per byte either; what the block writes past the `n` bytes is the writer's to overwrite.
[[gnu::always_inline]] inline void CopyShort(const char* from, const char* from_end, std::size_t n,
                                             char* to, const char* to_end) {
#if defined(__SSE2__)
  if (n <= 16 && from_end - from >= 16 && to_end - to >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    return;
  }
#endif
  static_cast<void>(from_end);
  static_cast<void>(to_end);
  std::memcpy(to, from, n);
}

// ---------------------------------------------------------------------------------------
// The sound-file pass.

// The first line start from `p` on that follows a line break (CR LF, LF or CR), or the end.
const char* LineStartFrom(const char* p, const char* end) {
  while (p < end && *p != '\n' && *p != '\r') {
    ++p;
  }
  if (p == end) {
    return end;
  }
  if (*p == '\r' && p + 1 < end && p[1] == '\n') {
    ++p;
  }
  return p + 1;
}

// True when a word that goes on with `suffix` after a shared prefix comes after the word that
// goes on with `rest` after it (which is then a prefix of the word, or less at its first
// difference).
bool After(std::string_view suffix, std::string_view rest) {
  if (rest.empty()) {
    return true;
  }
  if (suffix[0] != rest[0]) {  // mostly settled by the first letter
    return suffix[0] > rest[0];
  }
  return suffix > rest;
}

constexpr std::size_t kNone = SIZE_MAX;

// What the first pass learns of one chunk. A chunk begins at any line start, so the word
// before it is not known while the chunk is scanned. The scan holds the letters that the
// chunk's own entries gave, word[from, length); the first `from` letters are those of the
// word before the chunk, as an entry with count c keeps the first c letters of the word
// before it. `from` only falls as the entries go on (to 0 at an entry with count 0). The
// order checks that need those unknown letters wait in `pending`, one for each fall (so 16
// at most), until the chunks before are joined and the word before the chunk is known.
struct ChunkScan {
  struct Pending {
    std::string_view suffix;  // of the entry to check
    std::size_t count;        // its shared-prefix count
    // The word before the entry: the first `from` letters of the word before the chunk and
    // then `tail`; kNone: the word before the chunk itself (for the chunk's first entry).
    std::size_t from;
    std::string tail;
  };
  const char* begin = nullptr;  // [begin, end): whole lines
  const char* end = nullptr;
  // Counted first, as a sound chunk has them: a line for each byte with bit 7 set, and every
  // byte but the line breaks in its entry. They size the chunk's place in the list.
  std::size_t entries = 0;
  std::size_t bytes = 0;
  std::size_t entry_base = 0;  // where the chunk's entries go in the list
  std::size_t byte_base = 0;
  bool sound = true;
  std::vector<Pending> pending;
  std::size_t last_from = kNone;  // the word of the chunk's last entry, as in Pending
  std::string last_tail;
  std::size_t longest = 0;                 // the longest word
  std::array<std::size_t, 26> first_of{};  // each first letter's first entry in the chunk
};

// The classes of 64 bytes, one bit per byte.
struct ByteClasses {
  std::uint64_t flags = 0;    // bit 7 set
  std::uint64_t letters = 0;  // a..z
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
};

// The classes of the 64 bytes from `block`; only `flags` unless kAll.
template <bool kAll>
[[gnu::always_inline]] inline ByteClasses ClassesOf(const char* block) {
  ByteClasses classes;
#if defined(__SSE2__)
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + std::ptrdiff_t{16} * part));
    const auto bits = [&](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << (16 * part);
    };
    classes.flags |= bits(bytes);
    if constexpr (kAll) {
      // a..z become -128..-103, every other byte something else.
      classes.letters |= bits(_mm_cmplt_epi8(_mm_add_epi8(bytes, shift), limit));
      classes.crs |= bits(_mm_cmpeq_epi8(bytes, cr));
      classes.lfs |= bits(_mm_cmpeq_epi8(bytes, lf));
    }
  }
#else
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(block[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    classes.flags |= (c & 0x80) != 0 ? bit : 0;
    classes.letters |= IsWordLetter(static_cast<char>(c)) ? bit : 0;
    classes.crs |= c == '\r' ? bit : 0;
    classes.lfs |= c == '\n' ? bit : 0;
  }
#endif
  return classes;
}

// The bytes of the entry on the line from `line`, when the next line (or the end of the data)
// begins at `next`: the line without its break (CR LF, LF or CR; none at the end of the data).
[[gnu::always_inline]] inline std::size_t EntrySize(const char* line, const char* next) {
  const char last = next[-1];
  if (IsWordLetter(last)) {
    return static_cast<std::size_t>(next - line);
  }
  return static_cast<std::size_t>(next - line) - 1 - (last == '\n' && next[-2] == '\r');
}

// The bytes of a block of 64 (those of `valid`) that break the shape of a sound file: each
// line a flag byte with bit 7 set, one or more letters a..z and a line break (CR LF, LF or
// CR). `before` holds the classes of the byte before the block in bit 63. What each class may
// follow: a flag a line break, a letter a flag or a letter, a CR a letter, an LF a letter or
// a CR. An empty line, a flag alone, a byte 0 or any other byte breaks the rule.
[[gnu::always_inline]] inline std::uint64_t ShapeFaults(const ByteClasses& c,
                                                        const ByteClasses& before,
                                                        std::uint64_t valid) {
  const auto shifted = [](std::uint64_t mask, std::uint64_t last) {
    return (mask << 1) | (last >> 63);
  };
  const std::uint64_t after_flag = shifted(c.flags, before.flags);
  const std::uint64_t after_letter = shifted(c.letters, before.letters);
  const std::uint64_t after_cr = shifted(c.crs, before.crs);
  const std::uint64_t after_lf = shifted(c.lfs, before.lfs);
  return (~(c.flags | c.letters | c.crs | c.lfs) | (c.flags & ~(after_cr | after_lf)) |
          (c.letters & ~(after_flag | after_letter)) | (c.crs & ~after_letter) |
          (c.lfs & ~(after_letter | after_cr))) &
         valid;
}

// The first pass over a chunk: tests its shape (ShapeFaults, 64 bytes at a time) and counts
// the entries and their bytes that it holds if it is sound (see ChunkScan): the bytes with
// bit 7 and the line breaks, in byte counters of 16 lanes that are summed before they can
// overflow (no bit count needed, which the base instruction set lacks). A chunk found unsound
// here is not written.
void CountChunk(ChunkScan& chunk, const char* data_end) {
  std::size_t flags = 0;
  std::size_t breaks = 0;
  ByteClasses before;  // of the byte before each block, in bit 63
  before.lfs = std::uint64_t{1} << 63;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // The sum of the 16 byte counters (8 * 255 at most in each half).
  const auto sum = [&](__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, zero);
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  };
  __m128i flag_counts = zero;
  __m128i break_counts = zero;
  int blocks = 0;  // into the counters, each block at most 4 in a lane
#endif
  for (const char* block = chunk.begin; block < chunk.end; block += 64) {
    // A short last block is read from a copy padded with bytes 0, which count as nothing.
    char copy[64];
    const char* bytes = block;
    std::uint64_t valid = ~std::uint64_t{0};
    if (chunk.end - block < 64) {
      const auto size = static_cast<std::size_t>(chunk.end - block);
      std::memset(copy, 0, sizeof copy);
      std::memcpy(copy, block, size);
      bytes = copy;
      valid = (std::uint64_t{1} << size) - 1;
    }
    ByteClasses c;
#if defined(__SSE2__)
    for (int part = 0; part < 4; ++part) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::ptrdiff_t{16} * part));
      const __m128i is_cr = _mm_cmpeq_epi8(v, cr);
      const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
      const auto bits = [&](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)))
               << (16 * part);
      };
      c.flags |= bits(v);
      // a..z become -128..-103, every other byte something else.
      c.letters |= bits(_mm_cmplt_epi8(_mm_add_epi8(v, shift), limit));
      c.crs |= bits(is_cr);
      c.lfs |= bits(is_lf);
      // A byte that matches is -1 in its mask: subtracting the mask counts it.
      flag_counts = _mm_sub_epi8(flag_counts, _mm_cmplt_epi8(v, zero));
      break_counts = _mm_sub_epi8(break_counts, _mm_or_si128(is_cr, is_lf));
    }
    if (++blocks == 63) {
      flags += sum(flag_counts);
      breaks += sum(break_counts);
      flag_counts = zero;
      break_counts = zero;
      blocks = 0;
    }
#else
    c = ClassesOf<true>(bytes);
    flags += static_cast<std::size_t>(__builtin_popcountll(c.flags & valid));
    breaks += static_cast<std::size_t>(__builtin_popcountll((c.crs | c.lfs) & valid));
#endif
    if (ShapeFaults(c, before, valid) != 0) {
      chunk.sound = false;
      return;
    }
    before = c;  // only the last block is short, and nothing follows it
  }
#if defined(__SSE2__)
  flags += sum(flag_counts);
  breaks += sum(break_counts);
#endif
  chunk.entries = flags;
  chunk.bytes = static_cast<std::size_t>(chunk.end - chunk.begin) - breaks;
  // The data must not end in a flag byte alone (a flag is always a line's first byte).
  if (chunk.end == data_end && chunk.end != chunk.begin &&
      (static_cast<unsigned char>(data_end[-1]) & 0x80) != 0) {
    chunk.sound = false;
  }
}

// Puts off the order check of an entry that reaches into the letters of the word before
// the chunk (see ChunkScan); word[from, length) are the letters known of the word before it.
[[gnu::noinline]] void AddPending(ChunkScan& chunk, std::string_view suffix, std::size_t count,
                                  std::size_t from, const char* word, std::size_t length) {
  chunk.pending.push_back(
      {suffix, count, from,
       from == kNone ? std::string() : std::string(word + from, length - from)});
}

// Writes the entries of a chunk whose shape the first pass found sound, without the line
// breaks, to the chunk's place in the list (from `out`, their ends from `ends`); returns where
// the ends end. The lines are found 64 bytes at a time from the flag bytes, and an entry's
// size from where the next line begins, so the work of a line never waits for the end of the
// line before it to be found. Each entry is copied as a block of 16 bytes where both sides
// have them: a line that begins more than 32 bytes before the chunk's end has 16 bytes to
// read, and (the lines being sound, each at most half line break) more than 16 entry bytes
// still to come, so only the lines near the end test for room.
std::uint32_t* WriteChunkEntries(const ChunkScan& chunk, const char* data_end, char* out,
                                 char* out_end, std::uint32_t* ends, const char* start) {
  char* o = out;            // where the next entry goes
  std::uint32_t* e = ends;  // and its end
  if (chunk.begin == chunk.end) {
    return e;
  }
  // The line whose end is being looked for. The chunk begins with a line (the first pass
  // held its first byte to a flag), so the first start found is skipped.
  const char* line = chunk.begin;
  std::uint64_t skip = 1;
  const auto lines = [&](const char* block, std::uint64_t starts, auto near_end)
      __attribute__((always_inline)) {
    for (starts &= ~skip; starts != 0; starts &= starts - 1) {
      const char* const next = block + __builtin_ctzll(starts);
      // The line before a flag ends in a line break, CR LF, LF or CR.
      const std::size_t size = static_cast<std::size_t>(next - line) - 1 -
                               (next[-1] == '\n' && next[-2] == '\r' ? 1 : 0);
      if constexpr (near_end) {
        CopyShort(line, data_end, size, o, out_end);
      } else {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
        if (size > 16) [[unlikely]] {
          std::memcpy(o + 16, line + 16, size - 16);
        }
#else
        std::memcpy(o, line, size);
#endif
      }
      o += size;
      *e++ = static_cast<std::uint32_t>(o - start);
      line = next;
    }
    skip = 0;
  };
  const char* block = chunk.begin;
  for (; chunk.end - block >= 64 + 32; block += 64) {
    lines(block, ClassesOf<false>(block).flags, std::false_type());
  }
  for (; block < chunk.end; block += 64) {
    if (chunk.end - block >= 64) {
      lines(block, ClassesOf<false>(block).flags, std::true_type());
    } else {
      const auto size = static_cast<std::size_t>(chunk.end - block);
      char copy[64] = {};
      std::memcpy(copy, block, size);
      lines(block, ClassesOf<false>(copy).flags, std::true_type());
    }
  }
  const std::size_t size = EntrySize(line, chunk.end);
  CopyShort(line, data_end, size, o, out_end);
  o += size;
  *e++ = static_cast<std::uint32_t>(o - start);
  return e;
}

// The second pass over a chunk: writes its entries to the chunk's place in the list
// (WriteChunkEntries), then checks their order and learns what ChunkScan holds.
void ScanChunk(std::string_view data, ChunkScan& chunk,
               platform::CompactStringList::FillTarget target) {
  char* const out = target.bytes + chunk.byte_base;
  char* const out_end = out + chunk.bytes;
  std::uint32_t* const ends = target.ends + chunk.entry_base;
  const char* const start = target.bytes;
  chunk.first_of.fill(kNone);
  chunk.sound = false;
  const std::uint32_t* const ends_end =
      WriteChunkEntries(chunk, data.data() + data.size(), out, out_end, ends, start);
  if (static_cast<std::size_t>(ends_end - ends) != chunk.entries ||
      (ends_end != ends && start + ends_end[-1] != out_end)) {
    return;
  }
  // The word of the last entry, word[from, length) known, with a byte 0 after it, so that a
  // word that the next one extends compares as lower at once. A word is at most 15 shared
  // letters and one entry's own, and 16 bytes are written at a time, so the room is bounded
  // by the chunk's bytes. The loop's state is kept small enough for the registers: the
  // letters' first entries go to a local array, kept as pointers.
  const std::size_t room = chunk.bytes + 32;
  const std::unique_ptr<char[]> buffer(new char[room]);
  char* const word = buffer.get();
  std::array<const std::uint32_t*, 26> first_at{};
  std::size_t length = 0;
  std::size_t from = kNone;
  std::size_t longest = 0;
  const char* entry = out;
  for (const std::uint32_t* e = ends; e != ends_end; ++e) {
    const char* const entry_end = start + *e;
    const char* const letters = entry + 1;
    const auto n = static_cast<std::size_t>(entry_end - letters);
    const std::size_t count = static_cast<unsigned char>(*entry) & kCountMask;
    if (count < from) [[unlikely]] {
      // Always so for the chunk's first entry. As from <= length, count <= length.
      AddPending(chunk, std::string_view(letters, n), count, from, word, length);
      from = count;
    } else if (count > length) [[unlikely]] {
      return;  // more than the word before has: the general reader keeps what there is
    } else {
      // After the word before when the suffix comes after the rest of it (mostly settled by
      // the first letters).
      const auto first = static_cast<unsigned char>(letters[0]);
      const auto rest_first = static_cast<unsigned char>(word[count]);
      if (first != rest_first
              ? first < rest_first
              : std::string_view(letters, n) <= std::string_view(word + count, length - count)) {
        return;  // out of order, or a repeat
      }
    }
    CopyShort(letters, out_end, n, word + count, word + room);
    length = count + n;
    word[length] = 0;
    longest = std::max(longest, length);
    if (count == 0 && first_at[static_cast<std::size_t>(letters[0] - 'a')] == nullptr)
        [[unlikely]] {
      first_at[static_cast<std::size_t>(letters[0] - 'a')] = e;
    }
    entry = entry_end;
  }
  for (std::size_t letter = 0; letter < first_at.size(); ++letter) {
    if (first_at[letter] != nullptr) {
      chunk.first_of[letter] = static_cast<std::size_t>(first_at[letter] - ends);
    }
  }
  chunk.sound = true;
  chunk.longest = longest;
  chunk.last_from = from;
  if (from != kNone) {
    chunk.last_tail.assign(word + from, length - from);
  }
}

// The word before a pending entry, or false when the word before the chunk is too short for
// the first entry's count.
bool PendingHolds(const ChunkScan::Pending& check, const std::string& before) {
  if (check.from == kNone) {
    return check.count <= before.size() &&
           After(check.suffix, std::string_view(before).substr(check.count));
  }
  const std::string previous = before.substr(0, check.from) + check.tail;
  return After(check.suffix, std::string_view(previous).substr(check.count));
}

// Runs work(0) .. work(chunks - 1), on the worker threads when the options allow.
void ForEachChunk(std::size_t chunks, const CompressedReadOptions& options,
                  const std::function<void(std::size_t)>& work) {
  if (options.worker_threads) {
    platform::ThreadPool::Shared().Run(chunks, work);
  } else {
    for (std::size_t k = 0; k < chunks; ++k) {
      work(k);
    }
  }
}

// The sound-file pass (see the top of this file). Fills the empty `entries` and returns their
// letter index, or returns nothing and leaves `entries` empty when anything is not sound.
std::optional<LetterIndex> ReadSound(std::string_view data, platform::CompactStringList& entries,
                                     const CompressedReadOptions& options) {
  const std::size_t chunk_count =
      data.size() < options.parallel_bytes
          ? 1
          : std::max<std::size_t>(1, data.size() / std::max<std::size_t>(1, options.chunk_bytes));
  std::vector<ChunkScan> chunks(chunk_count);
  const char* const begin = data.data();
  const char* const end = begin + data.size();
  const char* cut = begin;
  for (std::size_t k = 0; k < chunk_count; ++k) {
    chunks[k].begin = cut;
    if (k + 1 == chunk_count) {
      cut = end;
    } else {
      cut = LineStartFrom(std::max(cut, begin + data.size() / chunk_count * (k + 1)), end);
    }
    chunks[k].end = cut;
  }
  ForEachChunk(chunk_count, options, [&](std::size_t k) { CountChunk(chunks[k], end); });
  if (std::any_of(chunks.begin(), chunks.end(), [](const ChunkScan& c) { return !c.sound; })) {
    return std::nullopt;
  }
  std::size_t entry_count = 0;
  std::size_t byte_count = 0;
  for (ChunkScan& chunk : chunks) {
    chunk.entry_base = entry_count;
    chunk.byte_base = byte_count;
    entry_count += chunk.entries;
    byte_count += chunk.bytes;
  }
  const platform::CompactStringList::FillTarget target =
      entries.PrepareFill(entry_count, byte_count);
  ForEachChunk(chunk_count, options, [&](std::size_t k) { ScanChunk(data, chunks[k], target); });

  // Joined in order: the word before each chunk settles the checks that waited for it.
  std::string before;
  std::array<std::size_t, 26> first_of;
  first_of.fill(kNone);
  LetterIndexBuilder index;
  const auto unsound = [&] {
    entries.Clear();
    return std::nullopt;
  };
  for (const ChunkScan& chunk : chunks) {
    if (!chunk.sound) {
      return unsound();
    }
    for (const ChunkScan::Pending& check : chunk.pending) {
      if (!PendingHolds(check, before)) {
        return unsound();
      }
    }
    for (std::size_t letter = 0; letter < first_of.size(); ++letter) {
      if (first_of[letter] == kNone && chunk.first_of[letter] != kNone) {
        first_of[letter] = chunk.entry_base + chunk.first_of[letter];
      }
    }
    index.AddLength(chunk.longest);
    if (chunk.last_from != kNone) {
      before = before.substr(0, chunk.last_from) + chunk.last_tail;
    }
  }

  // In an ascending list a letter's first word is an entry with count 0 (its predecessor
  // begins with another letter), so first_of holds it, and the letters' runs begin in the
  // order of the letters.
  for (std::size_t letter = 0; letter < first_of.size(); ++letter) {
    if (first_of[letter] != kNone) {
      index.StartRun(first_of[letter], static_cast<unsigned char>('a' + letter));
    }
  }
  return index.Finish(entry_count);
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
          !(kept.empty() && !IsFirstEntryFlag(static_cast<unsigned char>(line[0])))) {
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

}  // namespace

CompressedReadReport ReadCompressedEntries(std::string_view data,
                                           platform::CompactStringList& entries,
                                           const CompressedReadOptions& options) {
  CompressedReadReport report;
  if (options.sound_pass) {
    report.letter_index = ReadSound(data, entries, options);
    if (report.letter_index) {
      return report;
    }
  }
  // Room for a file of short entries (a flag byte, two letters, CR LF on average); the list
  // gives back what it did not use.
  entries.Reserve(data.size() / 5 + 16, data.size());
  if (!ReadInOrder(data, entries, report)) {
    entries.Clear();
    report = CompressedReadReport();
    ReadOutOfOrder(data, entries, report);
  }
  entries.ShrinkToFit();
  return report;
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
