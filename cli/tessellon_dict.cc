// tessellon-dict: converts dictionary files between their forms, lists the words of a range
// and prints facts about a file; add, remove, mark and unmark (dict_edit.h) edit one. A thin
// main on the dictionary module: files are loaded with TDic::LoadDicFile and written with
// TDic::SaveDicFile, and their questions and messages go through the console toolkit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/dict_edit.h"
#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "platform/ascii.h"
#include "platform/console_toolkit.h"
#include "platform/file_read.h"
#include "platform/io_error.h"
#include "platform/toolkit.h"
#include "platform/version.h"

namespace tessellon {
namespace {

using cli::kExitIoError;
using cli::kExitOk;
using cli::kExitUsage;

constexpr char kUsage[] =
    "Usage: tessellon-dict convert IN OUT [--yes] [--mark-names A|B|C]\n"
    "       tessellon-dict words FILE [RANGE] [--marked A|B|C | --unmarked]\n"
    "       tessellon-dict add FILE WORD... [--dry-run] [--from LIST]\n"
    "       tessellon-dict remove FILE WORD... [--dry-run] [--from LIST]\n"
    "       tessellon-dict mark FILE A|B|C WORD... [--dry-run] [--from LIST]\n"
    "       tessellon-dict unmark FILE A|B|C WORD... [--dry-run] [--from LIST]\n"
    "       tessellon-dict info FILE\n"
    "       tessellon-dict --help | --version\n"
    "\n"
    "Works on Tessellon dictionary files: the compressed form (one entry per line, each\n"
    "word with the markers A, B and C), or any plain text, whose words (runs of the\n"
    "letters a to z, in either case) are sorted, freed of repeats and compressed while it\n"
    "is loaded. The search passes over words marked A or B.\n"
    "\n"
    "  convert  Loads IN in either form and writes OUT: a plain word list, one word per\n"
    "           line, when OUT ends in .txt (in any letter case), else the compressed form.\n"
    "           An existing OUT is replaced only when the question is answered Yes: on a\n"
    "           terminal you are asked, otherwise --yes answers it.\n"
    "           --mark-names B (IN plain text, OUT compressed): every word that IN holds\n"
    "           only capitalised or only as a piece of a longer line (a name such as Trent,\n"
    "           the s of heart's, the pieces around an accented letter) gets marker B; a\n"
    "           word that is also a line of IN on its own in lower case gets none. The\n"
    "           bundled Full.Dic is made so.\n"
    "  words    Prints the words of RANGE, in dictionary order, each followed by a tab and\n"
    "           its markers: A or -, B or -, C or -. RANGE is [--first L] [--last L]\n"
    "           [--min N] [--max N]: the words whose first letter lies from L to L and whose\n"
    "           length lies from N to N (defaults: a, z, 1, 255); --any-length instead of\n"
    "           --min and --max takes every length, more than 255 letters too. --marked X\n"
    "           keeps the words with marker X (given twice or more: with all of them),\n"
    "           --unmarked those with no marker.\n"
    "  add      Adds each WORD to FILE; a word already there keeps its markers.\n"
    "  remove   Removes each WORD from FILE.\n"
    "  mark     Gives each WORD of FILE the marker A, B or C.\n"
    "  unmark   Takes that marker from each WORD of FILE.\n"
    "           A WORD is lowered (A to Z only) and must then be made of the letters a to\n"
    "           z: any other is refused by name, with exit status 2, and nothing is written.\n"
    "           - as the only WORD reads the words from standard input, --from LIST from a\n"
    "           file: one or more a line. FILE keeps its form: a compressed file stays\n"
    "           compressed, every word not named keeping its letters and markers; a plain\n"
    "           word list (one lower-case word a line) takes add and remove and is written\n"
    "           back sorted, one word a line; mark and unmark need the compressed form.\n"
    "           An empty FILE takes the form that convert gives its name.\n"
    "           The summary says what was done (\"3 added, 1 already there\", \"2 not in the\n"
    "           dictionary\"). FILE is written only when something changes, to a new file\n"
    "           that is renamed over it when complete. --dry-run prints each change and\n"
    "           writes nothing. The window loads the file that its Dic.ini names, else\n"
    "           the bundled Full.Dic; a window that is open keeps the words it loaded.\n"
    "  info     Prints the file's form, number of entries, words per first letter, longest\n"
    "           word and size in bytes.\n"
    "\n"
    "Exit status: 0 done; 1 input/output error, a damaged FILE left as it is, or nothing\n"
    "written because the overwrite question was declined; 2 bad usage, a word refused, or\n"
    "a file that does not exist.\n";

using cli::UsageError;

// Standard output through one buffer: a range of a million words prints in one go. Flush
// (called at the end of each command) reports a failing write: an input/output error, or a
// closed pipe, which ends the tool quietly.
class Output {
 public:
  Output& operator<<(std::string_view s) {
    out_.Write(s);
    return *this;
  }
  Output& operator<<(std::size_t n) { return *this << std::string_view(std::to_string(n)); }
  void Flush() { out_.Flush(); }

 private:
  cli::FdOutput out_{STDOUT_FILENO, cli::TerminalEncoding::Bytes(), /*immediate=*/false};
};

// Loads `name` as the window would; false when it does not exist (the loader has said so).
bool Load(dictionary::TDic& dic, const std::string& name) {
  dic.LoadDicFile(name);
  return dic.Loaded;
}

// Whether `name` is where standard output goes (/dev/stdout, or the file or pipe behind it).
bool IsStandardOutput(const std::string& name) {
  struct stat out;
  struct stat named;
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(name.c_str(), &named) == 0 &&
         out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

// convert IN OUT; with `mark_names` (A, B or C), the words that plain-text IN holds only inside
// longer lines or capitalised get that marker.
int Convert(const std::vector<std::string>& args, const std::string& mark_names,
            platform::ConsoleToolkit& toolkit) {
  const unsigned char mark = dictionary::MarkBitOf(mark_names);
  if (!mark_names.empty() && dictionary::IsPlainWordListName(args[1])) {
    throw UsageError("--mark-names needs a compressed OUT: a plain word list holds no markers");
  }
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  if (!Load(dic, args[0])) {
    return kExitUsage;
  }
  std::size_t marked = 0;
  if (mark != 0) {
    const std::string text = platform::ReadWholeFile(args[0]);
    if (dictionary::IsCompressedForm(text)) {
      throw UsageError("--mark-names needs a plain-text IN, whose lines show the names");
    }
    marked = dictionary::MarkWordsNotOnLinesOfTheirOwn(text, mark, dic);
  }
  // Written to standard output ("convert IN /dev/stdout | gzip"), the data stays alone there
  // and the summary goes to standard error.
  FILE* const summary = IsStandardOutput(args[1]) ? stderr : stdout;
  dic.SaveDicFile(args[1]);
  if (toolkit.declined() > 0) {
    cli::Say("tessellon-dict", "nothing written: " + args[1] + " was kept");
    return kExitIoError;
  }
  const bool text = dictionary::IsPlainWordListName(args[1]);
  std::string line = args[1] + ": " + std::to_string(dic.EntryList.Count()) + " words written (" +
                     (text ? "plain word list" : "compressed form") + ")";
  if (mark != 0) {
    line += ", " + std::to_string(marked) + " of them marked " +
            static_cast<char>(mark_names[0] & ~0x20);
  }
  if (summary == stderr) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitOk;
  }
  Output out;
  out << line << "\n";
  out.Flush();
  return kExitOk;
}

char LetterOption(const std::string& option, const std::string& value) {
  const bool letter = value.size() == 1 && platform::IsAsciiLetter(value[0]);
  if (!letter) {
    throw UsageError(option + " needs one letter a to z, not \"" + value + "\"");
  }
  return value[0];
}

std::uint8_t LengthOption(const std::string& option, const std::string& value) {
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || n < 0 || n > 255) {
    throw UsageError(option + " needs a length from 0 to 255, not \"" + value + "\"");
  }
  return static_cast<std::uint8_t>(n);
}

int Words(const std::vector<std::string>& args) {
  char first = 'a';
  char last = 'z';
  std::uint8_t min_length = 1;
  std::uint8_t max_length = 255;
  bool length_given = false;
  bool any_length = false;
  bool needs[3] = {false, false, false};  // the markers A, B, C that --marked asks for
  bool unmarked = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--any-length") {
      any_length = true;
      continue;
    }
    if (option == "--unmarked") {
      unmarked = true;
      continue;
    }
    const bool takes_value = option == "--first" || option == "--last" || option == "--min" ||
                             option == "--max" || option == "--marked";
    if (!takes_value) {
      throw UsageError("unknown option " + option);
    }
    if (i + 1 >= args.size()) {
      throw UsageError(option + " needs a value");
    }
    const std::string& value = args[++i];
    if (option == "--first") {
      first = LetterOption(option, value);
    } else if (option == "--last") {
      last = LetterOption(option, value);
    } else if (option == "--min") {
      min_length = LengthOption(option, value);
      length_given = true;
    } else if (option == "--max") {
      max_length = LengthOption(option, value);
      length_given = true;
    } else {
      if (dictionary::MarkBitOf(value) == 0) {
        throw UsageError("--marked needs A, B or C, not \"" + value + "\"");
      }
      needs[platform::LowerAscii(value[0]) - 'a'] = true;
    }
  }
  if (any_length && length_given) {
    throw UsageError("--any-length takes no --min or --max");
  }
  if (unmarked && (needs[0] || needs[1] || needs[2])) {
    throw UsageError("--marked and --unmarked exclude each other");
  }
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  if (!Load(dic, args[0])) {
    return kExitUsage;
  }
  Output out;
  const auto print = [&](std::string_view word, bool a, bool b, bool c) {
    if (unmarked ? a || b || c : (needs[0] && !a) || (needs[1] && !b) || (needs[2] && !c)) {
      return;
    }
    const char marks[] = {'\t', a ? 'A' : '-', b ? 'B' : '-', c ? 'C' : '-', '\n'};
    out << word << std::string_view(marks, sizeof(marks));
  };
  if (any_length) {
    // Every word whose first letter lies in the range, of any length.
    const char from = platform::LowerAscii(first);
    const char to = platform::LowerAscii(last);
    dic.VisitWords([&](std::string_view word, bool a, bool b, bool c) {
      if (word[0] >= from && word[0] <= to) {
        print(word, a, b, c);
      }
    });
    out.Flush();
    return kExitOk;
  }
  dic.SetRange(first, min_length, last, max_length);
  std::string word;
  std::int32_t index = 0;
  bool a = false;
  bool b = false;
  bool c = false;
  while (dic.GetNextWord(word, index, a, b, c)) {
    print(word, a, b, c);
  }
  out.Flush();
  return kExitOk;
}

int Info(const std::string& name) {
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  if (!Load(dic, name)) {
    return kExitUsage;
  }
  const std::string data = platform::ReadWholeFile(name);
  std::string longest;
  dic.VisitWords([&](std::string_view word, bool, bool, bool) {
    if (word.size() > longest.size()) {
      longest = word;
    }
  });
  const std::size_t entries = dic.EntryList.Count();
  Output out;
  out << "file: " << name << "\n";
  out << "form: " << (dictionary::IsCompressedForm(data) ? "compressed" : "plain text") << "\n";
  out << "size: " << data.size() << " bytes\n";
  out << "entries: " << entries << "\n";
  char per_entry[32] = "-";
  if (entries > 0) {
    std::snprintf(per_entry, sizeof(per_entry), "%.2f",
                  static_cast<double>(dic.EntryList.MemoryBytes()) / static_cast<double>(entries));
  }
  out << "memory: " << dic.EntryList.MemoryBytes() << " bytes (" << per_entry << " per entry)\n";
  out << "longest word: " << longest.size() << " letters" << (longest.empty() ? "" : " (")
      << longest << (longest.empty() ? "" : ")") << "\n";
  out << "words per first letter:\n";
  for (int letter = 0; letter < 26; ++letter) {
    const std::size_t count = dic.LetterEntries(static_cast<char>('a' + letter));
    out << "  " << std::string(1, static_cast<char>('a' + letter)) << " " << count << "\n";
  }
  out.Flush();
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    throw UsageError("no command given");
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    Output out;
    out << kUsage;
    out.Flush();
    return kExitOk;
  }
  if (command == "--version") {
    Output out;
    out << "tessellon-dict " << platform::kVersion << "\n" << platform::kVersionNotice;
    out.Flush();
    return kExitOk;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  bool assume_yes = false;
  std::string mark_names;
  if (cli::IsEditCommand(command)) {
    // Editing asks nothing: a toolkit that answers No keeps any question from writing.
    platform::ConsoleToolkit toolkit(false);
    toolkit.set_prefix("tessellon-dict: ");
    platform::ScopedToolkit scoped(toolkit);
    return cli::RunEditCommand(command, rest);
  }
  if (command == "convert") {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const std::string& arg = rest[i];
      if (arg == "--yes" || arg == "-y") {
        assume_yes = true;
      } else if (arg == "--mark-names" || arg.rfind("--mark-names=", 0) == 0) {
        if (arg == "--mark-names" && i + 1 == rest.size()) {
          throw UsageError("--mark-names needs A, B or C");
        }
        mark_names = arg == "--mark-names" ? rest[++i] : arg.substr(13);
        if (dictionary::MarkBitOf(mark_names) == 0) {
          throw UsageError("--mark-names needs A, B or C, not \"" + mark_names + "\"");
        }
      } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
        throw UsageError("unknown option " + arg);
      } else {
        files.push_back(arg);
      }
    }
    if (files.size() != 2) {
      throw UsageError("convert needs IN and OUT");
    }
    rest = files;
  } else if (command == "words") {
    if (rest.empty() || rest[0].rfind("--", 0) == 0) {
      throw UsageError("words needs FILE");
    }
  } else if (command == "info") {
    if (rest.size() != 1) {
      throw UsageError("info needs one FILE");
    }
  } else {
    throw UsageError("unknown command " + command);
  }

  platform::ConsoleToolkit toolkit(assume_yes);
  toolkit.set_prefix("tessellon-dict: ");
  platform::ScopedToolkit scoped(toolkit);
  int status = kExitOk;
  if (command == "convert") {
    status = Convert(rest, mark_names, toolkit);
  } else if (command == "words") {
    status = Words(rest);
  } else {
    status = Info(rest[0]);
  }
  dictionary::DestroyDicForm();
  return status;
}

}  // namespace
}  // namespace tessellon

int main(int argc, char** argv) {
  tessellon::cli::StartTool();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tessellon::cli::RunTool("tessellon-dict", [&] { return tessellon::Run(args); });
}
