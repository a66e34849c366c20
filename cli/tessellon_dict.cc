// tessellon-dict: converts dictionary files between their forms, lists the words of a range
// and prints facts about a file. A thin main on the dictionary module: files are loaded with
// TDic::LoadDicFile and written with TDic::SaveDicFile, and their questions and messages go
// through the console toolkit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "platform/ascii.h"
#include "platform/console_toolkit.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/toolkit.h"
#include "platform/version.h"

namespace tessellon {
namespace {

using cli::kExitIoError;
using cli::kExitOk;
using cli::kExitUsage;

constexpr char kUsage[] =
    "Usage: tessellon-dict convert IN OUT [--yes]\n"
    "       tessellon-dict words FILE [--first L] [--last L] [--min N] [--max N]\n"
    "       tessellon-dict info FILE\n"
    "       tessellon-dict --help | --version\n"
    "\n"
    "Works on Tessellon dictionary files: the compressed form (one entry per line), or any\n"
    "plain text, whose words (runs of the letters a to z, in either case) are sorted,\n"
    "freed of repeats and compressed while it is loaded.\n"
    "\n"
    "  convert  Loads IN in either form and writes OUT: a plain word list, one word per\n"
    "           line, when OUT ends in .txt (in any letter case), else the compressed form.\n"
    "           An existing OUT is replaced only when the question is answered Yes: on a\n"
    "           terminal you are asked, otherwise --yes answers it.\n"
    "  words    Prints the words whose first letter lies from L to L and whose length lies\n"
    "           from N to N (defaults: a, z, 1, 255), in dictionary order, each followed\n"
    "           by a tab and its markers: A or -, B or -, C or -.\n"
    "  info     Prints the file's form, number of entries, words per first letter, longest\n"
    "           word and size in bytes.\n"
    "\n"
    "Exit status: 0 done; 1 input/output error, or nothing written because the overwrite\n"
    "question was declined; 2 bad usage or a file that does not exist.\n";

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

int Convert(const std::vector<std::string>& args, platform::ConsoleToolkit& toolkit) {
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  if (!Load(dic, args[0])) {
    return kExitUsage;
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
  if (summary == stderr) {
    std::fprintf(stderr, "%s: %zu words written (%s)\n", args[1].c_str(), dic.EntryList.Count(),
                 text ? "plain word list" : "compressed form");
    return kExitOk;
  }
  Output out;
  out << args[1] << ": " << dic.EntryList.Count() << " words written ("
      << (text ? "plain word list" : "compressed form") << ")\n";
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
  for (std::size_t i = 1; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) {
      throw UsageError(option == "--first" || option == "--last" || option == "--min" ||
                               option == "--max"
                           ? option + " needs a value"
                           : "unknown option " + option);
    }
    const std::string& value = args[i + 1];
    if (option == "--first") {
      first = LetterOption(option, value);
    } else if (option == "--last") {
      last = LetterOption(option, value);
    } else if (option == "--min") {
      min_length = LengthOption(option, value);
    } else if (option == "--max") {
      max_length = LengthOption(option, value);
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  if (!Load(dic, args[0])) {
    return kExitUsage;
  }
  dic.SetRange(first, min_length, last, max_length);
  Output out;
  std::string word;
  std::int32_t index = 0;
  bool a = false;
  bool b = false;
  bool c = false;
  while (dic.GetNextWord(word, index, a, b, c)) {
    const char marks[] = {'\t', a ? 'A' : '-', b ? 'B' : '-', c ? 'C' : '-', '\n'};
    out << word << std::string_view(marks, sizeof(marks));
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
  if (command == "convert") {
    std::vector<std::string> files;
    for (const std::string& arg : rest) {
      if (arg == "--yes" || arg == "-y") {
        assume_yes = true;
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
    status = Convert(rest, toolkit);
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
