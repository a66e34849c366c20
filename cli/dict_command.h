#ifndef TESSELLON_CLI_DICT_COMMAND_H_
#define TESSELLON_CLI_DICT_COMMAND_H_

// tessellon-dict's commands. Each lives in a file of its own (dict_convert.cc, dict_words.cc,
// dict_info.cc, dict_use.cc, dict_edit.cc for add, remove, mark and unmark) and reads its own
// command line on the option base (options.h); the tool's line (dict_tool.cc) picks the command by
// its name. A command's parse reads everything and checks what can be checked without a file, so
// that a usage error is found before anything is done; the run it returns does the work.

#include <unistd.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/fd_output.h"
#include "cli/options.h"
#include "platform/console_toolkit.h"
#include "platform/toolkit.h"

namespace tessellon::dictionary {
class TDic;
}  // namespace tessellon::dictionary

namespace tessellon::cli {

inline constexpr char kDictProgram[] = "tessellon-dict";

// A command read from its command line, ready to run: returns the exit status, throws what
// RunTool turns into a message.
using CommandRun = std::function<int()>;

struct DictCommand {
  std::string_view name;
  // What follows "tessellon-dict NAME" in the usage line: "IN OUT [--yes] ...".
  std::string_view usage;
  // What it does, for the help: paragraphs separated by "\n\n", wrapped to the help's width.
  std::string_view help;
  // Reads argv[1..argc) (argv[0] is the command's name). Throws UsageError.
  CommandRun (*parse)(const DictCommand& command, int argc, char** argv);
  // Help that several commands share (the editing commands' rules for WORDs), shown once
  // after the commands in the tool's help and after the command's own text in its help.
  std::string_view shared_help = {};
};

// The commands, in the order the help shows them.
std::span<const DictCommand> DictCommands();

// Reads tessellon-dict's whole command line (argv[0] the program): the command and its
// options, or the tool's own --help and --version. Throws UsageError.
CommandRun ParseDictCommandLine(int argc, char** argv);

// The help of one command: its usage line, its text, the exit statuses.
std::string CommandHelp(const DictCommand& command);

// What -h/--help and -V/--version ask of a command, when `line` asks for either.
std::optional<CommandRun> HelpOrVersion(const DictCommand& command, const ParsedLine& line);

// Standard output through one buffer: a range of a million words prints in one go. Flush
// reports a failing write: an input/output error, or a closed pipe, which ends the tool
// quietly.
class DictOutput {
 public:
  DictOutput& operator<<(std::string_view s) {
    out_.Write(s);
    return *this;
  }
  DictOutput& operator<<(std::size_t n) { return *this << std::string_view(std::to_string(n)); }
  void Flush() { out_.Flush(); }

 private:
  FdOutput out_{STDOUT_FILENO, TerminalEncoding::Bytes(), /*immediate=*/false};
};

// The console toolkit, installed while it lives: the dictionary module's questions and
// messages go to the terminal, each message beginning with the program's name.
class CommandToolkit {
 public:
  explicit CommandToolkit(bool assume_yes) : toolkit_(assume_yes), installed_(Prefixed(toolkit_)) {}
  // How many questions were answered No.
  int declined() const { return toolkit_.declined(); }

 private:
  static platform::ConsoleToolkit& Prefixed(platform::ConsoleToolkit& toolkit) {
    toolkit.set_prefix(std::string(kDictProgram) + ": ");
    return toolkit;
  }
  platform::ConsoleToolkit toolkit_;
  platform::ScopedToolkit installed_;
};

// The commands, each defined in its own file.
extern const DictCommand kConvertCommand;
extern const DictCommand kWordsCommand;
extern const DictCommand kInfoCommand;
extern const DictCommand kAddCommand;
extern const DictCommand kRemoveCommand;
extern const DictCommand kMarkCommand;
extern const DictCommand kUnmarkCommand;
extern const DictCommand kUseCommand;

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_DICT_COMMAND_H_
