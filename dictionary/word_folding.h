#ifndef TESSELLON_DICTIONARY_WORD_FOLDING_H_
#define TESSELLON_DICTIONARY_WORD_FOLDING_H_

// Folding a plain word list of a language written in Latin letters into the letters a to z,
// the way word games and crosswords of that language write their words: accented letters
// become their base letters, and letters written with two as the language writes them (ß as
// ss, æ as ae, ø as o, þ as th). The Unicode part is ICU's: the transliterator Latin-ASCII
// for the default rule, de-ASCII for German (ä ö ü as ae oe ue).
//
// Folding is a step before the plain-text reader: FoldText turns the list's bytes into a text
// of ASCII bytes (FoldTextInPlace mostly over the bytes themselves), which BuildEntriesFromText
// then reads by the plain-text rules as any other list (so a folded list and a list written
// in a to z from the start load the same way). Only the words with a byte above 127 are ICU's
// business: a list of ASCII alone opens no ICU, and the transliterator (whose building is most
// of a fold's cost on a large list of few such words) is built while the text is scanned.
// What the reader sees of a word that has no byte outside ASCII is the word's own bytes, line
// breaks, carriage returns and Ctrl-Z included.
//
// A word here is a run of letters and combining marks (Unicode's categories L and M); every
// other character separates words, as every byte other than a to z does for the reader. A
// word is folded as a whole; one with a letter of another script (Greek, Cyrillic, ...) or
// with a letter that has no form in a to z is skipped (a blank takes its place) and counted.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dictionary/dic.h"
#include "dictionary/letter_index.h"
#include "dictionary/text_reader.h"
#include "platform/string_list.h"

namespace tessellon::dictionary {

enum class FoldRule {
  kDropAccents,  // Latin-ASCII: é as e, ä as a, ß as ss
  kGerman,       // de-ASCII: ä ö ü as ae oe ue, then as kDropAccents
};

enum class TextEncoding {
  kDetect,  // UTF-8 when the bytes are valid UTF-8, else ISO-8859-1 or -15 (below)
  kUtf8,
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15
};

struct FoldOptions {
  FoldRule rule = FoldRule::kDropAccents;
  TextEncoding encoding = TextEncoding::kDetect;
  // Whether the report counts the words folded, merged and skipped: that holds each distinct
  // word once, which takes about as long as the fold itself; a load only to search does
  // without it.
  bool count_words = false;
};

// What a fold did. The word counts (when asked for) are of distinct words, two words that
// differ in letter case only counting as one.
struct FoldReport {
  TextEncoding encoding = TextEncoding::kUtf8;  // the one the bytes were read in
  std::size_t folded = 0;   // words with a letter outside a to z, written in a to z
  std::size_t merged = 0;   // folded words whose a to z form another word of the list has too,
                            // so that the list holds that many words fewer
  std::size_t skipped = 0;  // words of another script, or with a letter that has no a to z form
  std::size_t invalid = 0;  // bytes that are not valid in the encoding (they separate words)
  // The file was a compressed dictionary (IsWrittenCompressedFile), loaded as it is.
  bool compressed_file = false;
};

// The rule of a --fold= value: "" or "latin" the default rule, "de" the German one (in any
// letter case). Empty for any other name.
std::optional<FoldRule> FoldRuleNamed(std::string_view name);
// The encoding of an --encoding value: "utf-8" ("utf8"), "iso-8859-1" ("latin1"),
// "iso-8859-15" ("latin9"), in any letter case. Empty for any other name.
std::optional<TextEncoding> TextEncodingNamed(std::string_view name);
// The name info prints: "UTF-8", "ISO-8859-1", "ISO-8859-15".
std::string_view TextEncodingName(TextEncoding encoding);

// The encoding that kDetect takes for `bytes`: UTF-8 when they are valid UTF-8 (ASCII text
// among them); otherwise ISO-8859-15 when they hold one of the bytes where it has a letter and
// ISO-8859-1 a sign (Š š Ž ž Œ œ Ÿ at 0xA6 0xA8 0xB4 0xB8 0xBC 0xBD 0xBE), else ISO-8859-1.
TextEncoding DetectTextEncoding(std::string_view bytes);

// The ASCII text of `bytes` folded by `options`, and in `report` what was done. Nothing after
// a Ctrl-Z (byte 26) is read, as the reader reads nothing after it.
std::string FoldText(std::string_view bytes, const FoldOptions& options, FoldReport& report);
// The same fold written over `text` itself while every word's form is as long as its bytes
// or shorter (as in a list in UTF-8, whose letters outside ASCII take two bytes or more): a
// form is followed by carriage returns, which the reader drops, a blank by blanks, as long
// as the bytes they take the place of. Empty when every form fitted: `text` now reads as
// FoldText's text reads. Else the whole folded text as a copy (as FoldText's, not lowered;
// `text` is then written over up to the first form that did not fit).
std::optional<std::string> FoldTextInPlace(std::span<char> text, const FoldOptions& options,
                                           FoldReport& report);

// FoldTextInPlace and BuildEntriesFromText in one: the entries (and `index`) of `text`
// folded by `options`, which are those of the text FoldText makes; false as
// BuildEntriesFromText. Where the process may use more than one thread and the text has few
// bytes above 127 (at most one in 256), it is read while the transliterator is built: with
// its words of a byte above 127 blank, their forms read after (unless a carriage return
// before a letter could join a form to letters around it). Otherwise it is folded first, as
// FoldTextInPlace folds it.
bool BuildFoldedEntries(std::span<char> text, const FoldOptions& options, FoldReport& report,
                        platform::CompactStringList& entries, LetterIndex* index,
                        const TextReadOptions& plain = {});

// One word (UTF-8) folded by `rule` in ICU as a whole and lowered: what FoldText makes of the
// word. Empty when the word is skipped. For tests and for checks on whole lists.
std::string FoldWordByIcu(std::string_view word, FoldRule rule);

// Whether `bytes` begin as a compressed dictionary file that this program wrote: a first line
// of a flag byte with bit 7 set and a shared-prefix count of 0, then one or more of the letters
// a to z, then CR LF. A list in UTF-8 never begins so (the byte after a lead byte is no letter);
// one in ISO-8859-1 only with an accented first letter at 0xC0, 0xD0, 0xE0 or 0xF0 followed by
// lower-case a to z alone and CR LF.
bool IsWrittenCompressedFile(std::string_view bytes);

// Loads the plain word list `name` into `dic` folded: as LoadDicFile does (the same message
// when the file is missing, the same fields set), except that the file is read as plain text
// whatever its first byte (a list that begins with an accented letter or a byte-order mark is
// no compressed file) and folded first. A compressed file that this program wrote is loaded as
// it is (compressed_file in the report). Empty when the file was not loaded. `plain` says
// how the folded text is read (which word lengths, as LoadDicFileOfLengths keeps them).
std::optional<FoldReport> LoadFoldedDicFile(TDic& dic, const std::string& name,
                                            const FoldOptions& options,
                                            const TextReadOptions& plain = {});

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_WORD_FOLDING_H_
