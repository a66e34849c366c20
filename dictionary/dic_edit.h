#ifndef TESSELLON_DICTIONARY_DIC_EDIT_H_
#define TESSELLON_DICTIONARY_DIC_EDIT_H_

// Editing a dictionary: adding and removing words, setting and clearing their markers. An
// edit walks the words once beside the sorted words it names and builds the new list with
// EntryListBuilder, so every word it does not name keeps its letters and markers, and the list
// stays sound. What tessellon-dict's editing commands and the bundled dictionary's build need
// of the dictionary lives here.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic.h"
#include "platform/file_lock.h"

namespace tessellon::dictionary {

// A word as a user types it, made a dictionary word: A to Z are lowered (no other byte
// changes, whatever the locale) and the result must be made of the letters a to z. Empty when
// it is not a word ("don't", "café", "", "x1").
std::optional<std::string> DictionaryWord(std::string_view text);

// The words of a list given to an edit (standard input, a file), read as a stream in pieces
// of any size: blanks, tabs and line breaks separate them. Each is made a dictionary word as
// it comes (DictionaryWord); the kept ones are sorted and freed of repeats on the way, so the
// memory grows with the distinct words, not with the list, and a run of more than
// kMaxWordBytes without a blank (no word list: /dev/zero, a binary file) ends the reading.
class EditWordSplitter {
 public:
  static constexpr std::size_t kMaxWordBytes = 65536;

  // At most `named_at_most` refused words are kept as they were given.
  explicit EditWordSplitter(std::size_t named_at_most) : named_at_most_(named_at_most) {}

  // Takes one word as given whole (a command-line argument), blanks and all.
  void Add(std::string_view text);
  // Takes the next bytes of the list; returns false (and takes no more) once a word is too
  // long.
  bool Feed(std::string_view bytes);
  // The end of the list: its last word.
  void Finish();

  // The dictionary words, sorted, each once. REQUIRES: Finish() was called.
  std::vector<std::string>& words() { return words_; }
  // The first refused words, as given, and how many were refused in all.
  const std::vector<std::string>& refused() const { return refused_; }
  std::size_t refused_count() const { return refused_count_; }
  bool too_long() const { return too_long_; }

 private:
  void EndWord();
  void Compact();

  std::size_t named_at_most_;
  std::string current_;
  std::vector<std::string> words_;
  std::size_t compact_at_ = 4096;
  std::vector<std::string> refused_;
  std::size_t refused_count_ = 0;
  bool too_long_ = false;
};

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

// An edit of a dictionary file: the words, in any order, repeats allowed, each already a
// dictionary word (DictionaryWord).
struct FileEdit {
  EditKind kind = EditKind::kAdd;
  unsigned char mark = 0;  // for kMark and kUnmark
  std::vector<std::string> words;
  bool dry_run = false;  // the report only: nothing is written
  std::chrono::milliseconds lock_wait = platform::kFileLockWait;
};

struct FileEditResult {
  EditReport report;
  bool written = false;          // the file was replaced
  bool plain_word_list = false;  // the file is (and stays) a plain word list
  // The file is the one the window loads (the one Dic.ini names, else the bundled Full.Dic).
  bool window_dictionary = false;
  // The file's file system takes no locks: the edit was made without one.
  bool unlocked = false;
};

// Edits the dictionary file `name` in one operation: takes the file's lock
// (platform/file_lock.h), loads the file, applies the edit (EditWords) and, when something
// changed, replaces the file in the form it is in, then lets the lock go. So edits of one file
// at the same time are made one after the other, and none is lost. A compressed file stays
// compressed, every word not named keeping its letters and markers; a plain word list (one
// word in the letters a to z a line) takes add and remove and is written back sorted; a file
// without a line (empty, or blank lines only) takes the form a save gives its name.
// Throws DicFileRefused (dic_load.h), with nothing changed, when the file is missing or not a
// regular file, when a plain word list is to be marked, or when a plain text is no plain word
// list (a rewrite would lose what is not a word); IoError for a damaged file, a lock not had
// within edit.lock_wait, or a failing read or write.
FileEditResult EditDicFile(const std::string& name, const FileEdit& edit);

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
// when `plain_word_list`, whatever the name's extension, and clears Modified. It asks nothing
// and takes no lock (the caller holds the file's lock, as EditDicFile does):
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
