#ifndef TESSELLON_DICTIONARY_WORD_LEVELS_H_
#define TESSELLON_DICTIONARY_WORD_LEVELS_H_

// Word levels: how common a word is, as a number from 0 (the most common) to 100 (the
// rarest, and every word that no list names). They come from one of two sources:
//
//   a folder of word lists, such as Debian's /usr/share/dict/scowl: every file in it is
//     named NAME.LEVEL (LEVEL a whole number) and holds words one a line; files whose name
//     begins with a dot and subfolders are passed over;
//   a table: one file of WORD<TAB>LEVEL lines (empty lines are passed over).
//
// A line's word is lowered (A to Z only) and must then be made of the letters a to z; any
// other line ("don't", "café", "Hwy.") names no word here and is passed over, whatever its
// bytes (SCOWL's lists are partly UTF-8, partly Latin-1). A word's level is the smallest
// level that names it: a word in several lists takes the smallest of their levels.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dictionary/dic_digest.h"

namespace tessellon::dictionary {

class TDic;

inline constexpr int kMinWordLevel = 0;
inline constexpr int kMaxWordLevel = 100;
// The level of a word that no list names.
inline constexpr int kUnlistedLevel = kMaxWordLevel;

// A level source that cannot be used as one: a missing file or folder, a level that is not a
// whole number from 0 to 100, a folder with no lists. Its message names the file (and line)
// and says what is wrong; the tools show it with exit status 2. A file that exists but cannot
// be read is platform::IoError as everywhere else.
class BadLevels : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A level from its text: a whole number from 0 to 100 in decimal digits, or -1.
int ParseWordLevel(std::string_view text);

class WordLevels {
 public:
  // Reads `source`, a folder of NAME.LEVEL lists or a WORD<TAB>LEVEL table. Throws BadLevels
  // or platform::IoError.
  static WordLevels Load(const std::string& source);

  // The pieces Load is made of, for sources held in memory: one list of words at `level`
  // (`name` is the file's, for messages), and one table.
  void AddList(std::string_view text, int level);
  void AddTable(std::string_view text, const std::string& name);

  // The word's level (a dictionary word, lower case), kUnlistedLevel when no list names it.
  int LevelOf(std::string_view word) const;
  // The levels that words have, ascending, each once, with kUnlistedLevel at the end.
  std::vector<int> Levels() const;
  // How many words have a level from a list.
  std::size_t Count() const { return levels_.size(); }
  // The dictionary that a table was made for (LevelsTable), when its first line names it.
  const std::optional<WordsDigest>& MadeFor() const { return made_for_; }

 private:
  void Add(std::string_view line, int level);

  std::unordered_map<std::string, unsigned char> levels_;
  std::optional<WordsDigest> made_for_;
};

// Makes `target`'s entries the words of `source` of at most `max_level`, each with its
// markers, in alphabetical order (a word held twice stays twice); the letter index follows.
// `target` may be `source`. Loaded, Modified and the names of `target` stay as they are.
// Returns the number of words kept. A word with a byte outside a to z has no level (it counts
// as kUnlistedLevel), so it is kept only when max_level is that: then `target` gets
// `source`'s entries as they are.
std::size_t KeepWordsUpToLevel(const TDic& source, const WordLevels& levels, int max_level,
                               TDic& target);

// A dictionary file's own levels: the file beside it named as it is with ".levels" after
// the name (Full.Dic.levels), a table of WORD<TAB>LEVEL lines, read by both tools when no
// --levels is given. The dictionary file itself is not touched.
std::string LevelsBeside(const std::string& dictionary_file);
// The levels beside `dictionary_file` when that is a regular file, else none. Throws
// BadLevels or platform::IoError as Load.
std::optional<WordLevels> LoadLevelsBeside(const std::string& dictionary_file);
// The table of the levels of `dic`'s words that have one (below kUnlistedLevel), one
// WORD<TAB>LEVEL line each, in dictionary order, each word once; its first line names the
// dictionary it is made for (all its words, DigestOfWords):
//   # levels of 277646 words, SHA-256 <64 hexadecimal digits>
// A table without that line (an older one, or one made by hand) names no dictionary.
std::string LevelsTable(const TDic& dic, const WordLevels& levels);
// Whether `levels` may be used with `dic`: true unless they name another dictionary.
bool LevelsFitDictionary(const WordLevels& levels, const TDic& dic);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_WORD_LEVELS_H_
