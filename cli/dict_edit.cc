// tessellon-dict add, remove, mark and unmark: the command line is parsed here, the edit of
// the file is one operation of the dictionary module (dictionary::EditDicFile), and its
// result is reported.
#include "cli/dict_command.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_load.h"
#include "platform/io_error.h"
#include "platform/shown_text.h"

namespace tessellon::cli {
namespace {

using dictionary::EditKind;

// At most this many refused or missing words are named one by one.
constexpr std::size_t kNamedAtMost = 20;

// One editing command as Parse read it. The words may come from more than one place: WORDs or
// standard input, and a --from LIST as well. RunEditCommand gathers them all into one edit.
struct EditCommand {
  EditKind kind = EditKind::kAdd;
  std::string_view name;
  std::string file;
  char mark_letter = 0;  // A, B or C for mark and unmark
  // The marker as MarkBitOf gives it; 0 for add and remove, which take no marker.
  unsigned char mark = 0;
  std::vector<std::string> words;  // as given, not yet checked
  bool from_stdin = false;
  std::string from_list;
  bool dry_run = false;
};

// The cli:: is needed: inside this namespace a plain Say finds this function, which takes no
// program name.
void Say(const std::string& line) { cli::Say(kDictProgram, line); }

// Reads options and operands into an EditCommand, without opening a file. The parsed line goes
// back through `line`, because ParseEdit needs it to answer --help and --version.
EditCommand Parse(EditKind kind, std::string_view name, int argc, char** argv, ParsedLine& line) {
  EditCommand edit;
  edit.kind = kind;
  edit.name = name;
  const Option options[] = {
      {"dry-run", 'n', "", "", [&edit](std::string_view) { edit.dry_run = true; }},
      {"from", 0, "LIST", "",
       [&edit](std::string_view value) {
         // A filled from_list is the sign that --from was given before, which works because the
         // next check keeps an empty name out.
         if (!edit.from_list.empty()) throw UsageError("--from may be given once");
         if (value.empty()) throw UsageError("--from needs a LIST");
         edit.from_list = value;
       },
       "a LIST"},
  };
  line = ParseOptions(argc, argv, options);
  // Someone who asks for help need not name a FILE, so the operands are not checked. The edit
  // returned is then incomplete and must not be run.
  if (line.help || line.version) return edit;
  const bool marks = edit.kind == EditKind::kMark || edit.kind == EditKind::kUnmark;
  const std::vector<std::string>& positional = line.operands;
  const std::string needs = std::string(edit.name) + " needs FILE" + (marks ? ", A, B or C" : "") +
                            " and WORD... (or - or --from LIST)";
  // The index of the next operand to read. For "mark F B cat dog" it steps over F and B and stops
  // at 2, so the words are cat and dog.
  std::size_t next = 0;
  if (next == positional.size()) {
    throw UsageError(needs);
  }
  edit.file = positional[next++];
  if (edit.file == "-") {
    throw UsageError(std::string(edit.name) +
                     " edits FILE in place, and - is no file (./- is the file named -)");
  }
  if (marks) {
    if (next == positional.size()) {
      throw UsageError(needs);
    }
    const std::string& letter = positional[next++];
    edit.mark = dictionary::MarkBitOf(letter);
    // Stops here so that mark and unmark never reach the edit with an empty marker.
    if (edit.mark == 0) {
      throw UsageError(std::string(edit.name) +
                       " needs the marker A, B or C before the words, not \"" +
                       platform::ShownText(letter) + "\"");
    }
    // Clearing bit 0x20 turns b (0x62) into B (0x42), so messages show a capital whichever case
    // was typed.
    edit.mark_letter = static_cast<char>(letter[0] & ~0x20);
  }
  // May leave no words, as in "add F --from LIST"; the check after the loop decides whether that
  // is enough.
  edit.words.assign(positional.begin() + static_cast<std::ptrdiff_t>(next), positional.end());
  // Looks at every word, so a - anywhere among other words is refused and not taken for a word.
  for (const std::string& word : edit.words) {
    if (word == "-") {
      if (edit.words.size() != 1) {
        throw UsageError("- reads the words from standard input and must be the only WORD");
      }
      edit.from_stdin = true;
      edit.words.clear();
      // The loop must end here, since clearing the words has made its iterators invalid.
      break;
    }
  }
  // A WORD, - or --from is enough by itself. With none of them there would be nothing to edit.
  if (edit.words.empty() && !edit.from_stdin && edit.from_list.empty()) {
    throw UsageError(needs);
  }
  return edit;
}

// Reads the words of a list into `splitter`: the file `name`, or standard input when it is
// empty. A pipe will do too (--from <(grep ...)): the words are read as a stream to its end,
// in pieces, so the list is never held whole.
void ReadWordSource(const std::string& name, dictionary::EditWordSplitter& splitter) {
  std::FILE* in = name.empty() ? stdin : std::fopen(name.c_str(), "rb");
  const std::string shown = name.empty() ? "standard input" : "file " + name;
  if (in == nullptr) {
    // A missing list counts as a mistake in the arguments; other failures to open it are input
    // errors.
    if (errno == ENOENT) {
      throw ArgumentError("word list " + name + " not found");
    }
    throw platform::IoError("Cannot open " + shown + ": " + std::strerror(errno));
  }
  char chunk[1 << 16];
  std::size_t got;
  // Reads up to 65536 bytes at a time until the end, an error, or a Feed that returns false.
  // Pieces are cut without regard to words, so one word may lie across two of them.
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 &&
         splitter.Feed(std::string_view(chunk, got))) {
  }
  const bool failed = std::ferror(in) != 0;
  // Kept now because fclose may change errno before the message is made.
  const int error = errno;
  // Only a file opened here is closed; standard input belongs to the process.
  if (in != stdin) {
    std::fclose(in);
  }
  // Asked before the read error, so when both hold the message is about the word that is too long.
  if (splitter.too_long()) {
    throw ArgumentError((name.empty() ? std::string("standard input") : "word list " + name) +
                        " holds a word of more than " +
                        std::to_string(dictionary::EditWordSplitter::kMaxWordBytes) +
                        " bytes: not a list of words; nothing written");
  }
  if (failed) {
    throw platform::IoError("Cannot read " + shown + ": " + std::strerror(error));
  }
}

// Names some of `words` after `what`, one line each, of `count` in all.
void NameSome(const std::vector<std::string>& words, const std::string& what, std::size_t count) {
  for (std::size_t i = 0; i < words.size() && i < kNamedAtMost; ++i) {
    Say(what + words[i]);
  }
  // Works from `count` and not from the list's size, since the list may hold only the first few.
  // With a count of 23 and 20 words listed, the last line says "... and 3 more".
  if (count > kNamedAtMost) {
    Say("... and " + std::to_string(count - kNamedAtMost) + " more");
  }
}

std::string Count(std::size_t n, const std::string& what) { return std::to_string(n) + " " + what; }

// "3 added, 1 already there": the parts that are not 0, or the first one when all are.
std::string Summary(const EditCommand& edit, const dictionary::EditReport& report) {
  // For add and remove this is a string holding one zero byte, so it may be used only in the two
  // marker cases below.
  const std::string letter(1, edit.mark_letter);
  std::string changed, unchanged;
  switch (edit.kind) {
    case EditKind::kAdd:
      changed = "added";
      unchanged = "already there";
      break;
    case EditKind::kRemove:
      changed = "removed";
      break;
    case EditKind::kMark:
      changed = "marked " + letter;
      unchanged = "already marked " + letter;
      break;
    case EditKind::kUnmark:
      changed = "unmarked " + letter;
      unchanged = "not marked " + letter;
      break;
  }
  std::vector<std::string> parts;
  if (!report.changed.empty()) parts.push_back(Count(report.changed.size(), changed));
  if (!report.unchanged.empty()) parts.push_back(Count(report.unchanged.size(), unchanged));
  if (!report.missing.empty())
    parts.push_back(Count(report.missing.size(), "not in the dictionary"));
  // Keeps the summary from being empty: an add that touched nothing says "0 added".
  if (parts.empty()) parts.push_back(Count(0, changed));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// Gathers and checks the words, makes one edit of the file, then reports. Refusals and warnings go
// through Say, results to standard output. Words that are not in the dictionary are named but do
// not make the command fail: the status is still kExitOk.
int RunEditCommand(const EditCommand& edit) {
  // Editing asks nothing: a toolkit that answers No keeps any question from writing.
  const CommandToolkit toolkit(/*assume_yes=*/false);

  // The words, each checked before anything else is done.
  dictionary::EditWordSplitter splitter(kNamedAtMost);
  for (const std::string& word : edit.words) {
    splitter.Add(word);
  }
  // Standard input and a list can both be given; their words join the same splitter, standard
  // input first.
  if (edit.from_stdin) {
    ReadWordSource("", splitter);
  }
  if (!edit.from_list.empty()) {
    ReadWordSource(edit.from_list, splitter);
  }
  // Ends the input once all sources are in, and so has to come before the refused words are
  // counted.
  splitter.Finish();
  // One refused word stops the whole edit, good words included, before the file is touched.
  if (splitter.refused_count() != 0) {
    std::vector<std::string> refused;
    for (const std::string& text : splitter.refused()) {
      // Starts the entry with a quotation mark and then adds to it in place. The reference holds
      // because the vector does not grow again until the next round.
      std::string& shown = refused.emplace_back(1, '"');
      shown += platform::ShownText(text);
      shown += '"';
    }
    // The count passed is that of all refused words, while the splitter was told to keep at most
    // kNamedAtMost of them for naming.
    NameSome(refused,
             "not a word (only the letters a to z, in either case): ", splitter.refused_count());
    Say(Count(splitter.refused_count(),
              splitter.refused_count() == 1 ? "word refused" : "words refused") +
        "; nothing written");
    return kExitUsage;
  }

  dictionary::FileEdit file_edit;
  file_edit.kind = edit.kind;
  file_edit.mark = edit.mark;
  // Moved, since a list can be long; the splitter's words must not be used after this.
  file_edit.words = std::move(splitter.words());
  file_edit.dry_run = edit.dry_run;
  dictionary::FileEditResult result;
  try {
    result = dictionary::EditDicFile(edit.file, file_edit);
  } catch (const dictionary::DicFileRefused& refused) {
    Say(refused.what());
    return kExitUsage;
  }
  if (result.unlocked) {
    Say(edit.file + " is on a file system without locks: an edit of it at the same time " +
        "by another program may be lost");
  }
  const dictionary::EditReport& report = result.report;
  FdOutput out(STDOUT_FILENO, TerminalEncoding::Bytes(), /*immediate=*/false);
  if (edit.dry_run) {
    // Begins each line of a dry run: "add " gives "add cat", and with a marker "mark B " gives
    // "mark B cat".
    const std::string action = std::string(edit.name) +
                               (edit.mark_letter != 0 ? std::string(" ") + edit.mark_letter : "") +
                               " ";
    for (const std::string& word : report.changed) {
      out.AppendLine(action + word);
    }
    out.Flush();  // before the messages on standard error
  }
  NameSome(report.missing, "not in the dictionary: ", report.missing.size());
  const std::string summary = Summary(edit, report);
  // Asked before `written`, so that a dry run which found changes is not reported as having
  // nothing to change.
  if (edit.dry_run) {
    out.AppendLine(edit.file + " (dry run): " + summary + "; nothing written");
  } else if (!result.written) {
    out.AppendLine(edit.file + ": " + summary + "; nothing to change, nothing written");
  } else {
    out.AppendLine(edit.file + ": " + summary);
    // Said only after a real write, because otherwise an open window has missed nothing.
    if (result.window_dictionary) {
      out.AppendLine(
          "This is the window's dictionary: a window that is open keeps the words it loaded "
          "until it is started again.");
    }
  }
  out.Flush();
  return kExitOk;
}

// The kind is a template argument because DictCommand::parse is a plain function pointer and
// cannot carry a value with it. Each kind thus gets a function of its own.
template <EditKind kKind>
CommandRun ParseEdit(const DictCommand& command, int argc, char** argv) {
  ParsedLine line;
  EditCommand edit = Parse(kKind, command.name, argc, argv, line);
  // Must come before the edit is used, as Parse leaves it unfilled when help or version is asked
  // for.
  if (std::optional<CommandRun> done = HelpOrVersion(command, line)) return *done;
  // The run owns the edit. Its name is a view of the text in the command's table entry, a literal,
  // so it stays valid.
  return [edit = std::move(edit)] { return RunEditCommand(edit); };
}

// One text for the four entries below. The exit status 2 is written out by hand, so it has to be
// kept in step with what RunEditCommand returns for a refused word.
constexpr std::string_view kEditRules =
    "add, remove, mark and unmark: a WORD is lowered (A to Z only) and must then be made of "
    "the letters a to z: any other is refused by name, with exit status 2, and nothing is "
    "written. - as the only WORD reads the words from standard input, --from LIST from a "
    "file: one or more a line.\n\n"
    "FILE keeps its form: a compressed file stays compressed, every word not named keeping its "
    "letters and markers; a plain word list (one lower-case word a line) takes add and remove "
    "and is written back sorted, one word a line; mark and unmark need the compressed form. An "
    "empty FILE takes the form that convert gives its name.\n\n"
    "The summary says what was done (\"3 added, 1 already there\", \"2 not in the "
    "dictionary\"). FILE is written only when something changes, to a new file that is renamed "
    "over it when complete. --dry-run (-n) prints each change and writes nothing. The window "
    "loads the file that its Dic.ini names, else the bundled Full.Dic; a window that is open "
    "keeps the words it loaded.\n\n"
    "Edits of one FILE at the same time wait for each other (FILE's lock, as flock(1) takes "
    "it); one that waits more than 3 seconds changes nothing.";

}  // namespace

// The name given here also reaches Parse's messages and the lines of a dry run, so changing it
// changes those too.
const DictCommand kAddCommand = {
    "add",
    "FILE WORD... [--dry-run] [--from LIST]",
    "Adds each WORD to FILE; a word already there keeps its markers.",
    ParseEdit<EditKind::kAdd>,
    kEditRules,
};
const DictCommand kRemoveCommand = {
    "remove",
    "FILE WORD... [--dry-run] [--from LIST]",
    "Removes each WORD from FILE.",
    ParseEdit<EditKind::kRemove>,
    kEditRules,
};
// The usage puts the marker before the words because Parse takes the second operand as the marker.
const DictCommand kMarkCommand = {
    "mark",
    "FILE A|B|C WORD... [--dry-run] [--from LIST]",
    "Gives each WORD of FILE the marker A, B or C.",
    ParseEdit<EditKind::kMark>,
    kEditRules,
};
const DictCommand kUnmarkCommand = {
    "unmark",
    "FILE A|B|C WORD... [--dry-run] [--from LIST]",
    "Takes that marker from each WORD of FILE.",
    ParseEdit<EditKind::kUnmark>,
    kEditRules,
};

}  // namespace tessellon::cli
