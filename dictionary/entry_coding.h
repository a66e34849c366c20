#ifndef TESSELLON_DICTIONARY_ENTRY_CODING_H_
#define TESSELLON_DICTIONARY_ENTRY_CODING_H_

// (The file-top block describing the entry bytes field by field goes here.)

#include <cstdint>
#include <string>
#include <string_view>

namespace tessellon::dictionary {

inline constexpr unsigned char kCoderBit = 0x80;
inline constexpr unsigned char kMarkABit = 0x40;
inline constexpr unsigned char kMarkBBit = 0x20;
inline constexpr unsigned char kMarkCBit = 0x10;
inline constexpr unsigned char kCountMask = 0x0F;
inline constexpr int kMaxSharedPrefix = 15;

// Codes `Word` against the word before it in the list.
std::string EncodeEntry(std::string_view Prev, std::string_view Word, bool MarkA, bool MarkB,
                        bool MarkC);

// Decodes `Entry` against the decoded word of the entry before it. An empty entry gives an
// empty word and clear marks.
void DecodeEntry(std::string_view Prev, std::string_view Entry, bool& MarkA, bool& MarkB,
                 bool& MarkC, std::string& Word);

// The next word (maximal run of a..z) of the lowered `Line` at or after `Pos` (counted from
// 1); moves `Pos` past it, and sets it to 0 when no word is left.
void NextTextWord(std::string_view Line, std::int32_t& Pos, std::string& Word);

// The character with bit 0x20 set: 'A'..'Z' become 'a'..'z'.
char LowerLetter(char c);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_ENTRY_CODING_H_
