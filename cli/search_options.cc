/*
 * Turns the search tool's command line into SearchOptions and an action, and builds the tool's
 * help text. One table of options serves both: ParseOptions calls its entries' lambdas, which
 * store each value as it is read, and OptionHelp lists the same entries. A fault in a single value
 * is thrown from its lambda at once, while the tests between options wait in CheckSearchOptions
 * until the whole line is read, so the order in which options were given does not matter to them.
 * ParseSearchArguments runs these steps in turn and lets a UsageError from either pass to its
 * caller.
 */
#include "cli/search_options.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/tool_main.h"
#include "dictionary/word_levels.h"
#include "platform/shown_text.h"

namespace tessellon::cli {
namespace {

// Goes into the help unwrapped, so a new form has to be kept within the help's width by hand.
// SearchHelp counts on the last '\n': the one it adds makes a blank line.
constexpr char kUsage[] =
    "Usage: tessellon-search [OPTION]... WORD...\n"
    "  or:  tessellon-search [OPTION]... --all N\n"
    "  or:  tessellon-search --double [--repeats] [OPTION]... WORD...\n"
    "  or:  tessellon-search --double [--repeats] [OPTION]... --all N\n"
    "  or:  tessellon-search --rows M [--repeats] [OPTION]... WORD... | --all N\n"
    "  or:  tessellon-search --pattern P [--double] [OPTION]...\n"
    "  or:  tessellon-search --include WORD [OPTION]... [WORD... | --all N]\n"
    "  or:  tessellon-search --cube [--distinct] [OPTION]... WORD... | --all N\n"
    "  or:  tessellon-search --check-certificates CERT... [--output MERGED]\n"
    "  or:  tessellon-search --estimate [OPTION]... --all N | --pattern P\n";

// Paragraphs, each wrapped to the help's width.
constexpr std::string_view kIntro =
    "Prints every symmetric word square whose first row, and so first column, is WORD: the "
    "report the window shows, line for line, with the squares numbered in the order found and "
    "the run time at the end. Several WORDs are searched one after the other, each with the "
    "output a run of its own gives, the dictionary loaded once. A WORD - stands for the lines "
    "of standard input, each a WORD (lines with nothing on them are none).";

// One element is one paragraph: SearchHelp wraps each by itself and puts a blank line before it,
// so a new paragraph is a new element, not a '\n' within one.
constexpr std::string_view kAfterOptions[] = {
    "--format squares and count, --all, --from, --to, --shard, --positions, --double, "
    "--rows, --pattern, --include, --distinct, --cube and --best need the fast engine. --rows, "
    "--pattern, --include, --distinct and --cube write the squares form (the default for them) "
    "or count; --format report is the symmetric and double squares' report.",
    "WORD is read in the terminal's encoding (the locale) and counts one character per letter. "
    "Every character must be in Latin-1 (U+0000 to U+00FF): a word with any other character is "
    "refused. The output is written in the terminal's encoding. In the C or POSIX locale bytes "
    "are taken and printed as they are.",
    "The output streams: on a terminal square by square, into a file or pipe at least every "
    "second.",
    "SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the run as the window's Stop panel does: the "
    "squares found so far are written, in order and in whole lines, and a report gets its "
    "closing lines. Standard error says which signal stopped the run and that the output is "
    "incomplete; with --all it names the first word whose output is not whole, to go on from "
    "with --from (drop that word's lines from the output first). A second signal does not cut "
    "the output short.",
};

// Laid out by hand in two columns and added to the help unwrapped. The codes of a stopped run are
// 128 plus the signal's number, as shells report it: SIGHUP is 1, SIGINT 2 and SIGTERM 15.
constexpr char kExitStatus[] =
    "Exit status:\n"
    "  0    done; also when the reader of the output went away (| head)\n"
    "  1    input or output error (an unreadable dictionary, a failing write of the\n"
    "       output), or an unexpected error such as too little memory\n"
    "  2    usage error, or the dictionary file missing\n"
    "  129  stopped by SIGHUP\n"
    "  130  stopped by SIGINT\n"
    "  143  stopped by SIGTERM\n";

// One of `names` (a table of name and value), or a usage error that lists them.
template <typename Value, std::size_t N>
Value OneOf(std::string_view what, std::string_view given,
            const std::pair<std::string_view, Value> (&names)[N]) {
  // Collects the names passed over, so that by the time the loop ends without a match it holds the
  // whole table for the message. The comparison is exact: "Fast" or "ref" for an engine is refused
  // with "(known: fast, reference)". N is deduced from the braced table at the call, so a new name
  // is only a new row there.
  std::string known;
  for (const auto& [name, value] : names) {
    if (given == name) return value;
    known += (known.empty() ? "" : ", ") + std::string(name);
  }
  throw UsageError("unknown " + std::string(what) + " '" + platform::ShownText(given) +
                   "' (known: " + known + ")");
}

// Throws `message` as it stands, so the range it words must be kept in step with `min` and `max`.
// The result is narrowed to int, which loses nothing as long as callers keep `max` within int; the
// largest here is 1000000000.
int NumberOption(std::string_view value, long long min, long long max, const char* message) {
  const std::optional<long long> number = ParseNumber(value, min, max);
  if (!number) throw UsageError(message);
  return static_cast<int>(*number);
}

void SetShard(std::string_view value, search::BulkOptions& bulk) {
  const std::size_t slash = value.find('/');
  // The count is read before the index, whose upper bound depends on it. A text without a slash
  // must be caught first: npos + 1 wraps to 0, and the whole text would be taken for the count. A
  // second slash, as in "1/2/3", is refused because the count would be "2/3", which is not all
  // digits.
  const std::optional<long long> count = slash == std::string_view::npos
                                             ? std::nullopt
                                             : ParseNumber(value.substr(slash + 1), 1, 1LL << 40);
  // "2/4" gives the count 4 and then the index 2 from the range 0 to 3, while "4/4" falls outside
  // it.
  const std::optional<long long> index =
      count ? ParseNumber(value.substr(0, slash), 0, *count - 1) : std::nullopt;
  // A missing slash, a bad count and a bad index all end up as an empty index, so one test covers
  // the three, and `bulk` is written only when both numbers are good.
  if (!index) throw UsageError("--shard needs I/M with 0 <= I < M");
  bulk.shard_index = static_cast<std::uint64_t>(*index);
  bulk.shard_count = static_cast<std::uint64_t>(*count);
}

// Does not go through ParseNumber, whose long long ends at 9223372036854775807: a seed may be any
// unsigned 64-bit number.
std::uint64_t SeedOption(std::string_view value) {
  std::uint64_t seed = 0;
  const char* end = value.data() + value.size();
  const std::from_chars_result got = std::from_chars(value.data(), end, seed);
  // from_chars stops at the first character that is no digit and calls that a success, so "12x" is
  // only caught by comparing the end it reached with the end of the text. A number too large comes
  // back as an error code, and a sign or a leading blank is no match.
  if (value.empty() || got.ec != std::errc() || got.ptr != end) {
    throw UsageError("--seed needs a number from 0 to 18446744073709551615, not '" +
                     platform::ShownText(value) + "'");
  }
  return seed;
}

// --estimate goes with the runs over many first words (or one pattern's grids).
void CheckEstimateOptions(const SearchOptions& options) {
  // --probes takes no value below 1, so a number above 0 means that it was given.
  if (!options.estimate) {
    if (options.seed || options.probes > 0) throw UsageError("--seed and --probes need --estimate");
    return;
  }
  // A word to include with no WORD and no pattern beside it stands for a run over every first word
  // of its length, so it can be estimated as --all can. CheckSearchOptions treats the same case
  // like --all; the two conditions belong together.
  const bool include_alone =
      !options.shapes.include.empty() && options.words.empty() && options.shapes.pattern.empty();
  if (options.all_size == 0 && options.shapes.pattern.empty() && !include_alone) {
    throw UsageError("--estimate needs --all N, --pattern P or --include WORD alone");
  }
  if (options.engine != search::Engine::kFast) throw UsageError("--estimate needs the fast engine");
  if (options.best > 0) throw UsageError("--estimate does not go with --best");
  // The two are tested differently: `stats` for being set at all, since a bare --stats stores an
  // empty text and still counts, `certificate` for being empty, since its option refuses an empty
  // name.
  if (options.stats || !options.certificate.empty() || options.check_certificates) {
    throw UsageError("--estimate does not go with --stats, --certificate or --check-certificates");
  }
}

// The tests of --stats, --certificate and --check-certificates.
void CheckRecordOptions(const SearchOptions& options) {
  // In this mode the operands in `words` are the names of certificate files, not first words. The
  // branch returns before the --output test below, which would otherwise refuse the one option
  // that belongs to this mode.
  if (options.check_certificates) {
    if (options.words.empty()) throw UsageError("--check-certificates needs certificate files");
    if (options.all_size > 0 || options.stats || !options.certificate.empty()) {
      throw UsageError("--check-certificates takes only certificates and --output");
    }
    return;
  }
  if (!options.merged_output.empty()) throw UsageError("--output needs --check-certificates");
  // A bare --stats is meant here too. Its FILE comes only as "--stats=FILE"; in "--stats FILE" the
  // second argument becomes a WORD.
  if ((options.stats || !options.certificate.empty()) &&
      (options.engine != search::Engine::kFast || options.best > 0)) {
    throw UsageError("--stats and --certificate need the fast engine, without --best");
  }
  if (options.certificate.empty()) return;
  if (options.all_size == 0) throw UsageError("--certificate needs --all");
  // The report is the default form, so --all 5 --certificate FILE alone is refused until --format
  // says squares or count. With any of the shapes the test is passed over, as they write no
  // report.
  if (options.bulk.format == search::OutputFormat::kReport && !options.shapes.Any()) {
    throw UsageError("--certificate needs --format squares or count (a report holds run times)");
  }
}

// The tests of options that depend on each other, and of the WORDs.
void CheckSearchOptions(const SearchOptions& options) {
  // These two come first because they also cover --check-certificates, for which the function then
  // returns: the tests that follow read `words` as first words and would misjudge file names.
  CheckEstimateOptions(options);
  CheckRecordOptions(options);
  if (options.check_certificates) return;
  const bool fast = options.engine == search::Engine::kFast;
  options.fold.Options(/*count_words=*/false);  // --encoding needs --fold
  // The shapes' own tests come once the WORDs are read (PlanShapes).
  const bool shapes = options.shapes.Any();
  // With a shape, --repeats gets past this test, so --rows 4 --repeats is not refused for want of
  // --double.
  if (options.bulk.repeats && !options.bulk.double_squares && !shapes) {
    throw UsageError("--repeats needs --double");
  }
  if (options.bulk.double_squares && !fast) throw UsageError("--double needs the fast engine");
  if (options.best > 0) {
    if (!fast) throw UsageError("--best needs the fast engine");
    // The list of the best ranks single squares, and the count form writes none.
    if (options.bulk.format == search::OutputFormat::kCount) {
      throw UsageError("--best takes --format report or squares");
    }
    if (options.bulk.positions) throw UsageError("--positions does not go with --best");
  }
  // A run over all first words ends its tests here. What follows is for runs over given WORDs and
  // would refuse --from, --to, --shard and --positions, which are at home with --all.
  if (options.all_size > 0) {
    if (!options.words.empty()) throw UsageError("--all takes no WORD");
    if (!fast) throw UsageError("--all needs the fast engine");
    return;
  }
  // Must stand before the test for a missing WORD, which would refuse this run, and before those
  // that keep --shard, --positions, --from and --to for --all.
  if (shapes && options.words.empty() && options.shapes.pattern.empty() &&
      !options.shapes.include.empty()) {
    return;  // a word to include alone: every first word of its length, as --all
  }
  if (options.words.empty() && options.shapes.pattern.empty()) throw UsageError("no WORD given");
  // A count of 1 is the whole run, so --shard 0/1 passes even without --all.
  if (options.bulk.shard_count != 1 || options.bulk.positions) {
    throw UsageError("--shard and --positions need --all");
  }
  if (!options.from.empty() || !options.to.empty()) throw UsageError("--from and --to need --all");
  // Double squares, --best and --all have been refused to the reference engine by now; the output
  // form is what remains to test for it.
  if (!fast && options.bulk.format != search::OutputFormat::kReport) {
    throw UsageError("--format squares and count need the fast engine");
  }
}

}  // namespace

// The entries' lambdas keep references into `o`, so `o` must outlive the table and must not be
// moved while the table is in use. Building the table changes no option; values are stored only
// when an entry's `apply` is called.
std::vector<Option> SearchOptionTable(SearchOptions& o) {
  using search::Engine;
  using search::OutputFormat;
  // Captures the member that `target` refers to, not the parameter itself, so the lambda stays
  // good after this helper returns. Two entries may share a member: --exact sets o.exact to true
  // and --upper to false, so of the two the one given last wins.
  const auto flag = [](bool& target, bool value) {
    return [&target, value](std::string_view) { target = value; };
  };
  std::vector<Option> table = {
      {"dic", 'd', "FILE",
       "the dictionary to search (compressed or plain-text form). Without it, the window's "
       "dictionary: the \"Large Dictionary\" named in Dic.ini (beside this program, or "
       "~/.config/tessellon/Dic.ini for an installed one), else the bundled Full.Dic. No file "
       "chooser is ever shown: a missing dictionary is an error.",
       [&o](std::string_view value) {
         if (value.empty()) throw UsageError("--dic needs a file name");
         o.dic_file = value;
       }},
  };
  for (Option& option : FoldOptionTable(o.fold)) table.push_back(std::move(option));
  // Built apart so that the entries from FoldOptionTable come between --dic and these. All names
  // share one space of prefixes: among these entries --cu means --cube, and a new option that
  // begins with the same letters would make that short form ambiguous.
  std::vector<Option> rest = {
      {"exact", 0, "",
       "take WORD byte for byte: no trimming and no capitals. By default the blanks at its "
       "ends are dropped and its letters become capitals first, as in the window's edit box "
       "(-u, --upper says so too).\n"
       "A WORD that still holds characters other than A to Z after its first gets a warning: "
       "rows at those positions find no square.",
       flag(o.exact, true)},
      {"upper", 'u', "", "", flag(o.exact, false)},
      {"engine", 'e', "NAME",
       "fast (the default; prefix trees and forward checking) or reference (the literal "
       "row-by-row search). Both give the same report.",
       [&o](std::string_view value) {
         o.engine = OneOf<Engine>("engine", value,
                                  {{"fast", Engine::kFast}, {"reference", Engine::kReference}});
       }},
      {"threads", 't', "N",
       "use at most N threads in all, loading included (default: the processors this process "
       "may use, as its CPU affinity and its control group's CPU quota allow). The output is "
       "the same as on one thread, in the same order.",
       [&o](std::string_view value) {
         o.threads = NumberOption(value, 1, 1024, "--threads needs a number from 1 to 1024");
       }},
      {"format", 'f', "F",
       "report: the window's report (the default); squares: one square per line, its rows "
       "first word first, joined by single spaces; count: the first word, a tab and the number "
       "of its squares.",
       [&o](std::string_view value) {
         // Tells a report asked for by name from the default one, which the format alone cannot
         // show. The difference matters with the shapes, whose default is the squares form.
         o.format_given = true;
         o.bulk.format = OneOf<OutputFormat>("format", value,
                                             {{"report", OutputFormat::kReport},
                                              {"squares", OutputFormat::kSquares},
                                              {"count", OutputFormat::kCount}});
       }},
      {"all", 'a', "N",
       "every dictionary word of N letters, in capitals and in dictionary order (alphabetical; "
       "a word held twice is taken once; words with MarkA or MarkB passed over), as the first "
       "word in turn.",
       [&o](std::string_view value) {
         // The least length is 1, which leaves 0 to mean that --all was not given, as the tests
         // above read it. The 255 in the message is written out, here and at --rows, and has to
         // follow kMaxWordSize if that changes.
         o.all_size = NumberOption(value, 1, search::kMaxWordSize,
                                   "--all needs a word length from 1 to 255");
       }},
      {"from", 0, "WORD", "with --all: only the first words from WORD on, in that order.",
       [&o](std::string_view value) { o.from = value; }},
      {"to", 0, "WORD",
       "with --all: only the first words up to WORD. Both bounds are inclusive: to resume a "
       "stopped hunt, or to split one by first words.",
       [&o](std::string_view value) { o.to = value; }},
      {"shard", 0, "I/M",
       "with --all: only the first words whose position (from 0) in that order is I modulo M, "
       "to split a hunt over M jobs.",
       [&o](std::string_view value) { SetShard(value, o.bulk); }},
      {"positions", 0, "",
       "with --all: begin each line with its first word's position and a tab, so that shards "
       "merge back into the order of one run:\n"
       "sort -m -s -t TAB -k1,1n SHARD... | cut -f2-",
       flag(o.bulk.positions, true)},
      {"double", 0, "",
       "double word squares instead: n rows and n columns, every one a word and 2n different "
       "words, the first row WORD (a word or not), in the order of their rows from the second "
       "down. With --all each square is given once, as the one of it and its transpose whose "
       "first row comes before its first column.",
       flag(o.bulk.double_squares, true)},
      {"repeats", 0, "",
       "with --double, --rows or --pattern: a word may appear more than once, so symmetric "
       "squares are found too.",
       flag(o.bulk.repeats, true)},
      {"rows", 0, "M",
       "word rectangles instead: M rows of WORD's length n whose n columns (of M letters) are "
       "words too, the M + n words different unless --repeats, the first row WORD; in the "
       "order of their rows from the second down. --rows n is --double.",
       [&o](std::string_view value) {
         o.shapes.rows = NumberOption(value, 1, search::kMaxWordSize,
                                      "--rows needs a number of rows from 1 to 255");
       }},
      {"pattern", 0, "P",
       "instead of WORD, a grid with fixed letters: its rows separated by '/', a letter fixes "
       "its cell, '.' leaves it free ('H..../.E.../..A../...R./....T'). A square pattern is a "
       "symmetric square (a double one with --double), M rows of n letters a rectangle; in the "
       "order of their rows from the first down.",
       [&o](std::string_view value) {
         // An empty text, as from "--pattern=", has to be stopped here: the tests between options
         // take an empty pattern to mean that none was given. The same holds for --include below.
         if (value.empty()) throw UsageError("--pattern needs its rows");
         o.shapes.pattern = value;
       }},
      {"include", 0, "WORD",
       "only squares and rectangles that hold WORD as a row or a column, in the same order; "
       "without a WORD, --all or --pattern, every square of WORD's length that holds it.",
       [&o](std::string_view value) {
         if (value.empty()) throw UsageError("--include needs a word of letters A to Z");
         o.shapes.include = value;
       }},
      {"distinct", 0, "", "with symmetric squares and cubes: only those whose words all differ.",
       flag(o.shapes.distinct, true)},
      {"cube", 0, "",
       "symmetric word cubes instead: n layers of n x n letters, the letter at (i, j, k) the "
       "same under every reordering of i, j, k, every line along each axis a word, the first "
       "word the line along the third axis at (0, 0). In the squares form a cube is its layers "
       "in turn, each its rows joined by spaces, the layers by ' / '.",
       flag(o.shapes.cube, true)},
      {"levels", 0, "SOURCE",
       "word levels (0 the most common words, 100 the rarest): a folder of lists named "
       "NAME.LEVEL, such as SCOWL's /usr/share/dict/scowl, or a file of WORD<TAB>LEVEL lines. "
       "A word takes the smallest level of a list that holds it; a word that none holds is at "
       "level 100. Without --levels, a dictionary FILE's own FILE.levels beside it (such a "
       "table, as tessellon-dict convert --levels writes it) gives the levels.",
       [&o](std::string_view value) {
         if (value.empty()) throw UsageError("--levels needs a folder or a file");
         o.levels = value;
       }},
      {"max-level", 0, "L",
       "with --levels: use only the words at or below level L (WORD itself whatever its "
       "level), in every mode.",
       [&o](std::string_view value) {
         // A text that is no level comes back as a negative number, which keeps 0, the level of
         // the most common words, free as a real answer.
         o.max_level = dictionary::ParseWordLevel(value);
         if (o.max_level < 0) {
           throw UsageError("--max-level needs a level from 0 to 100, not '" +
                            platform::ShownText(value) + "'");
         }
       }},
      {"best", 0, "K",
       "with --levels: only the K best squares, best first: by the level of their rarest "
       "word, then the sum of their words' levels, then the order found; in every shape. A "
       "grid's words are its lines, each once: a symmetric square's rows, a double square's "
       "or rectangle's rows and columns, a cube's n(n+1)/2 lines. With --format squares (the "
       "shapes' form) each line ends in a tab, the rarest level, a tab and the sum. The list "
       "is exact: the hunt runs at rising levels until K squares are found (a double square's "
       "search dropping what cannot rank among the K best), and no square left out is better "
       "than the last one listed.",
       [&o](std::string_view value) {
         // 0 stays out of the range because the tests above read it as no --best. The number is
         // positive, so the cast to an unsigned type keeps its value.
         o.best = static_cast<std::size_t>(
             NumberOption(value, 1, 1000000, "--best needs a number of squares from 1 to 1000000"));
       }},
      {"stats",
       0,
       "FILE",
       "at the end, the search's profile on standard error (or into FILE): KEY<TAB>VALUE "
       "lines of the squares, the run time, and the nodes (partial squares), the letters tried "
       "and those cut at once, in all and at each level (nodes.L, tried.L, cut.L: L letters "
       "placed); with --positions also for each first word, after its position and a tab. The "
       "counts are the same on any number of threads, and the shards' add up to the whole run's.",
       [&o](std::string_view value) { o.stats = std::string(value); },
       {},
       true},
      {"certificate", 0, "FILE",
       "with --all and --format squares or count: write into FILE (replacing it whole) what "
       "was searched, the first words covered, whether the run ended (else where to go on), "
       "the squares, the SHA-256 of the output and the profile's totals, with a checksum. The "
       "same work gives the same file on any machine and thread count.",
       [&o](std::string_view value) {
         // CheckRecordOptions reads an empty name as no --certificate, so "--certificate=" would
         // otherwise be passed over without a word.
         if (value.empty()) throw UsageError("--certificate needs a file name");
         o.certificate = value;
       }},
      {"check-certificates", 0, "",
       "instead of a search: check that the certificates CERT... are of one dictionary and "
       "search, that every run ended and together they cover every first word once; print "
       "their totals. Exit status 1 and a line for each fault when not.",
       flag(o.check_certificates, true)},
      {"output", 0, "MERGED",
       "with --check-certificates: check also the merged output, its lines with their "
       "positions (before the merge's cut, or one --positions run's output; - standard input), "
       "against the certificates' digests.",
       [&o](std::string_view value) {
         // An empty name would likewise look like no --output at all, and the merged output the
         // user meant to have checked would go unmentioned.
         if (value.empty()) throw UsageError("--output needs a file name");
         o.merged_output = value;
       }},
      {"estimate", 0, "",
       "print an estimate of the run instead of running it: the nodes of its search tree "
       "(letters placed), its squares and its time on this machine and this many threads, "
       "each with its standard error and 90 % interval, as KEY<TAB>VALUE lines, from random "
       "probes of the tree; the search itself is not run. With --all N (any shape, range and "
       "shard), --pattern P or --include WORD alone.",
       flag(o.estimate, true)},
      {"probes", 0, "N",
       "with --estimate: the number of probes (default 262144; the error shrinks as one over "
       "the square root of N).",
       [&o](std::string_view value) {
         // The default of 262144 is not filled in here: the tests above need to tell a number that
         // was given from none.
         o.probes = static_cast<std::uint64_t>(
             NumberOption(value, 1, 1000000000, "--probes needs a number from 1 to 1000000000"));
       }},
      {"seed", 0, "N",
       "with --estimate: the seed of the probes (default: a new one each run, printed); the "
       "same seed gives the same lines, but for the measured ones from threads on.",
       [&o](std::string_view value) { o.seed = SeedOption(value); }},
      {"progress", 0, "",
       "show the progress on standard error (parts or first words done, squares, time so far "
       "and left) also when it is no terminal, one line per update; by default it shows on a "
       "terminal, during runs longer than a second.",
       [&o](std::string_view) { o.progress = true; }},
      {"no-progress", 0, "", "never show it.", [&o](std::string_view) { o.progress = false; }},
  };
  for (Option& option : rest) table.push_back(std::move(option));
  return table;
}

// On kRun `options` holds the whole line and has passed the tests between options. When a
// UsageError is thrown it may be partly filled, since values are stored while the line is read,
// and should not be used.
SearchAction ParseSearchArguments(int argc, char** argv, SearchOptions& options) {
  const std::vector<Option> table = SearchOptionTable(options);
  ParsedLine parsed = ParseOptions(argc, argv, table);
  // Returns before the operands are stored and the tests are run, so --help alone is not refused
  // for its missing WORD. With both --help and --version given, the help wins.
  if (parsed.help) return SearchAction::kHelp;
  if (parsed.version) return SearchAction::kVersion;
  // Has to come before the tests, which look at `words` to tell the kinds of run apart.
  options.words = std::move(parsed.operands);
  CheckSearchOptions(options);
  return SearchAction::kRun;
}

std::string SearchHelp() {
  // The table needs an object for its lambdas to refer to. None of them is called for the help, so
  // nothing is ever stored in it.
  SearchOptions unused;
  // The parts end in a '\n' of their own, so each single '\n' added between them makes one blank
  // line.
  std::string help = kUsage;
  help += '\n';
  help += WrapText(kIntro, 0, kHelpWidth);
  help += '\n';
  help += OptionHelp(SearchOptionTable(unused));
  // "--" ends the options by getopt_long's rules and is no entry of the table, so its line is
  // written by hand, straight after the table's last one. Its blanks have to follow the column in
  // which OptionHelp starts its texts.
  help += "      --              ends the options, so that a WORD may begin with '-'.\n";
  for (const std::string_view paragraph : kAfterOptions) {
    help += '\n';
    help += WrapText(paragraph, 0, kHelpWidth);
  }
  help += "\n";
  help += kExitStatus;
  return help;
}

}  // namespace tessellon::cli
