#ifndef TESSELLON_DICTIONARY_COMPRESSED_READER_H_
#define TESSELLON_DICTIONARY_COMPRESSED_READER_H_

// The reader of the compressed form (compressed_reader.cc, on the process's thread pool,
// platform/thread_pool.h); the rules of the form are in entry_coding.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/letter_index.h"
#include "platform/string_list.h"

namespace tessellon::dictionary {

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

// One-line message for a damaged file, e.g.
// "Dictionary file /x/Full.Dic is damaged: 3 entries were skipped".
std::string DamageMessage(const std::string& name, const CompressedReadReport& report);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_COMPRESSED_READER_H_
