// tessellon-search with the fast engine: the same report as the reference engine on any
// number of threads; --all in its three formats; shards merged back; Ctrl-C; usage errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/word_lists.h"

namespace {

namespace fs = std::filesystem;

constexpr char kWordList[] = "/usr/share/dict/american-english";

using tessellon::testing::ProcessOptions;
using tessellon::testing::ProcessResult;
using tessellon::testing::RunProcess;
using Args = std::vector<std::string>;

Args Join(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Runs `argv` in the C locale, TOOL standing for the program; its standard error is not
// looked at.
ProcessResult RunArgs(Args argv, ProcessOptions options = {}) {
  for (std::string& arg : argv) {
    if (arg == "TOOL") arg = TESSELLON_SEARCH_TOOL;
  }
  options.env.push_back("LC_ALL=C");
  return RunProcess(argv, options);
}

ProcessResult Tool(const Args& args) { return RunArgs(Join({"TOOL"}, args)); }

// The output with the figures of its "Run time" lines blanked.
std::string NoRunTimes(std::string out) {
  const std::string label = "Run time (HH:MM:SS) ";
  for (std::size_t at = 0; (at = out.find(label, at)) != std::string::npos;) {
    at += label.size();
    out.replace(at, 8, "hh:mm:ss");
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  EXPECT_EQ(at, text.size()) << "the last line has no line feed";
  return lines;
}

class FastToolTest : public tessellon::testing::TempFolderTest {
 protected:
  // A plain-text word list of words over few letters, so that squares are many.
  std::string DenseDic(int length, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::set<std::string> words;
    while (static_cast<int>(words.size()) < count) {
      std::string word;
      for (int i = 0; i < length; ++i) word += static_cast<char>('a' + random() % 6);
      words.insert(word);
    }
    const fs::path path = dir_ / ("dense" + std::to_string(length) + ".txt");
    std::ofstream file(path);
    for (const std::string& word : words) file << word << "\n";
    dense_words_ = words;
    return path.string();
  }

  std::set<std::string> dense_words_;
};

TEST_F(FastToolTest, EveryThreadCountGivesTheReferenceReport) {
  struct Case {
    std::string dic;
    std::string word;
  };
  std::vector<Case> cases;
  if (fs::exists(kWordList)) {
    for (const char* word : {"HEART", "STARE", "AB", "Q", "HEaRT"}) {
      cases.push_back({kWordList, word});
    }
  }
  const std::string dense = DenseDic(4, 700, 7);
  for (const char* word : {"ABCD", "FACE", "DEAD", "A1BC"}) cases.push_back({dense, word});
  // About 170 words a letter: on 16 threads row 2's fillings are too few and rows 2 and 3
  // make the tasks; on 3 threads row 2's do.
  const std::string dense_five = DenseDic(5, 1000, 11);
  for (const char* word : {"ABCDE", "FADED"}) cases.push_back({dense_five, word});
  for (const Case& c : cases) {
    const Args base = {"--dic", c.dic};
    const ProcessResult reference = Tool(Join(base, {"--engine", "reference", c.word}));
    ASSERT_EQ(reference.status, 0) << c.word;
    const ProcessResult one = Tool(Join(base, {"--threads", "1", c.word}));
    EXPECT_EQ(NoRunTimes(one.out), NoRunTimes(reference.out)) << c.word;
    for (const char* threads : {"3", "16"}) {
      EXPECT_EQ(NoRunTimes(Tool(Join(base, {"--threads", threads, c.word})).out),
                NoRunTimes(reference.out))
          << c.word << " on " << threads << " threads";
      for (const char* format : {"squares", "count"}) {
        EXPECT_EQ(Tool(Join(base, {"--format", format, "--threads", threads, c.word})).out,
                  Tool(Join(base, {"--format", format, "--threads", "1", c.word})).out)
            << c.word << " " << format << " on " << threads << " threads";
      }
    }
  }
}

// The squares of a report: each its rows joined by spaces.
std::vector<std::string> SquaresOfReport(const std::vector<std::string>& lines, std::size_t size) {
  std::vector<std::string> squares;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != '#') continue;
    std::string square;
    for (std::size_t row = 1; row <= size; ++row) square += (row > 1 ? " " : "") + lines[i + row];
    squares.push_back(square);
  }
  return squares;
}

// --all 4: its report is each first word's own report in turn, the words being the
// dictionary's in capitals and in order; the squares and the counts say the same.
TEST_F(FastToolTest, AllWordsInEachFormatAgreeWithTheirOwnReports) {
  const std::string dic = DenseDic(4, 150, 11);
  const Args base = {"--dic", dic, "--all", "4"};
  const ProcessResult report = Tool(base);
  ASSERT_EQ(report.status, 0);
  std::string expected_report;
  std::vector<std::string> expected_squares;
  std::vector<std::string> expected_counts;
  for (std::string word : dense_words_) {
    for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
    const std::string own = Tool({"--dic", dic, word}).out;
    expected_report += own;
    const std::vector<std::string> squares = SquaresOfReport(SplitLines(own), 4);
    expected_squares.insert(expected_squares.end(), squares.begin(), squares.end());
    expected_counts.push_back(word + "\t" + std::to_string(squares.size()));
  }
  EXPECT_EQ(NoRunTimes(report.out), NoRunTimes(expected_report));
  EXPECT_EQ(SplitLines(Tool(Join(base, {"--format", "squares"})).out), expected_squares);
  EXPECT_EQ(SplitLines(Tool(Join(base, {"--format", "count"})).out), expected_counts);
  EXPECT_GT(expected_squares.size(), 300u);
  for (const char* format : {"report", "squares", "count"}) {
    EXPECT_EQ(NoRunTimes(Tool(Join(base, {"--threads", "5", "--format", format})).out),
              NoRunTimes(Tool(Join(base, {"--threads", "1", "--format", format})).out))
        << format;
  }
}

// Each shard holds the first words at its positions; shards printed with --positions and
// merged by position give the whole output, in every format.
TEST_F(FastToolTest, ShardsMergeBackIntoTheWholeOutput) {
  const std::string dic = DenseDic(3, 120, 5);
  const Args base = {"--dic", dic, "--all", "3", "--threads", "2"};
  for (const char* format : {"report", "squares", "count"}) {
    const Args options = Join(base, {"--format", format});
    const std::string whole = NoRunTimes(Tool(options).out);
    // Merged as docs/hunting.md does it, the shards' files given to the shell as arguments.
    Args merge = {"bash", "-c",
                  "LC_ALL=C sort -m -s -t \"$(printf '\\t')\" -k1,1n \"$@\" | cut -f2-", "merge"};
    for (int i = 0; i < 3; ++i) {
      ProcessOptions to_file;
      to_file.output = (dir_ / ("shard" + std::to_string(i))).string();
      ASSERT_EQ(RunArgs(Join({"TOOL"},
                             Join(options, {"--positions", "--shard", std::to_string(i) + "/3"})),
                        to_file)
                    .status,
                0);
      merge.push_back(to_file.output);
    }
    const std::string merged = RunArgs(merge).out;
    EXPECT_EQ(NoRunTimes(merged), whole) << format;
  }
  // Without --positions a shard is the whole count output's lines at its positions.
  const std::vector<std::string> counts = SplitLines(Tool(Join(base, {"--format", "count"})).out);
  const std::vector<std::string> shard =
      SplitLines(Tool(Join(base, {"--format", "count", "--shard", "1/4"})).out);
  std::vector<std::string> expected;
  for (std::size_t i = 1; i < counts.size(); i += 4) expected.push_back(counts[i]);
  EXPECT_EQ(shard, expected);
  EXPECT_EQ(counts.size(), dense_words_.size());
}

// Rows 2 to 5 of ABCDEF take every word of their letter over a..h, but row 6 wants a z
// at position 5 that row 5 never has: the search finds nothing and would run for days. A
// Ctrl-C ends it at once, with the closing lines, on one thread and on many, and during --all.
TEST_F(FastToolTest, InterruptEndsALongFastRunWithTheClosingLines) {
  const fs::path path = dir_ / "endless.txt";
  {
    std::ofstream file(path);
    for (const std::string& word : tessellon::testing::EndlessSearchWords()) file << word << "\n";
  }
  // SIGKILL a minute after the SIGINT, should the tool not stop. The tool stops at its first
  // yield, but on a small, busy machine (a sanitizer build beside tests that run 16 threads)
  // its load alone can take seconds, so the bound is generous.
  const Args run = {"timeout", "--preserve-status", "-k", "60", "-s", "INT", "0.5", "TOOL",
                    "--dic",   path.string()};
  const std::string head =
      "Check for word squares starting with ABCDEF\nCheck 32768 words starting with B\n"
      "Check 32768 words starting with C\nCheck 32768 words starting with D\n"
      "Check 32768 words starting with E\nCheck 512 words starting with F\n\n";
  for (const char* threads : {"1", "4"}) {
    const ProcessResult result = RunArgs(Join(run, {"--threads", threads, "ABCDEF"}));
    EXPECT_EQ(result.status, 130) << threads;  // 128 + SIGINT
    EXPECT_EQ(NoRunTimes(result.out), head + "No solutions found\n\nRun time (HH:MM:SS) hh:mm:ss\n")
        << threads;
  }
  // --all 6 stops too; the words counted before are whole lines, in order.
  const ProcessResult all = RunArgs(Join(run, {"--all", "6", "--format", "count"}));
  EXPECT_EQ(all.status, 130);
  std::string previous;
  for (const std::string& line : SplitLines(all.out)) {
    EXPECT_TRUE(std::regex_match(line, std::regex("[B-F][A-H]{5}\t[0-9]+"))) << line;
    EXPECT_LT(previous, line);
    previous = line;
  }
}

// Every word of six letters a..h beginning with a: AAAAAA has 8^15 squares, far too many to
// finish or to hold. The first ones stream out on one thread and on many, in the same order,
// and a reader that has seen enough ends the tool quietly.
TEST_F(FastToolTest, SquaresStreamBeforeTheSearchEnds) {
  const fs::path path = dir_ / "a6.txt";
  {
    std::ofstream file(path);
    std::string word = "aaaaaa";
    for (int n = 0; n < 8 * 8 * 8 * 8 * 8; ++n) {
      for (int p = 1, rest = n; p < 6; ++p, rest /= 8) word[p] = static_cast<char>('a' + rest % 8);
      file << word << "\n";
    }
  }
  std::map<std::string, std::string> first;  // by format: the output on one thread
  for (const char* threads : {"1", "4"}) {
    for (const char* format : {"squares", "report"}) {
      // A pipeline: the shell gets the command as arguments, not as text.
      const ProcessResult result =
          RunArgs({"bash", "-c", "timeout -k 5 60 \"$@\" | head -c 3000000; exit ${PIPESTATUS[0]}",
                   "stream", "TOOL", "--dic", path.string(), "--threads", threads, "--format",
                   format, "AAAAAA"});
      EXPECT_EQ(result.status, 0) << threads << " " << format;
      ASSERT_EQ(result.out.size(), 3000000u) << threads << " " << format;
      if (first[format].empty()) first[format] = result.out;
      EXPECT_EQ(result.out, first[format]) << threads << " " << format;
    }
  }
  EXPECT_EQ(first["squares"].substr(0, 42), "AAAAAA AAAAAA AAAAAA AAAAAA AAAAAA AAAAAA\n");
}

TEST_F(FastToolTest, UsageErrors) {
  for (const Args& arguments :
       std::vector<Args>{{"--all", "5", "HEART"},
                         {"--shard", "1/2", "HEART"},
                         {"--positions", "HEART"},
                         {"--all", "0"},
                         {"--all", "256"},
                         {"--threads", "0", "HEART"},
                         {"--threads", "x", "HEART"},
                         {"--shard", "2/2", "--all", "5"},
                         {"--shard", "1", "--all", "5"},
                         {"--format", "lines", "HEART"},
                         {"--engine", "slow", "HEART"},
                         {"--engine", "reference", "--all", "5"},
                         {"--engine", "reference", "--format", "count", "HEART"}}) {
    EXPECT_EQ(Tool(Join({"--dic", kWordList}, arguments)).status, 2)
        << ::testing::PrintToString(arguments);
  }
}

}  // namespace
