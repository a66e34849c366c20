// tessellon-search with word levels: --max-level against dictionaries filtered by hand,
// --best against every square sorted by hand, and the input it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sha256.h"
#include "tests/support/process.h"
#include "tests/support/seeded_random.h"
#include "tests/support/temp_folder.h"

namespace {

using tessellon::testing::ProcessOptions;
using tessellon::testing::RunProcess;
using Args = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The output with every run time line cut to its label.
std::string WithoutRunTimes(const std::string& out) {
  std::string cut;
  for (const std::string& line : Lines(out)) {
    cut += line.rfind("Run time (HH:MM:SS) ", 0) == 0 ? "Run time" : line;
    cut += '\n';
  }
  return cut;
}

using Ranked = std::vector<std::tuple<int, int, std::string>>;

// Sorts squares (rarest level, sum, rows) by hand: by rarest, then sum, in the order found
// among equals.
void SortByHand(Ranked& ranked) {
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
}

// The first K of them as --best K --format squares writes them.
std::string SquaresLines(const Ranked& ranked, std::size_t k) {
  std::string lines;
  for (std::size_t i = 0; i < std::min(k, ranked.size()); ++i) {
    const auto& [rarest, sum, rows] = ranked[i];
    lines += rows + "\t" + std::to_string(rarest) + "\t" + std::to_string(sum) + "\n";
  }
  return lines;
}

class LevelsToolTest : public tessellon::testing::TempFolderTest {
 protected:
  int Run(Args args) {
    args.insert(args.begin(), TESSELLON_SEARCH_TOOL);
    ProcessOptions options;
    options.env.push_back("LC_ALL=C.UTF-8");
    const tessellon::testing::ProcessResult result = RunProcess(args, options);
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }

  // A random dictionary of n-letter words over a few letters, written as plain text, with a
  // table of levels (some words left without one: level 100).
  void MakeWords(std::mt19937& random, int n, int count, const std::string& letters) {
    std::set<std::string> chosen;
    for (int i = 0; i < count; ++i) {
      std::string word;
      for (int k = 0; k < n; ++k) word += letters[random() % letters.size()];
      chosen.insert(word);
    }
    words_.assign(chosen.begin(), chosen.end());
    const std::vector<int> choices = {10, 20, 20, 35, 50, 100};
    std::string table;
    std::string text;
    level_.clear();
    for (const std::string& word : words_) {
      const int level = choices[random() % choices.size()];
      level_[word] = level;
      // Capitals in the table and in the dictionary are lowered like every other.
      const std::string shown = random() % 4 == 0 ? Upper(word) : word;
      if (level < 100) table += shown + "\t" + std::to_string(level) + "\n";
      text += shown + "\n";
    }
    Put("levels.tsv", table);
    Put("words.txt", text);
  }
  static std::string Upper(std::string word) {
    for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
    return word;
  }
  // The rarest level and the sum of a square's words (rows; for double squares columns
  // too), from the model's levels.
  std::pair<int, int> Score(const std::string& rows, bool double_squares) const {
    std::vector<std::string> words;
    std::istringstream in(rows);
    for (std::string word; in >> word;) words.push_back(word);
    const std::size_t n = words.size();
    if (double_squares) {
      for (std::size_t c = 0; c < n; ++c) {
        std::string column;
        for (std::size_t r = 0; r < n; ++r) column += words[r][c];
        words.push_back(column);
      }
    }
    return ScoreWords(words);
  }
  // The rarest level and the sum of words in capitals, from the model's levels.
  std::pair<int, int> ScoreWords(const std::vector<std::string>& words) const {
    int rarest = 0;
    int sum = 0;
    for (std::string word : words) {
      for (char& ch : word) ch = static_cast<char>(ch - 'A' + 'a');
      const auto at = level_.find(word);
      const int level = at == level_.end() ? 100 : at->second;
      rarest = std::max(rarest, level);
      sum += level;
    }
    return {rarest, sum};
  }

  std::vector<std::string> words_;
  std::map<std::string, int> level_;
  std::string out_;
  std::string err_;
};

// Every mode with --max-level L gives what it gives on the dictionary of the words of at
// most level L, filtered here: the fixed word's report on both engines, --double, --all in
// each format, and the grid shapes; the first word is searched whatever its level.
TEST_F(LevelsToolTest, MaxLevelEqualsTheDictionaryFilteredByHand) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 2; ++round) {
    MakeWords(random, 3, 45, "abcde");
    std::string rarest_word = words_[0];
    for (const std::string& word : words_) {
      if (level_[word] > level_[rarest_word]) rarest_word = word;
    }
    for (const int max_level : {10, 20, 35, 99}) {
      std::string filtered;
      for (const std::string& word : words_) {
        if (level_[word] <= max_level) filtered += word + "\n";
      }
      Put("filtered.txt", filtered);
      const std::string first = Upper(rarest_word);
      const std::vector<Args> modes = {
          {first},
          {"--engine", "reference", first},
          {"--double", "--format", "squares", first},
          {"--all", "3", "--format", "squares"},
          {"--all", "3", "--format", "count"},
          {"--all", "3"},
          {"--double", "--all", "3", "--format", "squares"},
          {"--double", "--repeats", "--all", "3", "--format", "count", "--threads", "3"},
          {"--rows", "2", "--all", "3"},
          {"--pattern", "A../.../..."},
          {"--cube", "--all", "3", "--format", "count"},
      };
      for (const Args& mode : modes) {
        Args by_level = {"--dic",       Path("words.txt"),        "--levels", Path("levels.tsv"),
                         "--max-level", std::to_string(max_level)};
        Args by_hand = {"--dic", Path("filtered.txt")};
        by_level.insert(by_level.end(), mode.begin(), mode.end());
        by_hand.insert(by_hand.end(), mode.begin(), mode.end());
        std::string trace = "level " + std::to_string(max_level) + ":";
        for (const std::string& arg : mode) trace += " " + arg;
        SCOPED_TRACE(trace);
        ASSERT_EQ(Run(by_hand), 0) << err_;
        const std::string expected = WithoutRunTimes(out_);
        ASSERT_EQ(Run(by_level), 0) << err_;
        EXPECT_EQ(WithoutRunTimes(out_), expected);
        EXPECT_EQ(err_, "");
      }
    }
  }
}

// --best K against every square of the dictionary (the tool's own --format squares) scored
// and sorted here by rarest level, then sum, then the order found, ties included.
TEST_F(LevelsToolTest, BestEqualsEverySquareSortedByHand) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 4; ++round) {
    const bool double_squares = round % 2 == 1;
    MakeWords(random, 3, 45, double_squares ? "abcdef" : "abcd");
    const std::string first = Upper(words_[random() % words_.size()]);
    for (const Args& mode : {Args{"--all", "3"}, Args{first}}) {
      Args all = {"--dic", Path("words.txt"), "--format", "squares"};
      if (double_squares) all.push_back("--double");
      all.insert(all.end(), mode.begin(), mode.end());
      ASSERT_EQ(Run(all), 0) << err_;
      Ranked ranked;
      for (const std::string& rows : Lines(out_)) {
        const auto [rarest, sum] = Score(rows, double_squares);
        ranked.emplace_back(rarest, sum, rows);
      }
      SortByHand(ranked);
      for (const std::size_t k : {std::size_t{1}, std::size_t{4}, ranked.size() + 1}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + mode[0] + ", K " +
                     std::to_string(k));
        Args best = all;
        best.insert(best.end(), {"--levels", Path("levels.tsv"), "--best", std::to_string(k)});
        ASSERT_EQ(Run(best), 0) << err_;
        EXPECT_EQ(out_, SquaresLines(ranked, k));
        // The report lists the same squares, numbered, with their figures.
        best.insert(best.end(), {"--format", "report"});
        ASSERT_EQ(Run(best), 0) << err_;
        for (std::size_t i = 0; i < std::min(k, ranked.size()); ++i) {
          const auto& [rarest, sum, rows] = ranked[i];
          std::string shown = rows;
          std::replace(shown.begin(), shown.end(), ' ', '\n');
          const std::string block = "\n#" + std::to_string(i + 1) + " rarest level " +
                                    std::to_string(rarest) + ", level sum " + std::to_string(sum) +
                                    "\n" + shown + "\n";
          EXPECT_NE(out_.find(block), std::string::npos) << block;
        }
        EXPECT_EQ(out_.find("No solutions found") != std::string::npos, ranked.empty());
      }
    }
  }
}

// --best in the grid shapes against every grid of the shape (the tool's own output) scored
// here by its lines and sorted by hand: a rectangle's rows and columns, a cube's lines
// (a, b) along the third axis, a <= b.
TEST_F(LevelsToolTest, BestOfTheGridShapesEqualsEveryGridSortedByHand) {
  tessellon::testing::SeededRandom random;
  for (int round = 0; round < 3; ++round) {
    MakeWords(random, 3, 40, "abc");
    // Two-letter words for the rectangles' columns, with levels of their own.
    std::string text = Get("words.txt");
    std::string table = Get("levels.tsv");
    for (const std::string word : {"aa", "ab", "ba", "bb", "ca", "cc", "ac"}) {
      const int level = random() % 2 == 0 ? 10 : 35;
      level_[word] = level;
      text += word + "\n";
      table += word + "\t" + std::to_string(level) + "\n";
    }
    Put("words.txt", text);
    Put("levels.tsv", table);
    for (const Args& shape : {Args{"--rows", "2", "--all", "3"}, Args{"--cube", "--all", "3"}}) {
      const bool cube = shape[0] == "--cube";
      Args all = {"--dic", Path("words.txt")};
      all.insert(all.end(), shape.begin(), shape.end());
      ASSERT_EQ(Run(all), 0) << err_;
      Ranked ranked;
      for (const std::string& grid : Lines(out_)) {
        // The layers' rows.
        std::vector<std::vector<std::string>> layers(1);
        std::istringstream in(grid);
        for (std::string word; in >> word;) {
          if (word == "/") {
            layers.emplace_back();
          } else {
            layers.back().push_back(word);
          }
        }
        std::vector<std::string> words;
        if (cube) {
          for (std::size_t a = 0; a < 3; ++a) {
            for (std::size_t b = a; b < 3; ++b) words.push_back(layers[a][b]);
          }
        } else {
          words = layers[0];
          for (std::size_t c = 0; c < 3; ++c) words.push_back({layers[0][0][c], layers[0][1][c]});
        }
        const auto [rarest, sum] = ScoreWords(words);
        ranked.emplace_back(rarest, sum, grid);
      }
      // Nearly every word of three letters a to c is there: grids are many.
      EXPECT_FALSE(ranked.empty()) << shape[0];
      SortByHand(ranked);
      for (const std::size_t k : {std::size_t{1}, std::size_t{5}}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + shape[0] + ", K " +
                     std::to_string(k) + ", " + std::to_string(ranked.size()) + " grids");
        Args best = all;
        best.insert(best.end(), {"--levels", Path("levels.tsv"), "--best", std::to_string(k)});
        ASSERT_EQ(Run(best), 0) << err_;
        EXPECT_EQ(out_, SquaresLines(ranked, k));
      }
    }
  }
}

// The dictionary's own levels beside it stand for --levels: --best and --max-level give
// what they give with --levels naming the same table, and --levels wins over them.
TEST_F(LevelsToolTest, TheLevelsBesideTheDictionaryStandForLevels) {
  tessellon::testing::SeededRandom random;
  MakeWords(random, 3, 45, "abcd");
  const std::string first = Upper(words_[random() % words_.size()]);
  const std::vector<Args> modes = {{"--best", "3", "--all", "3"},
                                   {"--best", "2", "--double", "--all", "3"},
                                   {"--best", "2", "--pattern", ".../.../..."},
                                   {"--max-level", "20", first},
                                   {"--max-level", "35", "--all", "3", "--format", "squares"}};
  Put("words.txt.levels", Get("levels.tsv"));
  // One thread: the double squares' report counts the squares the bound cut, which on several
  // threads depends on when each thread sees the others' squares.
  for (const Args& mode : modes) {
    SCOPED_TRACE(mode[0] + " " + mode[1] + " " + mode[2]);
    Args given = {"--threads", "1", "--dic", Path("words.txt"), "--levels", Path("levels.tsv")};
    given.insert(given.end(), mode.begin(), mode.end());
    ASSERT_EQ(Run(given), 0) << err_;
    const std::string expected = WithoutRunTimes(out_);
    EXPECT_NE(expected, "");
    Args own = {"--threads", "1", "--dic", Path("words.txt")};
    own.insert(own.end(), mode.begin(), mode.end());
    ASSERT_EQ(Run(own), 0) << err_;
    EXPECT_EQ(WithoutRunTimes(out_), expected);
  }
  // --levels names another table: that one counts.
  Put("flat.tsv", "");
  Args flat = {"--dic", Path("words.txt"), "--levels", Path("flat.tsv"), "--best",
               "1",     "--all",           "3",        "--format",       "squares"};
  ASSERT_EQ(Run(flat), 0) << err_;
  EXPECT_NE(out_.find("\t100\t300\n"), std::string::npos) << out_;
  // A bad table beside the dictionary is one line and status 2.
  Put("words.txt.levels", "abc\tx\n");
  EXPECT_EQ(Run({"--dic", Path("words.txt"), "--best", "1", "--all", "3"}), 2);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "tessellon-search: " + Path("words.txt.levels") +
                      " line 1: the level \"x\" is not a whole number from 0 to 100\n");
}

// Levels beside the dictionary that name the dictionary they were made for are used when they
// name this one, and passed over with a warning when they name another; a run that uses no
// levels does not read them.
TEST_F(LevelsToolTest, LevelsBesideMadeForAnotherDictionaryAreIgnored) {
  Put("words.txt", "bit\nice\ntea\nten\n");
  const std::string table = "bit\t10\nice\t20\ntea\t35\nten\t10\n";
  Put("levels.tsv", table);
  const Args best = {"--dic", Path("words.txt"), "--best", "1", "BIT"};
  Args given = best;
  given.insert(given.end(), {"--levels", Path("levels.tsv")});
  ASSERT_EQ(Run(given), 0) << err_;
  const std::string expected = WithoutRunTimes(out_);
  EXPECT_NE(expected.find("level sum 40\nBIT\nICE\nTEN\n"), std::string::npos) << expected;
  const auto made_for = [&](const std::string& words) {
    return "# levels of 4 words, SHA-256 " + tessellon::platform::Sha256Hex(words) + "\n" + table;
  };
  Put("words.txt.levels", made_for("bit\nice\ntea\nten\n"));
  ASSERT_EQ(Run(best), 0) << err_;
  EXPECT_EQ(WithoutRunTimes(out_), expected);
  EXPECT_EQ(err_, "");
  Put("words.txt.levels", made_for("bit\nice\ntan\nten\n"));
  EXPECT_EQ(Run(best), 2);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "tessellon-search: warning: " + Path("words.txt") +
                      ".levels was made for another dictionary: ignored\n"
                      "tessellon-search: --max-level and --best need --levels or the "
                      "dictionary's " +
                      Path("words.txt") + ".levels (see tessellon-search --help)\n");
  ASSERT_EQ(Run({"--dic", Path("words.txt"), "BIT"}), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_NE(out_.find("#2\nBIT\nICE\nTEN\n"), std::string::npos) << out_;
}

TEST_F(LevelsToolTest, BadInputIsOneLineAndStatusTwo) {
  Put("words.txt", "bit\nice\ntea\nten\n");
  Put("levels.tsv", "bit\t10\nice\tten\n");
  Put("good.tsv", "bit\t10\n");
  std::filesystem::create_directory(Path("lists"));
  Put("lists/words.x", "bit\n");
  const std::string dic = Path("words.txt");
  const std::string see = " (see tessellon-search --help)";
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--levels", Path("missing"), "BIT"},
       "levels " + Path("missing") +
           " not found (a folder of NAME.LEVEL lists or a WORD<TAB>LEVEL file)"},
      {{"--levels", Path("levels.tsv"), "BIT"},
       Path("levels.tsv") + " line 2: the level \"ten\" is not a whole number from 0 to 100"},
      {{"--levels", Path("lists"), "--best", "1", "BIT"},
       "levels folder " + Path("lists") +
           ": words.x is not named NAME.LEVEL with LEVEL a whole number from 0 to 100"},
      {{"--levels", Path("good.tsv"), "--max-level", "x", "BIT"},
       "--max-level needs a level from 0 to 100, not 'x'" + see},
      {{"--levels", Path("good.tsv"), "--max-level", "101", "BIT"},
       "--max-level needs a level from 0 to 100, not '101'" + see},
      {{"--levels", Path("good.tsv"), "--max-level", "-1", "BIT"},
       "--max-level needs a level from 0 to 100, not '-1'" + see},
      {{"--max-level", "10", "BIT"},
       "--max-level and --best need --levels or the dictionary's " + dic + ".levels" + see},
      {{"--best", "3", "BIT"},
       "--max-level and --best need --levels or the dictionary's " + dic + ".levels" + see},
      {{"--levels", Path("good.tsv"), "--best", "0", "BIT"},
       "--best needs a number of squares from 1 to 1000000" + see},
      {{"--levels", Path("good.tsv"), "--best", "many", "BIT"},
       "--best needs a number of squares from 1 to 1000000" + see},
      {{"--levels", Path("good.tsv"), "--best", "2", "--format", "count", "BIT"},
       "--best takes --format report or squares" + see},
      {{"--levels", Path("good.tsv"), "--best", "2", "--engine", "reference", "BIT"},
       "--best needs the fast engine" + see},
      {{"--levels", Path("good.tsv"), "--best", "2", "--all", "3", "--positions"},
       "--positions does not go with --best" + see},
      {{"--levels", Path("good.tsv"), "--best", "2", "--cube", "--format", "count", "BIT"},
       "--best takes --format report or squares" + see},
      {{"--levels", Path("good.tsv"), "--best", "2", ""},
       "WORD needs 1 to 255 characters for --best"},
  };
  for (const auto& [args, message] : cases) {
    Args argv = {"--dic", dic};
    argv.insert(argv.end(), args.begin(), args.end());
    SCOPED_TRACE(message);
    EXPECT_EQ(Run(argv), 2);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "tessellon-search: " + message + "\n");
  }
}

}  // namespace
