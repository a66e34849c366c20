// Runs the built tessellon-search on small dictionaries written here.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/word_folding.h"
#include "tests/platform/test_locale.h"
#include "tests/platform/unprivileged.h"
#include "tests/search/search_test_util.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using tessellon::search::testing::CodedEntries;
using tessellon::search::testing::DicWord;
using tessellon::testing::ProcessOptions;
using tessellon::testing::ProcessResult;
using tessellon::testing::RunProcess;
using Args = std::vector<std::string>;

// A compressed dictionary file: the entries one per line.
std::string CompressedDic(const std::vector<DicWord>& words) {
  std::string file;
  for (const std::string& entry : CodedEntries(words)) file += entry + "\r\n";
  return file;
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// The report with its last line, the run time, cut to its label.
std::string WithoutRunTimeFigure(std::string out) {
  const std::size_t at = out.rfind("Run time (HH:MM:SS) ");
  if (at != std::string::npos && out.size() - at == 29) out.resize(at + 20);
  return out;
}

class ToolTest : public tessellon::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    dic_ = dir_ / "bit.dic";
    WriteFile(dic_, CompressedDic({{"bit", 0},
                                   {"ice", 0},
                                   {"ion", 0x40},
                                   {"ire", 0x10},
                                   {"tea", 0},
                                   {"tee", 0x20},
                                   {"ten", 0}}));
  }
  // Runs `argv` with the environment settings `env` (NAME=VALUE, separated by blanks: the
  // terminal's encoding), TOOL standing for `tool` (the built program unless given); returns
  // the exit status and fills out_ and err_.
  int Run(const Args& argv, const std::string& env = "LC_ALL=C.UTF-8",
          const std::string& tool = TESSELLON_SEARCH_TOOL, ProcessOptions options = {}) {
    Args args = argv;
    for (std::string& arg : args) {
      if (arg == "TOOL") arg = tool;
    }
    std::istringstream settings(env);
    for (std::string setting; settings >> setting;) options.env.push_back(setting);
    const ProcessResult result = RunProcess(args, options);
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }
  // The tool with `args`.
  int RunTool(const Args& args, const std::string& env = "LC_ALL=C.UTF-8") {
    Args argv = {"TOOL"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, env);
  }

  fs::path dic_;
  std::string out_;
  std::string err_;
};

const char kBitReport[] =
    "Check for word squares starting with BIT\n"
    "Check 2 words starting with I\n"
    "Check 2 words starting with T\n"
    "\n"
    "\n#1\nBIT\nICE\nTEA\n"
    "\n#2\nBIT\nICE\nTEN\n"
    "\n#3\nBIT\nIRE\nTEA\n"
    "\n#4\nBIT\nIRE\nTEN\n"
    "\n"
    "Run time (HH:MM:SS) ";

TEST_F(ToolTest, PrintsTheReport) {
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "BIT"}), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport);
  EXPECT_EQ(err_, "");
  // --exact takes the word as typed, with a warning about the letters that find nothing; by
  // default (and with --upper) the word gets capitals, as the edit box gives them.
  EXPECT_EQ(RunTool({"--exact", "--dic", dic_.string(), "bit"}), 0);
  EXPECT_NE(out_.find("Check 2 words starting with i\n"), std::string::npos);
  EXPECT_NE(out_.find("No solutions found\n"), std::string::npos);
  EXPECT_EQ(err_,
            "tessellon-search: warning: WORD 'bit' has characters other than A to Z at positions "
            "2, 3: the rows there find no words to complete a square\n");
  for (const Args& option : {Args{}, Args{"--upper"}, Args{"-u"}}) {
    Args args = option;
    args.insert(args.end(), {"--dic", dic_.string(), "bit"});
    EXPECT_EQ(RunTool(args), 0);
    EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport) << ::testing::PrintToString(option);
    EXPECT_EQ(err_, "") << ::testing::PrintToString(option);
  }
}

TEST_F(ToolTest, DoubleHyphenEndsTheOptions) {
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "--", "-IT"}), 0);
  std::string expected = kBitReport;
  for (std::size_t at; (at = expected.find("BIT")) != std::string::npos;) {
    expected.replace(at, 3, "-IT");
  }
  EXPECT_EQ(WithoutRunTimeFigure(out_), expected);
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "-IT"}), 2);
  EXPECT_NE(err_.find("unknown option '-IT'"), std::string::npos) << err_;
}

TEST_F(ToolTest, Latin1WordsInTheTerminalsEncoding) {
  // "BITÉ" is four characters in UTF-8 and in Latin-1.
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "BIT\xC3\x89"}), 0);
  EXPECT_EQ(out_.substr(0, 73),
            "Check for word squares starting with BIT\xC3\x89\n"
            "Check 0 words starting with I\n");
  EXPECT_NE(out_.find("Check 0 words starting with \xC3\x89\n"), std::string::npos);
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "BIT\xE2\x82\xAC"}), 2);
  EXPECT_NE(err_.find("outside Latin-1"), std::string::npos) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "BIT\xE9"}), 2);  // not UTF-8
  EXPECT_NE(err_.find("not valid"), std::string::npos) << err_;
  // In the C locale bytes pass as they are.
  EXPECT_EQ(RunTool({"--dic", dic_.string(), "BIT\xE9"}, "LC_ALL=C"), 0);
  EXPECT_EQ(out_.substr(0, 42), "Check for word squares starting with BIT\xE9\n");
}

// Words with bytes of 128 and above, and first words beyond 255 characters: the exact
// status, report and message. The terminal speaks UTF-8 unless said otherwise.
TEST_F(ToolTest, HighBytesAndLongWordsExactly) {
  const std::string w300(300, 'B');
  const std::string bit_squares =
      "\n#1\n\xC3\x89IT\nICE\nTEA\n\n#2\n\xC3\x89IT\nICE\nTEN\n"
      "\n#3\n\xC3\x89IT\nIRE\nTEA\n\n#4\n\xC3\x89IT\nIRE\nTEN\n";
  struct Case {
    Args args;
    std::string env;
    int status;
    std::string out;  // without the run time figure
    std::string err;
  };
  const Case cases[] = {
      // A Latin-1 letter at a row takes no words there; in row 1 it takes part in no test.
      {{"B\xC3\x89T"},
       "LC_ALL=C.UTF-8",
       0,
       "Check for word squares starting with B\xC3\x89T\nCheck 0 words starting with \xC3\x89\n"
       "Check 2 words starting with T\n\nNo solutions found\n\nRun time (HH:MM:SS) ",
       "tessellon-search: warning: WORD 'B\xC3\x89T' has characters other than A to Z at "
       "position 2: the rows there find no words to complete a square\n"},
      {{"\xC3\x89IT"},
       "LC_ALL=C.UTF-8",
       0,
       "Check for word squares starting with \xC3\x89IT\nCheck 2 words starting with I\n"
       "Check 2 words starting with T\n\n" +
           bit_squares + "\nRun time (HH:MM:SS) ",
       ""},
      {{"--engine", "reference", "\xC3\x89IT"},
       "LC_ALL=C.UTF-8",
       0,
       "Check for word squares starting with \xC3\x89IT\nCheck 2 words starting with I\n"
       "Check 2 words starting with T\n\n" +
           bit_squares + "\nRun time (HH:MM:SS) ",
       ""},
      // A double square's first column begins with the first letter too: a bad one is
      // warned about as well, as columns.
      {{"--double", "\xC3\x89IT"},
       "LC_ALL=C.UTF-8",
       0,
       "Check for double word squares starting with \xC3\x89IT\nCheck 0 words starting with "
       "\xC3\x89\nCheck 2 words starting with I\nCheck 2 words starting with T\n"
       "Check 5 words for rows 2 to 3\n\nNo solutions found\n\nRun time (HH:MM:SS) ",
       "tessellon-search: warning: WORD '\xC3\x89IT' has characters other than A to Z at "
       "position 1: the columns there find no words to complete a square\n"},
      {{"--double", "--format", "count", "\xC3\x89\xC3\x89T"},
       "LC_ALL=C.UTF-8",
       0,
       "\xC3\x89\xC3\x89T\t0\n",
       "tessellon-search: warning: WORD '\xC3\x89\xC3\x89T' has characters other than A to Z "
       "at positions 1, 2: the columns there find no words to complete a square\n"},
      // --upper turns the Latin-1 small letters into capitals, as the edit box does.
      {{"--upper", "b\xC3\xA9t"},
       "LC_ALL=C.UTF-8",
       0,
       "Check for word squares starting with B\xC3\x89T\nCheck 0 words starting with \xC3\x89\n"
       "Check 2 words starting with T\n\nNo solutions found\n\nRun time (HH:MM:SS) ",
       "tessellon-search: warning: WORD 'b\xC3\xA9t' has characters other than A to Z at "
       "position 2: the rows there find no words to complete a square\n"},
      {{"BIT\xE2\x82\xAC"},
       "LC_ALL=C.UTF-8",
       2,
       "",
       "tessellon-search: WORD has a character outside Latin-1 (above U+00FF)\n"},
      {{"BI\xC3"},
       "LC_ALL=C.UTF-8",
       2,
       "",
       "tessellon-search: WORD is not valid text in the terminal's encoding\n"},
      {{"BIT\xE9"},
       "LC_ALL=C.UTF-8",
       2,
       "",
       "tessellon-search: WORD is not valid text in the terminal's encoding\n"},
      // In the C locale the bytes are the characters.
      {{"B\xE9T"},
       "LC_ALL=C",
       0,
       "Check for word squares starting with B\xE9T\nCheck 0 words starting with \xE9\n"
       "Check 2 words starting with T\n\nNo solutions found\n\nRun time (HH:MM:SS) ",
       "tessellon-search: warning: WORD 'B\xE9T' has characters other than A to Z at "
       "position 2: the rows there find no words to complete a square\n"},
      // More than 255 characters: the report says so and searches nothing.
      {{w300},
       "LC_ALL=C.UTF-8",
       0,
       "Check for word squares starting with " + w300 +
           "\nFirst word too long: 300 characters, at most 255\n",
       ""},
      {{"--engine", "reference", w300},
       "LC_ALL=C.UTF-8",
       0,
       "Check for word squares starting with " + w300 +
           "\nFirst word too long: 300 characters, at most 255\n",
       ""},
      {{"--format", "squares", w300},
       "LC_ALL=C.UTF-8",
       2,
       "",
       "tessellon-search: WORD needs 1 to 255 characters for --format squares or count\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " with " + c.env);
    Args args = {"--dic", dic_.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunTool(args, c.env), c.status);
    EXPECT_EQ(WithoutRunTimeFigure(out_), c.out);
    EXPECT_EQ(err_, c.err);
  }
}

// Dictionaries that are damaged, garbage or unreadable: the report goes on where it can,
// with the loader's one message; a file that cannot be read is an input error.
TEST_F(ToolTest, BadDictionariesExactly) {
  std::string damaged = CompressedDic({{"bit", 0}, {"ice", 0}, {"ion", 0x40}, {"ire", 0x10}});
  damaged += "\r\n" + CompressedDic({{"tea", 0}, {"tee", 0x20}, {"ten", 0}});  // a blank line
  WriteFile(dir_ / "damaged.dic", damaged);
  WriteFile(dir_ / "garbage.dic", std::string("\xFF\xFE\r\n\x01\x02\r\x9A", 8));
  EXPECT_EQ(RunTool({"--dic", (dir_ / "damaged.dic").string(), "BIT"}), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport);
  EXPECT_EQ(err_, "tessellon-search: Dictionary file " + (dir_ / "damaged.dic").string() +
                      " is damaged: 1 entry was skipped\n");
  EXPECT_EQ(RunTool({"--dic", (dir_ / "garbage.dic").string(), "BIT"}), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_),
            "Check for word squares starting with BIT\nCheck 0 words starting with I\n"
            "Check 0 words starting with T\n\nNo solutions found\n\nRun time (HH:MM:SS) ");
  EXPECT_EQ(err_, "tessellon-search: Dictionary file " + (dir_ / "garbage.dic").string() +
                      " is damaged: 3 entries were skipped\n");

  // Without read permission (as an unprivileged user, who runs a copy of the tool here).
  const fs::path tool = dir_ / "tessellon-search";
  fs::copy_file(TESSELLON_SEARCH_TOOL, tool);
  fs::permissions(dic_, fs::perms::owner_write);
  fs::permissions(dir_, fs::perms::all);
  tessellon::platform::testing::RunUnprivileged([&] {
    EXPECT_EQ(Run({"TOOL", "--dic", dic_.string(), "BIT"}, "LC_ALL=C.UTF-8", tool.string()), 1);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_,
              "tessellon-search: Cannot open file " + dic_.string() + ": Permission denied\n");
  });
}

TEST_F(ToolTest, TurkishAndAzeriLocalesFindTheSquaresOfI) {
  // The tool takes its locale from the environment; the letters stay A to Z in every one.
  for (const char* name : tessellon::platform::testing::kTurkicLocales) {
    SCOPED_TRACE(name);
    const std::string made = tessellon::platform::testing::GeneratedLocales::Get().Make(name);
    if (!made.empty()) {
      GTEST_SKIP() << made;
    }
    const std::string env =
        "LOCPATH=" + tessellon::platform::testing::GeneratedLocales::Get().folder() +
        " LC_ALL=" + name;
    for (const char* engine : {"reference", "fast"}) {
      SCOPED_TRACE(engine);
      EXPECT_EQ(RunTool({"--engine", engine, "--dic", dic_.string(), "BIT"}, env), 0) << err_;
      EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport);
    }
    EXPECT_EQ(RunTool({"--format", "count", "--dic", dic_.string(), "--all", "3"}, env), 0) << err_;
    EXPECT_NE(out_.find("BIT\t4\n"), std::string::npos) << out_;
    EXPECT_EQ(RunTool({"--format", "squares", "--dic", dic_.string(), "--all", "3"}, env), 0)
        << err_;
    EXPECT_NE(out_.find("BIT IRE TEN\n"), std::string::npos) << out_;
  }
}

TEST_F(ToolTest, ExitStatusesAndMessages) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    Args args;
    int status;
    std::string in_err;
  };
  const Case cases[] = {
      {{"--dic", (dir_ / "none.dic").string(), "BIT"},
       2,
       "tessellon-search: Dictionary file " + (dir_ / "none.dic").string() + " not found\n"},
      {{"--dic", dir_.string(), "BIT"}, 2, "is a folder, not a file"},
      {{"--dic", (dir_ / "fifo").string(), "BIT"},
       2,
       "tessellon-search: Dictionary file " + (dir_ / "fifo").string() +
           " is not a regular file\n"},
      {{"--dic", "/dev/stdin", "BIT"},
       2,
       "tessellon-search: Dictionary file /dev/stdin is not a regular file\n"},
      {{"--dic"}, 2, "--dic needs a value"},
      {{"--dic", dic_.string()}, 2, "no WORD given"},
      {{"--engine", "quick", "BIT"}, 2, "unknown engine"},
      {{"--frobnicate", "BIT"}, 2, "unknown option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(RunTool(c.args), c.status);
    EXPECT_NE(err_.find(c.in_err), std::string::npos) << err_;
    EXPECT_EQ(out_, "");
  }
  // A missing dictionary is said once, in the loader's words.
  const std::string none = (dir_ / "none.dic").string();
  EXPECT_EQ(RunTool({"--dic", none, "BIT"}), 2);
  EXPECT_EQ(err_, "tessellon-search: Dictionary file " + none + " not found\n");
  EXPECT_EQ(RunTool({"--help"}), 0);
  EXPECT_NE(out_.find("Usage: tessellon-search"), std::string::npos);
  EXPECT_NE(out_.find("no capitals"), std::string::npos);
  EXPECT_NE(out_.find("Latin-1"), std::string::npos);
  EXPECT_EQ(err_, "");
  // Standard output that cannot be written is an output error.
  ProcessOptions full;
  full.output = "/dev/full";
  EXPECT_EQ(
      Run({"TOOL", "--dic", dic_.string(), "BIT"}, "LC_ALL=C.UTF-8", TESSELLON_SEARCH_TOOL, full),
      1);
  EXPECT_NE(err_.find("Cannot write"), std::string::npos) << err_;
}

// A plain list with accented words, searched with --fold, gives what the same list folded
// word by word in ICU (the model) gives without it; without --fold, the accented list is read
// by its letters a to z alone, as before.
TEST_F(ToolTest, AFoldedListSearchesAsTheListFoldedByTheModel) {
  const std::vector<std::string> words = {"B\xC3\x8FT",
                                          "\xC3\xAF"
                                          "ce",
                                          "I\xCC\x82RE",
                                          "tea",
                                          "T\xC3\xA9N",
                                          "ten",
                                          "s\xC3\xB6"
                                          "e",
                                          "\xC3\x9F"
                                          "a",
                                          "\xCF\x83\xCF\x86\xCE\xB1",
                                          "nez"};
  std::string list;
  for (const std::string& word : words) list += word + "\n";
  WriteFile(dir_ / "accents.txt", list);
  // The tool with `first` and with `second`, each followed by `run`, gives the same output.
  const auto same_output = [this](Args first, Args second, const Args& run) {
    first.insert(first.end(), run.begin(), run.end());
    ASSERT_EQ(RunTool(first), 0) << err_;
    const std::string first_out = WithoutRunTimeFigure(out_);
    second.insert(second.end(), run.begin(), run.end());
    ASSERT_EQ(RunTool(second), 0) << err_;
    EXPECT_EQ(first_out, WithoutRunTimeFigure(out_)) << ::testing::PrintToString(run);
  };
  for (const auto& [option, rule] :
       {std::pair{"--fold", tessellon::dictionary::FoldRule::kDropAccents},
        std::pair{"--fold=de", tessellon::dictionary::FoldRule::kGerman}}) {
    SCOPED_TRACE(option);
    std::string model;
    for (const std::string& word : words) {
      model += tessellon::dictionary::FoldWordByIcu(word, rule) + "\n";
    }
    WriteFile(dir_ / "model.txt", model);
    for (const Args& run : {Args{"BIT"}, Args{"--all", "3", "--format", "squares"},
                            Args{"--all", "4", "--format", "count"}}) {
      same_output({option, "--dic", (dir_ / "accents.txt").string()},
                  {"--dic", (dir_ / "model.txt").string()}, run);
    }
  }
  EXPECT_EQ(RunTool({"--fold", "--dic", (dir_ / "accents.txt").string(), "BIT"}), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport);
  // Without --fold: the pieces between the accents, as a list of them gives.
  WriteFile(dir_ / "pieces.txt", "B T\nce\nI RE\ntea\nT N\nten\ns e\na\nnez\n");
  for (const Args& run : {Args{"BIT"}, Args{"--all", "3", "--format", "squares"}}) {
    same_output({"--dic", (dir_ / "accents.txt").string()},
                {"--dic", (dir_ / "pieces.txt").string()}, run);
  }
  // Usage errors.
  const std::pair<Args, std::string> errors[] = {
      {{"--fold=fr", "BIT"}, "--fold takes the rule latin or de, not \"fr\""},
      {{"--encoding", "utf-8", "BIT"}, "--encoding needs --fold"},
      {{"--fold", "--encoding=ebcdic", "BIT"}, "--encoding takes utf-8, iso-8859-1 or"},
      {{"--fold", "--encoding"}, "--encoding needs utf-8, iso-8859-1 or iso-8859-15"},
  };
  for (const auto& [args, message] : errors) {
    EXPECT_EQ(RunTool(args), 2) << ::testing::PrintToString(args);
    EXPECT_NE(err_.find(message), std::string::npos) << err_;
  }
}

// Double squares: rows and columns words, 2n distinct unless --repeats; BOT is marked and
// passed over. BAT ARE TED, BAT ARE TEN, BIT ICE TED, BIT ICE TEN and BOW ORE WED read the
// same down (symmetric); BAT ORE WED reads BOW ARE TED down, so --all keeps it once, under
// BAT.
TEST_F(ToolTest, DoubleSquares) {
  const fs::path dic = dir_ / "double.dic";
  WriteFile(dic, CompressedDic({{"are", 0},
                                {"bat", 0},
                                {"bit", 0},
                                {"bot", 0x40},
                                {"bow", 0},
                                {"ice", 0},
                                {"ore", 0},
                                {"ted", 0},
                                {"ten", 0},
                                {"wed", 0}}));
  const auto tool = [&](Args args) {
    args.insert(args.begin(), {"TOOL", "--dic", dic.string()});
    return args;
  };
  EXPECT_EQ(Run(tool({"--double", "BAT"})), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_),
            "Check for double word squares starting with BAT\n"
            "Check 3 words starting with B\n"
            "Check 1 words starting with A\n"
            "Check 2 words starting with T\n"
            "Check 9 words for rows 2 to 3\n"
            "\n"
            "\n#1\nBAT\nORE\nWED\n"
            "\n"
            "Run time (HH:MM:SS) ");
  EXPECT_EQ(err_, "");
  EXPECT_EQ(Run(tool({"--double", "--repeats", "--format", "squares", "--threads", "3", "BAT"})),
            0);
  EXPECT_EQ(out_, "BAT ARE TED\nBAT ARE TEN\nBAT ORE WED\n");
  EXPECT_EQ(Run(tool({"--double", "--format", "count", "BOW"})), 0);
  EXPECT_EQ(out_, "BOW\t1\n");
  EXPECT_EQ(Run(tool({"--double", "--repeats", "ICE"})), 0);
  EXPECT_NE(out_.find("Check for double word squares, words may repeat, starting with ICE\n"),
            std::string::npos);
  EXPECT_NE(out_.find("\nNo solutions found\n"), std::string::npos);
  EXPECT_EQ(Run(tool({"--all", "3", "--double", "--format", "squares"})), 0);
  EXPECT_EQ(out_, "BAT ORE WED\n");
  EXPECT_EQ(
      Run(tool({"--all", "3", "--double", "--repeats", "--format", "squares", "--threads", "4"})),
      0);
  EXPECT_EQ(out_, "BAT ARE TED\nBAT ARE TEN\nBAT ORE WED\nBIT ICE TED\nBIT ICE TEN\nBOW ORE WED\n");

  struct Case {
    Args command;
    std::string in_err;
  };
  const Case cases[] = {
      {tool({"--repeats", "BAT"}), "--repeats needs --double"},
      {tool({"--double", "--engine", "reference", "BAT"}), "--double needs the fast engine"},
      {tool({"--double"}), "no WORD given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.command));
    EXPECT_EQ(Run(c.command), 2);
    EXPECT_NE(err_.find(c.in_err), std::string::npos) << err_;
    EXPECT_EQ(out_, "");
  }
}

TEST_F(ToolTest, FindsTheDictionaryBesideTheProgramNeverAsks) {
  const fs::path tool = dir_ / "tessellon-search";
  fs::copy_file(TESSELLON_SEARCH_TOOL, tool);
  // Nothing beside the program: an error, no chooser, no question.
  EXPECT_EQ(Run({"TOOL", "BIT"}, "LC_ALL=C.UTF-8", tool.string()), 2);
  EXPECT_NE(err_.find("no dictionary found"), std::string::npos) << err_;
  EXPECT_NE(err_.find((dir_ / "Full.Dic").string()), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "Dic.ini"));
  // Full.Dic there.
  fs::copy_file(dic_, dir_ / "Full.Dic");
  EXPECT_EQ(Run({"TOOL", "BIT"}, "LC_ALL=C.UTF-8", tool.string()), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport);
  // Dic.ini names another file, which wins over Full.Dic.
  WriteFile(dir_ / "other.dic", CompressedDic({{"be", 0}}));
  WriteFile(dir_ / "Dic.ini", "[Files]\nLarge Dictionary=" + (dir_ / "other.dic").string() + "\n");
  EXPECT_EQ(Run({"TOOL", "AB"}, "LC_ALL=C.UTF-8", tool.string()), 0);
  EXPECT_NE(out_.find("\n#1\nAB\nBE\n"), std::string::npos) << out_;
  // ... and when that file is gone, the error names nothing that was chosen.
  fs::remove(dir_ / "other.dic");
  EXPECT_EQ(Run({"TOOL", "AB"}, "LC_ALL=C.UTF-8", tool.string()), 2);
  EXPECT_NE(err_.find("no dictionary found"), std::string::npos) << err_;
}

TEST_F(ToolTest, ADicIniThatIsAFifoNeverHoldsTheToolUp) {
  const fs::path tool = dir_ / "tessellon-search";
  fs::copy_file(TESSELLON_SEARCH_TOOL, tool);
  ASSERT_EQ(::mkfifo((dir_ / "Dic.ini").c_str(), 0600), 0);
  fs::copy_file(dic_, dir_ / "Full.Dic");
  // With --dic it is not even looked at; without, it counts as missing and Full.Dic is used.
  for (const Args& args : {Args{"--dic", dic_.string(), "BIT"}, Args{"BIT"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Args argv = {"timeout", "20", "TOOL"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(Run(argv, "LC_ALL=C.UTF-8", tool.string()), 0) << err_;
    EXPECT_EQ(WithoutRunTimeFigure(out_), kBitReport);
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "Dic.ini"));
}

// A 4 x 4 search with squares by the hundred thousand: every word of "a" and three of eight
// letters.
std::string ManySquaresDic() {
  std::vector<DicWord> words;
  for (char x = 'a'; x < 'i'; ++x) {
    for (char y = 'a'; y < 'i'; ++y) {
      for (char z = 'a'; z < 'i'; ++z) words.push_back({{'a', x, y, z}, 0});
    }
  }
  return CompressedDic(words);
}

TEST_F(ToolTest, ClosedPipeEndsQuietly) {
  WriteFile(dir_ / "many.dic", ManySquaresDic());
  // A pipeline: the shell gets the tool and the dictionary as arguments, not as text.
  EXPECT_EQ(Run({"bash", "-c", "set -o pipefail; \"$0\" --dic \"$1\" AAAA | head -n 3", "TOOL",
                 (dir_ / "many.dic").string()}),
            0);
  EXPECT_EQ(out_,
            "Check for word squares starting with AAAA\nCheck 512 words starting with A\n"
            "Check 512 words starting with A\n");
  EXPECT_EQ(err_, "");
}

TEST_F(ToolTest, InterruptStopsTheRunAndKeepsTheClosingLines) {
  // Rows 2 to 4 each hold 1728 words that fit often; row 5 never fits, so the run would take
  // minutes and finds nothing.
  std::vector<DicWord> words;
  for (char first : {'b', 'c', 'd'}) {
    for (char x = 'a'; x < 'm'; ++x) {
      for (char y = 'a'; y < 'm'; ++y) {
        for (char z = 'a'; z < 'm'; ++z) words.push_back({{first, x, y, z, 'x'}, 0});
      }
    }
  }
  words.push_back({"ezzzz", 0});
  WriteFile(dir_ / "slow.dic", CompressedDic(words));
  // Each of the three signals stops it the same way (the row-by-row run; the fast engine
  // finishes this one at once); the status and the message say which one, and that the
  // output is incomplete.
  struct Case {
    const char* signal;
    int status;
  };
  for (const Case c : {Case{"INT", 130}, Case{"TERM", 143}, Case{"HUP", 129}}) {
    for (const char* engine : {"reference"}) {
      SCOPED_TRACE(std::string(c.signal) + " " + engine);
      EXPECT_EQ(Run({"timeout", "--preserve-status", "-s", c.signal, "0.5", "TOOL", "--dic",
                     (dir_ / "slow.dic").string(), "--engine", engine, "ABCDE"}),
                c.status);
      EXPECT_EQ(WithoutRunTimeFigure(out_),
                "Check for word squares starting with ABCDE\nCheck 1728 words starting with B\n"
                "Check 1728 words starting with C\nCheck 1728 words starting with D\n"
                "Check 1 words starting with E\n\nNo solutions found\n\nRun time (HH:MM:SS) ");
      EXPECT_EQ(err_, std::string("tessellon-search: stopped by SIG") + c.signal +
                          ": the output is incomplete\n");
    }
  }
}

}  // namespace

TEST_F(ToolTest, ShapesRectanglesPatternsWordsToIncludeAndCubes) {
  // Rows of three letters and columns of two: BIT over ESO (BE, IS, TO) or YNA (BY, IN, TA).
  const fs::path dic = dir_ / "shapes.dic";
  WriteFile(dic, CompressedDic({{"aa", 0},
                                {"ab", 0},
                                {"ba", 0},
                                {"bb", 0},
                                {"be", 0},
                                {"bit", 0},
                                {"by", 0},
                                {"eso", 0},
                                {"ice", 0},
                                {"in", 0},
                                {"is", 0},
                                {"ta", 0},
                                {"tea", 0},
                                {"ten", 0},
                                {"to", 0},
                                {"yna", 0}}));
  const auto tool = [&](Args args) {
    args.insert(args.begin(), {"TOOL", "--dic", dic.string()});
    return args;
  };
  struct Case {
    Args command;
    std::string out;
  };
  const Case cases[] = {
      {tool({"--rows", "2", "BIT"}), "BIT ESO\nBIT YNA\n"},
      {tool({"--rows", "2", "--format", "count", "bit"}), "BIT\t2\n"},
      {tool({"--rows", "2", "--threads", "4", "--all", "3", "--format", "count"}),
       "BIT\t2\nESO\t0\nICE\t0\nTEA\t0\nTEN\t0\nYNA\t0\n"},
      {tool({"--rows", "2", "--all", "3", "--positions"}), "0\tBIT ESO\n0\tBIT YNA\n"},
      {tool({"--rows", "2", "--include", "in", "BIT"}), "BIT YNA\n"},
      {tool({"--pattern", ".../.s."}), "BIT ESO\n"},
      // Symmetric squares: BIT ICE TEA and BIT ICE TEN.
      {tool({"--pattern", "b../.../..n"}), "BIT ICE TEN\n"},
      {tool({"--include", "TEA"}), "BIT ICE TEA\n"},
      {tool({"--include", "TEA", "--format", "count", "BIT"}), "BIT\t1\n"},
      {tool({"--distinct", "BIT"}), "BIT ICE TEA\nBIT ICE TEN\n"},
      // Cubes of order 2 on AA: lines (0, 1) = Ax and (1, 1) = xy; distinct: x = B.
      {tool({"--cube", "AA"}),
       "AA AA / AA AA\nAA AA / AA AB\nAA AB / AB BA\nAA AB / AB BB\nAA AB / AB BE\n"
       "AA AB / AB BY\n"},
      {tool({"--cube", "--distinct", "AA"}),
       "AA AB / AB BA\nAA AB / AB BB\nAA AB / AB BE\nAA AB / AB BY\n"},
      // On BA: AA AB, or AB with BB, BE or BY; on BB: BA with AA or AB.
      {tool({"--cube", "--distinct", "--all", "2", "--format", "count", "--from", "B", "--to",
             "BB"}),
       "BA\t4\nBB\t2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.command));
    EXPECT_EQ(Run(c.command), 0);
    EXPECT_EQ(out_, c.out);
    EXPECT_EQ(err_, "");
  }
  // --rows n is --double.
  EXPECT_EQ(Run(tool({"--double", "BIT"})), 0);
  const std::string double_report = WithoutRunTimeFigure(out_);
  EXPECT_EQ(Run(tool({"--rows", "3", "BIT"})), 0);
  EXPECT_EQ(WithoutRunTimeFigure(out_), double_report);
}

TEST_F(ToolTest, ShapeUsageErrorsAreOneLine) {
  const auto tool = [&](Args args) {
    args.insert(args.begin(), {"TOOL", "--dic", dic_.string()});
    return args;
  };
  struct Case {
    Args command;
    std::string in_err;
  };
  const Case cases[] = {
      {tool({"--pattern", "AB./..C/.."}), "--pattern has rows of different lengths"},
      {tool({"--pattern", "A1./.../..."}), "--pattern takes only letters A to Z"},
      {tool({"--pattern", "A.B/.../C.."}), "mirror cells (1, 3) and (3, 1) different letters"},
      {tool({"--pattern", "A../.../...", "BIT"}), "--pattern replaces WORD and --all"},
      {tool({"--rows", "0", "BIT"}), "--rows needs a number of rows from 1 to 255"},
      {tool({"--cube", "--double", "BIT"}), "--cube does not go with --double"},
      {tool({"--distinct", "--double", "BIT"}), "--distinct is for symmetric squares and cubes"},
      {tool({"--rows", "2", "--format", "report", "BIT"}), "--format report is for the square"},
      {tool({"--include", "B1T"}), "--include needs a word of letters A to Z"},
      {tool({"--cube", "--engine", "reference", "BIT"}), "need the fast engine"},
      {tool({"--pattern", "A../.../...", "--double", "--rows", "3"}), "--pattern gives the rows"},
      {tool({"--distinct"}), "no WORD given"},
      {tool({"--double", "--rows", "2", "BIT"}), "--double makes squares"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.command));
    EXPECT_EQ(Run(c.command), 2);
    EXPECT_NE(err_.find(c.in_err), std::string::npos) << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(out_, "");
  }
}

// Every three-letter and four-letter word over the first `letters` letters, in order: each
// four-letter first word has letters^4 x letters^4 rectangles of 3 rows (fewer with distinct
// words).
std::vector<DicWord> EveryWordOver(int letters) {
  std::vector<DicWord> words;
  const int three = letters * letters * letters;
  for (int w = 0; w < three + three * letters; ++w) {
    const int length = w < three ? 3 : 4;
    int code = w < three ? w : w - three;
    std::string word(static_cast<std::size_t>(length), 'a');
    for (int p = length - 1; p >= 0; --p, code /= letters) {
      word[p] = static_cast<char>('a' + code % letters);
    }
    words.push_back({word, 0});
  }
  std::sort(words.begin(), words.end(),
            [](const DicWord& a, const DicWord& b) { return a.word < b.word; });
  return words;
}

TEST_F(ToolTest, SignalStopsAShapeRunAndNamesTheFirstWordToGoOnFrom) {
  // Every three-letter and four-letter word over a to h: each first word has 4096 x 4096
  // rectangles of 3 rows, too many to count within the time limit.
  // Too many rectangles to count within the time limit.
  const std::vector<DicWord> words = EveryWordOver(8);
  WriteFile(dir_ / "many.dic", CompressedDic(words));
  EXPECT_EQ(Run({"timeout", "--preserve-status", "-s", "TERM", "1", "TOOL", "--dic",
                 (dir_ / "many.dic").string(), "--rows", "3", "--all", "4", "--format", "count",
                 "--threads", "2"}),
            143);
  const std::string start =
      "tessellon-search: stopped by SIGTERM: the output is incomplete; to go on, run again with "
      "--from ";
  ASSERT_EQ(err_.rfind(start, 0), 0u) << err_;
  const std::string resume = err_.substr(start.size(), 4);
  // The lines out are whole, one for each first word before it, in order.
  std::string firsts;
  std::string out_firsts;
  for (const DicWord& word : words) {
    std::string upper = word.word;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    if (upper.size() == 4 && upper < resume) firsts += upper + "\n";
  }
  for (std::size_t at = 0; at < out_.size();) {
    const std::size_t tab = out_.find('\t', at);
    const std::size_t end = out_.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "a cut line: " << out_.substr(at);
    ASSERT_LT(tab, end) << out_.substr(at, end - at);
    out_firsts += out_.substr(at, tab - at) + "\n";
    at = end + 1;
  }
  EXPECT_EQ(out_firsts, firsts);
}

TEST_F(ToolTest, ShapeCountsOfLongFirstWordsAreWhole) {
  // A first word whose search outlasts the quarter of a second after which a task hands its
  // output on in pieces: its count line still counts all of its rectangles.
  constexpr int kLetters = 9;
  constexpr int kWords = kLetters * kLetters * kLetters * kLetters;
  WriteFile(dir_ / "many.dic", CompressedDic(EveryWordOver(kLetters)));
  // Rows AAAA, r2, r3 all different, and the four columns (every three letters a word) too.
  std::uint64_t expected = 0;
  for (int r2 = 1; r2 < kWords; ++r2) {
    for (int r3 = 1; r3 < kWords; ++r3) {
      if (r2 == r3) continue;
      int columns[4];
      for (int j = 0, a = r2, b = r3; j < 4; ++j, a /= kLetters, b /= kLetters) {
        columns[j] = a % kLetters * kLetters + b % kLetters;
      }
      bool distinct = true;
      for (int x = 0; x < 4; ++x) {
        for (int y = x + 1; y < 4; ++y) distinct = distinct && columns[x] != columns[y];
      }
      expected += distinct ? 1 : 0;
    }
  }
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(RunTool({"--dic", (dir_ / "many.dic").string(), "--rows", "3", "--all", "4", "--to",
                       "AAAA", "--format", "count", "--threads", threads}),
              0);
    EXPECT_EQ(out_, "AAAA\t" + std::to_string(expected) + "\n");
  }
}

TEST_F(ToolTest, ShapeRunsShowTheirProgress) {
  // --progress off a terminal: a line per update once the run has taken a second, first words
  // done of all (4096 four-letter first words), then the stop's message.
  WriteFile(dir_ / "many.dic", CompressedDic(EveryWordOver(8)));
  EXPECT_EQ(Run({"timeout", "--preserve-status", "-s", "INT", "3", "TOOL", "--dic",
                 (dir_ / "many.dic").string(), "--rows", "3", "--all", "4", "--format", "count",
                 "--progress"}),
            130);
  std::vector<std::string> lines;
  std::istringstream err(err_);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u) << err_;
  EXPECT_EQ(lines.back().rfind("tessellon-search: stopped by SIGINT", 0), 0u) << err_;
  const std::regex progress(
      "tessellon-search: [0-9]+ of 4096 first words, [0-9]+ squares, 00:00:[0-9]{2}"
      "(, about [0-9]+:[0-9]{2}:[0-9]{2} left)?");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], progress)) << lines[i];
  }
}
