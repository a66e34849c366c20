#ifndef TESSELLON_DICTIONARY_ENTRY_CODING_H_
#define TESSELLON_DICTIONARY_ENTRY_CODING_H_

// The dictionary's words are held, in alphabetical order, as prefix-compressed entries: each
// entry is coded against the word before it and stores only what differs.
//
// Entry (one word):
//
//   byte 0      flag byte
//                 bit 7 (0x80)  set in every entry EncodeEntry makes; a file whose first byte
//                               has it is a compressed dictionary file. Decoding ignores it.
//                 bit 6 (0x40)  MarkA  per-word markers: the dictionary never sets them,
//                 bit 5 (0x20)  MarkB  they only travel in compressed files; the search
//                 bit 4 (0x10)  MarkC  passes over words with MarkA or MarkB
//                 bits 3-0      shared-prefix count, 0..15: leading letters taken from the
//                               previous word
//   bytes 1..   suffix: the word's letters after the shared prefix, 'a'..'z'
//
//   word = first min(count, |prev|) letters of prev + suffix
//
// The first entry of a list, and the first entry of every first letter, has count 0 and so
// decodes against the empty word: the letter index starts its walks there. A word sharing
// more than 15 letters with its predecessor stores its letters from the 16th on. No entry of
// a list the dictionary builds contains the bytes 0, 10, 13 or 26, so entries can be stored
// one per line.
//
// Compressed dictionary file: the entries in list order, each followed by CR LF; no header.
// The reader splits at CR LF, lone LF and lone CR, stops at a byte 0, and drops the line
// break at the very end. The reader (ReadCompressedEntries in dic_file.h) decodes each line
// against the word of the line before it and keeps an entry only when its word is non-empty,
// all of 'a'..'z' and in ascending order. An empty line (which stands for nothing), a flag
// byte alone with count 0, any other byte in the word, a word out of order or a repeat is
// skipped and counted; when words are out of order, the longest ascending run is kept, so a
// misplaced entry costs only itself. A kept entry is re-coded against the word kept before it
// when its bytes would decode differently there (after a skipped line), so every intact
// entry keeps its word and markers. A file whose entries are all sound is kept byte for byte.
//
// Plain-text word file (input only): lines end at LF (a CR before it is part of the break);
// any other CR is dropped from its line; a byte 26 ends the text. A..Z are lowered and the
// words are the maximal runs of 'a'..'z'; every other byte separates words.
//
// Text export: each word in full, in list order, followed by CR LF.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace tessellon::dictionary {

inline constexpr unsigned char kCoderBit = 0x80;
inline constexpr unsigned char kMarkABit = 0x40;
inline constexpr unsigned char kMarkBBit = 0x20;
inline constexpr unsigned char kMarkCBit = 0x10;
inline constexpr unsigned char kCountMask = 0x0F;
inline constexpr int kMaxSharedPrefix = 15;

// The letters of a stored word: lowercase a to z.
inline bool IsWordLetter(char c) { return platform::IsAsciiLower(c); }

// Number of leading bytes `a` and `b` share, at most kMaxSharedPrefix.
std::size_t SharedPrefixCount(std::string_view a, std::string_view b);

// The one coder of an entry: makes `entry` the flag byte of `count` shared letters (0..15)
// and the marker bits `marks` (kMarkABit | kMarkBBit | kMarkCBit), then the letters of `word`
// after the first `count`. EncodeEntry and the entry list builder code through it.
// REQUIRES: count <= word.size().
// The form that writes the 1 + word.size() - count bytes of the entry at `out` and returns
// the end of them serves a reader that writes its entries in place.
inline char* CodeEntry(std::size_t count, unsigned char marks, std::string_view word, char* out) {
  *out++ = static_cast<char>(kCoderBit | (marks & (kMarkABit | kMarkBBit | kMarkCBit)) |
                             (count & kCountMask));
  const std::string_view suffix = word.substr(count);
  std::memcpy(out, suffix.data(), suffix.size());
  return out + suffix.size();
}
inline void CodeEntry(std::size_t count, unsigned char marks, std::string_view word,
                      std::string& entry) {
  entry.resize(1 + word.size() - count);
  CodeEntry(count, marks, word, entry.data());
}

// The marker bits of the three markers.
inline unsigned char MarkBits(bool MarkA, bool MarkB, bool MarkC) {
  return static_cast<unsigned char>((MarkA ? kMarkABit : 0) | (MarkB ? kMarkBBit : 0) |
                                    (MarkC ? kMarkCBit : 0));
}

// Codes `Word` against the word before it in the list.
std::string EncodeEntry(std::string_view Prev, std::string_view Word, bool MarkA, bool MarkB,
                        bool MarkC);

// Decodes `Entry` against the decoded word of the entry before it. An empty entry gives an
// empty word and clear marks.
void DecodeEntry(std::string_view Prev, std::string_view Entry, bool& MarkA, bool& MarkB,
                 bool& MarkC, std::string& Word);

// Decodes `entry` in place: `word` holds the previous word on entry and the entry's word on
// return. Returns the flag byte (0 for an empty entry, which leaves `word` empty).
unsigned char DecodeEntryInPlace(std::string_view entry, std::string& word);

// The next word (maximal run of a..z) of the lowered `Line` at or after `Pos` (counted from
// 1); moves `Pos` past it, and sets it to 0 when no word is left. With `Line` empty or `Pos`
// 0 (or below) it returns an empty word and leaves `Pos` as it is.
void NextTextWord(std::string_view Line, std::int32_t& Pos, std::string& Word);

// The character with bit 0x20 set: 'A'..'Z' become 'a'..'z'.
char LowerLetter(char c);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_ENTRY_CODING_H_
