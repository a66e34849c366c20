#ifndef TESSELLON_TESTS_SUPPORT_FILE_MODELS_H_
#define TESSELLON_TESTS_SUPPORT_FILE_MODELS_H_

// Plain models of the two dictionary file forms, written from their rules and nothing else,
// against which the tests and the fuzzing harnesses hold the readers.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessellon::testing {

// The lines of a compressed file: split at CR LF, a lone LF and a lone CR, the data ending at
// a byte 0, no empty line for a break at the very end. The views point into `data`.
std::vector<std::string_view> CompressedFileLines(std::string_view data);

// The words of a plain text: the runs of letters, A to Z lowered; a CR dropped (the letters
// on either side of it join), a byte 26 (Ctrl-Z) the end of the text, every other byte a
// separator.
std::set<std::string> PlainTextWords(std::string_view text);

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_FILE_MODELS_H_
