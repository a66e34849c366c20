// tessellon-dict's own line: the command by its name, the tool's help and version.
#include <string>
#include <string_view>

#include "cli/dict_command.h"
#include "cli/tool_main.h"
#include "platform/shown_text.h"
#include "platform/version.h"

namespace tessellon::cli {
namespace {

constexpr std::string_view kIntro =
    "Works on Tessellon dictionary files: the compressed form (one entry per line, each word "
    "with the markers A, B and C), or any plain text, whose words (runs of the letters a to z, "
    "in either case) are sorted, freed of repeats and compressed while it is loaded. The "
    "search passes over words marked A or B.";

constexpr char kExitStatus[] =
    "Exit status:\n"
    "  0    done\n"
    "  1    input/output error, a damaged FILE left as it is, a FILE locked too\n"
    "       long, or nothing written because the overwrite question was declined\n"
    "  2    bad usage, a word refused, or a file that does not exist\n";

// CommandBlock subtracts the length of two blanks plus the name from this in unsigned arithmetic,
// so a command name may have at most 9 letters: "convert" gives 11 - 9 = 2 blanks, while 10
// letters would wrap round to a huge count and make append throw.
constexpr std::size_t kCommandColumn = 11;  // "  convert  "

// `text`'s paragraphs, the first line beginning at `column` (which the caller has filled), the
// others and every later paragraph's indented to it; at column 0 a blank line between them.
std::string Paragraphs(std::string_view text, std::size_t column) {
  std::string out;
  std::size_t at = 0;
  // The last paragraph finds no "\n\n", so its end is the text's size and at moves past it: in
  // "ab\n\ncd" the pieces start at 0 and 4, then at is 8 > 6. An empty text still takes one pass
  // and gives a bare line feed from WrapText.
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find("\n\n", at), text.size());
    if (at > 0) {
      if (column == 0) out += '\n';  // a paragraph of its own, not under a command
      out.append(column, ' ');
    }
    out += WrapText(text.substr(at, end - at), column, kHelpWidth);
    at = end + 2;
  }
  return out;
}

std::string CommandBlock(const DictCommand& command) {
  std::string block = "  " + std::string(command.name);
  block.append(kCommandColumn - block.size(), ' ');
  return block + Paragraphs(command.help, kCommandColumn);
}

std::string UsageLine(const DictCommand& command, bool first) {
  return std::string(first ? "Usage: " : "  or:  ") + kDictProgram + " " +
         std::string(command.name) + " " + std::string(command.usage) + "\n";
}

std::string ToolHelp() {
  std::string help;
  bool first = true;
  for (const DictCommand& command : DictCommands()) {
    help += UsageLine(command, first);
    first = false;
  }
  help += std::string("  or:  ") + kDictProgram + " COMMAND --help\n";
  help += std::string("  or:  ") + kDictProgram + " --help | --version\n";
  help += '\n';
  help += WrapText(kIntro, 0, kHelpWidth);
  help += "\nCommands:\n";
  std::string_view shared;
  for (const DictCommand& command : DictCommands()) {
    help += CommandBlock(command);
    // The last non-empty shared_help is kept and printed once below all commands, so commands that
    // carry one must carry the same text; of two different ones only the later would show here.
    if (!command.shared_help.empty()) shared = command.shared_help;
  }
  if (!shared.empty()) {
    help += '\n';
    help += Paragraphs(shared, 0);
  }
  help += "\n";
  help += WrapText(
      "Options go before or after the operands; -- ends them. Each command's own help: "
      "tessellon-dict COMMAND --help.",
      0, kHelpWidth);
  help += "\n";
  help += kExitStatus;
  return help;
}

// Nothing is printed yet: the text moves into the returned closure and is written when the caller
// runs it, so parsing stays free of output. Status 0 is returned only after Flush has come back.
CommandRun Print(std::string text) {
  return [text = std::move(text)] {
    DictOutput out;
    out << text;
    out.Flush();
    return 0;
  };
}

CommandRun Version() {
  return Print(std::string(kDictProgram) + " " + platform::kVersion + "\n" +
               platform::kVersionNotice);
}

// The match is exact, case included. The pointer stays good for the rest of the run, as it points
// into the static vector of DictCommands, which is not changed after it is built.
const DictCommand* FindCommand(std::string_view name) {
  for (const DictCommand& command : DictCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string KnownCommands() {
  std::string known;
  for (const DictCommand& command : DictCommands()) {
    known += (known.empty() ? "" : ", ") + std::string(command.name);
  }
  return known;
}

}  // namespace

// The order here is the order of the help and of KnownCommands. The commands are defined in other
// files, whose initialization order is unspecified, so kAll takes just their addresses and the
// copies are made on the first call instead of at program start.
std::span<const DictCommand> DictCommands() {
  static const DictCommand* const kAll[] = {&kConvertCommand, &kWordsCommand, &kAddCommand,
                                            &kRemoveCommand,  &kMarkCommand,  &kUnmarkCommand,
                                            &kUseCommand,     &kInfoCommand};
  static const std::vector<DictCommand> commands = [] {
    std::vector<DictCommand> all;
    for (const DictCommand* command : kAll) all.push_back(*command);
    return all;
  }();
  return commands;
}

std::string CommandHelp(const DictCommand& command) {
  std::string help = UsageLine(command, true) + "\n" + CommandBlock(command);
  if (!command.shared_help.empty()) {
    help += '\n';
    help += Paragraphs(command.shared_help, 0);
  }
  return help + "\n" + kExitStatus;
}

// --help wins when both are given, and an empty result tells the command's parser to go on.
// Parsers call this before they check operands, so that "words --help" works without a FILE.
std::optional<CommandRun> HelpOrVersion(const DictCommand& command, const ParsedLine& line) {
  if (line.help) return Print(CommandHelp(command));
  if (line.version) return Version();
  return std::nullopt;
}

CommandRun ParseDictCommandLine(int argc, char** argv) {
  // The tool's own options come before the command: those that begin with '-'.
  int command_at = 1;
  // The loop stops at the first argument that is a command name or a lone "-"; an empty argument
  // stops it too, since its first char is the terminating zero.
  while (command_at < argc && argv[command_at][0] == '-' &&
         std::string_view(argv[command_at]) != "-") {
    ++command_at;
  }
  // Passing command_at as the argument count hides the command and its options from this scan. In
  // "tessellon-dict --version words f" command_at is 2, so just --version is read; other options
  // before the command are refused, as the table is empty.
  const ParsedLine own = ParseOptions(command_at, argv, {});
  if (own.help) return Print(ToolHelp());
  if (own.version) return Version();
  if (command_at == argc) throw UsageError("no command given");
  const std::string_view name = argv[command_at];
  // "help" is handled before the table lookup because it is no entry of DictCommands. It takes at
  // most one name: "help use x" has an argument at command_at + 2 and is refused.
  if (name == "help") {
    if (command_at + 1 == argc) return Print(ToolHelp());
    const DictCommand* command = FindCommand(argv[command_at + 1]);
    if (command == nullptr || command_at + 2 < argc) {
      throw UsageError("help takes one of the commands: " + KnownCommands());
    }
    return Print(CommandHelp(*command));
  }
  const DictCommand* command = FindCommand(name);
  if (command == nullptr) {
    throw UsageError("unknown command '" + platform::ShownText(name) +
                     "' (known: " + KnownCommands() + ")");
  }
  // The command's name becomes argv[0] of the shortened line, the place getopt_long skips as the
  // program's name. For "tessellon-dict words f" the parser gets a count of 2: "words" and "f".
  return command->parse(*command, argc - command_at, argv + command_at);
}

}  // namespace tessellon::cli
