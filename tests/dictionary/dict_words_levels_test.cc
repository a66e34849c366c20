// tessellon-dict words with --levels and --max-level, run as a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

using tessellon::testing::ProcessOptions;
using tessellon::testing::ProcessResult;
using tessellon::testing::RunProcess;
using Args = std::vector<std::string>;

class DictWordsLevelsTest : public tessellon::testing::TempFolderTest {
 protected:
  ProcessResult Run(Args args) {
    args.insert(args.begin(), TESSELLON_DICT_TOOL);
    return RunProcess(args, ProcessOptions{});
  }
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(Path("scowl"));
    Put("scowl/english-words.10", "the\nCat\n");
    Put("scowl/english-words.35", "cat\ncats\ndog\n");
    Put("scowl/english-upper.50", "DOG\nEmu\ncaf\xe9\n");
    // A plain-text dictionary and the compressed form made from it: both give the levels.
    Put("words.txt", "the cat cats dog emu gnu\n");
    ASSERT_EQ(Run({"convert", Path("words.txt"), Path("words.dic")}).status, 0);
  }
};

TEST_F(DictWordsLevelsTest, EachWordGetsItsLevelAndMaxLevelKeepsTheCommonOnes) {
  for (const std::string file : {"words.txt", "words.dic"}) {
    SCOPED_TRACE(file);
    ProcessResult r = Run({"words", Path(file), "--levels", Path("scowl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "cat\t---\t10\ncats\t---\t35\ndog\t---\t35\nemu\t---\t50\ngnu\t---\t100\n"
              "the\t---\t10\n");
    r = Run({"words", Path(file), "--levels", Path("scowl"), "--max-level", "35", "--min", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cats\t---\t35\n");
    // Without --levels the lines are as they always were.
    r = Run({"words", Path(file), "--first", "c", "--last", "c"});
    EXPECT_EQ(r.out, "cat\t---\ncats\t---\n");
  }
}

// convert --levels writes OUT's levels beside it, which words then reads without --levels:
// the same lines as with --levels SOURCE; OUT itself is the file a convert without it makes.
TEST_F(DictWordsLevelsTest, ConvertWritesTheLevelsBesideOutWhichWordsReads) {
  for (const std::string out : {"own.dic", "own.txt"}) {
    SCOPED_TRACE(out);
    ProcessResult r = Run({"convert", Path("words.txt"), Path(out), "--levels", Path("scowl")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Path(out) + ": 6 words written (" +
                         (out == "own.txt" ? "plain word list" : "compressed form") +
                         "); the levels of 5 of them in " + Path(out) + ".levels\n");
    EXPECT_EQ(Get(out + ".levels"),
              "# levels of 6 words, SHA-256 " +
                  tessellon::platform::Sha256Hex("cat\ncats\ndog\nemu\ngnu\nthe\n") +
                  "\ncat\t10\ncats\t35\ndog\t35\nemu\t50\nthe\t10\n");
    ASSERT_EQ(Run({"convert", Path("words.txt"), Path("plain-" + out)}).status, 0);
    EXPECT_EQ(Get(out), Get("plain-" + out));
    for (const Args& range : {Args{}, Args{"--max-level", "35", "--min", "4"}}) {
      Args own = {"words", Path(out)};
      own.insert(own.end(), range.begin(), range.end());
      Args given = {"words", Path("words.txt"), "--levels", Path("scowl")};
      given.insert(given.end(), range.begin(), range.end());
      const ProcessResult mine = Run(own);
      EXPECT_EQ(mine.status, 0) << mine.err;
      EXPECT_EQ(mine.out, Run(given).out);
      EXPECT_NE(mine.out, "");
    }
  }
  const ProcessResult r = Run({"convert", Path("words.txt"), "-", "--levels", Path("scowl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tessellon-dict: --levels needs a file OUT, beside which its levels are written "
            "(see tessellon-dict --help)\n");
}

// Levels made for another dictionary (the file was written again without --levels) are passed
// over with a warning: words shows no levels and --max-level has none; levels that name no
// dictionary (a table made by hand or by an older convert) are used as they are.
TEST_F(DictWordsLevelsTest, LevelsMadeForAnotherDictionaryAreIgnored) {
  ASSERT_EQ(Run({"convert", Path("words.txt"), Path("own.dic"), "--levels", Path("scowl")}).status,
            0);
  ProcessResult r = Run({"words", Path("own.dic"), "--first", "c", "--last", "c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "cat\t---\t10\ncats\t---\t35\n");
  EXPECT_EQ(r.err, "");
  Put("other.txt", "the cat dog emu gnu yak\n");  // as many words, one of them another
  ASSERT_EQ(Run({"convert", Path("other.txt"), Path("own.dic"), "--yes"}).status, 0);
  const std::string warning = "tessellon-dict: warning: " + Path("own.dic") +
                              ".levels was made for another dictionary: ignored\n";
  r = Run({"words", Path("own.dic"), "--first", "c", "--last", "c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "cat\t---\n");
  EXPECT_EQ(r.err, warning);
  r = Run({"words", Path("own.dic"), "--max-level", "10"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, warning + "tessellon-dict: --max-level needs --levels or the file's " +
                       Path("own.dic") + ".levels (see tessellon-dict --help)\n");
  // A table that names no dictionary.
  Put("own.dic.levels", "cat\t20\n");
  r = Run({"words", Path("own.dic"), "--first", "c", "--last", "c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "cat\t---\t20\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(DictWordsLevelsTest, BadLevelsAreOneLineAndStatusTwo) {
  Put("bad.tsv", "cat\t1o\n");
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--levels", Path("missing")},
       "levels " + Path("missing") +
           " not found (a folder of NAME.LEVEL lists or a WORD<TAB>LEVEL file)"},
      {{"--levels", Path("bad.tsv")},
       Path("bad.tsv") + " line 1: the level \"1o\" is not a whole number from 0 to 100"},
      {{"--levels", Path("scowl"), "--max-level", "high"},
       "--max-level needs a level from 0 to 100, not \"high\" (see tessellon-dict --help)"},
      {{"--max-level", "10"},
       "--max-level needs --levels or the file's " + Path("words.txt") +
           ".levels (see tessellon-dict --help)"},
  };
  for (const auto& [args, message] : cases) {
    Args argv = {"words", Path("words.txt")};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = Run(argv);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_EQ(r.out, "") << message;
    EXPECT_EQ(r.err, "tessellon-dict: " + message + "\n");
  }
}

}  // namespace
