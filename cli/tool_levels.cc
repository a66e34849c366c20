#include "cli/tool_levels.h"

#include "cli/streams.h"
#include "cli/tool_main.h"

namespace tessellon::cli {

std::optional<dictionary::WordLevels> LoadToolLevels(const std::string& source) {
  if (source.empty()) return std::nullopt;
  try {
    return dictionary::WordLevels::Load(source);
  } catch (const dictionary::BadLevels& error) {
    throw ArgumentError(error.what());
  }
}

std::optional<dictionary::WordLevels> LoadToolLevelsBeside(const std::string& dictionary_file) {
  if (IsStreamInput(dictionary_file)) return std::nullopt;
  try {
    return dictionary::LoadLevelsBeside(dictionary_file);
  } catch (const dictionary::BadLevels& error) {
    throw ArgumentError(error.what());
  }
}

}  // namespace tessellon::cli
