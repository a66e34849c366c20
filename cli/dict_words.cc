// tessellon-dict words FILE [RANGE]: the words of a letter and length range, in dictionary
// order, each with its markers (and with --levels its level).
#include <cstdint>
#include <optional>
#include <string>

#include "cli/dict_command.h"
#include "cli/exit_status.h"
#include "cli/streams.h"
#include "cli/tool_levels.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/word_levels.h"
#include "platform/ascii.h"
#include "platform/shown_text.h"

namespace tessellon::cli {
namespace {

// One parsed request: ParseWords fills it through the option handlers, and Words reads it later
// from a copy. The defaults select the letters a to z and the lengths 1 to 255.
struct WordsJob {
  std::string file;
  char first = 'a';
  char last = 'z';
  std::uint8_t min_length = 1;
  std::uint8_t max_length = 255;
  // Recorded apart from the lengths, since an explicit --min 1 leaves the same value as the
  // default and must still clash with --any-length.
  bool length_given = false;
  bool any_length = false;
  bool needs[3] = {false, false, false};  // the markers A, B, C that --marked asks for
  bool unmarked = false;
  std::string levels;  // --levels SOURCE; empty: none
  int max_level = -1;  // --max-level L; -1: no bound
};

// The letter comes back in the case it was typed in; the --any-length branch of Words lowers it
// before comparing.
char LetterOption(std::string_view option, std::string_view value) {
  if (value.size() != 1 || !platform::IsAsciiLetter(value[0])) {
    throw UsageError(std::string(option) + " needs one letter a to z, not \"" +
                     platform::ShownText(value) + "\"");
  }
  return value[0];
}

// The upper bound 255 is what makes the cast to std::uint8_t lossless. 0 is accepted, while a
// sign, a blank or trailing text makes ParseNumber return nothing.
std::uint8_t LengthOption(std::string_view option, std::string_view value) {
  const std::optional<long long> n = ParseNumber(value, 0, 255);
  if (!n) {
    throw UsageError(std::string(option) + " needs a length from 0 to 255, not \"" +
                     platform::ShownText(value) + "\"");
  }
  return static_cast<std::uint8_t>(*n);
}

int Words(const WordsJob& job) {
  std::optional<dictionary::WordLevels> levels = LoadToolLevels(job.levels);
  const CommandToolkit toolkit(/*assume_yes=*/false);
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  if (!LoadInput(dic, job.file)) return kExitUsage;
  // Levels named by --levels take precedence; the table beside the file is looked for only when
  // the first load gave none, and it needs the dictionary already loaded.
  if (!levels) levels = LoadToolLevelsBeside(job.file, dic, kDictProgram);
  // Whether levels exist is known only after both attempts, so this usage error is raised here and
  // not in ParseWords. It comes before any word is written.
  if (job.max_level >= 0 && !levels) {
    throw UsageError("--max-level needs --levels or the file's " +
                     platform::ShownText(dictionary::LevelsBeside(job.file)));
  }
  DictOutput out;
  const auto print = [&](std::string_view word, bool a, bool b, bool c) {
    const bool* needs = job.needs;
    // With --unmarked one marker is enough to drop a word; otherwise each requested marker must be
    // present and extra ones do no harm. For --marked A --marked C, a word with only A is dropped
    // and one with A, B and C is kept. With no request nothing is dropped.
    if (job.unmarked ? a || b || c : (needs[0] && !a) || (needs[1] && !b) || (needs[2] && !c)) {
      return;
    }
    // The 0 used without levels is neither printed nor compared, because a --max-level without
    // levels has already thrown.
    const int level = levels ? levels->LevelOf(word) : 0;
    if (job.max_level >= 0 && level > job.max_level) return;
    // The array has no terminating zero, so its length is passed along: a tab and three marks, 4
    // bytes, as in "\tA-C".
    const char marks[] = {'\t', a ? 'A' : '-', b ? 'B' : '-', c ? 'C' : '-'};
    out << word << std::string_view(marks, sizeof(marks));
    if (levels) out << "\t" << std::to_string(level);
    out << "\n";
  };
  if (job.any_length) {
    // Every word whose first letter lies in the range, of any length.
    const char from = platform::LowerAscii(job.first);
    const char to = platform::LowerAscii(job.last);
    // The whole dictionary is visited and filtered by first letter, because the range used below
    // holds its lengths in 8 bits and cannot reach words over 255 letters. A range whose first
    // letter lies after its last prints nothing.
    dic.VisitWords([&](std::string_view word, bool a, bool b, bool c) {
      if (word[0] >= from && word[0] <= to) print(word, a, b, c);
    });
    out.Flush();
    return kExitOk;
  }
  // The range must be set before the first GetNextWord, which then delivers one word and its
  // markers per call until it returns false.
  dic.SetRange(job.first, job.min_length, job.last, job.max_length);
  std::string word;
  std::int32_t index = 0;
  bool a = false;
  bool b = false;
  bool c = false;
  while (dic.GetNextWord(word, index, a, b, c)) print(word, a, b, c);
  out.Flush();
  return kExitOk;
}

// The handlers write into the local job while ParseOptions runs. Checks that involve two options
// wait until the whole line is read, so the order in which the user gives them does not matter.
CommandRun ParseWords(const DictCommand& command, int argc, char** argv) {
  WordsJob job;
  const Option options[] = {
      {"first", 0, "L", "", [&job](std::string_view v) { job.first = LetterOption("--first", v); }},
      {"last", 0, "L", "", [&job](std::string_view v) { job.last = LetterOption("--last", v); }},
      {"min", 0, "N", "",
       [&job](std::string_view v) {
         job.min_length = LengthOption("--min", v);
         job.length_given = true;
       }},
      {"max", 0, "N", "",
       [&job](std::string_view v) {
         job.max_length = LengthOption("--max", v);
         job.length_given = true;
       }},
      {"any-length", 0, "", "", [&job](std::string_view) { job.any_length = true; }},
      {"marked", 0, "X", "",
       [&job](std::string_view v) {
         // This check must come first: v[0] is read below and turned into an index of the three
         // flags, as 'b' - 'a' = 1 for B.
         if (dictionary::MarkBitOf(v) == 0) {
           throw UsageError("--marked needs A, B or C, not \"" + platform::ShownText(v) + "\"");
         }
         job.needs[platform::LowerAscii(v[0]) - 'a'] = true;
       }},
      {"unmarked", 0, "", "", [&job](std::string_view) { job.unmarked = true; }},
      {"levels", 0, "SOURCE", "",
       [&job](std::string_view v) {
         // An empty name is how WordsJob says that no --levels was given, so accepting one here
         // would silently ignore the option.
         if (v.empty()) throw UsageError("--levels needs a folder or a file");
         job.levels = v;
       }},
      {"max-level", 0, "L", "",
       [&job](std::string_view v) {
         job.max_level = dictionary::ParseWordLevel(v);
         if (job.max_level < 0) {
           throw UsageError("--max-level needs a level from 0 to 100, not \"" +
                            platform::ShownText(v) + "\"");
         }
       }},
  };
  const ParsedLine line = ParseOptions(argc, argv, options);
  if (std::optional<CommandRun> done = HelpOrVersion(command, line)) return *done;
  if (line.operands.empty()) throw UsageError("words needs FILE");
  if (line.operands.size() > 1) throw UsageError("words takes one FILE");
  if (job.any_length && job.length_given) {
    throw UsageError("--any-length takes no --min or --max");
  }
  if (job.unmarked && (job.needs[0] || job.needs[1] || job.needs[2])) {
    throw UsageError("--marked and --unmarked exclude each other");
  }
  job.file = line.operands[0];
  // The job is captured by value because the closure runs after this function has returned and its
  // local job is gone.
  return [job] { return Words(job); };
}

}  // namespace

const DictCommand kWordsCommand = {
    "words",
    "FILE [RANGE] [--marked A|B|C | --unmarked]",
    "Prints the words of RANGE, in dictionary order, each followed by a tab and its markers: "
    "A or -, B or -, C or -. RANGE is [--first L] [--last L] [--min N] [--max N]: the words "
    "whose first letter lies from L to L and whose length lies from N to N (defaults: a, z, 1, "
    "255); --any-length instead of --min and --max takes every length, more than 255 letters "
    "too. --marked X keeps the words with marker X (given twice or more: with all of them), "
    "--unmarked those with no marker. --levels SOURCE adds a tab and each word's level (0 "
    "the most common, 100 the rarest and every word that no list holds): SOURCE is a folder "
    "of lists named NAME.LEVEL, such as SCOWL's /usr/share/dict/scowl, or a file of "
    "WORD<TAB>LEVEL lines; a word takes the smallest level of a list that holds it. Without "
    "--levels, FILE's own FILE.levels beside it (such a table, as convert --levels writes "
    "it) gives the levels, when it is there. --max-level L keeps the words at or below level "
    "L.",
    ParseWords,
};

}  // namespace tessellon::cli
