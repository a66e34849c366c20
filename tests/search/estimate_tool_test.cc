// tessellon-search --estimate, run as a program on a small word list written here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tessellon::testing::ProcessOptions;
using tessellon::testing::RunProcess;
using Args = std::vector<std::string>;

// Gives each test its own word list on disk and a way to run the tool on it. SetUp writes the
// list, Run starts the tool and keeps what it printed, and Lines splits the kept output. A further
// Run overwrites the output, so a test that compares two runs must copy out_ in between.
class EstimateToolTest : public tessellon::testing::TempFolderTest {
 protected:
  void SetUp() override {
    // Comes first because the next line already uses dir_ from the base class.
    TempFolderTest::SetUp();
    dic_ = (dir_ / "words.txt").string();
    std::ofstream file(dic_);
    // Every word of three letters from a, b, c, d with no letter twice in a row, and the
    // four-letter words that end as they begin.
    for (char a = 'a'; a <= 'd'; ++a) {
      for (char b = 'a'; b <= 'd'; ++b) {
        for (char c = 'a'; c <= 'd'; ++c) {
          // Gives 4 * 3 * 3 = 36 words. The first_words count of 18 checked below rests on this,
          // so a change here changes that number.
          if (a != b && b != c) file << a << b << c << "\n";
          for (char d = 'a'; d <= 'd'; ++d) {
            // Only one d matches each a, so this adds 4 * 4 * 4 = 64 words, doubled letters
            // included. The file comes out sorted: aaaa, aaba, aaca, aada, aba, abaa and so on.
            if (a == d) file << a << b << c << d << "\n";
          }
        }
      }
    }
  }

  // Returns the tool's exit status and leaves its two output streams in out_ and err_. The word
  // list is always passed, so args holds only what the test is about.
  int Run(const Args& args) {
    Args argv = {TESSELLON_SEARCH_TOOL, "--dic", dic_};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    // A fixed locale keeps the output from depending on the settings of the machine that runs the
    // test.
    options.env = {"LC_ALL=C.UTF-8"};
    const tessellon::testing::ProcessResult result = RunProcess(argv, options);
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }

  // The KEY<TAB>VALUE lines of the output, each key once, in order.
  std::vector<std::pair<std::string, std::string>> Lines() {
    // A vector rather than a map, so that a repeated key is still there for the caller to notice.
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t at = 0;
    while (at < out_.size()) {
      const std::size_t end = out_.find('\n', at);
      EXPECT_NE(end, std::string::npos) << "an unfinished last line: " << out_;
      // EXPECT_NE does not leave the function, so the loop has to end here: npos + 1 wraps to 0
      // and the scan would start again from the top, forever.
      if (end == std::string::npos) break;
      const std::string line = out_.substr(at, end - at);
      const std::size_t tab = line.find('\t');
      EXPECT_NE(tab, std::string::npos) << line;
      // Splits at the first tab. A second tab would stay in the value, where PlainNumber refuses
      // it. A line with no tab has failed the check above and is left out.
      if (tab != std::string::npos) lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
      at = end + 1;
    }
    return lines;
  }

  std::string dic_;
  std::string out_;
  std::string err_;
};

// Every value a plain number: digits, at most one point, nothing else.
bool PlainNumber(const std::string& value) {
  // front() and back() below are undefined on an empty string.
  if (value.empty()) return false;
  int points = 0;
  for (const char c : value) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      // Also turns away signs, exponents, "inf" and "nan", so -1 and 1e+06 both fail.
      return false;
    }
  }
  // 12 and 12.5 pass; .5, 5. and 1.2.3 do not.
  return points <= 1 && value.front() != '.' && value.back() != '.';
}

TEST_F(EstimateToolTest, PrintsPlainNumbersUnderKnownKeysAndSearchesNothing) {
  const std::vector<Args> runs = {
      {"--estimate", "--all", "3"},
      {"--estimate", "--all", "3", "--double", "--threads", "2"},
      {"--estimate", "--all", "4", "--format", "count", "--shard", "1/3"},
      {"--estimate", "--all", "3", "--from", "b", "--to", "cdc"},
      {"--estimate", "--all", "4", "--rows", "3"},
      {"--estimate", "--all", "3", "--cube"},
      {"--estimate", "--all", "3", "--distinct"},
      {"--estimate", "--include", "abc"},
      {"--estimate", "--pattern", "a../.b./..c", "--double"},
  };
  for (const Args& args : runs) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    SCOPED_TRACE(shown);
    ASSERT_EQ(Run(args), 0) << err_;
    EXPECT_EQ(err_, "");
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : Lines()) {
      EXPECT_TRUE(PlainNumber(value)) << key << " " << value;
      // emplace leaves the map alone and returns false when the key is already there, which is how
      // a repeated line shows up.
      EXPECT_TRUE(values.emplace(key, value).second) << key << " twice";
    }
    for (const char* key :
         {"first_words",      "probes",          "seed",         "nodes",
          "nodes_error",      "nodes_low",       "nodes_high",   "squares",
          "squares_error",    "squares_low",     "squares_high", "square_probes",
          "whole_from_level", "steps",           "threads",      "steps_per_second",
          "load_seconds",     "prepare_seconds", "seconds",      "seconds_error",
          "seconds_low",      "seconds_high"}) {
      EXPECT_EQ(values.count(key), 1u) << key;
    }
    // No run above passes --probes, so this is the number used by default.
    EXPECT_EQ(values["probes"], "262144");
    EXPECT_LE(std::stod(values["nodes_low"]), std::stod(values["nodes"]));
    EXPECT_LE(std::stod(values["nodes"]), std::stod(values["nodes_high"]));
    EXPECT_LE(std::stod(values["seconds_low"]), std::stod(values["seconds_high"]));
  }
  // The first words counted are those the run takes.
  ASSERT_EQ(Run({"--estimate", "--all", "4", "--shard", "1/3"}), 0) << err_;
  // The list has 64 four-letter words, and a third of them, rounded down, is 21. The newline in
  // the searched text keeps 210 from matching.
  EXPECT_NE(out_.find("first_words\t21\n"), std::string::npos) << out_;
  ASSERT_EQ(Run({"--estimate", "--all", "3", "--from", "b", "--to", "cdc"}), 0) << err_;
  // Nine words begin with b and nine with c, the last of them cdc, so 18 also shows that the --to
  // word itself is counted.
  EXPECT_NE(out_.find("first_words\t18\n"), std::string::npos) << out_;
}

// The same seed, the same lines up to the measured ones (from threads on); the seed used
// is printed when none is given, and repeats the run when given back.
TEST_F(EstimateToolTest, TheSameSeedGivesTheSameLines) {
  // Cuts the output just before the threads line, since the timings after it differ from run to
  // run.
  const auto fixed_part = [](const std::string& out) {
    return out.substr(0, out.find("threads\t"));
  };
  ASSERT_EQ(Run({"--estimate", "--all", "4", "--seed", "12345", "--probes", "5000"}), 0) << err_;
  const std::string first = fixed_part(out_);
  EXPECT_NE(first.find("seed\t12345\nnodes\t"), std::string::npos) << out_;
  EXPECT_NE(first.find("probes\t5000\n"), std::string::npos) << out_;
  // Another thread count must leave the part before the threads line as it was.
  ASSERT_EQ(Run({"--estimate", "--all", "4", "--seed", "12345", "--probes", "5000", "-t", "3"}), 0);
  EXPECT_EQ(fixed_part(out_), first);
  ASSERT_EQ(Run({"--estimate", "--all", "4", "--probes", "5000"}), 0) << err_;
  const std::size_t at = out_.find("seed\t");
  ASSERT_NE(at, std::string::npos) << out_;
  // Skips the 5 characters of "seed" and its tab. With the key at 10 and the newline at 17, the
  // seed is the 17 - 10 - 5 = 2 characters from 15.
  const std::string seed = out_.substr(at + 5, out_.find('\n', at) - at - 5);
  const std::string unseeded = fixed_part(out_);
  ASSERT_EQ(Run({"--estimate", "--all", "4", "--probes", "5000", "--seed", seed}), 0) << err_;
  EXPECT_EQ(fixed_part(out_), unseeded);
}

TEST_F(EstimateToolTest, UsageErrorsAreOneLineWithStatusTwo) {
  // The largest seed accepted is 2^64 - 1. The cases try the number just above it and -1, which an
  // unsigned conversion could otherwise wrap into range without complaint.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--estimate", "abc"}, "--estimate needs --all N, --pattern P or --include WORD alone"},
      {{"--estimate"}, "--estimate needs --all N, --pattern P or --include WORD alone"},
      {{"--estimate", "--all", "3", "--seed", "x1"},
       "--seed needs a number from 0 to 18446744073709551615, not 'x1'"},
      {{"--estimate", "--all", "3", "--seed", "18446744073709551616"},
       "--seed needs a number from 0 to 18446744073709551615, not '18446744073709551616'"},
      {{"--estimate", "--all", "3", "--seed", "-1"},
       "--seed needs a number from 0 to 18446744073709551615, not '-1'"},
      {{"--estimate", "--all", "3", "--probes", "0"},
       "--probes needs a number from 1 to 1000000000"},
      {{"--all", "3", "--seed", "4"}, "--seed and --probes need --estimate"},
      {{"--all", "3", "--probes", "4"}, "--seed and --probes need --estimate"},
      {{"--estimate", "--all", "3", "--engine", "reference"}, "--estimate needs the fast engine"},
      {{"--estimate", "--all", "3", "--best", "2"}, "--estimate does not go with --best"},
      {{"--estimate", "--all", "3", "--stats"},
       "--estimate does not go with --stats, --certificate or --check-certificates"},
      {{"--estimate", "--all", "3", "--certificate", "c.json", "-f", "count"},
       "--estimate does not go with --stats, --certificate or --check-certificates"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[args.size() - 1]);
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(out_, "");
    // Compares the whole of the error output, so an extra line or a missing help hint fails too.
    EXPECT_EQ(err_, "tessellon-search: " + message + " (see tessellon-search --help)\n");
  }
}

}  // namespace
