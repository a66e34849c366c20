#ifndef TESSELLON_CLI_TOOL_LEVELS_H_
#define TESSELLON_CLI_TOOL_LEVELS_H_

// The word levels both tools work with (dictionary/word_levels.h): --levels SOURCE, or else
// the dictionary file's own levels beside it. A source that cannot be used is the user's to
// mend: ArgumentError with the reader's reason.

#include <optional>
#include <string>

#include "dictionary/dic.h"
#include "dictionary/word_levels.h"

namespace tessellon::cli {

// The levels of `source`; none when it is empty.
std::optional<dictionary::WordLevels> LoadToolLevels(const std::string& source);
// The levels beside the dictionary file `dictionary_file` (LevelsBeside), loaded as `dic`,
// when they are there; none for standard input or a pipe. Levels made for another dictionary
// are none too, said in a line on standard error (`program`'s).
std::optional<dictionary::WordLevels> LoadToolLevelsBeside(const std::string& dictionary_file,
                                                           const dictionary::TDic& dic,
                                                           const char* program);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_TOOL_LEVELS_H_
