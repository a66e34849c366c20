// tessellon-search: the search report for one first word on standard output, line for line
// what the window's memo shows, or the squares of every first word of a length (--all). The
// runs live in search/; this file reads the options, finds and loads the dictionary, and
// connects the run to the terminal.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/console_host.h"
#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "cli/terminal_encoding.h"
#include "dictionary/dic.h"
#include "dictionary/dic_ini.h"
#include "dictionary/dic_places.h"
#include "platform/console_toolkit.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/thread_pool.h"
#include "platform/toolkit.h"
#include "platform/version.h"
#include "search/bulk_search.h"
#include "search/square_search.h"

namespace {

using tessellon::cli::kExitIoError;
using tessellon::cli::kExitOk;
using tessellon::cli::kExitUsage;
using tessellon::cli::TerminalEncoding;

constexpr char kUsage[] =
    "Usage: tessellon-search [--dic FILE] [--upper] [--engine fast|reference] [--threads N]\n"
    "                        [--format report|squares|count] [--] WORD\n"
    "       tessellon-search [--dic FILE] [--threads N] [--format report|squares|count]\n"
    "                        [--shard I/M] [--positions] --all N\n";

constexpr char kHelp[] =
    "\n"
    "Prints every symmetric word square whose first row, and so first column, is WORD:\n"
    "the report the window shows, line for line, with the squares numbered in the order\n"
    "found and the run time at the end.\n"
    "\n"
    "  --dic FILE       the dictionary to search (compressed or plain-text form). Without it,\n"
    "                   the window's dictionary: the \"Large Dictionary\" named in Dic.ini\n"
    "                   (beside this program, or ~/.config/tessellon/Dic.ini for an\n"
    "                   installed one), else the bundled Full.Dic. No file chooser is ever\n"
    "                   shown: a missing dictionary is an error.\n"
    "  --upper          turn the letters of WORD into capitals first, as the window's edit\n"
    "                   box does. Without it WORD is taken exactly as typed: no trimming and\n"
    "                   no capitals, so a lower-case letter after the first finds nothing.\n"
    "  --engine NAME    the search engine: fast (the default; prefix trees and forward\n"
    "                   checking) or reference (the literal row-by-row search). Both give\n"
    "                   the same report.\n"
    "  --threads N      search on N threads (default: every core). The output is the same\n"
    "                   as on one thread, in the same order, and streams.\n"
    "  --format F       report: the window's report (the default); squares: one square per\n"
    "                   line, its rows first word first, joined by single spaces; count:\n"
    "                   the first word, a tab and the number of its squares.\n"
    "  --all N          every dictionary word of N letters, in capitals and in dictionary\n"
    "                   order (alphabetical; a word held twice is taken once; words with\n"
    "                   MarkA or MarkB passed over), as the first word in turn; with\n"
    "                   --format report each word gets its whole report.\n"
    "  --shard I/M      with --all: only the first words whose position (from 0) in that\n"
    "                   order is I modulo M, to split a hunt over M jobs.\n"
    "  --positions      with --all: begin each line with its first word's position and a\n"
    "                   tab, so that shards merge back into the order of one run:\n"
    "                   sort -m -s -t TAB -k1,1n SHARD... | cut -f2-\n"
    "  --help           this text.\n"
    "  --version        the version.\n"
    "  --               ends the options, so that WORD may begin with '-'.\n"
    "\n"
    "--format squares and count, --all, --shard and --positions need the fast engine.\n"
    "\n"
    "WORD is read in the terminal's encoding (the locale) and counts one character per\n"
    "letter. Every character must be in Latin-1 (U+0000 to U+00FF): a word with any other\n"
    "character is refused. The report is printed in the terminal's encoding. In the C or\n"
    "POSIX locale bytes are taken and printed as they are.\n"
    "\n"
    "Ctrl-C stops the search as the window's Stop panel does: the squares found so far and\n"
    "the closing lines are still printed.\n"
    "\n"
    "Exit status: 0 done (also when stopped, or when the reader of the output went away),\n"
    "1 input or output error, 2 usage error or dictionary file missing.\n";

tessellon::search::BulkOptions MakeBulkOptions() {
  tessellon::search::BulkOptions options;
  options.threads = 0;  // every core
  return options;
}

struct Options {
  std::string dic_file;  // empty: the window's dictionary
  bool upper = false;
  tessellon::search::Engine engine = tessellon::search::Engine::kFast;
  std::string word;  // as given, in the terminal's encoding
  int all_size = 0;  // --all N; 0: one WORD
  tessellon::search::BulkOptions bulk = MakeBulkOptions();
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

// Reports an error on standard error; returns `status`.
int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "tessellon-search: %s\n", message.c_str());
  return status;
}

int UsageError(const std::string& message) {
  Fail(kExitUsage, message);
  std::fprintf(stderr, "%sTry 'tessellon-search --help'.\n", kUsage);
  return kExitUsage;
}

// Takes the value of an option that has one. Returns an exit status on a usage error.
std::optional<int> ParseValue(std::string_view arg, std::string_view value, Options& options) {
  using tessellon::search::OutputFormat;
  if (arg == "--dic") {
    if (value.empty()) return UsageError("--dic needs a file name");
    options.dic_file = value;
  } else if (arg == "--engine") {
    if (value == "fast") {
      options.engine = tessellon::search::Engine::kFast;
    } else if (value == "reference") {
      options.engine = tessellon::search::Engine::kReference;
    } else {
      return UsageError("unknown engine '" + std::string(value) + "' (known: fast, reference)");
    }
  } else if (arg == "--threads") {
    const std::optional<long long> threads = ParseNumber(value, 1, 1024);
    if (!threads) return UsageError("--threads needs a number from 1 to 1024");
    options.bulk.threads = static_cast<int>(*threads);
  } else if (arg == "--all") {
    const std::optional<long long> size = ParseNumber(value, 1, tessellon::search::kMaxWordSize);
    if (!size) return UsageError("--all needs a word length from 1 to 255");
    options.all_size = static_cast<int>(*size);
  } else if (arg == "--format") {
    if (value == "report") {
      options.bulk.format = OutputFormat::kReport;
    } else if (value == "squares") {
      options.bulk.format = OutputFormat::kSquares;
    } else if (value == "count") {
      options.bulk.format = OutputFormat::kCount;
    } else {
      return UsageError("unknown format '" + std::string(value) +
                        "' (known: report, squares, count)");
    }
  } else {  // --shard I/M
    const std::size_t slash = value.find('/');
    const std::optional<long long> count = slash == std::string_view::npos
                                               ? std::nullopt
                                               : ParseNumber(value.substr(slash + 1), 1, 1LL << 40);
    const std::optional<long long> index =
        count ? ParseNumber(value.substr(0, slash), 0, *count - 1) : std::nullopt;
    if (!index) return UsageError("--shard needs I/M with 0 <= I < M");
    options.bulk.shard_index = static_cast<std::uint64_t>(*index);
    options.bulk.shard_count = static_cast<std::uint64_t>(*count);
  }
  return std::nullopt;
}

// Reads the command line into `options`. Returns an exit status when the tool is done
// already (help shown, or a usage error reported), std::nullopt when the search is to run.
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
  bool have_word = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_ended = true;
      } else if (arg == "--help" || arg == "-h") {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return kExitOk;
      } else if (arg == "--version") {
        std::printf("tessellon-search %s\n%s", tessellon::platform::kVersion,
                    tessellon::platform::kVersionNotice);
        return kExitOk;
      } else if (arg == "--upper") {
        options.upper = true;
      } else if (arg == "--positions") {
        options.bulk.positions = true;
      } else if (arg == "--dic" || arg == "--engine" || arg == "--threads" || arg == "--all" ||
                 arg == "--format" || arg == "--shard") {
        if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (const std::optional<int> error = ParseValue(arg, value, options)) return *error;
      } else {
        return UsageError("unknown option '" + std::string(arg) + "'");
      }
      continue;
    }
    if (have_word) return UsageError("more than one WORD given");
    options.word = arg;
    have_word = true;
  }
  if (options.all_size > 0) {
    if (have_word) return UsageError("--all takes no WORD");
    if (options.engine != tessellon::search::Engine::kFast) {
      return UsageError("--all needs the fast engine");
    }
    return std::nullopt;
  }
  if (!have_word) return UsageError("no WORD given");
  if (options.bulk.shard_count != 1 || options.bulk.positions) {
    return UsageError("--shard and --positions need --all");
  }
  if (options.engine != tessellon::search::Engine::kFast &&
      options.bulk.format != tessellon::search::OutputFormat::kReport) {
    return UsageError("--format squares and count need the fast engine");
  }
  return std::nullopt;
}

// Set by SIGINT, read at the run's yields.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { stop_requested.store(true); }

void InstallSignalHandlers() {
  // A closed pipe shows up as EPIPE from write(), which ends the tool quietly.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Not reset after the first: a stopped run winds down within moments, and a second signal
  // (timeout(1) sends one to the program and one to its group) must not cut the report.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

// Loads the dictionary into PrimaryDic: `dic_file`, or the window's large dictionary.
// Returns false, after a message on standard error, when there is none.
bool LoadDictionary(const std::string& dic_file) {
  namespace dictionary = tessellon::dictionary;
  dictionary::MakeDictionaries();  // reads Dic.ini as the window's start does
  std::string name = dic_file;
  if (name.empty()) {
    name = dictionary::PrimaryDic->LargeDicName;  // empty when the configured file is missing
    if (name.empty()) {
      const std::string& dir = dictionary::PrimaryDic->ProgramDir;
      Fail(kExitUsage, std::string("no dictionary found: neither the \"") +
                           dictionary::kLargeDictionaryKey + "\" named in " +
                           dictionary::FindDicIni(dir).name + " nor " +
                           dictionary::BundledFileName(dir, dictionary::kLargeDicDefault) +
                           " exists (give one with --dic FILE)");
      return false;
    }
  } else if (!tessellon::platform::FileExists(name)) {
    Fail(kExitUsage, "dictionary file " + name + " not found");
    return false;
  }
  dictionary::PrimaryDic->LoadDicFile(name);
  return dictionary::PrimaryDic->Loaded;  // a failure has been reported by the toolkit
}

// The fast engine's runs: --all, and one first word of 1 to 255 characters. Returns an exit
// status when done, std::nullopt when the run is the row-by-row one (as asked, for a first
// word outside that length, or for a dictionary that the fast engine cannot take).
std::optional<int> RunFast(const Options& options, const std::string& word,
                           const TerminalEncoding& encoding) {
  namespace search = tessellon::search;
  const bool all = options.all_size > 0;
  if (options.engine != search::Engine::kFast ||
      (!all && (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize)))) {
    return std::nullopt;
  }
  search::BulkOptions bulk = options.bulk;
  if (bulk.threads == 0) bulk.threads = tessellon::platform::ThreadPool::Shared().ThreadLimit();
  const search::BulkContext context{tessellon::dictionary::PrimaryDic, &stop_requested};
  tessellon::cli::FdOutput out(STDOUT_FILENO, encoding);
  const search::BulkResult result =
      all ? search::BulkSearchAll(context, options.all_size, bulk, out)
          : search::BulkSearchWord(context, word, bulk, out);
  if (!result.taken) {
    if (!all && bulk.format == search::OutputFormat::kReport) return std::nullopt;
    return Fail(kExitIoError, "the dictionary holds characters that the fast engine cannot take");
  }
  out.Flush();
  return kExitOk;
}

int RunSearch(const Options& options) {
  const TerminalEncoding encoding = TerminalEncoding::FromLocale();
  std::string word;
  switch (encoding.Decode(options.word, word)) {
    case TerminalEncoding::Decoded::kOk:
      break;
    case TerminalEncoding::Decoded::kInvalid:
      return Fail(kExitUsage, "WORD is not valid text in the terminal's encoding");
    case TerminalEncoding::Decoded::kBeyondLatin1:
      return Fail(kExitUsage, "WORD has a character outside Latin-1 (above U+00FF)");
  }
  if (options.upper) word = tessellon::search::EditBoxUpperCase(word);
  if (options.bulk.format != tessellon::search::OutputFormat::kReport && options.all_size == 0 &&
      (word.empty() || word.size() > static_cast<std::size_t>(tessellon::search::kMaxWordSize))) {
    return Fail(kExitUsage, "WORD needs 1 to 255 characters for --format squares or count");
  }

  tessellon::platform::ConsoleToolkit toolkit(/*assume_yes=*/false);
  tessellon::platform::ScopedToolkit use_console(toolkit);
  try {
    InstallSignalHandlers();  // a Ctrl-C while loading stops the run at its first yield
    if (!LoadDictionary(options.dic_file)) return kExitUsage;
    if (const std::optional<int> done = RunFast(options, word, encoding)) return *done;
    tessellon::search::SquareSearch search;
    search.engine = options.engine;
    tessellon::cli::FdOutput out(STDOUT_FILENO, encoding);
    tessellon::cli::ConsoleHost host(search, word, out, &stop_requested);
    search.SearchBtnClick(host);
    out.Flush();
  } catch (const tessellon::cli::OutputClosed&) {
    return kExitOk;
  } catch (const tessellon::platform::IoError& error) {
    return Fail(kExitIoError, error.what());
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  Options options;
  if (const std::optional<int> done = ParseArguments(argc, argv, options)) return *done;
  return RunSearch(options);
}
