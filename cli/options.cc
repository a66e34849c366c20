/*
 * Parses command lines with getopt_long from a table of Option entries and lays out help text from
 * the same entries. ParseOptions builds a GetoptTable, runs the handler of each option as it is
 * met and gathers the rest as operands; a refused argument becomes a UsageError that Refusal words
 * from getopt's globals. Those globals belong to the whole process, so two parses must not overlap
 * and a handler must not start another.
 */
#include "cli/options.h"

#include <getopt.h>

#include <charconv>
#include <string>
#include <system_error>

#include "cli/tool_main.h"
#include "platform/shown_text.h"

namespace tessellon::cli {
namespace {

// getopt_long's value for an option without a letter: beyond every char.
constexpr int kFirstLongOnly = 256;

// The table that getopt_long reads, with --help and --version added.
struct GetoptTable {
  std::string letters = ":";  // ':' first: a missing value is told apart from an unknown option
  // Owns the strings that the entries of longs point to. A copy of the table would still point
  // into the original's names, so it is built in place and not copied.
  std::vector<std::string> names;
  std::vector<struct option> longs;
  std::vector<int> values;  // getopt_long's return for each of `options`

  explicit GetoptTable(std::span<const Option> options) {
    names.reserve(options.size() + 2);
    for (std::size_t i = 0; i < options.size(); ++i) {
      const Option& option = options[i];
      // The cast keeps letters within 1 to 255, clear of getopt_long's -1 and of the long-only
      // values: the third option, index 2, without a letter gets 256 + 2 = 258.
      const int value = option.letter != 0 ? static_cast<unsigned char>(option.letter)
                                           : kFirstLongOnly + static_cast<int>(i);
      values.push_back(value);
      if (option.letter != 0) {
        letters += option.letter;
        if (!option.value.empty()) letters += ':';
      }
      names.emplace_back(option.name);
    }
    // h and V are taken here and caught by ParseOptions before it looks at the table, so no Option
    // may use them as its letter.
    letters += "hV";
    names.emplace_back("help");
    names.emplace_back("version");
    // A second pass, because names must be complete before c_str() is taken: growing the vector
    // could move the short strings and leave the pointers dangling.
    for (std::size_t i = 0; i < options.size(); ++i) {
      const int takes = options[i].value.empty()    ? no_argument
                        : options[i].value_optional ? optional_argument
                                                    : required_argument;
      longs.push_back({names[i].c_str(), takes, nullptr, values[i]});
    }
    longs.push_back({names[options.size()].c_str(), no_argument, nullptr, 'h'});
    longs.push_back({names[options.size() + 1].c_str(), no_argument, nullptr, 'V'});
    // getopt_long needs this all-zero entry to find the end of the table; NameOf stops before it,
    // as names has no counterpart.
    longs.push_back({nullptr, 0, nullptr, 0});
  }

  // The long name of getopt_long's value `value`, or nullptr.
  const std::string* NameOf(int value) const {
    for (std::size_t i = 0; i + 1 < longs.size(); ++i) {
      if (longs[i].val == value) return &names[i];
    }
    return nullptr;
  }
};

// A refused short option as the user wrote it: it may sit in a bundle that optind has not
// passed yet.
std::string RefusedShortOption(int argc, char** argv, int letter) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') continue;
    // The search starts behind the dash, and the first argument that holds the letter wins. A
    // refused q in "-xq" is found at 2 and reported as '-q' in '-xq'; at 1 the whole argument is
    // quoted.
    const std::size_t at = arg.find(static_cast<char>(letter), 1);
    if (at == std::string_view::npos) continue;
    if (at == 1)
      return "'" + platform::ShownText(arg) + "'";  // "-IT": most likely a WORD meant after --
    return std::string("'-") + platform::ShownText(std::string(1, static_cast<char>(letter))) +
           "' in '" + platform::ShownText(arg) + "'";
  }
  return "'-" + platform::ShownText(std::string(1, static_cast<char>(letter))) + "'";
}

// The argument getopt_long has just read: the one before optind.
std::string_view LastArgument(char** argv) { return optind > 1 ? argv[optind - 1] : ""; }

// The message for an argument that getopt_long refused.
std::string Refusal(int argc, char** argv, const GetoptTable& table) {
  const std::string_view last = LastArgument(argv);
  const bool long_form = last.starts_with("--");
  if (optopt != 0) {
    // A known option's value: a long one given "=value" that takes none. A known letter is
    // never refused on its own.
    const std::string* name = table.NameOf(optopt);
    if (name != nullptr && long_form) return "--" + *name + " takes no value";
    return "unknown option " + RefusedShortOption(argc, argv, optopt);
  }
  // With optopt at 0 the argument is a long option that is unknown or ambiguous. The name is cut
  // at "=" so that the value does not spoil the prefix comparison.
  const std::string_view given = last.substr(0, last.find('='));
  std::string matches;
  int count = 0;
  for (const std::string& name : table.names) {
    // getopt_long accepts any unique prefix, so several matches mean ambiguity. With the table of
    // the words command, "--ma" matches --max, --marked and --max-level.
    if (("--" + name).starts_with(given)) {
      matches += (count++ == 0 ? "--" : ", --") + name;
    }
  }
  if (count > 1) {
    return "ambiguous option '" + platform::ShownText(given) + "' (could be " + matches + ")";
  }
  return "unknown option '" + platform::ShownText(given) + "'";
}

}  // namespace

ParsedLine ParseOptions(int argc, char** argv, std::span<const Option> options) {
  const GetoptTable table(options);
  ParsedLine parsed;
  opterr = 0;
  optind = 0;  // a fresh scan: getopt_long keeps state between command lines
  for (;;) {
    const int got = getopt_long(argc, argv, table.letters.c_str(), table.longs.data(), nullptr);
    if (got == -1) break;
    if (got == '?') throw UsageError(Refusal(argc, argv, table));
    // The leading ':' in letters makes getopt_long return this for a missing value, with the
    // option's value in optopt. That finds both the long name and the option's own wording of what
    // it needs.
    if (got == ':') {
      const std::string* name = table.NameOf(optopt);
      const bool long_form = LastArgument(argv).starts_with("--");
      std::string_view needs = "a value";
      for (std::size_t i = 0; i < options.size(); ++i) {
        if (table.values[i] == optopt && !options[i].needs.empty()) needs = options[i].needs;
      }
      throw UsageError((long_form && name != nullptr
                            ? "--" + *name
                            : std::string("-") + static_cast<char>(optopt)) +
                       " needs " + std::string(needs));
    }
    // The scan goes on after --help and --version, so a bad option later on the line still throws.
    if (got == 'h') {
      parsed.help = true;
      continue;
    }
    if (got == 'V') {
      parsed.version = true;
      continue;
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (table.values[i] != got) continue;
      // Handlers run in the order of the line, so for one that simply stores its value the last
      // use wins. An option without a value, or with an optional one left out, has a null optarg,
      // from which no string_view may be made.
      if (options[i].apply) options[i].apply(optarg != nullptr ? optarg : "");
      break;
    }
  }
  // getopt_long normally moves operands behind the options within argv itself, so they all start
  // at optind by now, with a "--" already passed over.
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
  return parsed;
}

// Fills lines greedily, collapses runs of blanks, keeps the text's own line feeds and always ends
// with one. Columns are counted in bytes.
std::string WrapText(std::string_view text, std::size_t indent, std::size_t width) {
  std::string out;
  std::size_t column = indent;  // the first line's start is the caller's
  bool line_empty = true;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    std::size_t word_at = 0;
    while ((word_at = line.find_first_not_of(' ', word_at)) != std::string_view::npos) {
      const std::size_t word_end = std::min(line.find(' ', word_at), line.size());
      const std::string_view word = line.substr(word_at, word_end - word_at);
      // The 1 is the blank before the word. With indent 2 and width 10, "aaaa bbbb" stands at
      // column 6 after the first word, and 6 + 1 + 4 = 11 breaks the line. A word too long for any
      // line stays whole on its own, since an empty line is never broken.
      if (!line_empty && column + 1 + word.size() > width) {
        out += '\n';
        out.append(indent, ' ');
        column = indent;
        line_empty = true;
      }
      if (!line_empty) {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
      line_empty = false;
      word_at = word_end;
    }
    out += '\n';
    // Leaving before the indent is appended keeps stray blanks from following the final line feed.
    if (end == text.size()) break;
    out.append(indent, ' ');
    column = indent;
    line_empty = true;
    at = end + 1;
  }
  return out;
}

std::string OptionHelp(std::span<const Option> options) {
  constexpr std::size_t kTextColumn = 22;
  const auto line = [](char letter, std::string_view name, std::string_view value,
                       std::string_view help, bool value_optional = false) {
    std::string left = "  ";
    left += letter != 0 ? std::string("-") + letter + ", " : std::string("    ");
    left += "--";
    left += name;
    if (!value.empty()) {
      left += value_optional ? "[=" : " ";
      left += value;
      if (value_optional) left += ']';
    }
    // At least two blanks separate the columns: a left part of 20 chars is padded to 22, while one
    // of 21 puts its help on the next line.
    if (left.size() + 1 >= kTextColumn) {
      left += '\n';
      left.append(kTextColumn, ' ');
    } else {
      left.append(kTextColumn - left.size(), ' ');
    }
    return left + WrapText(help, kTextColumn, kHelpWidth);
  };
  std::string out;
  for (const Option& option : options) {
    // Options with an empty help are left out; the words command leaves its own empty and
    // describes them in the command's help text.
    if (!option.help.empty()) {
      out += line(option.letter, option.name, option.value, option.help, option.value_optional);
    }
  }
  out += line('h', "help", "", "this text.");
  out += line('V', "version", "", "the version.");
  return out;
}

std::optional<long long> ParseNumber(std::string_view text, long long min, long long max) {
  // from_chars would accept a minus sign, so the first char must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  long long value = 0;
  const char* const end = text.data() + text.size();
  const std::from_chars_result got = std::from_chars(text.data(), end, value);
  // Overflow shows in ec and trailing text in ptr: "12x" stops before the x and is refused. For a
  // range of 0 to 255, "300" parses but fails the bound, while "007" gives 7.
  if (got.ec != std::errc() || got.ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace tessellon::cli
