#ifndef TESSELLON_CLI_DICT_EDIT_H_
#define TESSELLON_CLI_DICT_EDIT_H_

#include <string>
#include <string_view>
#include <vector>

namespace tessellon::cli {

// tessellon-dict's editing commands: add, remove, mark and unmark.
bool IsEditCommand(std::string_view command);

// Runs one of them with the arguments that follow the command's name and returns the exit
// status. Throws UsageError for bad usage, and lets platform::IoError through.
int RunEditCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_DICT_EDIT_H_
