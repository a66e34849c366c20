#ifndef TESSELLON_DICTIONARY_DIC_H_
#define TESSELLON_DICTIONARY_DIC_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/string_list.h"
#include "platform/toolkit.h"

namespace tessellon::platform {
class IniFileSnapshot;
}  // namespace tessellon::platform

namespace tessellon::dictionary {

struct LetterIndex;

// A dictionary: the words as prefix-compressed entries in alphabetical order (see
// entry_coding.h), a first-letter index over them, one word-range cursor, the configured file
// names (Dic.ini) and the flags that saving consults. Dialogs go through the current toolkit.
//
// Where the members are:
//   dic.cc        the constructor, PrimaryDic, SecondaryDic, MakeDictionaries
//   dic_ini.cc    the names found through Dic.ini (LookUpDicNames) and LoadLargeDic
//   dic_load.cc   LoadDicFile (and the loading without dialogs of dic_load.h)
//   dic_range.cc  BuildLetterIndex, SetLetterIndex, the range cursor (SetRange, GetNextWord,
//   NextRangeWord)
//                 and the read-only walks (VisitRange, VisitWords, LetterEntries, CountRange)
//   dic_save.cc   QuerySave and SaveDicFile
// Nothing outside this module decodes an entry: the walks give the words.
class TDic {
 public:
  TDic();  // ends with the Dic.ini lookup of the small, medium and large names
  // Without the lookup, for a caller that names its dictionary file itself (tessellon-dict,
  // tessellon-search --dic): Dic.ini is not read at all, and the three names stay empty.
  struct WithoutDicIni {};
  explicit TDic(WithoutDicIni);

  // For a caller that asks no question (tessellon-search): why LargeDicName is empty after
  // the lookup, as "no dictionary found: X, the "Large Dictionary" named in INI, does not
  // exist" or "no dictionary found: neither the "Large Dictionary" named in INI nor BUNDLED
  // exists", from what the lookup read (Dic.ini is not read again).
  std::string MissingLargeDicMessage() const;

  // Loading: replaces the entries from a compressed or plain-text file; an empty Name lets the
  // user choose the file.
  void LoadDicFile(const std::string& Name);
  // Finds the large dictionary through Dic.ini (asking the user when it is missing and
  // remembering the choice there) and loads it.
  void LoadLargeDic();

  // Letter index and word ranges.
  void BuildLetterIndex();
  // Stores an index of EntryList as it stands (LetterStart, MaxWordLength, IndexStale
  // cleared): the only writer of those fields. BuildLetterIndex makes one in a pass over the
  // list; the builders of a list (loading, edits) make one on their way.
  // REQUIRES: `index` is the index of EntryList (letter_index.h).
  void SetLetterIndex(const LetterIndex& index);
  // The index of `other` (built here when other's is stale), for a list that is a copy of
  // other's.
  // REQUIRES: EntryList == other.EntryList.
  void CopyLetterIndexFrom(const TDic& other);
  void SetRange(char first_letter, std::uint8_t min_length, char last_letter,
                std::uint8_t max_length);
  bool GetNextWord(std::string& word, std::int32_t& entry_index, bool& MarkA, bool& MarkB,
                   bool& MarkC);
  bool NextRangeWord(std::string& word, bool& MarkA, bool& MarkB, bool& MarkC);
  // A walk over one letter and one length that leaves the cursor alone: calls visit(context,
  // word, MarkA, MarkB, MarkC) for each word, with its marks, that GetNextWord would give
  // after SetRange(letter, length, letter, length), in the same order (the word is valid
  // during the call only). It reads the object and changes nothing, so several walks may run
  // on several threads at once while nothing else changes the object. Returns false, having
  // visited nothing, when the index is stale (SetRange would rebuild it first).
  using RangeVisitor = void (*)(void* context, std::string_view word, bool MarkA, bool MarkB,
                                bool MarkC);
  bool VisitRange(char letter, std::uint8_t length, RangeVisitor visit, void* context) const;
  // The same with any callable taking (word, MarkA, MarkB, MarkC).
  template <typename Visit>
  bool VisitRange(char letter, std::uint8_t length, Visit&& visit) const {
    using Callable = std::remove_reference_t<Visit>;
    return VisitRange(
        letter, length,
        [](void* context, std::string_view word, bool mark_a, bool mark_b, bool mark_c) {
          (*static_cast<Callable*>(context))(word, mark_a, mark_b, mark_c);
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
  }

  // The same over every word of the list, of any length, in list order, from the first
  // entry to the last; it needs no letter index.
  void VisitWords(RangeVisitor visit, void* context) const;
  template <typename Visit>
  void VisitWords(Visit&& visit) const {
    using Callable = std::remove_reference_t<Visit>;
    VisitWords(
        [](void* context, std::string_view word, bool mark_a, bool mark_b, bool mark_c) {
          (*static_cast<Callable*>(context))(word, mark_a, mark_b, mark_c);
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
  }
  // From the letter index (built, REQUIRES: !IndexStale): the entries of the words that begin
  // with `letter` (in either case; 0 for a byte that is no letter), and how many of them
  // VisitRange(letter, length) visits, marked words included, told from the entries' lengths
  // alone (for a list that loading made; for other lists a close guess).
  std::size_t LetterEntries(char letter) const;
  std::size_t CountRange(char letter, std::uint8_t length) const;

  // Saving.
  platform::ModalResult QuerySave();
  void SaveDicFile(const std::string& Name);

  // Fields, in declaration order.
  platform::CompactStringList EntryList;
  char FirstLetter = 0;
  char LastLetter = 0;
  std::uint8_t MinLength = 0;
  std::uint8_t MaxLength = 0;
  std::int32_t Position = -1;
  std::string CurrentWord;
  std::string PreviousWord;
  std::array<std::int32_t, 27> LetterStart{};  // 'a'..'z' and '{' (the end slot)
  bool Modified = false;
  bool IndexStale = true;
  std::string ProgramDir;
  std::int32_t MaxWordLength = 0;
  bool Loaded = false;
  std::string DicFileName;
  std::string SmallDicName;
  std::string MediumDicName;
  std::string LargeDicName;

 private:
  friend void MakeDictionaries();
  // The constructor with the lookup in a Dic.ini read before (the module start reads it once
  // for both objects).
  explicit TDic(const platform::IniFileSnapshot& dic_ini);
  // The configuration lookup that ends the constructor: the three names from Dic.ini, each
  // emptied when it names no file.
  void LookUpDicNames(const platform::IniFileSnapshot& dic_ini);
  // One step of the range cursor (GetNextWord, NextRangeWord and the text export). Words
  // longer than `max_length` are passed over; the export lifts the 8-bit bound with it.
  bool NextInRange(std::string& word, std::int32_t* entry_index, bool& MarkA, bool& MarkB,
                   bool& MarkC, std::size_t max_length);

  // NextInRange's decoding space: the last word decoded, and room after it.
  std::string range_scratch_;
  // What the lookup read: the path of Dic.ini and the large dictionary it names (empty when
  // it names none).
  std::string dic_ini_path_;
  std::string configured_large_dic_;
};

// The module's globals. MakeDictionaries() is the module start: it makes PrimaryDic and then
// SecondaryDic, both with the names of one read of Dic.ini (which the first LoadLargeDic
// uses too, so that a start reads the file once). The WithoutDicIni form makes them without
// reading it. They live until the process ends.
extern TDic* PrimaryDic;
extern TDic* SecondaryDic;
void MakeDictionaries();
void MakeDictionaries(TDic::WithoutDicIni);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_H_
