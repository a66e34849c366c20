/*
 * Turns the outcomes of the word-level readers into what a command line needs: nullopt to go on
 * without levels, or an ArgumentError in place of BadLevels.
 */
#include "cli/tool_levels.h"

#include "cli/streams.h"
#include "cli/tool_main.h"
#include "platform/shown_text.h"

namespace tessellon::cli {

std::optional<dictionary::WordLevels> LoadToolLevels(const std::string& source) {
  if (source.empty()) return std::nullopt;
  try {
    return dictionary::WordLevels::Load(source);
  } catch (const dictionary::BadLevels& error) {
    // Only BadLevels is translated; an exception of another type passes through unchanged.
    throw ArgumentError(error.what());
  }
}

std::optional<dictionary::WordLevels> LoadToolLevelsBeside(const std::string& dictionary_file,
                                                           const dictionary::TDic& dic,
                                                           const char* program) {
  if (IsStreamInput(dictionary_file)) return std::nullopt;
  std::optional<dictionary::WordLevels> levels;
  try {
    levels = dictionary::LoadLevelsBeside(dictionary_file);
  } catch (const dictionary::BadLevels& error) {
    throw ArgumentError(error.what());
  }
  // Compares against the words in `dic`, so the dictionary must be loaded before this call. Absent
  // levels skip the test and are returned as nullopt below.
  if (levels && !dictionary::LevelsFitDictionary(*levels, dic)) {
    Say(program, "warning: " + platform::ShownText(dictionary::LevelsBeside(dictionary_file)) +
                     " was made for another dictionary: ignored");
    // tessellon-search, run with --max-level or --best, then ends with a UsageError after this
    // warning.
    return std::nullopt;
  }
  return levels;
}

}  // namespace tessellon::cli
