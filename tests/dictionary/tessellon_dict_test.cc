// The tessellon-dict tool, run as a program: its output, its exit status, and that a declined
// overwrite leaves the file alone.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/dictionary/dic_test_util.h"
#include "tests/support/process.h"

namespace tessellon::dictionary::testing {
namespace {

using tessellon::testing::ProcessOptions;
using tessellon::testing::ProcessResult;
using tessellon::testing::RunProcess;
using ::testing::HasSubstr;
using ::testing::Not;

using Args = std::vector<std::string>;

// Starts the dictionary tool as a separate process and compares its output, exit status and the
// bytes left on disk with exact expected values. The fixtures form a chain: the base one turns
// arguments into a process run, the next adds a sample dictionary and a stamp that reveals writes,
// and the last lays out an installed copy with its own configuration folder. A test puts files
// into its folder, runs a command, then reads the result back. Head bytes carry the markers and
// the prefix length, so expected files are spelled out entry by entry. Lock, pipe and descriptor
// tests go through helper processes or bash, because they depend on what a process inherits.
class DictToolTest : public DicTest {
 protected:
  // Runs the tool with `args`, standard input not a terminal: `input` when given, else
  // empty; `out` holds its standard output and then its standard error.
  static ProcessResult Run(const Args& args, const std::string& input = "/dev/null") {
    // The default input is /dev/null, so a question put by the tool meets end of file at once and
    // the test cannot hang waiting for an answer.
    return RunProgram(TESSELLON_DICT_TOOL, args, input);
  }
  // The same with the arguments given as words separated by blanks (no shell in between:
  // every other byte belongs to its word).
  static ProcessResult Run(const std::string& words, const std::string& input = "/dev/null") {
    return Run(Words(words), input);
  }
  // The same with another copy of the tool.
  static ProcessResult RunProgram(const std::string& program, const Args& args,
                                  const std::string& input = "/dev/null",
                                  const std::vector<std::string>& env = {}) {
    // The program's own path comes first because a process expects its name as argument zero; the
    // caller's arguments follow in their order.
    Args argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.input = input;
    // With both streams in `out`, one comparison covers the regular output and the messages. Tests
    // that must tell the two apart call RunProcess themselves and read `err`.
    options.error_to_output = true;
    options.env = env;
    return RunProcess(argv, options);
  }
  // Stream extraction splits at blanks, tabs and line ends and drops empty pieces, so "" gives no
  // arguments, which the "no command given" case relies on. An argument that holds a blank, such
  // as "--max= 3", cannot be written this way and needs the Args overload.
  static Args Words(const std::string& words) {
    Args args;
    std::istringstream in(words);
    for (std::string word; in >> word;) args.push_back(word);
    return args;
  }
};

// Covers the plain round: text in, compressed file out, then listing and statistics. The input
// mixes capitals, blanks, a line end and a comma to show that whatever is no letter separates
// words and that case is folded.
TEST_F(DictToolTest, ConvertThenWordsAndInfo) {
  Put("in.txt", "Ant anthem\nbee, dog\n");
  ProcessResult r = Run("convert " + Path("in.txt") + " " + Path("out.dic"));
  EXPECT_EQ(r.status, 0) << r.out;
  // In a head byte 0x80 is set throughout, 0x40, 0x20 and 0x10 are the markers A, B and C, and the
  // low four bits count the letters shared with the word before. So 0x83 with "hem" after "ant"
  // keeps three letters and gives "anthem".
  EXPECT_EQ(Get("out.dic"),
            CompressedBytes({E(0x80, "ant"), E(0x83, "hem"), E(0x80, "bee"), E(0x80, "dog")}));

  // 0xC3 is 0x80 + 0x40 + 3, marker A with three shared letters, and 0xB0 is 0x80 + 0x20 + 0x10,
  // markers B and C with none shared. The listing shows them as "A--" and "-BC", with a dash for a
  // marker that is absent.
  Put("marked.dic", CompressedBytes({E(0x80, "ant"), E(0xC3, "hem"), E(0xB0, "bee")}));
  r = Run("words " + Path("marked.dic"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ant\t---\nanthem\tA--\nbee\t-BC\n");
  // The letter bounds are taken in either case and are inclusive, as are the lengths: B to b
  // leaves the words in b, and 3 to 3 leaves "bee".
  r = Run("words " + Path("marked.dic") + " --first B --last b --min 3 --max 3");
  EXPECT_EQ(r.out, "bee\t-BC\n");
  r = Run("words " + Path("marked.dic") + " --min 4");
  EXPECT_EQ(r.out, "anthem\tA--\n");

  r = Run("info " + Path("out.dic"));
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("form: compressed\n"));
  EXPECT_THAT(r.out, HasSubstr("entries: 4\n"));
  EXPECT_THAT(r.out, HasSubstr("size: 24 bytes\n"));
  EXPECT_THAT(r.out, HasSubstr("longest word: 6 letters (anthem)\n"));
  // The counts go by first letter, "ant" and "anthem" making two for a. A letter without words
  // still has its line, here c with 0.
  EXPECT_THAT(r.out, HasSubstr("  a 2\n  b 1\n  c 0\n  d 1\n"));
  r = Run("info " + Path("in.txt"));
  EXPECT_THAT(r.out, HasSubstr("form: plain text\n"));
}

TEST_F(DictToolTest, ConvertToTextAndTheOverwriteQuestion) {
  Put("in.dic", CompressedBytes({E(0x80, "ant"), E(0xC3, "hem")}));
  // The extension in capitals shows that the form of OUT is chosen without regard to case. The old
  // content is no valid result of the conversion, so its survival proves that nothing was written.
  Put("out.TXT", "keep me");
  // Standard input is empty, so the overwrite question gets no answer. That counts as a refusal
  // and ends with status 1 instead of replacing the file.
  ProcessResult r = Run("convert " + Path("in.dic") + " " + Path("out.TXT"));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Overwrite " + Path("out.TXT") + "?"));
  EXPECT_THAT(r.out, HasSubstr("nothing written"));
  EXPECT_EQ(Get("out.TXT"), "keep me");
  r = Run("convert " + Path("in.dic") + " " + Path("out.TXT") + " --yes");
  EXPECT_EQ(r.status, 0) << r.out;
  // A plain list is written with CR LF line ends and has no place for markers, so the A of
  // "anthem" is gone after this conversion.
  EXPECT_EQ(Get("out.TXT"), "ant\r\nanthem\r\n");
}

TEST_F(DictToolTest, StreamsAreWrittenIntoAndSpecialFilesAreNamedForWhatTheyAre) {
  Put("in.txt", "Ant anthem\nbee, dog\n");
  const std::string bytes =
      CompressedBytes({E(0x80, "ant"), E(0x83, "hem"), E(0x80, "bee"), E(0x80, "dog")});
  // Standard output on a pipe: the data alone goes down it, the summary to standard error
  // (the line's status is that of ':', after cat has written the file).
  ProcessResult r =
      RunProcess({"bash", "-c", "\"$0\" convert \"$1\" /dev/stdout 2>\"$2\" | cat >\"$3\"; :",
                  TESSELLON_DICT_TOOL, Path("in.txt"), Path("err"), Path("piped")});
  // An exact comparison: one byte of the summary on standard output would end up inside the
  // dictionary that the next program in the pipe reads.
  EXPECT_EQ(Get("piped"), bytes);
  EXPECT_THAT(Get("err"), HasSubstr("/dev/stdout: 4 words written (compressed form)"));
  // A FIFO, or standard input on a device, given as a dictionary is no regular file.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // Run gives /dev/null as standard input, so /dev/stdin stands for a character device here.
  // Nobody writes to the FIFO, so a tool that opened it for an ordinary blocking read would hang
  // instead of failing this test.
  for (const std::string& name : {Path("fifo"), std::string("/dev/stdin")}) {
    for (const std::string command : {"info ", "words ", "convert "}) {
      // convert needs a second operand to get as far as looking at IN; without "x" it would stop
      // at the usage error, which has the same status 2.
      const std::string args = command + name + (command == "convert " ? " " + Path("x") : "");
      r = Run(args);
      EXPECT_EQ(r.status, 2) << args;
      EXPECT_THAT(r.out, HasSubstr("Dictionary file " + name + " is not a regular file"));
    }
  }
  // The FIFO must not have been replaced by a regular file of the same name, and the refused
  // convert must not have created its output.
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
  EXPECT_FALSE(std::filesystem::exists(Path("x")));
  // A descriptor open on a file is that file.
  r = RunProcess(
      {"bash", "-c", "\"$0\" info /dev/fd/3 3<\"$1\" 2>&1", TESSELLON_DICT_TOOL, Path("in.txt")});
  // The shell opens the text file as descriptor 3, so /dev/fd/3 leads to a regular file and is
  // accepted, unlike the FIFO and the device above.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("entries: 4\n"));
}

// Separates the two failing statuses: 2 when the command line is wrong or names an input that does
// not exist, 1 when a valid request fails while it is carried out, as when OUT lies in a folder
// that does not exist.
TEST_F(DictToolTest, ExitStatus) {
  // The file has no line end, and its one word is enough for the option errors, which are found
  // whatever the list holds.
  Put("in.txt", "ox");
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: tessellon-dict convert IN OUT [--yes]"},
      {"", 2, "no command given"},
      {"frobnicate", 2, "unknown command 'frobnicate' (known: convert, words, add,"},
      {"convert " + Path("in.txt"), 2, "convert needs IN and OUT"},
      {"convert " + Path("none.txt") + " " + Path("x.dic"), 2,
       "Dictionary file " + Path("none.txt") + " not found"},
      {"words " + Path("none.txt"), 2, "not found"},
      {"info " + Path("none.dic"), 2, "not found"},
      {"words " + Path("in.txt") + " --first 7", 2, "--first needs one letter a to z"},
      {"words " + Path("in.txt") + " --max 300", 2, "--max needs a length from 0 to 255"},
      {"words " + Path("in.txt") + " --min", 2, "--min needs a value"},
      {"words " + Path("in.txt") + " --colour red", 2, "unknown option '--colour' (see"},
      {"convert " + Path("in.txt") + " " + Path("no/such/folder/x.dic"), 1,
       "Cannot create file " + Path("no/such/folder/x.dic")},
  };
  for (const Case& t : cases) {
    const ProcessResult r = Run(t.args);
    EXPECT_EQ(r.status, t.status) << t.args << "\n" << r.out;
    // Only a part of the output is compared, so the usage text and the hints after a message can
    // change without touching this table.
    EXPECT_THAT(r.out, HasSubstr(t.says)) << t.args;
  }
}

// Every command reads its line by getopt_long's rules: options before or after the operands,
// --opt=value, "--" before an operand that begins with '-', -h/--help per command, -V.
TEST_F(DictToolTest, CommandLinesOfEveryCommand) {
  Put("in.txt", "ant bee\n");
  // A file whose name is a single dash, reached below by its full path. It must be read as a file
  // and not be mistaken for standard input.
  Put("-", "cat\n");
  const std::string in = Path("in.txt");
  struct Case {
    Args args;
    int status;
    std::string out;  // standard output and then standard error, from the start
  };
  // The order of the two convert cases matters. The first creates o.txt and so meets no question;
  // the second finds it there and needs -y, or it would be declined with status 1. The
  // abbreviation --fir is accepted because just one option begins that way, while --m fits four
  // and is refused with their names.
  const Case cases[] = {
      {{"words", in, "--first=b"}, 0, "bee\t---\n"},
      {{"words", "--first", "b", in}, 0, "bee\t---\n"},
      {{"words", "--min=3", "--max=3", "--last=a", in}, 0, "ant\t---\n"},
      {{"words", in, "--fir=b"}, 0, "bee\t---\n"},
      {{"convert", "--", in, Path("o.txt")},
       0,
       Path("o.txt") + ": 2 words written (plain word list)\n"},
      {{"convert", "-y", in, Path("o.txt")},
       0,
       Path("o.txt") + ": 2 words written (plain word list)\n"},
      {{"info", "--", Path("-")}, 0, "file: " + Path("-") + "\nform: plain text\n"},
      {{"add", "-n", Path("-"), "--", "dog"}, 0, "add dog\n"},
      {{"words", "--help"}, 0, "Usage: tessellon-dict words FILE [RANGE]"},
      {{"words", in, "-h"}, 0, "Usage: tessellon-dict words FILE [RANGE]"},
      {{"help", "mark"}, 0, "Usage: tessellon-dict mark FILE A|B|C WORD..."},
      {{"-h"}, 0, "Usage: tessellon-dict convert IN OUT"},
      {{"-V"}, 0, "tessellon-dict 0"},
      {{"info", "--version"}, 0, "tessellon-dict 0"},
      {{"--help=foo"}, 2, "tessellon-dict: --help takes no value (see tessellon-dict --help)\n"},
      {{"words", in, "--help=foo"}, 2, "tessellon-dict: --help takes no value (see"},
      {{"--bogus", "words"}, 2, "tessellon-dict: unknown option '--bogus' (see"},
      {{"words", in, "--m=3"},
       2,
       "tessellon-dict: ambiguous option '--m' (could be --min, --max, --marked, --max-level) "
       "(see"},
      {{"words"}, 2, "tessellon-dict: words needs FILE (see"},
      {{"words", in, in}, 2, "tessellon-dict: words takes one FILE (see"},
      {{"words", in, "--first"}, 2, "tessellon-dict: --first needs a value (see"},
      {{"words", in, "--max=-1"},
       2,
       "tessellon-dict: --max needs a length from 0 to 255, not \"-1\""},
      {{"words", in, "--max= 3"},
       2,
       "tessellon-dict: --max needs a length from 0 to 255, not \" 3\""},
      {{"convert", in}, 2, "tessellon-dict: convert needs IN and OUT (see"},
      {{"info"}, 2, "tessellon-dict: info needs one FILE (see"},
      {{"info", "-x", in}, 2, "tessellon-dict: unknown option '-x' (see"},
      {{"help", "frobnicate"}, 2, "tessellon-dict: help takes one of the commands: convert, words"},
      {{"-"}, 2, "tessellon-dict: unknown command '-' (known: convert, words, add, remove"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << "\n" << r.out;
    // The expected text is a prefix and not merely contained, so a stray line before the message
    // fails the test. The entries break off where the rest is long or varies, as after
    // "tessellon-dict 0".
    EXPECT_TRUE(r.out.starts_with(c.out)) << ::testing::PrintToString(c.args) << "\n" << r.out;
  }
  EXPECT_EQ(Get("-"), "cat\n");  // the dry run wrote nothing
}

// The help of the tool and of each command: under 80 columns, every usage line where
// help2man finds it (the first "Usage:", the others "  or:  "), and a version with the home
// page and the NO WARRANTY line.
TEST_F(DictToolTest, HelpFitsEightyColumnsAndNamesEveryUsage) {
  const ProcessResult help = Run(Args{"--help"});
  ASSERT_EQ(help.status, 0);
  // Holds the usage line of each command without its label, in the order of the list below. The
  // general help must show the same lines in the same order, so a new command has to be added at
  // the same place in both.
  std::vector<std::string> usages;
  for (const char* command :
       {"convert", "words", "add", "remove", "mark", "unmark", "use", "info"}) {
    // The arguments are wrapped in Args because a bare pair of C strings would also fit the
    // iterator constructor of std::string, and the call would be ambiguous between the two Run
    // overloads.
    const ProcessResult own = Run(Args{command, "--help"});
    EXPECT_EQ(own.status, 0) << command;
    EXPECT_TRUE(own.out.starts_with(std::string("Usage: tessellon-dict ") + command + " "))
        << own.out;
    // "Usage: " is seven characters long, so the text from position 7 to the first line end is the
    // bare usage, for example "tessellon-dict words FILE [RANGE]".
    usages.push_back(own.out.substr(7, own.out.find('\n') - 7));
  }
  std::istringstream lines(help.out);
  std::string line;
  std::size_t at = 0;
  for (int i = 0; std::getline(lines, line); ++i) {
    EXPECT_LT(line.size(), 80u) << line;
    // The first lines of the help are matched one to one with the collected usages. Once all eight
    // have been compared, later lines are checked for their width alone.
    if (at < usages.size()) {
      EXPECT_EQ(line, (at == 0 ? "Usage: " : "  or:  ") + usages[at]);
      ++at;
    }
  }
  // The general options close the usage block, and the empty line after them marks its end.
  EXPECT_THAT(help.out, HasSubstr("\n  or:  tessellon-dict --help | --version\n\n"));
  const ProcessResult version = Run(Args{"--version"});
  EXPECT_THAT(version.out, HasSubstr("\nThere is NO WARRANTY, to the extent permitted by law.\n"));
  EXPECT_THAT(version.out, HasSubstr("\nHome page and bug reports: <https://"));
}

TEST_F(DictToolTest, WordsByMarkersAndOfAnyLength) {
  // 300 letters, beyond the 255 that a length option accepts. Its first letter is b, so it falls
  // inside the letter range of "bee" and just the length can keep it out.
  const std::string w300 = "b" + std::string(299, 'q');
  // 0xE0 gives "bee" the markers A and B. The long word shares its b with "bee", hence 0x81 and
  // the remaining 299 letters.
  Put("m.dic", CompressedBytes({E(0x80, "ant"), E(0xC3, "hem"), E(0xE0, "bee"),
                                E(0x81, w300.substr(1)), E(0xB0, "cow"), E(0x80, "dog")}));
  struct Case {
    std::string options;
    std::string out;
  };
  // Repeating --marked narrows the result: with A and B, "bee" stays, while "anthem" has just A
  // and "cow" lacks it. Letter ranges combine with the markers in the same way.
  const Case cases[] = {
      {"--marked B", "bee\tAB-\ncow\t-BC\n"},
      {"--marked a", "anthem\tA--\nbee\tAB-\n"},
      {"--marked A --marked B", "bee\tAB-\n"},
      {"--marked B --first c --last z", "cow\t-BC\n"},
      {"--unmarked", "ant\t---\ndog\t---\n"},
      // The range stops at 255 letters; --any-length does not.
      {"--first b --last b", "bee\tAB-\n"},
      {"--first B --last b --any-length", "bee\tAB-\n" + w300 + "\t---\n"},
      {"--any-length --unmarked", "ant\t---\n" + w300 + "\t---\ndog\t---\n"},
      {"--any-length --first d", "dog\t---\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Run("words " + Path("m.dic") + " " + c.options);
    EXPECT_EQ(r.status, 0) << c.options << "\n" << r.out;
    // Compared as a whole, so a word too many, a missing one or a changed order fails, not just a
    // missing match.
    EXPECT_EQ(r.out, c.out) << c.options;
  }
  // The same struct is used with `out` as a part of the message. Options that contradict each
  // other are refused with status 2 and not resolved in favour of one of them.
  const Case refused[] = {
      {"--marked D", "--marked needs A, B or C, not \"D\""},
      {"--marked", "--marked needs a value"},
      {"--marked A --unmarked", "--marked and --unmarked exclude each other"},
      {"--any-length --max 4", "--any-length takes no --min or --max"},
      {"--anylength", "unknown option '--anylength' (see"},
  };
  for (const Case& c : refused) {
    const ProcessResult r = Run("words " + Path("m.dic") + " " + c.options);
    EXPECT_EQ(r.status, 2) << c.options;
    EXPECT_THAT(r.out, HasSubstr(c.out)) << c.options;
  }
}

// ---------------------------------------------------------------------------------------
// Editing: add, remove, mark, unmark.

class DictEditTest : public DictToolTest {
 protected:
  // The file's identity and time, which a command that writes nothing must not change.
  std::string Stamp(const std::string& name) {
    // Zero-initialised, so a failed stat is reported and the stamp is still a defined string.
    struct stat info {};
    EXPECT_EQ(::stat(Path(name).c_str(), &info), 0);
    // The inode number changes when a new file is renamed over the old one, the modification time
    // when the file is rewritten in place. Together they reveal a write even if the bytes come out
    // the same. The parts are not padded, which is enough for comparing stamps with each other.
    return std::to_string(info.st_ino) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
  }
  // "ant" without a marker, "anthem" with A, "bee" with B and "dog" with C. Each marker is there
  // once and one word has none, so a test can find a word that already has a given marker and one
  // that lacks it.
  const std::vector<std::string> kStart = {E(0x80, "ant"), E(0xC3, "hem"), E(0xA0, "bee"),
                                           E(0x90, "dog")};
};

TEST_F(DictEditTest, EachCommandEditsTheWordsAndSaysWhatItDid) {
  struct Case {
    std::string args;
    std::string out;
    std::vector<std::string> entries;
  };
  // Edits also recode the neighbours. Adding "a" turns "ant" into 0x81 "nt"; removing "ant" forces
  // "anthem" to be spelled out as 0xC0 "anthem". Marking adds a bit and keeps the rest: 0xC3 with
  // B becomes 0xE3, and unmarking A makes it 0x83. Repeated or missing words are counted and are
  // no error.
  const Case cases[] = {
      {"add F cat Dog ANT a",
       "F: 2 added, 2 already there\n",
       {E(0x80, "a"), E(0x81, "nt"), E(0xC3, "hem"), E(0xA0, "bee"), E(0x80, "cat"),
        E(0x90, "dog")}},
      {"remove F anthem cow dog eel",
       "tessellon-dict: not in the dictionary: cow\n"
       "tessellon-dict: not in the dictionary: eel\nF: 2 removed, 2 not in the dictionary\n",
       {E(0x80, "ant"), E(0xA0, "bee")}},
      {"remove F ant", "F: 1 removed\n", {E(0xC0, "anthem"), E(0xA0, "bee"), E(0x90, "dog")}},
      {"mark F b ant bee anthem",
       "F: 2 marked B, 1 already marked B\n",
       {E(0xA0, "ant"), E(0xE3, "hem"), E(0xA0, "bee"), E(0x90, "dog")}},
      {"unmark F A anthem ant yak",
       "tessellon-dict: not in the dictionary: yak\n"
       "F: 1 unmarked A, 1 not marked A, 1 not in the dictionary\n",
       {E(0x80, "ant"), E(0x83, "hem"), E(0xA0, "bee"), E(0x90, "dog")}},
      {"mark F C dog -- bee",
       "F: 1 marked C, 1 already marked C\n",
       {E(0x80, "ant"), E(0xC3, "hem"), E(0xB0, "bee"), E(0x90, "dog")}},
  };
  for (const Case& c : cases) {
    // Written afresh for each case, so that the expected entries follow from kStart alone and not
    // from the edits before.
    Put("f.dic", CompressedBytes(kStart));
    std::string args = c.args;
    // The first " F" in each case is the file operand; later letters are words or markers and stay
    // as they are.
    args.replace(args.find(" F"), 2, " " + Path("f.dic"));
    std::string out = c.out;
    // Each pass replaces one placeholder. The loop ends because the inserted path ends in the
    // lower-case "f.dic" and so forms no new "F: "; a file name ending in a capital F would keep
    // it running.
    for (std::size_t at; (at = out.find("F: ")) != std::string::npos;) {
      out.replace(at, 1, Path("f.dic"));
    }
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out, out) << args;
    EXPECT_EQ(Get("f.dic"), CompressedBytes(c.entries)) << args;
    // The folder must hold the dictionary alone, so no temporary or lock file may remain after an
    // edit.
    EXPECT_EQ(Names(), std::vector<std::string>{"f.dic"}) << "a file left beside it";
  }
}

TEST_F(DictEditTest, NothingToChangeAndDryRunsWriteNothing) {
  const std::string bytes = CompressedBytes(kStart);
  Put("f.dic", bytes);
  // Taken before the first command and compared after the last. The cases can share one file
  // because none of them may write to it.
  const std::string before = Stamp("f.dic");
  const std::string f = Path("f.dic");
  struct Case {
    std::string args;
    std::string out;
  };
  // Two reasons for not writing have different texts: "nothing to change" when the result equals
  // the file, and "(dry run)" when it would differ. A dry run lists just the words it would
  // change, in dictionary order, so "dog ant" is reported as ant, then dog.
  const Case cases[] = {
      {"add " + f + " ant dog", f + ": 2 already there; nothing to change, nothing written\n"},
      {"mark " + f + " A anthem", f + ": 1 already marked A; nothing to change, nothing written\n"},
      {"unmark " + f + " b dog", f + ": 1 not marked B; nothing to change, nothing written\n"},
      {"remove " + f + " zebra",
       "tessellon-dict: not in the dictionary: zebra\n" + f +
           ": 1 not in the dictionary; nothing to change, nothing written\n"},
      {"add --dry-run " + f + " cat ant",
       "add cat\n" + f + " (dry run): 1 added, 1 already there; nothing written\n"},
      {"mark -n " + f + " B dog ant",
       "mark B ant\nmark B dog\n" + f + " (dry run): 2 marked B; nothing written\n"},
      {"remove " + f + " --dry-run ant bee",
       "remove ant\nremove bee\n" + f + " (dry run): 2 removed; nothing written\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  EXPECT_EQ(Get("f.dic"), bytes);
  EXPECT_EQ(Stamp("f.dic"), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"f.dic"});
}

TEST_F(DictEditTest, WordsFromStandardInputAndFromAList) {
  Put("f.dic", CompressedBytes(kStart));
  // Double blanks, a tab, an empty line and both kinds of line end separate the words, and "Cow"
  // is folded. That leaves cat, cow, eel and ant, of which "ant" is already there.
  Put("in.txt", "cat  Cow\r\n\n\teel\r\nant\n");
  ProcessResult r = Run("add " + Path("f.dic") + " -", Path("in.txt"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, Path("f.dic") + ": 3 added, 1 already there\n");
  Put("list", "cow eel\nyak\n");
  // The list and the words on the command line are joined: cow, eel and yak from the list and
  // "bee" from the arguments, which gives three removed and one missing.
  r = Run("remove --from " + Path("list") + " " + Path("f.dic") + " bee");
  EXPECT_EQ(r.out, "tessellon-dict: not in the dictionary: yak\n" + Path("f.dic") +
                       ": 3 removed, 1 not in the dictionary\n");
  // The first two words of the list were removed by the step before and "yak" was never added, so
  // none can be marked. The file must come out as that step left it.
  r = Run("mark " + Path("f.dic") + " A --from=" + Path("list"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr(": 3 not in the dictionary; nothing to change"));
  EXPECT_EQ(Get("f.dic"),
            CompressedBytes({E(0x80, "ant"), E(0xC3, "hem"), E(0x80, "cat"), E(0x90, "dog")}));
  // A list on a pipe is read to its end.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing waits until a reader opens the other end. The write therefore runs
  // in its own thread, or the test would block before it could start the tool.
  std::thread writer([&] { std::ofstream(Path("fifo")) << "fox\ngnu\n"; });
  r = Run("add " + Path("f.dic") + " --from " + Path("fifo"));
  // Joined before the next run, as the thread uses local variables of the test by reference.
  writer.join();
  EXPECT_EQ(r.out, Path("f.dic") + ": 2 added\n");
  r = Run("add " + Path("f.dic") + " --from " + folder_);
  // A folder exists but cannot be read as a list, which is status 1; a list that is not found is a
  // usage error with status 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Cannot read file " + folder_ + ": Is a directory"));
  // An empty input: nothing to do, nothing written.
  r = Run("add " + Path("f.dic") + " -");
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr(": 0 added; nothing to change, nothing written"));
}

TEST_F(DictEditTest, ARefusedWordStopsTheWholeCommand) {
  const std::string bytes = CompressedBytes(kStart);
  Put("f.dic", bytes);
  Put("words", "fox\nheart's\n");
  // The good words "cat" and "zebra" stand before and after the bad ones. Each refused word is
  // named and the run goes on to the end of the arguments, so the user sees all three at once, yet
  // neither good word is added.
  ProcessResult r = Run(Args{"add", Path("f.dic"), "cat", "don't", "caf\xC3\xA9", "x1", "zebra"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.out,
      "tessellon-dict: not a word (only the letters a to z, in either case): \"don't\"\n"
      "tessellon-dict: not a word (only the letters a to z, in either case): \"caf\xC3\xA9\"\n"
      "tessellon-dict: not a word (only the letters a to z, in either case): \"x1\"\n"
      "tessellon-dict: 3 words refused; nothing written\n");
  // The same check applies to words from standard input and to remove, even though "heart's" could
  // not be in the dictionary anyway.
  r = Run("remove " + Path("f.dic") + " -", Path("words"));
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.out, HasSubstr("\"heart's\""));
  EXPECT_EQ(Get("f.dic"), bytes);
}

TEST_F(DictEditTest, APlainWordListStaysOneAndTakesNoMarkers) {
  Put("p.txt", "dog\ncat\n\ncat\n");  // unsorted, a repeat, LF only
  ProcessResult r = Run("add " + Path("p.txt") + " ant Eel");
  EXPECT_EQ(r.status, 0) << r.out;
  // The rewritten list is sorted, without the repeat and the empty line, in lower case and with CR
  // LF, whatever the original looked like.
  EXPECT_EQ(Get("p.txt"), "ant\r\ncat\r\ndog\r\neel\r\n");
  r = Run("remove " + Path("p.txt") + " cat");
  EXPECT_EQ(Get("p.txt"), "ant\r\ndog\r\neel\r\n");
  // unmark is refused like mark, although a list without markers would satisfy it. The answer
  // depends on the form of the file and not on whether something would change.
  for (const char* command : {"mark", "unmark"}) {
    r = Run(std::string(command) + " " + Path("p.txt") + " B dog");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, HasSubstr(Path("p.txt") + " is a plain word list, which holds no markers: "
                                                 "convert it to the compressed form first"));
  }
  // Plain text that is no word list would lose its lines: refused, whatever the edit.
  const std::string text = "Ant\nheart's\n";
  Put("t.txt", text);
  r = Run("add " + Path("t.txt") + " bee");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.out, HasSubstr("rewriting it would lose line 1 (\"Ant\")"));
  EXPECT_EQ(Get("t.txt"), text);
  EXPECT_EQ(Get("p.txt"), "ant\r\ndog\r\neel\r\n");
}

TEST_F(DictEditTest, AnEmptyFileTakesTheFormItsNameGives) {
  Put("new.Dic", "");
  // A file that holds just a line end has no words either, and counts as empty in the same way as
  // one of zero bytes.
  Put("new.txt", "\r\n");
  ProcessResult r = Run("add " + Path("new.Dic") + " dog cat");
  EXPECT_EQ(r.status, 0) << r.out;
  // This works only if the add before it created the compressed form, since mark is refused on a
  // plain list. It checks the chosen form along with the bytes below.
  r = Run("mark " + Path("new.Dic") + " C cat");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("new.Dic"), CompressedBytes({E(0x90, "cat"), E(0x80, "dog")}));
  r = Run("add " + Path("new.txt") + " dog cat");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("new.txt"), "cat\r\ndog\r\n");
}

TEST_F(DictEditTest, EditingTheWindowsDictionarySaysThatAnOpenWindowKeepsItsWords) {
  // A copy of the tool in the folder: its Dic.ini and Full.Dic are the folder's.
  std::filesystem::copy_file(TESSELLON_DICT_TOOL, Path("tessellon-dict"));
  const std::string tool = Path("tessellon-dict");
  // The full notice, line end included, since it is searched for as a line within a longer output.
  const std::string notice =
      "This is the window's dictionary: a window that is open keeps the words it loaded until "
      "it is started again.\n";
  Put("Full.Dic", CompressedBytes(kStart));
  Put("other.Dic", CompressedBytes(kStart));
  struct Case {
    // Whether the notice must appear, so the table checks its absence as strictly as its presence.
    std::string args;
    bool window;
  };
  // The order counts: the last case adds "cat", which the first one has already added, so nothing
  // is written and the notice stays away even though the file is the window's.
  const Case without_ini[] = {
      {"add " + Path("Full.Dic") + " cat", true},
      {"add " + folder_ + "./Full.Dic cow", true},  // the same file by another name
      {"add " + Path("other.Dic") + " cat", false},
      {"add " + Path("Full.Dic") + " cat", false},  // nothing written: nothing to say
  };
  for (const Case& c : without_ini) {
    const ProcessResult r = RunProgram(tool, Words(c.args));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find(notice) != std::string::npos, c.window) << c.args << "\n" << r.out;
  }
  // A hard link to it: the window's file until the edit replaces the link's file.
  std::filesystem::create_hard_link(Path("Full.Dic"), Path("link.Dic"));
  ProcessResult r = RunProgram(tool, Words("add " + Path("link.Dic") + " gnu"));
  EXPECT_THAT(r.out, HasSubstr(notice));
  // From here the configuration names other.Dic, which takes the role of the window's dictionary
  // away from Full.Dic. The two runs below check both sides of that change.
  Put("Dic.ini", "[Files]\nLarge Dictionary=" + Path("other.Dic") + "\n");
  r = RunProgram(tool, Words("add " + Path("other.Dic") + " dog eel"));
  EXPECT_THAT(r.out, HasSubstr(notice));
  // "eel" is new to this file, so the edit does write. The missing notice is therefore due to the
  // configuration and not to an edit without effect.
  r = RunProgram(tool, Words("add " + Path("Full.Dic") + " eel"));
  EXPECT_THAT(r.out, Not(HasSubstr(notice)));
}

TEST_F(DictEditTest, LongWordsAndTheOtherEntriesSurvive) {
  // Two words longer than a prefix count can express: four bits reach 15, so the 301-letter word
  // shares 300 letters with its neighbour but is stored as 0x9F, marker C and 15, followed by its
  // letters from the sixteenth on.
  const std::string w300 = std::string(300, 'k');
  const std::string w301 = w300 + "s";
  Put("f.dic",
      CompressedBytes({E(0x80, "ant"), E(0xA0, w300), E(0x9F, w301.substr(15)), E(0x80, "zoo")}));
  ProcessResult r = Run("add " + Path("f.dic") + " kiwi");
  EXPECT_EQ(r.status, 0) << r.out;
  // The word after kiwi is coded against it; the 301-letter word still against the 300.
  EXPECT_EQ(Get("f.dic"), CompressedBytes({E(0x80, "ant"), E(0x80, "kiwi"), E(0xA1, w300.substr(1)),
                                           E(0x9F, w301.substr(15)), E(0x80, "zoo")}));
  // The marker is removed from a word longer than 255 letters, which must be found by its full
  // spelling. Just the bit for B goes, 0xA1 becoming 0x81, and the marked word after it stays as
  // it was.
  r = Run("unmark " + Path("f.dic") + " B " + w300);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("f.dic"), CompressedBytes({E(0x80, "ant"), E(0x80, "kiwi"), E(0x81, w300.substr(1)),
                                           E(0x9F, w301.substr(15)), E(0x80, "zoo")}));
}

TEST_F(DictEditTest, ADamagedFileIsLeftAsItIs) {
  // "ant" stands after "bee", against the order the form relies on, and is skipped on loading.
  // Saving such a dictionary would drop that entry for good, so the edit stops with status 1.
  const std::string bytes = CompressedBytes({E(0x80, "bee"), E(0x80, "ant"), E(0x80, "cow")});
  Put("f.dic", bytes);
  const ProcessResult r = Run("add " + Path("f.dic") + " dog");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Dictionary file " + Path("f.dic") +
                               " is damaged: 1 entry was skipped; nothing written"));
  EXPECT_EQ(Get("f.dic"), bytes);
}

TEST_F(DictEditTest, UsageErrors) {
  Put("f.dic", CompressedBytes(kStart));
  const std::string f = Path("f.dic");
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  // In "mark FILE cat" the word sits where the marker belongs, so the message quotes it. A dash
  // among other words is refused, because reading standard input as well would mix two sources.
  const Case cases[] = {
      {"add", 2, "add needs FILE and WORD... (or - or --from LIST)"},
      {"add " + f, 2, "add needs FILE and WORD..."},
      {"mark " + f + " cat", 2, "mark needs the marker A, B or C before the words, not \"cat\""},
      {"unmark " + f, 2, "unmark needs FILE, A, B or C and WORD..."},
      {"mark " + f + " D cat", 2, "not \"D\""},
      {"add " + f + " cat -", 2, "- reads the words from standard input and must be the only WORD"},
      {"add " + f + " --from", 2, "--from needs a LIST"},
      {"add " + f + " --from " + Path("none"), 2, "word list " + Path("none") + " not found"},
      {"add " + f + " --force cat", 2, "unknown option '--force' (see"},
      {"add " + Path("none.dic") + " cat", 2, "Dictionary file " + Path("none.dic") + " not found"},
  };
  for (const Case& t : cases) {
    const ProcessResult r = Run(t.args);
    EXPECT_EQ(r.status, t.status) << t.args << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(t.says)) << t.args;
  }
  // One check after all the cases is enough: a write by any of them would show here.
  EXPECT_EQ(Get("f.dic"), CompressedBytes(kStart));
}

TEST_F(DictEditTest, ConvertMarksNamesAndPieces) {
  // The literal is split after the two bytes of é because the c that follows is a hexadecimal
  // digit and would be read as part of the escape.
  Put("list",
      "Polish\npolish\nTrent\nheart's\nheart\n\xC3\xA9"
      "clair\nice\n");
  ProcessResult r = Run("convert " + Path("list") + " " + Path("out.Dic") + " --mark-names B");
  EXPECT_EQ(r.status, 0) << r.out;
  // "clair" and "s" are pieces of words with a foreign character, and "Trent" occurs with a
  // capital alone. "polish" and "heart" have lines of their own in lower case, which clears them
  // of the marker. That makes three of six.
  EXPECT_EQ(r.out, Path("out.Dic") + ": 6 words written (compressed form), 3 of them marked B\n");
  EXPECT_EQ(Get("out.Dic"), CompressedBytes({E(0xA0, "clair"), E(0x80, "heart"), E(0x80, "ice"),
                                             E(0x80, "polish"), E(0xA0, "s"), E(0xA0, "trent")}));
  r = Run("words " + Path("out.Dic") + " --marked B");
  EXPECT_EQ(r.out, "clair\t-B-\ns\t-B-\ntrent\t-B-\n");
  // Without the option the plain-text load is as it always was.
  r = Run("convert " + Path("list") + " " + Path("plain.Dic"));
  EXPECT_EQ(Get("plain.Dic"), CompressedBytes({E(0x80, "clair"), E(0x80, "heart"), E(0x80, "ice"),
                                               E(0x80, "polish"), E(0x80, "s"), E(0x80, "trent")}));
  struct Case {
    std::string args;
    std::string says;
  };
  // Marks need a compressed OUT to be stored in, and a plain-text IN, because the compressed form
  // no longer shows capitals or broken words.
  const Case refused[] = {
      {"convert " + Path("list") + " " + Path("x.txt") + " --mark-names B",
       "--mark-names needs a compressed OUT: a plain word list holds no markers"},
      {"convert " + Path("out.Dic") + " " + Path("x.Dic") + " --mark-names=C",
       "--mark-names needs a plain-text IN"},
      {"convert " + Path("list") + " " + Path("x.Dic") + " --mark-names D",
       "--mark-names needs A, B or C, not \"D\""},
      {"convert " + Path("list") + " " + Path("x.Dic") + " --mark-names",
       "--mark-names needs A, B or C"},
  };
  for (const Case& c : refused) {
    r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_THAT(r.out, HasSubstr(c.says)) << c.args;
  }
  // None of the refused commands may have created its x.txt or x.Dic.
  EXPECT_EQ(Names(), (std::vector<std::string>{"list", "out.Dic", "plain.Dic"}));
}

// A process that holds the lock of a file (as another edit would), until Release().
class LockHolder {
 public:
  // Returns once the child has reported the lock through a pipe, so the test does not have to
  // guess with a delay. The lock must belong to another process that stays alive, hence the fork
  // and the pause in the child.
  explicit LockHolder(const std::string& name) {
    // One end for the child's report and one for the parent to wait on; a byte arrives after the
    // lock has been granted and not before.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls here: the test process may have threads.
      const int fd = ::open(name.c_str(), O_RDONLY);
      // The child keeps the descriptor open, since closing it would give up the lock. flock itself
      // waits if the file is locked by someone else.
      if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
        (void)!::write(ready[1], "x", 1);
      }
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    // True for exactly one byte received. If fork fails there is no writer left once the parent
    // has closed its end, so read returns 0 and the lock counts as not held.
    held_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  // Ends the child even when a failed assertion leaves the test early; otherwise it would pause
  // forever with the lock in hand.
  ~LockHolder() { Release(); }
  // A copy would hold the same process id, and the second destructor would signal a process
  // already reaped.
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }
  void Release() {
    // Makes a second call harmless, as when the destructor follows an explicit Release. The test
    // also matters for -1 itself, which kill takes as all processes it may signal. Waiting for the
    // child ensures that its descriptor is closed, and the lock with it, before the function
    // returns.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  // -1 while there is no child to end: before the fork, after a failed one and after Release.
  pid_t pid_ = -1;
  bool held_ = false;
};

// Eight edits of one file at the same time, each adding its own words: each is made after
// the one before it has written, so every word is there at the end.
TEST_F(DictEditTest, EditsAtTheSameTimeLoseNoWord) {
  Put("d.Dic", CompressedBytes(kStart));
  constexpr int kEdits = 8;
  constexpr int kWordsEach = 40;
  std::vector<std::string> added;
  // Sized in advance, so each thread writes to its own element and the vector never moves while
  // they run; no mutex is needed.
  std::vector<ProcessResult> results(kEdits);
  std::vector<std::thread> edits;
  for (int k = 0; k < kEdits; ++k) {
    Args args = {"add", Path("d.Dic")};
    for (int i = 0; i < kWordsEach; ++i) {
      // The second letter tells the edits apart and the last two count the words: edit 0 with i =
      // 27 gives "qabb". All 320 words differ, so a lost update cannot hide behind a duplicate.
      args.push_back(std::string("q") + static_cast<char>('a' + k) +
                     static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26));
      added.push_back(args.back());
    }
    // `k` and `args` are captured by value, because both change or end with the loop while the
    // thread is still running. `results` outlives the threads, which are joined below.
    edits.emplace_back([&results, k, args] { results[k] = Run(args); });
  }
  for (std::thread& edit : edits) edit.join();
  for (const ProcessResult& r : results) {
    EXPECT_EQ(r.status, 0) << r.out;
    // The full count for each edit shows that none was refused, cut short or took another's words
    // for its own.
    EXPECT_EQ(r.out, Path("d.Dic") + ": " + std::to_string(kWordsEach) + " added\n");
  }
  const ProcessResult words = Run("words " + Path("d.Dic"));
  for (const std::string& word : added) {
    // The line end in front ties the match to a whole line. It is there for each added word
    // because "ant" and its neighbours come first in the listing.
    EXPECT_THAT(words.out, HasSubstr("\n" + word + "\t---\n")) << word;
  }
  EXPECT_THAT(words.out, HasSubstr("ant\t---\nanthem\tA--\nbee\t-B-\ndog\t--C\n"));
  // 8 times 40 added words and the 4 at the start make 324 lines, so there are no repeats or
  // strays either.
  EXPECT_EQ(std::count(words.out.begin(), words.out.end(), '\n'), kEdits * kWordsEach + 4);
}

// A lock that another process holds past the bound: the edit, and a convert onto the file,
// say so in one line and change nothing; once it is let go, the edit is made.
TEST_F(DictEditTest, AFileLockedPastTheBoundIsLeftAsItIs) {
  Put("d.Dic", CompressedBytes(kStart));
  Put("in.txt", "yak\n");
  const std::string stamp = Stamp("d.Dic");
  LockHolder holder(Path("d.Dic"));
  // Without the lock the commands below would simply succeed and change the file, so the test
  // stops here.
  ASSERT_TRUE(holder.held());
  const std::string message = "tessellon-dict: Cannot lock " + Path("d.Dic") +
                              ": another program has held it for 3 seconds; nothing was changed\n";
  ProcessResult r = Run("add " + Path("d.Dic") + " yak");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, message);
  // --yes settles the overwrite question in advance, which leaves the lock as the one thing that
  // can stop the conversion.
  r = Run("convert " + Path("in.txt") + " " + Path("d.Dic") + " --yes");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, message);
  // The stamp shows that the file was neither replaced nor touched, which equal bytes alone would
  // not prove.
  EXPECT_EQ(Stamp("d.Dic"), stamp);
  EXPECT_EQ(Get("d.Dic"), CompressedBytes(kStart));
  holder.Release();
  // The same command as the first one now succeeds, so it was the lock that stopped it, and the
  // failed attempts have left none of their own behind.
  r = Run("add " + Path("d.Dic") + " yak");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, Path("d.Dic") + ": 1 added\n");
}

// What is no regular file is named so by every edit command, and is left as it is.
TEST_F(DictEditTest, ANameThatIsNoRegularFileIsSaidToBeOne) {
  ASSERT_EQ(::mkfifo(Path("p.fifo").c_str(), 0600), 0);
  Put("in.txt", "yak\n");
  // Standard input on a pipe, given as the file.
  const std::string piped = "echo ant | \"$0\" \"$@\" 2>&1";
  // Three kinds that are no regular file: a FIFO by name, a character device, and standard input,
  // which the script connects to a pipe from echo.
  for (const std::string& file :
       {Path("p.fifo"), std::string("/dev/null"), std::string("/dev/stdin")}) {
    for (const std::string command : {"add", "remove", "mark", "unmark"}) {
      // bash takes the tool as $0 and passes the rest on as "$@", so each argument arrives whole
      // without further quoting.
      Args argv = {"bash", "-c", piped, TESSELLON_DICT_TOOL, command, file};
      // The marker has to be there, or mark and unmark would stop at the usage error, which is
      // status 2 as well.
      if (command == "mark" || command == "unmark") argv.push_back("A");
      argv.push_back("yak");
      const ProcessResult r = RunProcess(argv);
      EXPECT_EQ(r.status, 2) << command << " " << file;
      EXPECT_EQ(r.out, "tessellon-dict: Dictionary file " + file + " is not a regular file\n")
          << command << " " << file;
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Path("p.fifo")));
}

// Words from a list are taken as a stream: a list of many repeats needs little memory, and
// a list without blanks (/dev/zero) ends at the bound on one word.
TEST_F(DictEditTest, AWordListIsReadAsAStreamWithABoundOnOneWord) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#else
  Put("d.Dic", CompressedBytes(kStart));
  {
    // The inner block closes the stream before the tool starts, so the list is complete on disk
    // and not partly in a buffer.
    std::ofstream big(Path("big.txt"), std::ios::binary);
    // 4096 repeats of eight bytes make a block of 32 KiB, and 2048 blocks make the 64 MiB. The
    // list holds just two different words, each more than eight million times.
    const std::string block = [] {
      std::string b;
      for (int i = 0; i < 4096; ++i) b += "Yak\nant\n";
      return b;
    }();
    for (int i = 0; i < 2048; ++i) big << block;  // 64 MiB
  }
  // 128 MiB of address space: the libraries and a few buffers, less than two copies of the
  // list, so the list may not be held whole.
  const auto limited = [](const Args& args) {
    // prlimit sets the limit and then runs the tool in its place, so the test process itself is
    // not limited. 128 << 20 is 134,217,728 bytes.
    Args argv = {"prlimit", "--as=" + std::to_string(128 << 20), "--", TESSELLON_DICT_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.error_to_output = true;
    return RunProcess(argv, options);
  };
  ProcessResult r = limited({"add", Path("d.Dic"), "--from", Path("big.txt")});
  EXPECT_EQ(r.status, 0) << r.out;
  // Repeats are counted once, so the summary names two words however long the list is.
  EXPECT_EQ(r.out, Path("d.Dic") + ": 1 added, 1 already there\n");
  const std::string before = Get("d.Dic");
  // The device never ends and delivers zero bytes, none of which separates words. Without a bound
  // on one word the tool would collect them until its memory ran out.
  r = limited({"add", Path("d.Dic"), "--from", "/dev/zero"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "tessellon-dict: word list /dev/zero holds a word of more than 65536 bytes: not a "
            "list of words; nothing written\n");
  EXPECT_EQ(Get("d.Dic"), before);
#endif
}

// Output that cannot be written is an error (status 1), however short: nothing may be lost
// without a word, and the tool must not abort.
TEST_F(DictToolTest, OutputThatCannotBeWrittenIsAnError) {
  std::string many;
  for (int i = 0; i < 26 * 26 * 26; ++i) {  // 17,576 words of four letters: over 64 KB of output
    // Counts in base 26 after a fixed w: i = 677 gives 1, 0, 1 and so "wbab". Each word takes nine
    // bytes in the listing, about 158,000 in all.
    many += {'w', static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
             static_cast<char>('a' + i % 26), '\n'};
  }
  Put("short.txt", "ant bee\n");
  Put("long.txt", many);
  ProcessOptions full;
  // Writing to /dev/full fails with "No space left on device". The long listing can fail while it
  // is still being produced; a short one may sit in a buffer, so its failure shows when the output
  // is flushed at the end.
  full.output = "/dev/full";
  for (const Args& args : {Args{"words", Path("short.txt")}, Args{"words", Path("long.txt")},
                           Args{"info", Path("short.txt")}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // The same command with a working output first, so the failure below can be put down to the
    // output and not to the arguments.
    EXPECT_EQ(Run(args).status, 0);
    Args argv = {TESSELLON_DICT_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv, full);
    EXPECT_EQ(r.status, 1);
    // `err` is separate here because standard output is the broken stream. The exact comparison
    // also rules out a second report of the same failure.
    EXPECT_EQ(r.err, "tessellon-dict: Cannot write the output: No space left on device\n");
  }
}

// "-" is standard input for IN and standard output for OUT; a pipe behind /dev/stdin or
// /dev/fd/N is read as a stream; standard output that is a regular file is written into as
// a stream, with no question; a reader that goes away ends the tool quietly.
TEST_F(DictToolTest, StandardInputAndOutputAsInAndOut) {
  Put("in.txt", "Ant anthem\nbee, dog\n");
  // A decoy in the working folder: a plain "-" as operand must mean a stream, while "./-" means
  // this file.
  Put("-", "cat\n");
  const std::string bytes =
      CompressedBytes({E(0x80, "ant"), E(0x83, "hem"), E(0x80, "bee"), E(0x80, "dog")});
  // The script runs inside braces so that its standard error goes to one file, and its status is
  // saved right after it. For a pipeline that is the status of the last command. The expected
  // names can stay short because the folder is the working folder.
  const auto shell = [&](const std::string& script) {
    // $0 the tool, $1 the folder (also the working folder), $2 in.txt
    return RunProcess({"bash", "-c", "cd \"$1\" && { " + script + "; } 2>err; echo \" $?\" >status",
                       TESSELLON_DICT_TOOL, folder_, Path("in.txt")});
  };
  struct Case {
    std::string script;
    std::string out;  // the file "out"
    std::string err;  // standard error
  };
  // The summary goes to standard output when OUT is a file and to standard error when OUT is the
  // data stream. With >> the old line must stay in front of the data, which shows that the output
  // is written into and not replaced. <(...) hands the tool a /dev/fd name backed by a pipe.
  const Case cases[] = {
      {"\"$0\" convert \"$2\" - >out", bytes,
       "standard output: 4 words written (compressed form)\n"},
      {"echo old >out; \"$0\" convert \"$2\" /dev/stdout >out", bytes,
       "/dev/stdout: 4 words written (compressed form)\n"},
      {"echo old >out; \"$0\" convert \"$2\" out.txt >/dev/null; \"$0\" convert out.txt - >>out",
       "old\n" + bytes, "standard output: 4 words written (compressed form)\n"},
      {"cat \"$2\" | \"$0\" convert - x.txt >out", "x.txt: 4 words written (plain word list)\n",
       ""},
      {"cat \"$2\" | \"$0\" convert /dev/stdin - >out", bytes,
       "standard output: 4 words written (compressed form)\n"},
      {"\"$0\" convert <(cat \"$2\") - >out", bytes,
       "standard output: 4 words written (compressed form)\n"},
      {"cat \"$2\" | \"$0\" words - --first=b --last=c >out", "bee\t---\n", ""},
      {"\"$0\" convert \"$2\" - | \"$0\" words /dev/stdin --last a >out", "ant\t---\nanthem\t---\n",
       "standard output: 4 words written (compressed form)\n"},
      {"\"$0\" words ./- >out", "cat\t---\n", ""},
      {"\"$0\" convert \"$2\" - | \"$0\" info - | head -n 3 >out",
       "file: standard input\nform: compressed\nsize: 24 bytes\n",
       "standard output: 4 words written (compressed form)\n"},
      {"\"$0\" add - dog >out", "",
       "tessellon-dict: add edits FILE in place, and - is no file (./- is the file named -) (see "
       "tessellon-dict --help)\n"},
  };
  for (const Case& c : cases) {
    // Removed each time, so output left by the case before cannot pass for the result of this one.
    std::filesystem::remove(Path("out"));
    shell(c.script);
    EXPECT_EQ(Get("out"), c.out) << c.script;
    EXPECT_EQ(Get("err"), c.err) << c.script;
    // Messages that begin with the tool's name are errors here and go with status 2; the summaries
    // on standard error go with status 0.
    EXPECT_EQ(Get("status"), c.err.starts_with("tessellon-dict:") ? " 2\n" : " 0\n") << c.script;
    EXPECT_EQ(Get("-"), "cat\n") << c.script;  // the file named "-" is never written
  }
  // Written by the one case that reads from a pipe and names a file as OUT, with the extension
  // choosing the plain form.
  EXPECT_EQ(Get("x.txt"), "ant\r\nanthem\r\nbee\r\ndog\r\n");

  // A reader that goes away: quietly, status 0. 26^4 words are far more than a pipe holds.
  std::string many;
  // Four base-26 digits, so the words run from "aaaa" to "zzzz" in order: 456,976 of them, more
  // than two million bytes of text.
  for (int i = 0; i < 26 * 26 * 26 * 26; ++i) {
    many += {static_cast<char>('a' + i / 17576), static_cast<char>('a' + i / 676 % 26),
             static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26), '\n'};
  }
  Put("many.txt", many);
  for (const char* out : {"-", "/dev/stdout", "x.txt"}) {
    const std::string name = out == std::string("x.txt") ? "/dev/stdout" : out;
    const ProcessResult r =
        RunProcess({"bash", "-c",
                    "\"$0\" convert \"$1\" \"$2\" | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}",
                    TESSELLON_DICT_TOOL, Path("many.txt"), name});
    // PIPESTATUS[0] is the tool's own status and not that of head. A tool ended by the broken pipe
    // signal would show up as 141.
    EXPECT_EQ(r.out, "0\n") << out;
    EXPECT_EQ(r.err, "") << out;
  }
}

// With a standard descriptor closed at the start, no file the tool opens takes its place.
TEST_F(DictToolTest, ClosedStandardDescriptorsAreNotTakenByFiles) {
  Put("in.txt", "Ant anthem\nbee, dog\n");
  const std::string bytes =
      CompressedBytes({E(0x80, "ant"), E(0x83, "hem"), E(0x80, "bee"), E(0x80, "dog")});
  // A newly opened file gets the lowest free descriptor. With 1 or 2 closed, OUT could receive
  // that number and the summary or a message would be written into the dictionary. The
  // redirections apply from left to right, so ">&-" closes the output that was sent to /dev/null
  // just before.
  for (const char* closed : {">&-", "2>&-", "<&- >&- 2>&-"}) {
    std::filesystem::remove(Path("out.dic"));
    const ProcessResult r =
        RunProcess({"bash", "-c",
                    std::string("\"$0\" convert \"$1\" \"$2\" >/dev/null ") + closed + "; echo $?",
                    TESSELLON_DICT_TOOL, Path("in.txt"), Path("out.dic")});
    EXPECT_EQ(r.out, "0\n") << closed;
    // The exact bytes show that no text meant for a standard stream has landed in the file.
    EXPECT_EQ(Get("out.dic"), bytes) << closed;
  }
  const ProcessResult r =
      RunProcess({"bash", "-c", "\"$0\" info - <&- | head -n 4", TESSELLON_DICT_TOOL});
  // A closed standard input reads as empty, and empty input counts as plain text without entries
  // instead of as an error.
  EXPECT_EQ(r.out, "file: standard input\nform: plain text\nsize: 0 bytes\nentries: 0\n");
}

// Refused words are shown escaped and cut: no byte of them reaches the terminal raw.
TEST_F(DictEditTest, RefusedWordsAreShownEscapedAndCut) {
  Put("f.dic", CompressedBytes(kStart));
  // The NUL is added as a character, because a literal converted to a string would end there. It
  // does not separate words, so "nul" and "byte" stay one. The literal breaks after \x9B so that
  // the 2 is not read as part of the escape.
  Put("words", std::string("cat\nbad\x1b[31mred\nnul") + '\0' + "byte x\\y\n" +
                   std::string(500, 'q') +
                   "1\n\xC3\xA9t\xC3\xA9 \xC2\x9B"
                   "2J\n");
  // What is shown raw follows the terminal's characters (the locale's): in a UTF-8 locale é
  // is a letter and U+009B a control; in the C locale, where characters are single bytes, é's
  // bytes are shown as they are and only the byte 0x9B is a control.
  const std::string says = "tessellon-dict: not a word (only the letters a to z, in either case): ";
  // The lines that are the same in both locales. The long word has 500 letters and a digit and is
  // cut after 80 characters, with dots to show it; a backslash is doubled so that it cannot be
  // confused with an escape.
  const std::string common = says + "\"bad\\x1b[31mred\"\n" + says + "\"nul\\x00byte\"\n" + says +
                             "\"x\\\\y\"\n" + says + "\"" + std::string(80, 'q') + "...\"\n" +
                             says + "\"\xC3\xA9t\xC3\xA9\"\n";
  const struct {
    const char* locale;
    // The one line that depends on the locale. In UTF-8 both bytes of the control character are
    // escaped; in the C locale 0xC2 passes and 0x9B is escaped.
    std::string last;
  } cases[] = {
      {"LC_ALL=C.UTF-8", says + "\"\\xc2\\x9b2J\"\n"},
      {"LC_ALL=C", says + "\"\xC2\\x9b2J\"\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r =
        RunProgram(TESSELLON_DICT_TOOL, Words("add " + Path("f.dic") + " --from " + Path("words")),
                   "/dev/null", {c.locale});
    EXPECT_EQ(r.status, 2) << c.locale;
    // Six words are refused, and "cat" at the head of the list is not added for their sake.
    EXPECT_EQ(r.out, common + c.last + "tessellon-dict: 6 words refused; nothing written\n")
        << c.locale;
    EXPECT_EQ(Get("f.dic"), CompressedBytes(kStart)) << c.locale;
  }
}

// tessellon-dict use: in an installed layout (the tool in PREFIX/bin, the bundled Full.Dic in
// PREFIX/share/tessellon) with the user's configuration folder in the test's folder.
class DictUseTest : public DictEditTest {
 protected:
  void SetUp() override {
    DictEditTest::SetUp();
    std::filesystem::create_directories(Path("usr/bin"));
    std::filesystem::create_directories(Path("usr/share/tessellon"));
    // A copy and not the built tool itself, because the bundled dictionary is looked for relative
    // to the folder of the running program.
    std::filesystem::copy_file(TESSELLON_DICT_TOOL, Path("usr/bin/tessellon-dict"));
    Put("usr/share/tessellon/Full.Dic", CompressedBytes(kStart));
    Put("mine.Dic", CompressedBytes({E(0x80, "cat"), E(0x80, "dog")}));
  }
  // Changes to the test's folder first, so that relative names in `args` have a known base. `args`
  // becomes part of the shell script, so the shell splits it into words and "" adds none. exec
  // lets the tool's status come back as that of the process.
  ProcessResult Use(const std::string& args) {
    ProcessOptions options;
    // Both variables point into the test's folder, so that the command neither reads nor changes
    // the configuration of the person running the test.
    options.env = {"XDG_CONFIG_HOME=" + Path("config"), "HOME=" + Path("home")};
    options.error_to_output = true;
    Args argv = {"bash", "-c", "cd \"$0\" && exec \"$1\" use " + args, folder_,
                 Path("usr/bin/tessellon-dict")};
    return RunProcess(argv, options);
  }
  std::string Ini() const { return Path("config/tessellon/Dic.ini"); }
  // The dictionary the window takes, found as the window finds it.
  std::string WindowsDictionary() {
    // Makes the code inside the test process believe that it is the installed program, so that its
    // search for the bundled files starts at the same place as the tool's.
    platform::SetProgramFolderForTesting(Path("usr/bin/"));
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string kept = before != nullptr ? before : "";
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    // Building the object runs the window's own search, and the name is copied out before the
    // temporary ends. The tests can thus compare what `use` wrote with what the window makes of
    // it.
    std::string name = TDic().LargeDicName;
    // The variable is put back as it was, and one that was not set is removed again instead of
    // being left empty.
    if (before != nullptr) {
      ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    platform::SetProgramFolderForTesting("");
    return name;
  }
};

TEST_F(DictUseTest, WritesTheWindowsDictionaryAndSaysWhichItIs) {
  const std::string key = "\"Large Dictionary\"";
  ProcessResult r = Use("");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("The window loads the bundled "));
  EXPECT_THAT(r.out, HasSubstr("Full.Dic (" + Ini() + " names no " + key + ").\n"));
  // Asking without a name is a pure query and must not create the configuration file.
  EXPECT_FALSE(std::filesystem::exists(Ini()));

  // A name relative to the working folder is stored in full.
  r = Use("mine.Dic");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "The window will load " + Path("mine.Dic") + " (2 entries): it is the " + key +
                       " in " + Ini() +
                       " now. A window that is open keeps the dictionary it loaded until it is "
                       "started again.\n");
  // The file did not exist before, and neither did its folders: the command creates the section
  // and the key from nothing.
  EXPECT_EQ(Get("config/tessellon/Dic.ini"),
            "[Files]\nLarge Dictionary=" + Path("mine.Dic") + "\n");
  EXPECT_EQ(WindowsDictionary(), Path("mine.Dic"));
  r = Use("");
  EXPECT_EQ(r.out,
            "The window loads " + Path("mine.Dic") + ", the " + key + " named in " + Ini() + ".\n");

  // The file's other lines stay; only the key's value changes.
  Put("config/tessellon/Dic.ini",
      "; mine\r\n[Files]\r\nSmall Dictionary=/x/Small.Dic\r\nLarge Dictionary=/old.Dic\r\n"
      "[Window]\r\nLeft=3\r\n");
  // A missing file is reported with the name that is stored, but the query leaves the entry alone.
  r = Use("");
  EXPECT_EQ(r.out, Ini() + " names /old.Dic as the " + key +
                       ", but it does not exist: the window will ask for a dictionary.\n");
  r = Use(Path("mine.Dic"));
  EXPECT_EQ(r.status, 0) << r.out;
  // The comment, the other key, the later section and the CR LF line ends come through unchanged,
  // as the file may hold settings of the window that the tool does not know.
  EXPECT_EQ(Get("config/tessellon/Dic.ini"),
            "; mine\r\n[Files]\r\nSmall Dictionary=/x/Small.Dic\r\nLarge Dictionary=" +
                Path("mine.Dic") + "\r\n[Window]\r\nLeft=3\r\n");
  EXPECT_EQ(WindowsDictionary(), Path("mine.Dic"));

  // What does not load, or holds no words, is not written.
  const std::string ini = Get("config/tessellon/Dic.ini");
  // Digits are no letters, so this file loads without an error and yields no words. That is a
  // failure of its own with status 1, unlike a file that is not there.
  Put("empty.txt", "1 2 3\n");
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case refused[] = {
      {"none.Dic", 2, "Dictionary file none.Dic not found"},
      {"empty.txt", 1,
       "Dictionary file empty.txt holds no words: the window would find no "
       "squares; nothing written"},
      {"-", 2, "use needs a file: the window cannot read standard input"},
      {"a.Dic b.Dic", 2, "use takes one FILE"},
  };
  for (const Case& c : refused) {
    r = Use(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.says)) << c.args;
  }
  // Compared after all the refusals, so a single one that wrote would be noticed.
  EXPECT_EQ(Get("config/tessellon/Dic.ini"), ini);
}

}  // namespace
}  // namespace tessellon::dictionary::testing

namespace tessellon::dictionary::testing {
namespace {

// convert --fold writes the folded words; info --fold says how the list was read and what
// the fold did; a folded compressed file is taken as it is.
TEST_F(DictToolTest, ConvertAndInfoFoldAList) {
  // ISO-8859-1: Käse, käse (one word), Kase, Café, Straße; and a line of ASCII.
  Put("latin1.txt",
      "K\xE4se\nk\xE4se\nKase\nCaf\xE9\nStra\xDF"
      "e\ncat\n");
  // With the rule de, ä becomes ae and ß becomes ss. Käse and käse are one word after folding,
  // "kaese", and remain apart from Kase.
  ProcessResult r = Run({"convert", "--fold=de", Path("latin1.txt"), Path("de.dic")});
  EXPECT_EQ(r.status, 0) << r.err;
  // Sorted and coded after folding: "kase" shares two letters with "kaese", so it is 0x82 with
  // "se".
  EXPECT_EQ(Get("de.dic"), CompressedBytes({E(0x80, "cafe"), E(0x82, "t"), E(0x80, "kaese"),
                                            E(0x82, "se"), E(0x80, "strasse")}));
  // Without a value the rule is latin, which turns ä into a. The value has to be joined with an
  // equals sign, so the next argument is still IN and not taken as the rule. All three spellings
  // now meet in "kase", leaving four words.
  r = Run({"convert", "--fold", Path("latin1.txt"), Path("latin.dic")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Get("latin.dic"),
            CompressedBytes({E(0x80, "cafe"), E(0x82, "t"), E(0x80, "kase"), E(0x80, "strasse")}));

  r = Run({"info", "--fold", Path("latin1.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("form: plain text, folded by the rule latin\n"
                               "encoding: ISO-8859-1\n"
                               "words folded: 3\n"  // käse, café, straße
                               "words merged: 1\n"  // käse as kase, which the list has
                               "words skipped: 0\n"));
  EXPECT_THAT(r.out, HasSubstr("entries: 4\n"));
  // The option overrides the detected encoding. Read as UTF-8, the two ä, the é and the ß are
  // single bytes that form no valid character, hence four.
  r = Run({"info", "--fold", "--encoding=utf-8", Path("latin1.txt")});
  EXPECT_THAT(r.out, HasSubstr("encoding: UTF-8\n"));
  EXPECT_THAT(r.out, HasSubstr("bytes not valid in the encoding: 4\n"));
  r = Run({"info", "--fold", Path("de.dic")});
  EXPECT_THAT(r.out,
              HasSubstr("form: compressed (not folded: a compressed file is taken as it is)\n"));
  // All five words are counted, so "kaese" and "kase" have not been merged by a second fold.
  EXPECT_THAT(r.out, HasSubstr("entries: 5\n"));

  // Without --fold, the plain-text rules: the pieces around the accents.
  r = Run({"convert", Path("latin1.txt"), Path("plain.dic")});
  // Accented bytes separate words here: Käse falls into "k" and "se", and Straße into "stra" and
  // "e". Just "Kase" and "cat" come through whole.
  EXPECT_EQ(Get("plain.dic"),
            CompressedBytes({E(0x80, "caf"), E(0x82, "t"), E(0x80, "e"), E(0x80, "k"),
                             E(0x81, "ase"), E(0x80, "se"), E(0x81, "tra")}));

  // Options that depend on each other or exclude each other, and values outside the known set, are
  // refused with status 2 before a list is converted.
  const std::pair<Args, std::string> errors[] = {
      {{"convert", "--fold=xx", Path("latin1.txt"), Path("x.dic")}, "--fold takes the rule"},
      {{"convert", "--encoding=latin1", Path("latin1.txt"), Path("x.dic")},
       "--encoding needs --fold"},
      {{"convert", "--fold", "--mark-names", "B", Path("latin1.txt"), Path("x.dic")},
       "--mark-names and --fold exclude each other"},
      {{"info", "--encoding", "koi8", Path("latin1.txt")}, "--encoding takes utf-8"},
  };
  for (const auto& [args, message] : errors) {
    r = Run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_THAT(r.out, HasSubstr(message));  // standard error follows standard output there
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
