/*
 * Hashes the words as VisitWords decodes them, so neither markers nor entry coding enter the hash.
 */
#include "dictionary/dic_digest.h"

#include <string_view>

#include "dictionary/dic.h"
#include "platform/sha256.h"

namespace tessellon::dictionary {

WordsDigest DigestOfWords(const TDic& dic, DigestedWords which) {
  platform::Sha256 sha;
  WordsDigest digest;
  dic.VisitWords([&](std::string_view word, bool mark_a, bool mark_b, bool) {
    if (which == DigestedWords::kSearched && (mark_a || mark_b)) return;
    sha.Update(word);
    // Without the separator, "ab", "c" and "a", "bc" would hash alike.
    sha.Update("\n");
    ++digest.words;
  });
  digest.sha256 = sha.HexDigest();
  return digest;
}

}  // namespace tessellon::dictionary
