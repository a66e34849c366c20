// The option base of both tools, in the process: getopt_long's rules from a table, the
// one-line usage errors, the help lines and the number parser.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/tool_main.h"

namespace tessellon::cli {
namespace {

// A command line of a small table: -n/--name VALUE, --flag, --from LIST (a missing value
// says "needs a LIST"), --format F, --rule[=R]; what it read, as text.
std::string Parse(std::vector<std::string> args) {
  // The handlers add to this text as the parser calls them, so it records the order the options
  // were handled in. The help and version marks and the operands are added after parsing, which is
  // why {"a", "--name=x", "b"} reads "name=x;[a][b]" although a comes first.
  std::string read;
  const Option table[] = {
      {"name", 'n', "VALUE", "a name.",
       [&](std::string_view v) { read += "name=" + std::string(v) + ";"; }},
      {"flag", 0, "", "a flag.", [&](std::string_view) { read += "flag;"; }},
      {"from", 0, "LIST", "", [&](std::string_view v) { read += "from=" + std::string(v) + ";"; },
       "a LIST"},
      {"format", 'f', "F", "",
       [&](std::string_view v) { read += "format=" + std::string(v) + ";"; }},
      {"rule", 0, "R", "", [&](std::string_view v) { read += "rule=" + std::string(v) + ";"; }, "",
       /*value_optional=*/true},
  };
  // The program's name takes the place of argv[0]. It has to go in before the pointers are
  // collected, since an insertion can move the strings they point into.
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must stay alive and unchanged until the
  // parser returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  // The closing null is what main's argv has too; the count passed on leaves it out.
  argv.push_back(nullptr);
  try {
    const ParsedLine line = ParseOptions(static_cast<int>(args.size()), argv.data(), table);
    if (line.help) read += "help;";
    if (line.version) read += "version;";
    for (const std::string& operand : line.operands) read += "[" + operand + "]";
    return read;
  } catch (const UsageError& error) {
    // An error replaces all that was read before it, so a case with a bad option expects the
    // message alone.
    return std::string("error: ") + error.what();
  }
}

TEST(OptionsTest, CommandLinesAndWhatTheyRead) {
  struct Case {
    std::vector<std::string> args;
    std::string read;
  };
  // A short option with a value takes the rest of its argument, so -nx gives x. A long name may be
  // cut to a prefix that fits one entry: --fo=1 can only be format, while --f=1 fits flag, from
  // and format and is refused with all three named.
  const Case cases[] = {
      {{"a", "--name=x", "b"}, "name=x;[a][b]"},
      {{"--name", "x", "--flag"}, "name=x;flag;"},
      {{"-nx", "-n", "y", "-fz"}, "name=x;name=y;format=z;"},
      {{"--na=x", "--fl"}, "name=x;flag;"},  // a prefix that names one option alone
      {{"--", "--flag", "-n"}, "[--flag][-n]"},
      {{"-", "a"}, "[-][a]"},
      {{"--name="}, "name=;"},
      {{"-h", "x"}, "help;[x]"},
      {{"--help", "--version"}, "help;version;"},
      {{"-V"}, "version;"},
      {{"--help=foo"}, "error: --help takes no value"},
      {{"--version=1"}, "error: --version takes no value"},
      {{"--flag=on"}, "error: --flag takes no value"},
      {{"--bogus"}, "error: unknown option '--bogus'"},
      {{"--bogus=1"}, "error: unknown option '--bogus'"},
      {{"-x"}, "error: unknown option '-x'"},
      {{"-nx", "-hqV"}, "error: unknown option '-q' in '-hqV'"},
      {{"-QUIT"}, "error: unknown option '-QUIT'"},
      {{"--f=1"}, "error: ambiguous option '--f' (could be --flag, --from, --format)"},
      {{"--fo=1"}, "format=1;"},
      {{"--name"}, "error: --name needs a value"},
      {{"-n"}, "error: -n needs a value"},
      {{"--from"}, "error: --from needs a LIST"},
      {{"--rule", "x"}, "rule=;[x]"},  // an optional value is never the next argument
      {{"--rule=de", "--ru"}, "rule=de;rule=;"},
      {{"--rule="}, "rule=;"},
  };
  for (const Case& c : cases) {
    std::ostringstream args;
    for (const std::string& arg : c.args) args << arg << ' ';
    EXPECT_EQ(Parse(c.args), c.read) << args.str();
  }
}

TEST(OptionsTest, HelpLinesAreWrappedUnderEightyColumns) {
  const Option table[] = {
      {"dic",
       'd',
       "FILE",
       "the dictionary to search, one that is named here in many words so "
       "that it takes three lines of the help at the least.",
       {}},
      {"a-very-long-option-name", 0, "VALUE", "short.", {}},
      {"hidden", 0, "", "", {}},
      {"fold", 0, "RULE", "folds.", {}, "", /*value_optional=*/true},
  };
  // The descriptions start after 22 columns. The first line of --dic ends at column 78, as the
  // next word would take it to 84. The option with the very long name fills 37 columns, so its
  // text starts on a line of its own. "hidden" has an empty description and is left out, and
  // --help and --version follow without being in the table.
  const std::string help = OptionHelp(table);
  EXPECT_EQ(help,
            "  -d, --dic FILE      the dictionary to search, one that is named here in many\n"
            "                      words so that it takes three lines of the help at the\n"
            "                      least.\n"
            "      --a-very-long-option-name VALUE\n"
            "                      short.\n"
            "      --fold[=RULE]   folds.\n"
            "  -h, --help          this text.\n"
            "  -V, --version       the version.\n");
  // The indent of 2 applies to every line but the first. "one two three" is 13 columns wide and
  // breaks before "three" at a width of 9, and the newline in the text forces a break of its own.
  EXPECT_EQ(WrapText("one two three\nfour", 2, 9), "one two\n  three\n  four\n");
  // A word wider than the limit is kept whole on its line, here 15 columns at a width of 5.
  EXPECT_EQ(WrapText("unbreakableword x", 0, 5), "unbreakableword\nx\n");
}

TEST(OptionsTest, NumbersAreWholeDecimalsInTheirRange) {
  EXPECT_EQ(ParseNumber("0", 0, 5), 0);
  EXPECT_EQ(ParseNumber("05", 0, 5), 5);
  EXPECT_EQ(ParseNumber("1024", 1, 1024), 1024);
  // The greatest 64-bit signed value is still read exactly; a number beyond it, such as the twenty
  // nines below, must give nullopt and not a wrapped value.
  EXPECT_EQ(ParseNumber("9223372036854775807", 0, 9223372036854775807LL), 9223372036854775807LL);
  for (const char* refused :
       {"", "-1", "+1", " 1", "1 ", "1x", "0x10", "1025", "1e3", "99999999999999999999"}) {
    EXPECT_EQ(ParseNumber(refused, 0, 1024), std::nullopt) << "'" << refused << "'";
  }
  EXPECT_EQ(ParseNumber("0", 1, 5), std::nullopt);
}

}  // namespace
}  // namespace tessellon::cli
