#ifndef TESSELLON_DICTIONARY_DIC_EDIT_H_
#define TESSELLON_DICTIONARY_DIC_EDIT_H_

// Editing a dictionary: adding and removing words, setting and clearing their markers. An
// edit walks the words once beside the sorted words it names and builds the new list with
// EntryListBuilder, so every word it does not name keeps its letters and markers, and the list
// stays sound. What tessellon-dict's editing commands and the bundled dictionary's build need
// of the dictionary lives here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic.h"

namespace tessellon::dictionary {

// A word as a user types it, made a dictionary word: A to Z are lowered (no other byte
// changes, whatever the locale) and the result must be made of the letters a to z. Empty when
// it is not a word ("don't", "café", "", "x1").
std::optional<std::string> DictionaryWord(std::string_view text);

// The marker bit that a letter names: A, B or C in either case give MarkA (0x40), MarkB (0x20)
// or MarkC (0x10); anything else gives 0.
unsigned char MarkBitOf(std::string_view letter);

enum class EditKind { kAdd, kRemove, kMark, kUnmark };

// What an edit did, word by word. Every named word (repeats counted once) is in exactly one
// of the three lists, in dictionary order.
struct EditReport {
  // Added, removed, marked or unmarked.
  std::vector<std::string> changed;
  // Nothing to do: already there (add), already marked (mark) or not marked (unmark).
  std::vector<std::string> unchanged;
  // Not in the dictionary (remove, mark, unmark), and so left alone.
  std::vector<std::string> missing;
};

// Applies `kind` to each of `words` (dictionary words, in any order, repeats allowed) in
// `dic`. `mark` is the marker bit that kMark and kUnmark set or clear (kMarkABit, kMarkBBit or
// kMarkCBit); kAdd gives new words no marker and leaves a word already there as it is. When
// something changes, the new list and its letter index replace the old ones and Modified is
// set; otherwise `dic` is not touched at all.
// REQUIRES: dic's entries are a sound ascending list (as loading and EntryListBuilder make
// them); every word of `words` is a dictionary word.
EditReport EditWords(TDic& dic, EditKind kind, unsigned char mark, std::vector<std::string> words);

// Gives `mark` to every word of `dic` that the plain text `text` (the text `dic` was loaded
// from) holds only inside a longer line or only with capitals: a word counts as a word of
// its own where a line of the text, blanks and tabs around it aside, is that word in the
// letters a to z alone. So in a word list the names (Trent), the pieces of "heart's" and
// those around an accented letter get the mark, and "polish" does not when the list also has
// the line "polish". Lines are read by the plain-text rules. Returns the number of words
// marked; words that already had the mark count too.
std::size_t MarkWordsNotOnLinesOfTheirOwn(std::string_view text, unsigned char mark, TDic& dic);

// The bytes of the plain word list of `dic`: every word in full, whatever its length, in list
// order, each followed by CR LF.
std::string PlainWordListBytes(const TDic& dic);

// Replaces the file `name` with `dic`'s words in the compressed form, or as a plain word list
// when `plain_word_list`, whatever the name's extension, and clears Modified. It asks nothing:
// the bytes go to a new file beside the old one, renamed over it only when complete, so an
// interruption leaves the old file or the new one (platform::WriteFileReplacing, whose IoError
// it lets through with Modified unchanged).
void WriteDicFileInForm(TDic& dic, const std::string& name, bool plain_word_list);

// What in a plain text a rewrite as a plain word list would not give back, e.g.
// `line 3 ("Heart's")`: every line of a plain word list is empty or one word in the letters a
// to z (its line break aside), and nothing follows a Ctrl-Z. Empty when there is nothing, so
// that add and remove may rewrite the file in that form (sorted, repeats dropped: no word is
// lost).
std::optional<std::string> FirstLineNotAWord(std::string_view text);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_EDIT_H_
