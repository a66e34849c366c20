// tessellon-search: the search report for first words on standard output, line for line
// what the window's memo shows, or the squares of every first word of a length (--all). The
// runs live in search/; this file reads the options, finds and loads the dictionary, and
// connects the runs to the terminal, the signals and the exit status.

#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console_host.h"
#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "cli/progress_line.h"
#include "cli/terminal_encoding.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_ini.h"
#include "dictionary/dic_places.h"
#include "platform/ascii.h"
#include "platform/console_toolkit.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/io_error.h"
#include "platform/thread_pool.h"
#include "platform/toolkit.h"
#include "platform/version.h"
#include "search/bulk_search.h"
#include "search/square_search.h"

namespace tessellon::cli {
namespace {

constexpr char kProgram[] = "tessellon-search";

constexpr char kUsage[] =
    "Usage: tessellon-search [OPTION]... WORD...\n"
    "       tessellon-search [OPTION]... --all N\n"
    "       tessellon-search --double [--repeats] [OPTION]... WORD... | --all N\n";

constexpr char kHelp[] =
    "\n"
    "Prints every symmetric word square whose first row, and so first column, is WORD:\n"
    "the report the window shows, line for line, with the squares numbered in the order\n"
    "found and the run time at the end. Several WORDs are searched one after the other,\n"
    "each with the output a run of its own gives, the dictionary loaded once.\n"
    "\n"
    "  -d, --dic FILE      the dictionary to search (compressed or plain-text form). Without\n"
    "                      it, the window's dictionary: the \"Large Dictionary\" named in\n"
    "                      Dic.ini (beside this program, or ~/.config/tessellon/Dic.ini for\n"
    "                      an installed one), else the bundled Full.Dic. No file chooser is\n"
    "                      ever shown: a missing dictionary is an error.\n"
    "      --exact         take WORD byte for byte: no trimming and no capitals. By default\n"
    "                      its letters become capitals first, as in the window's edit box\n"
    "                      (-u, --upper says so too).\n"
    "                      A WORD that still holds characters other than A to Z after its\n"
    "                      first gets a warning: rows at those positions find no square.\n"
    "  -e, --engine NAME   fast (the default; prefix trees and forward checking) or\n"
    "                      reference (the literal row-by-row search). Both give the same\n"
    "                      report.\n"
    "  -t, --threads N     use at most N threads in all, loading included (default: the\n"
    "                      processors this process may use, as its CPU affinity and its\n"
    "                      control group's CPU quota allow). The output is the same as on\n"
    "                      one thread, in the same order.\n"
    "  -f, --format F      report: the window's report (the default); squares: one square\n"
    "                      per line, its rows first word first, joined by single spaces;\n"
    "                      count: the first word, a tab and the number of its squares.\n"
    "  -a, --all N         every dictionary word of N letters, in capitals and in\n"
    "                      dictionary order (alphabetical; a word held twice is taken once;\n"
    "                      words with MarkA or MarkB passed over), as the first word in turn.\n"
    "      --from WORD     with --all: only first words from WORD on (in that order) ...\n"
    "      --to WORD       ... and up to WORD, both inclusive; to resume a stopped hunt, or\n"
    "                      to split one by first words.\n"
    "      --shard I/M     with --all: only the first words whose position (from 0) in that\n"
    "                      order is I modulo M, to split a hunt over M jobs.\n"
    "      --positions     with --all: begin each line with its first word's position and a\n"
    "                      tab, so that shards merge back into the order of one run:\n"
    "                      sort -m -s -t TAB -k1,1n SHARD... | cut -f2-\n"
    "      --double        double word squares instead: n rows and n columns, every one a\n"
    "                      word and 2n different words, the first row WORD (a word or not),\n"
    "                      in the order of their rows from the second down. With --all each\n"
    "                      square is given once, as the one of it and its transpose whose\n"
    "                      first row comes before its first column.\n"
    "      --repeats       with --double: a word may appear more than once, so symmetric\n"
    "                      squares are found too.\n"
    "      --progress      show the progress on standard error (parts or first words done,\n"
    "                      squares, time so far and left) also when it is no terminal, one\n"
    "                      line per update; by default it shows on a terminal, during runs\n"
    "                      longer than a second.\n"
    "      --no-progress   never show it.\n"
    "  -h, --help          this text.\n"
    "  -V, --version       the version.\n"
    "      --              ends the options, so that a WORD may begin with '-'.\n"
    "\n"
    "--format squares and count, --all, --from, --to, --shard, --positions and --double\n"
    "need the fast engine.\n"
    "\n"
    "WORD is read in the terminal's encoding (the locale) and counts one character per\n"
    "letter. Every character must be in Latin-1 (U+0000 to U+00FF): a word with any other\n"
    "character is refused. The output is written in the terminal's encoding. In the C or\n"
    "POSIX locale bytes are taken and printed as they are.\n"
    "\n"
    "The output streams: on a terminal square by square, into a file or pipe at least\n"
    "every second.\n"
    "\n"
    "SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the run as the window's Stop panel does: the\n"
    "squares found so far are written, in order and in whole lines, and a report gets its\n"
    "closing lines. Standard error says which signal stopped the run and that the output is\n"
    "incomplete; with --all it names the first word whose output is not whole, to go on\n"
    "from with --from (drop that word's lines from the output first). A second signal does\n"
    "not cut the output short.\n"
    "\n"
    "Exit status:\n"
    "  0    done; also when the reader of the output went away (| head)\n"
    "  1    input or output error (an unreadable dictionary, a failing write of the output),\n"
    "       or an unexpected error such as too little memory\n"
    "  2    usage error, or the dictionary file missing\n"
    "  129  stopped by SIGHUP\n"
    "  130  stopped by SIGINT\n"
    "  143  stopped by SIGTERM\n";

struct Options {
  std::string dic_file;  // empty: the window's dictionary
  bool exact = false;
  search::Engine engine = search::Engine::kFast;
  std::vector<std::string> words;  // as given, in the terminal's encoding
  int all_size = 0;                // --all N; 0: the WORDs
  std::string from;                // as given
  std::string to;
  int threads = 0;  // 0: the pool's default
  std::optional<bool> progress;
  search::BulkOptions bulk;
};

// A whole number from min to max, or nothing.
std::optional<long long> ParseNumber(std::string_view text, long long min, long long max) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

enum LongOnly {
  kExact = 256,
  kShard,
  kPositions,
  kFrom,
  kTo,
  kProgress,
  kNoProgress,
  kDouble,
  kRepeats,
};

constexpr char kShortOptions[] = ":d:e:t:f:a:uhV";
const struct option kLongOptions[] = {
    {"dic", required_argument, nullptr, 'd'},
    {"engine", required_argument, nullptr, 'e'},
    {"threads", required_argument, nullptr, 't'},
    {"format", required_argument, nullptr, 'f'},
    {"all", required_argument, nullptr, 'a'},
    {"upper", no_argument, nullptr, 'u'},
    {"exact", no_argument, nullptr, kExact},
    {"shard", required_argument, nullptr, kShard},
    {"positions", no_argument, nullptr, kPositions},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"double", no_argument, nullptr, kDouble},
    {"repeats", no_argument, nullptr, kRepeats},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option getopt_long just refused, as the user wrote it: a long one is the argument
// before optind; a short one may sit in a bundle that optind has not passed yet.
std::string RefusedOption(int argc, char** argv, int short_option) {
  const std::string before = optind > 1 ? argv[optind - 1] : "";
  if (before.rfind("--", 0) == 0) return before.substr(0, before.find('='));
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') continue;
    const std::size_t at = arg.find(static_cast<char>(short_option), 1);
    if (at == std::string::npos) continue;
    if (at == 1) return arg;  // "-IT": most likely a WORD meant to follow --
    return std::string("-") + static_cast<char>(short_option) + "' in '" + arg;
  }
  return std::string("-") + static_cast<char>(short_option);
}

bool IsFolder(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(name, error);
}

void ParseValue(int option, std::string_view value, Options& options) {
  using search::OutputFormat;
  switch (option) {
    case 'd':
      if (value.empty()) throw UsageError("--dic needs a file name");
      options.dic_file = value;
      break;
    case 'e':
      if (value == "fast") {
        options.engine = search::Engine::kFast;
      } else if (value == "reference") {
        options.engine = search::Engine::kReference;
      } else {
        throw UsageError("unknown engine '" + std::string(value) + "' (known: fast, reference)");
      }
      break;
    case 't': {
      const std::optional<long long> threads = ParseNumber(value, 1, 1024);
      if (!threads) throw UsageError("--threads needs a number from 1 to 1024");
      options.threads = static_cast<int>(*threads);
      break;
    }
    case 'a': {
      const std::optional<long long> size = ParseNumber(value, 1, search::kMaxWordSize);
      if (!size) throw UsageError("--all needs a word length from 1 to 255");
      options.all_size = static_cast<int>(*size);
      break;
    }
    case 'f':
      if (value == "report") {
        options.bulk.format = OutputFormat::kReport;
      } else if (value == "squares") {
        options.bulk.format = OutputFormat::kSquares;
      } else if (value == "count") {
        options.bulk.format = OutputFormat::kCount;
      } else {
        throw UsageError("unknown format '" + std::string(value) +
                         "' (known: report, squares, count)");
      }
      break;
    case kShard: {
      const std::size_t slash = value.find('/');
      const std::optional<long long> count =
          slash == std::string_view::npos ? std::nullopt
                                          : ParseNumber(value.substr(slash + 1), 1, 1LL << 40);
      const std::optional<long long> index =
          count ? ParseNumber(value.substr(0, slash), 0, *count - 1) : std::nullopt;
      if (!index) throw UsageError("--shard needs I/M with 0 <= I < M");
      options.bulk.shard_index = static_cast<std::uint64_t>(*index);
      options.bulk.shard_count = static_cast<std::uint64_t>(*count);
      break;
    }
    case kFrom:
      options.from = value;
      break;
    case kTo:
      options.to = value;
      break;
    default:
      break;
  }
}

// Reads the command line into `options`. Returns true when the search is to run; false when
// the tool is done already (help or version shown). Throws UsageError.
bool ParseArguments(int argc, char** argv, Options& options, FdOutput& out) {
  opterr = 0;
  optind = 0;  // a fresh scan
  bool help = false;
  bool version = false;
  for (;;) {
    const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case '?':
        throw UsageError("unknown option '" + RefusedOption(argc, argv, optopt) + "'");
      case ':': {
        std::string name = RefusedOption(argc, argv, optopt);
        if (name.find('\'') != std::string::npos) name = name.substr(0, 2);
        throw UsageError(name + " needs a value");
      }
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case 'u':
        options.exact = false;
        break;
      case kExact:
        options.exact = true;
        break;
      case kPositions:
        options.bulk.positions = true;
        break;
      case kProgress:
        options.progress = true;
        break;
      case kNoProgress:
        options.progress = false;
        break;
      case kDouble:
        options.bulk.double_squares = true;
        break;
      case kRepeats:
        options.bulk.repeats = true;
        break;
      default:
        ParseValue(option, optarg != nullptr ? optarg : "", options);
        break;
    }
  }
  if (help) {
    out.Write(kUsage);
    out.Write(kHelp);
    return false;
  }
  if (version) {
    out.Write(std::string(kProgram) + " " + platform::kVersion + "\n" + platform::kVersionNotice);
    return false;
  }
  for (int i = optind; i < argc; ++i) options.words.push_back(argv[i]);
  const bool fast = options.engine == search::Engine::kFast;
  if (options.bulk.repeats && !options.bulk.double_squares) {
    throw UsageError("--repeats needs --double");
  }
  if (options.bulk.double_squares && !fast) throw UsageError("--double needs the fast engine");
  if (options.all_size > 0) {
    if (!options.words.empty()) throw UsageError("--all takes no WORD");
    if (!fast) throw UsageError("--all needs the fast engine");
    return true;
  }
  if (options.words.empty()) throw UsageError("no WORD given");
  if (options.bulk.shard_count != 1 || options.bulk.positions) {
    throw UsageError("--shard and --positions need --all");
  }
  if (!options.from.empty() || !options.to.empty()) throw UsageError("--from and --to need --all");
  if (!fast && options.bulk.format != search::OutputFormat::kReport) {
    throw UsageError("--format squares and count need the fast engine");
  }
  return true;
}

// The signal that stopped the run (0: none); its handler asks the run to stop.
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal_number) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal_number);
  stop_requested.store(true);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Not reset after the first: a stopped run winds down within moments, and a second signal
  // (timeout(1) sends one to the program and one to its group) must not cut the report.
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// Loads the dictionary into PrimaryDic: `dic_file`, or the window's large dictionary. Throws
// ArgumentError when there is none; false when the load failed (the toolkit has said why).
bool LoadDictionary(const std::string& dic_file) {
  if (dic_file.empty()) {
    dictionary::MakeDictionaries();  // reads Dic.ini as the window's start does
  } else {
    dictionary::MakeDictionaries(dictionary::TDic::WithoutDicIni{});  // the file is named
  }
  std::string name = dic_file;
  if (name.empty()) {
    name = dictionary::PrimaryDic->LargeDicName;  // empty when the configured file is missing
    if (name.empty()) {
      const std::string& dir = dictionary::PrimaryDic->ProgramDir;
      const std::string ini_name = dictionary::FindDicIni(dir).name;
      const std::string configured = platform::IniFile(ini_name).ReadString(
          dictionary::kFilesSection, dictionary::kLargeDictionaryKey, "");
      if (!configured.empty()) {
        throw ArgumentError("no dictionary found: " + configured + ", the \"" +
                            dictionary::kLargeDictionaryKey + "\" named in " + ini_name +
                            ", does not exist (give one with --dic FILE)");
      }
      throw ArgumentError(std::string("no dictionary found: neither the \"") +
                          dictionary::kLargeDictionaryKey + "\" named in " + ini_name + " nor " +
                          dictionary::BundledFileName(dir, dictionary::kLargeDicDefault) +
                          " exists (give one with --dic FILE)");
    }
  } else if (IsFolder(name)) {
    throw ArgumentError("dictionary " + name + " is a folder, not a file");
  } else if (!platform::FileExists(name)) {
    throw ArgumentError("dictionary file " + name +
                        (platform::IsSpecialFile(name) ? " is not a regular file" : " not found"));
  }
  dictionary::PrimaryDic->LoadDicFile(name);
  return dictionary::PrimaryDic->Loaded;
}

// The edit box's capitals; where the terminal's characters are bare bytes (the C locale),
// only a to z are letters.
std::string UpperCase(const std::string& word, const TerminalEncoding& encoding) {
  if (!encoding.bytes()) return search::EditBoxUpperCase(word);
  return platform::UpperAscii(word);
}

// Decodes WORD from the terminal's encoding and takes its letters to capitals unless
// --exact; warns about characters that find no words.
std::string PrepareWord(const std::string& given, const Options& options,
                        const TerminalEncoding& encoding) {
  std::string word;
  switch (encoding.Decode(given, word)) {
    case TerminalEncoding::Decoded::kOk:
      break;
    case TerminalEncoding::Decoded::kInvalid:
      throw ArgumentError("WORD is not valid text in the terminal's encoding");
    case TerminalEncoding::Decoded::kBeyondLatin1:
      throw ArgumentError("WORD has a character outside Latin-1 (above U+00FF)");
  }
  if (!options.exact) word = UpperCase(word, encoding);
  if (options.bulk.format != search::OutputFormat::kReport && options.all_size == 0 &&
      (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize))) {
    throw ArgumentError("WORD needs 1 to 255 characters for --format squares or count");
  }
  if (options.bulk.double_squares && options.all_size == 0 &&
      (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize))) {
    throw ArgumentError("WORD needs 1 to 255 characters for --double");
  }
  return word;
}

// A double square's columns begin with every letter of WORD, the first too.
void WarnAboutOddCharacters(const std::string& given, const std::string& word, bool columns) {
  std::string positions;
  for (std::size_t i = columns ? 0 : 1; i < word.size() && i < 256; ++i) {
    if (!platform::IsAsciiUpper(word[i])) {
      positions += (positions.empty() ? "" : ", ") + std::to_string(i + 1);
    }
  }
  if (positions.empty()) return;
  Say(kProgram, "warning: WORD '" + given + "' has characters other than A to Z at position" +
                    (positions.find(',') == std::string::npos ? " " : "s ") + positions +
                    (columns ? ": the columns there find no words to complete a square"
                             : ": the rows there find no words to complete a square"));
}

// The output with the progress line beside it: the line is taken off the terminal before
// output goes there.
class ToolOutput final : public search::BulkSink {
 public:
  ToolOutput(FdOutput& out, ProgressLine* progress, bool same_terminal)
      : out_(out), progress_(progress), same_terminal_(same_terminal) {}
  void SetPlain(bool plain) override { out_.SetPlain(plain); }
  void Write(std::string_view text) override {
    if (progress_ != nullptr && same_terminal_ && !text.empty()) progress_->Hide();
    out_.Write(text);
  }
  void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t squares) override {
    if (progress_ != nullptr) progress_->Update(done, total, squares);
  }

 private:
  FdOutput& out_;
  ProgressLine* progress_;
  bool same_terminal_;
};

int Search(int argc, char** argv) {
  InstallSignalHandlers();  // a signal before the run (while loading) stops it at once
  const TerminalEncoding encoding = TerminalEncoding::FromLocale();
  FdOutput out(STDOUT_FILENO, encoding);
  Options options;
  if (!ParseArguments(argc, argv, options, out)) {
    out.Flush();
    return kExitOk;
  }
  if (options.threads > 0) platform::ThreadPool::Shared().SetThreadLimit(options.threads);
  options.bulk.threads = platform::ThreadPool::Shared().ThreadLimit();
  options.bulk.square_by_square = out.immediate();

  std::vector<std::string> words;
  for (const std::string& given : options.words) {
    words.push_back(PrepareWord(given, options, encoding));
    if (options.all_size == 0) {
      WarnAboutOddCharacters(given, words.back(), options.bulk.double_squares);
    }
  }
  for (const std::string* bound : {&options.from, &options.to}) {
    if (bound->empty()) continue;
    std::string decoded;
    if (encoding.Decode(*bound, decoded) != TerminalEncoding::Decoded::kOk) {
      throw ArgumentError("--from and --to need Latin-1 text in the terminal's encoding");
    }
    (bound == &options.from ? options.bulk.from : options.bulk.to) =
        options.exact ? decoded : UpperCase(decoded, encoding);
  }

  platform::ConsoleToolkit toolkit(/*assume_yes=*/false);
  toolkit.set_prefix(std::string(kProgram) + ": ");
  platform::ScopedToolkit use_console(toolkit);
  if (!LoadDictionary(options.dic_file)) return kExitUsage;  // gone since the test

  const bool err_terminal = isatty(STDERR_FILENO) == 1;
  std::optional<ProgressLine> progress;
  if (options.progress.value_or(err_terminal)) {
    progress.emplace(stderr, err_terminal, kProgram,
                     options.all_size > 0 ? "first words" : "parts");
  }
  ToolOutput sink(out, progress ? &*progress : nullptr, out.immediate() && err_terminal);
  const search::BulkContext context{dictionary::PrimaryDic, &stop_requested};
  std::string resume_word;
  std::uint64_t resume_position = 0;
  if (options.all_size > 0) {
    const search::BulkResult result =
        search::BulkSearchAll(context, options.all_size, options.bulk, sink);
    if (!result.taken) {
      throw platform::IoError("the dictionary holds characters that the fast engine cannot take");
    }
    resume_word = result.resume_word;
    resume_position = result.resume_position;
  } else {
    for (std::size_t i = 0; i < words.size(); ++i) {
      // A stop ends the run in progress, which still writes what it has and its closing
      // lines (a stop before the first run ends that one at once); the words after it are
      // not searched.
      if (i > 0 && stop_requested) break;
      const std::string& word = words[i];
      const bool fast = options.engine == search::Engine::kFast && !word.empty() &&
                        word.size() <= static_cast<std::size_t>(search::kMaxWordSize);
      if (fast) {
        const search::BulkResult result = search::BulkSearchWord(context, word, options.bulk, sink);
        if (result.taken) continue;
        if (options.bulk.format != search::OutputFormat::kReport || options.bulk.double_squares) {
          throw platform::IoError(
              "the dictionary holds characters that the fast engine cannot take");
        }
      }
      search::SquareSearch run;
      run.engine = options.engine;
      ConsoleHost host(run, word, out, &stop_requested);
      run.SearchBtnClick(host, dictionary::PrimaryDic);
    }
  }
  if (progress) progress->Hide();
  const int signal_number = stop_signal.load();
  if (signal_number != 0) {
    // What was found is out before the message.
    try {
      out.Flush();
    } catch (const OutputClosed&) {
    }
    std::string message =
        std::string("stopped by ") + SignalName(signal_number) + ": the output is incomplete";
    if (!resume_word.empty()) {
      std::string shown;
      encoding.Encode(resume_word, shown);
      message += "; to go on, run again with --from " + shown;
      if (options.bulk.positions) {
        // Its lines so far are in the output: they are to be dropped before the rest goes on.
        message += " (position " + std::to_string(resume_position) + ")";
      }
    }
    Say(kProgram, message);
    return 128 + signal_number;
  }
  out.Flush();
  return kExitOk;
}

}  // namespace
}  // namespace tessellon::cli

int main(int argc, char** argv) {
  tessellon::cli::StartTool();
  return tessellon::cli::RunTool(tessellon::cli::kProgram,
                                 [&] { return tessellon::cli::Search(argc, argv); });
}
