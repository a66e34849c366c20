#ifndef TESSELLON_DICTIONARY_TEXT_READER_H_
#define TESSELLON_DICTIONARY_TEXT_READER_H_

// The plain-text path of loading (text_reader.cc): the words of a text, sorted, without
// repeats, built into entries (the rules of the form are in entry_coding.h).

#include <cstddef>
#include <span>
#include <vector>

#include "dictionary/letter_index.h"
#include "platform/string_list.h"

namespace tessellon::dictionary {

// How a text is read; the defaults read it all, on the process's threads.
struct TextReadOptions {
  // The word lengths to keep, for a run that needs only some (a square of order n takes its
  // words of n letters alone); empty keeps every word. The other words are read and passed
  // over, so that the letter bound below holds as for the whole text.
  std::vector<std::size_t> lengths;
  // The most threads that read: 0 the process's pool (ThreadPool::Shared), 1 the calling
  // thread alone. The entries are the same whatever the number.
  int threads = 0;
  // The smallest piece of text that a thread takes (0: 256 KiB); tests make it small to cut
  // small texts into many pieces.
  std::size_t piece_bytes = 0;
};

// Takes the words out of `text` (whose bytes it overwrites), sorts them, drops repeats, and
// fills the empty `entries` with their entries (all markers clear), each coded against the
// word before it, and `index` (when given) with their letter index.
// The words' letters are held in the text's own buffer and found by 32-bit offsets, so a text
// may hold at most kMaxTextLetters letters in all (4 GiB); a larger one is refused whole:
// false, and nothing filled.
// REQUIRES: entries.Empty().
inline constexpr std::size_t kMaxTextLetters = 0xFFFFFFFF;
bool BuildEntriesFromText(std::span<char> text, platform::CompactStringList& entries,
                          LetterIndex* index = nullptr, const TextReadOptions& options = {});
// Test switch: a smaller letter bound for BuildEntriesFromText, so that the refusal can be
// shown without 4 GiB of text; 0 restores kMaxTextLetters.
void SetTextLetterLimitForTesting(std::size_t limit);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_TEXT_READER_H_
