// tessellon-search: the search report for one first word on standard output, line for line
// what the window's memo shows. The run itself lives in search/; this file reads the options,
// finds and loads the dictionary, and connects the run to the terminal.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/dic.h"
#include "dictionary/dic_config.h"
#include "platform/console_toolkit.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/toolkit.h"
#include "search/console_host.h"
#include "search/square_search.h"

namespace {

using tessellon::search::TerminalEncoding;

constexpr int kExitOk = 0;
constexpr int kExitIoError = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: tessellon-search [--dic FILE] [--upper] [--engine reference] [--] WORD\n";

constexpr char kHelp[] =
    "\n"
    "Prints every symmetric word square whose first row, and so first column, is WORD:\n"
    "the report the window shows, line for line, with the squares numbered in the order\n"
    "found and the run time at the end.\n"
    "\n"
    "  --dic FILE       the dictionary to search (compressed or plain-text form). Without it,\n"
    "                   the window's dictionary: the \"Large Dictionary\" named in Dic.ini\n"
    "                   beside this program, else Full.Dic there. No file chooser is ever\n"
    "                   shown: a missing dictionary is an error.\n"
    "  --upper          turn the letters of WORD into capitals first, as the window's edit\n"
    "                   box does. Without it WORD is taken exactly as typed: no trimming and\n"
    "                   no capitals, so a lower-case letter after the first finds nothing.\n"
    "  --engine NAME    the search engine: reference (the literal row-by-row search).\n"
    "  --help           this text.\n"
    "  --               ends the options, so that WORD may begin with '-'.\n"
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

struct Options {
  std::string dic_file;  // empty: the window's dictionary
  bool upper = false;
  tessellon::search::Engine engine = tessellon::search::Engine::kReference;
  std::string word;  // as given, in the terminal's encoding
};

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
      } else if (arg == "--upper") {
        options.upper = true;
      } else if (arg == "--dic" || arg == "--engine") {
        if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "--dic") {
          if (value.empty()) return UsageError("--dic needs a file name");
          options.dic_file = value;
        } else if (value == "reference") {
          options.engine = tessellon::search::Engine::kReference;
        } else {
          return UsageError("unknown engine '" + std::string(value) + "' (known: reference)");
        }
      } else {
        return UsageError("unknown option '" + std::string(arg) + "'");
      }
      continue;
    }
    if (have_word) return UsageError("more than one WORD given");
    options.word = arg;
    have_word = true;
  }
  if (!have_word) return UsageError("no WORD given");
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
                           dictionary::kLargeDictionaryKey + "\" named in " + dir +
                           dictionary::kDicIniName + " nor " + dir + dictionary::kLargeDicDefault +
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

  tessellon::platform::ConsoleToolkit toolkit(/*assume_yes=*/false);
  tessellon::platform::ScopedToolkit use_console(toolkit);
  try {
    InstallSignalHandlers();  // a Ctrl-C while loading stops the run at its first yield
    if (!LoadDictionary(options.dic_file)) return kExitUsage;
    tessellon::search::SquareSearch search;
    search.engine = options.engine;
    tessellon::search::ConsoleHost host(search, word, STDOUT_FILENO, encoding, &stop_requested);
    search.SearchBtnClick(host);
    host.Flush();
  } catch (const tessellon::search::OutputClosed&) {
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
