// tessellon-dict convert IN OUT: loads IN in either form and writes OUT in the form its name
// gives, through TDic::LoadDicFile and TDic::SaveDicFile.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/dict_command.h"
#include "cli/exit_status.h"
#include "cli/fold_options.h"
#include "cli/streams.h"
#include "cli/tool_levels.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_file.h"
#include "platform/file_replace.h"
#include "platform/shown_text.h"

namespace tessellon::cli {
namespace {

// What ParseConvert read from the command line. It owns its strings, so a copy of it can outlive
// the parse and be run later by Convert.
struct ConvertJob {
  std::string in;
  std::string out;
  bool assume_yes = false;
  std::string mark_names;  // A, B or C: the marker of the words plain-text IN shows as names
  std::optional<dictionary::FoldOptions> fold;  // --fold
  std::string levels;  // --levels SOURCE: OUT's levels written beside it; empty: none
};

// Loads IN, sets the markers if asked, writes OUT, then its levels, and reports last, so the
// summary speaks only of writes that went through. The markers go into dic before it is written,
// because OUT is made from dic and not from IN's text.
int Convert(const ConvertJob& job) {
  const std::optional<dictionary::WordLevels> levels = LoadToolLevels(job.levels);
  // Must be installed before dic is loaded or saved, since the dictionary module puts its
  // questions through the installed toolkit.
  const CommandToolkit toolkit(job.assume_yes);
  const unsigned char mark = dictionary::MarkBitOf(job.mark_names);
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  std::string text;  // IN's bytes, for --mark-names (which --fold excludes)
  if (job.fold) {
    // The text stays empty on this branch. That does no harm, because ParseConvert refuses --fold
    // together with --mark-names, so mark is 0 here.
    if (!LoadMaybeFolded(dic, job.in, job.fold)) return kExitUsage;
  } else if (!LoadInput(dic, job.in, mark != 0 ? &text : nullptr)) {
    return kExitUsage;
  }
  std::size_t marked = 0;
  if (mark != 0) {
    // Found out only now because the form shows in IN's bytes, and the parse opens no file.
    // Nothing has been written yet.
    if (dictionary::IsCompressedForm(text)) {
      throw UsageError("--mark-names needs a plain-text IN, whose lines show the names");
    }
    marked = dictionary::MarkWordsNotOnLinesOfTheirOwn(text, mark, dic);
  }
  // The name alone chooses the form, also on standard output: "-" does not end in .txt, so it gets
  // the compressed form.
  const bool plain = dictionary::IsPlainWordListName(job.out);
  // Written to standard output ("convert IN - | gzip"), the data stays alone there and the
  // summary goes to standard error.
  const bool to_stdout = IsStandardOutput(job.out);
  if (to_stdout) {
    FdOutput out(STDOUT_FILENO, TerminalEncoding::Bytes(), /*immediate=*/false);
    out.Write(plain ? dictionary::PlainWordListBytes(dic)
                    : dictionary::CompressedFileBytes(dic.EntryList));
    // Flushed before the summary is made, so that a failing write is reported instead of a count
    // of words written.
    out.Flush();
  } else {
    dic.SaveDicFile(job.out);
    // A No to the question about replacing OUT shows here as a count above 0. Returning at once
    // also leaves the levels beside OUT as they were, so they still go with the words that were
    // kept.
    if (toolkit.declined() > 0) {
      Say(kDictProgram, "nothing written: " + job.out + " was kept");
      return kExitIoError;
    }
  }
  std::string line = ShownOutputName(job.out) + ": " + std::to_string(dic.EntryList.Count()) +
                     " words written (" + (plain ? "plain word list" : "compressed form") + ")";
  // Clearing bit 0x20 makes the letter a capital: b (0x62) is reported as B (0x42), however it was
  // typed.
  if (mark != 0) {
    line += ", " + std::to_string(marked) + " of them marked " +
            static_cast<char>(job.mark_names[0] & ~0x20);
  }
  if (levels) {
    // OUT's own levels beside it, for both tools to find.
    const std::string table = dictionary::LevelsTable(dic, *levels);
    // OUT is a file here, since ParseConvert refuses --levels when OUT is standard output.
    const std::string beside = dictionary::LevelsBeside(job.out);
    platform::WriteFileReplacing(beside, table);
    // A line per word with a level, after the line that names the dictionary.
    const auto lines = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n'));
    // One less than the line ends, for the heading line: a table of 1001 lines holds the levels of
    // 1000 words.
    line += "; the levels of " + std::to_string(lines - 1) + " of them in " + beside;
  }
  if (to_stdout) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitOk;
  }
  DictOutput out;
  out << line << "\n";
  out.Flush();
  return kExitOk;
}

// Turns the command line into a ConvertJob. The option handlers write into job and fold by
// reference, so both must stay in place until ParseOptions has returned.
CommandRun ParseConvert(const DictCommand& command, int argc, char** argv) {
  ConvertJob job;
  FoldChoice fold;
  std::vector<Option> options = {
      {"yes", 'y', "", "", [&job](std::string_view) { job.assume_yes = true; }},
      {"mark-names", 0, "A|B|C", "",
       [&job](std::string_view value) {
         // MarkBitOf gives 0 for a value that is no marker, and Convert takes 0 to mean that no
         // marking was asked for. A bad value must therefore stop here, or it would be ignored.
         if (dictionary::MarkBitOf(value) == 0) {
           throw UsageError("--mark-names needs A, B or C, not \"" + platform::ShownText(value) +
                            "\"");
         }
         job.mark_names = value;
       },
       "A, B or C"},
      {"levels", 0, "SOURCE", "",
       [&job](std::string_view value) {
         // An empty job.levels stands for no --levels at all, so an empty SOURCE would otherwise
         // pass unnoticed.
         if (value.empty()) throw UsageError("--levels needs a folder or a file");
         job.levels = value;
       }},
  };
  for (Option& option : FoldOptionTable(fold)) options.push_back(std::move(option));
  const ParsedLine line = ParseOptions(argc, argv, options);
  // Comes before the operands are counted, so that "convert --help" works without IN and OUT.
  if (std::optional<CommandRun> done = HelpOrVersion(command, line)) return *done;
  if (line.operands.size() != 2) throw UsageError("convert needs IN and OUT");
  // The fold options are complete only once ParseOptions has run. Convert prints no counts of
  // folded words, so they are not asked for.
  job.fold = fold.Options(/*count_words=*/false);
  if (job.fold && IsStreamInput(job.in)) {
    throw UsageError("--fold reads a file IN, not standard input or a pipe");
  }
  // Convert keeps IN's text only when it does not fold, and the markers are worked out from that
  // text.
  if (job.fold && !job.mark_names.empty()) {
    throw UsageError("--mark-names and --fold exclude each other: a folded list has no names");
  }
  job.in = line.operands[0];
  job.out = line.operands[1];
  if (!job.levels.empty() && IsStandardOutput(job.out)) {
    throw UsageError("--levels needs a file OUT, beside which its levels are written");
  }
  if (!job.mark_names.empty() && dictionary::IsPlainWordListName(job.out)) {
    throw UsageError("--mark-names needs a compressed OUT: a plain word list holds no markers");
  }
  // Captures a copy, because job is gone by the time the run is called.
  return [job] { return Convert(job); };
}

}  // namespace

// The extern declaration in dict_command.h gives this const external linkage; without it the name
// would be private to its own source file.
const DictCommand kConvertCommand = {
    "convert",
    "IN OUT [--yes] [--mark-names A|B|C] [--fold[=R]]",
    "Loads IN in either form and writes OUT: a plain word list, one word per line, when OUT "
    "ends in .txt (in any letter case), else the compressed form. An existing OUT is replaced "
    "only when the question is answered Yes: on a terminal you are asked, otherwise --yes "
    "(-y) answers it.\n\n"
    "--mark-names B (IN plain text, OUT compressed): every word that IN holds only "
    "capitalised or only as a piece of a longer line (a name such as Trent, the s of heart's, "
    "the pieces around an accented letter) gets marker B; a word that is also a line of IN on "
    "its own in lower case gets none. The bundled Full.Dic is made so.\n\n"
    "--fold[=RULE] (IN plain text): folds IN's words into the letters a to z as they are "
    "loaded, as crosswords write them (accents dropped, sharp s as ss); --fold=de writes a, o "
    "and u with umlaut as ae, oe and ue. Words of another script are skipped. IN is read as "
    "UTF-8, or as ISO-8859-1 or -15 when it is not valid UTF-8; --encoding E says which "
    "(utf-8, iso-8859-1, iso-8859-15). The folded OUT loads in the window as any compressed "
    "file.\n\n"
    "--levels SOURCE (a folder of NAME.LEVEL lists such as /usr/share/dict/scowl, or a "
    "WORD<TAB>LEVEL file) writes OUT.levels beside OUT too: the level of each word of OUT "
    "that has one, a WORD<TAB>LEVEL line each, after a line that names OUT's words (their "
    "number and SHA-256), replacing an OUT.levels that was there. Both tools read it for OUT "
    "when no --levels is given, so --max-level and --best work on OUT alone, and pass it over "
    "with a warning once OUT holds other words; OUT itself is the same file with or without "
    "it.",
    ParseConvert,
};

}  // namespace tessellon::cli
