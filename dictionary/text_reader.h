#ifndef TESSELLON_DICTIONARY_TEXT_READER_H_
#define TESSELLON_DICTIONARY_TEXT_READER_H_

// The plain-text path of loading (text_reader.cc): the words of a text, sorted, without
// repeats, built into entries (the rules of the form are in entry_coding.h).

#include <cstddef>
#include <span>

#include "dictionary/letter_index.h"
#include "platform/string_list.h"

namespace tessellon::dictionary {

// Takes the words out of `text` (whose bytes it overwrites), sorts them, drops repeats, and
// fills the empty `entries` with their entries (all markers clear), each coded against the
// word before it, and `index` (when given) with their letter index.
// The words' letters are held in the text's own buffer and found by 32-bit offsets, so a text
// may hold at most kMaxTextLetters letters in all (4 GiB); a larger one is refused whole:
// false, and nothing filled.
// REQUIRES: entries.Empty().
inline constexpr std::size_t kMaxTextLetters = 0xFFFFFFFF;
bool BuildEntriesFromText(std::span<char> text, platform::CompactStringList& entries,
                          LetterIndex* index = nullptr);
// Test switch: a smaller letter bound for BuildEntriesFromText, so that the refusal can be
// shown without 4 GiB of text; 0 restores kMaxTextLetters.
void SetTextLetterLimitForTesting(std::size_t limit);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_TEXT_READER_H_
