#ifndef TESSELLON_CLI_OPTIONS_H_
#define TESSELLON_CLI_OPTIONS_H_

// The option base of both tools: a command line read by getopt_long's rules from a table of
// options, and the help lines of that table.
//
// The rules: options and operands in any order; "--" ends the options; a long option's value
// follows it as "--opt=value" or as the next argument, a short one's as "-ovalue" or the next
// argument; short options bundle ("-ut2"); a long option may be cut to any prefix that names
// one option alone; "-" is an operand. -h/--help and -V/--version belong to every command
// line. A wrong command line throws UsageError with a one-line message.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessellon::cli {

// One option of a command line.
struct Option {
  // The long name, without "--".
  std::string_view name;
  // The short form's letter, or 0 for none. 'h' and 'V' are taken by --help and --version.
  char letter = 0;
  // The name of the value in the help ("FILE"); empty when the option takes no value.
  std::string_view value;
  // What the option does, for the help: one paragraph, wrapped to the help's width (a '\n'
  // starts a new line). Empty: the option is not shown.
  std::string_view help;
  // Called with the option's value (empty for an option without one) as it is read, in the
  // order given; throws UsageError for a value it cannot take.
  std::function<void(std::string_view value)> apply;
  // What a missing value's message says the option needs ("a LIST"); empty: "a value".
  std::string_view needs = {};
  // The value may be left out: given only as "--opt=value" (the next argument is never
  // taken), shown as "--opt[=VALUE]"; apply gets "" without one. Long options only.
  bool value_optional = false;
};

// What a command line asked for besides its options.
struct ParsedLine {
  bool help = false;     // -h or --help was given
  bool version = false;  // -V or --version was given
  std::vector<std::string> operands;
};

// Reads argv[1..argc) by the rules above; argv[0] is the program's or the command's name.
// getopt_long may permute argv. Throws UsageError.
ParsedLine ParseOptions(int argc, char** argv, std::span<const Option> options);

// The help lines of `options`, then of --help and --version:
//   "  -d, --dic FILE      the dictionary to search ..."
// each line under 80 columns.
std::string OptionHelp(std::span<const Option> options);

// `text` wrapped at blanks into lines of at most `width` columns, every line after the first
// (and every line after a '\n' in `text`) indented by `indent` blanks. Each line ends in '\n'.
std::string WrapText(std::string_view text, std::size_t indent, std::size_t width);

// A whole decimal number from `min` to `max`, or nothing (a sign, blanks or any other
// character besides the digits is refused).
std::optional<long long> ParseNumber(std::string_view text, long long min, long long max);

// The widest line the help texts may have.
inline constexpr std::size_t kHelpWidth = 79;

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_OPTIONS_H_
