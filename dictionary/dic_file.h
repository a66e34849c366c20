#ifndef TESSELLON_DICTIONARY_DIC_FILE_H_
#define TESSELLON_DICTIONARY_DIC_FILE_H_

// The dictionary file forms of entry_coding.h, turned into entry lists and back. TDic's
// loading and saving are built on these; the tool and the benchmarks call them directly.
// The compressed reader is compressed_reader.cc (on the process's thread pool,
// platform/thread_pool.h), the plain-text reader text_reader.cc, the form test and the bytes of a
// save dic_file.cc.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace tessellon::dictionary {

// The form test: true when the file is in the compressed form, that is when the first byte of
// its first line has bit 7 set. A file whose first line is empty is judged by its first line
// that is not, so a compressed file that has gained a blank line at the top is still read as
// one; a file with no such line (an empty file among them) is plain text without words.
bool IsCompressedForm(std::string_view data);

// The form a save writes: true (the plain word list) when the name's extension is ".txt" in
// any letter case; every other name, with or without an extension, gets the compressed form.
bool IsPlainWordListName(std::string_view name);

// The first-letter index of a list of entries as TDic::BuildLetterIndex makes it: for each
// letter 'a'..'z' the index of the first entry whose word begins with that letter or a later
// one (the entry count when there is none), slot 26 the entry count; and the length of the
// longest word.
struct LetterIndex {
  std::array<std::int32_t, 27> start{};
  std::size_t longest = 0;
};

// What the compressed reader did with the lines it could not keep as they were.
struct CompressedReadReport {
  std::size_t skipped = 0;  // empty, empty word, bytes outside a..z, out of order, repeat
  std::size_t recoded = 0;  // kept with its word and markers, but coded anew (see below)
  // The letter index of the entries, when the sound-file pass read them: it learns the index
  // on the way, at little cost. Empty when the general reader did the work.
  std::optional<LetterIndex> letter_index;
  bool Damaged() const { return skipped != 0 || recoded != 0; }
};

// How ReadCompressedEntries shares out its work. Loading uses the defaults; tests set small
// sizes so that little data takes every path.
struct CompressedReadOptions {
  // Data of at least this many bytes is cut into chunks of about chunk_bytes for the
  // sound-file pass; shorter data is one chunk.
  std::size_t parallel_bytes = std::size_t{256} * 1024;
  std::size_t chunk_bytes = std::size_t{32} * 1024;
  // The chunks are shared out among the calling thread and the worker threads (one per
  // further hardware thread); false: all on the calling thread.
  bool worker_threads = true;
  // false: the general reader alone, which gives the same result, only more slowly.
  bool sound_pass = true;
};

// Fills the empty `entries` from a compressed file's bytes, by the rules of entry_coding.h:
// sound entries byte for byte, damaged lines skipped. When words are out of order, the
// longest ascending run of sound words is kept (one misplaced entry costs only itself). An
// entry is coded anew against the word kept before it when its own bytes would give another
// word there (after a skipped line) or when it is the first entry and its count is not 0 or
// its flag byte lacks bit 7 (which the form test of a file saved from the list looks for).
// The list is given exactly the room it needs.
// REQUIRES: entries.Empty().
CompressedReadReport ReadCompressedEntries(std::string_view data,
                                           platform::CompactStringList& entries,
                                           const CompressedReadOptions& options = {});

// The plain-text path of loading: takes the words out of `text` (whose bytes it overwrites),
// sorts them, drops repeats, and appends their entries (all markers clear) to `entries`,
// each coded against the word before it.
// The words' letters are held in the text's own buffer and found by 32-bit offsets, so a text
// may hold at most kMaxTextLetters letters in all (4 GiB); a larger one is refused whole:
// false, and nothing appended.
inline constexpr std::size_t kMaxTextLetters = 0xFFFFFFFF;
bool BuildEntriesFromText(std::span<char> text, platform::CompactStringList& entries);
// Test switch: a smaller letter bound for BuildEntriesFromText, so that the refusal can be
// shown without 4 GiB of text; 0 restores kMaxTextLetters.
void SetTextLetterLimitForTesting(std::size_t limit);

// The bytes of the compressed file of `entries`: each entry followed by CR LF.
std::string CompressedFileBytes(const platform::CompactStringList& entries);

// True for data of one byte or more, every one of them 0: a sparse or preallocated file, which
// loads as plain text without words.
bool IsAllZeroBytes(std::string_view data);
// The message of such a load: "Dictionary file NAME holds no words: its N bytes are all zero".
std::string ZeroBytesMessage(const std::string& name, std::size_t size);

// One-line message for a damaged file, e.g.
// "Dictionary file /x/Full.Dic is damaged: 3 entries were skipped".
std::string DamageMessage(const std::string& name, const CompressedReadReport& report);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_FILE_H_
