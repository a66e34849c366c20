#ifndef TESSELLON_DICTIONARY_DIC_DIGEST_H_
#define TESSELLON_DICTIONARY_DIC_DIGEST_H_

// What names a dictionary's words in the files made for it (a search certificate, the levels
// beside it): the SHA-256 of the words in the dictionary's order, each followed by a line
// feed, and their number. Any other dictionary, or the same file after an edit, gives
// another digest.

#include <cstdint>
#include <string>

namespace tessellon::dictionary {

class TDic;

struct WordsDigest {
  std::uint64_t words = 0;
  std::string sha256;  // 64 small hexadecimal digits

  bool operator==(const WordsDigest&) const = default;
};

// Which words a digest takes: those a search takes (without MarkA and MarkB), or all.
enum class DigestedWords { kSearched, kAll };

WordsDigest DigestOfWords(const TDic& dic, DigestedWords which);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_DIGEST_H_
