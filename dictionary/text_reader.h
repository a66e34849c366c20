#ifndef TESSELLON_DICTIONARY_TEXT_READER_H_
#define TESSELLON_DICTIONARY_TEXT_READER_H_

// The plain-text path of loading (text_reader.cc): the words of a text, sorted, without
// repeats, built into entries (the rules of the form are in entry_coding.h).

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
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
// BuildEntriesFromText in two steps, for a fold that writes some of a text's words only after
// the rest is read (while it waits for what folds them): the text is scanned (its letters
// lowered, its words found) when the object is made, with the threads of `options`; words
// written since are added; Finish orders the words and codes them as BuildEntriesFromText
// does, with its result. The entries are those of the text with the words added, in any
// order, whatever the number of threads.
class TextScan {
 public:
  TextScan(std::span<char> text, const TextReadOptions& options = {});
  ~TextScan();
  TextScan(const TextScan&) = delete;
  TextScan& operator=(const TextScan&) = delete;

  // Whether the scan left the text's bytes where they were, lowering its letters alone (it
  // packs a piece's letters from its front where a carriage return joins two words' letters,
  // or the text is over 4 GiB).
  bool ScannedInPlace() const;
  // Reads the words of the text's bytes [begin, end) of each of `stretches`, written since the
  // scan: the runs of letters a to z and A to Z, each stretch's bytes alone (a carriage return
  // separates words here).
  // REQUIRES: ScannedInPlace(); the stretches within the text before its first Ctrl-Z, and
  // apart from the scanned words (bytes that the scan saw as no letters).
  void AddStretches(std::span<const std::pair<std::size_t, std::size_t>> stretches);
  // Reads the words of `more` as AddStretches does, after moving the text into a buffer of its
  // own with `more` after it (the text's own bytes are then left as they are); whether the
  // scan was in place or not.
  void AddText(std::string_view more);
  bool Finish(platform::CompactStringList& entries, LetterIndex* index = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Test switch: a smaller letter bound for BuildEntriesFromText, so that the refusal can be
// shown without 4 GiB of text; 0 restores kMaxTextLetters.
void SetTextLetterLimitForTesting(std::size_t limit);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_TEXT_READER_H_
