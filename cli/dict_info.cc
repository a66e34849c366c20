// tessellon-dict info FILE: the file's form, entries, words per first letter, longest word
// and size.
#include <cstdio>
#include <string>

#include "cli/dict_command.h"
#include "cli/exit_status.h"
#include "cli/fold_options.h"
#include "cli/streams.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "platform/file_read.h"

namespace tessellon::cli {
namespace {

// Loads the file as the other commands do and prints what was counted. Nothing is printed until
// the load has succeeded, so a failure leaves standard output empty.
int Info(const std::string& name, const std::optional<dictionary::FoldOptions>& fold) {
  const CommandToolkit toolkit(/*assume_yes=*/false);
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its files itself
  dictionary::FoldReport report;
  std::string data;
  if (fold) {
    if (!LoadMaybeFolded(dic, name, fold, &report)) return kExitUsage;
    // Folding hands back a report but not the bytes, so the file is read a second time for its
    // size. That needs a file that can be read twice, which is why ParseInfo refuses a stream with
    // --fold.
    data = platform::ReadWholeFile(name);
  } else if (!LoadInput(dic, name, &data)) {
    return kExitUsage;
  }
  std::string longest;
  dic.VisitWords([&](std::string_view word, bool, bool, bool) {
    // Only a longer word replaces the one held, so of several equally long words the first visited
    // is shown. The word is copied into a string of its own.
    if (word.size() > longest.size()) longest = word;
  });
  const std::size_t entries = dic.EntryList.Count();
  DictOutput out;
  out << "file: " << ShownInputName(name) << "\n";
  // A compressed file is not folded even when --fold is given, and then the fold counts would mean
  // nothing.
  const bool folded = fold && !report.compressed_file;
  if (folded) {
    out << "form: plain text, folded by the rule " << FoldRuleName(fold->rule) << "\n";
    out << "encoding: " << dictionary::TextEncodingName(report.encoding) << "\n";
    out << "words folded: " << report.folded << "\n";
    out << "words merged: " << report.merged << "\n";
    out << "words skipped: " << report.skipped << "\n";
    out << "bytes not valid in the encoding: " << report.invalid << "\n";
  } else {
    out << "form: " << (dictionary::IsCompressedForm(data) ? "compressed" : "plain text")
        << (fold ? " (not folded: a compressed file is taken as it is)" : "") << "\n";
  }
  // The size of the file as it stands, not of the folded words.
  out << "size: " << data.size() << " bytes\n";
  out << "entries: " << entries << "\n";
  // The dash stays when there are no entries, which avoids a division by zero. With 1000 bytes for
  // 400 entries it becomes 2.50.
  char per_entry[32] = "-";
  if (entries > 0) {
    std::snprintf(per_entry, sizeof(per_entry), "%.2f",
                  static_cast<double>(dic.EntryList.MemoryBytes()) / static_cast<double>(entries));
  }
  out << "memory: " << dic.EntryList.MemoryBytes() << " bytes (" << per_entry << " per entry)\n";
  // The brackets appear only around a word: "5 letters (heart)", but "0 letters" for an empty
  // dictionary.
  out << "longest word: " << longest.size() << " letters" << (longest.empty() ? "" : " (")
      << longest << (longest.empty() ? "" : ")") << "\n";
  out << "words per first letter:\n";
  // Letters without words are listed too, with 0, so the table has 26 lines for any file.
  for (int letter = 0; letter < 26; ++letter) {
    const std::size_t count = dic.LetterEntries(static_cast<char>('a' + letter));
    out << "  " << std::string(1, static_cast<char>('a' + letter)) << " " << count << "\n";
  }
  out.Flush();
  return kExitOk;
}

// The option handlers fill `fold`, so it is read only after ParseOptions has run.
CommandRun ParseInfo(const DictCommand& command, int argc, char** argv) {
  FoldChoice fold;
  const std::vector<Option> options = FoldOptionTable(fold);
  const ParsedLine line = ParseOptions(argc, argv, options);
  if (std::optional<CommandRun> done = HelpOrVersion(command, line)) return *done;
  if (line.operands.size() != 1) throw UsageError("info needs one FILE");
  if (fold.rule && IsStreamInput(line.operands[0])) {
    throw UsageError("--fold reads a file, not standard input or a pipe");
  }
  // Copies the name and the options, since the locals are gone when the run is called. The words
  // are counted here because Info prints how many were folded, merged and skipped.
  return [file = line.operands[0], options = fold.Options(/*count_words=*/true)] {
    return Info(file, options);
  };
}

}  // namespace

const DictCommand kInfoCommand = {
    "info",
    "FILE [--fold[=RULE]] [--encoding E]",
    "Prints the file's form, number of entries, words per first letter, longest word and "
    "size in bytes. With --fold (as convert takes it) also the encoding the list was read in "
    "and how many distinct words were folded, merged (folded to a word the list has too) "
    "and skipped (another script).",
    ParseInfo,
};

}  // namespace tessellon::cli
