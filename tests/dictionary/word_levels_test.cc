#include "dictionary/word_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_load.h"
#include "dictionary/entry_coding.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/sha256.h"
#include "tests/support/seeded_random.h"
#include "tests/support/temp_folder.h"

namespace tessellon::dictionary {
namespace {

using testing::SeededRandom;

// The words of `dic` with their marker bits, in list order.
std::vector<std::pair<std::string, unsigned char>> WordsOf(const TDic& dic) {
  std::vector<std::pair<std::string, unsigned char>> out;
  dic.VisitWords([&](std::string_view word, bool a, bool b, bool c) {
    out.emplace_back(word, static_cast<unsigned char>((a ? kMarkABit : 0) | (b ? kMarkBBit : 0) |
                                                      (c ? kMarkCBit : 0)));
  });
  return out;
}

TEST(WordLevelsTest, ParseWordLevelTakesWholeNumbersFromZeroToAHundred) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"0", 0},   {"10", 10}, {"95", 95}, {"100", 100}, {"007", 7}, {"101", -1}, {"", -1},
      {"-5", -1}, {"+5", -1}, {"5 ", -1}, {"1e2", -1},  {"x", -1},  {"1000", -1}};
  for (const auto& [text, level] : cases) {
    EXPECT_EQ(ParseWordLevel(text), level) << "\"" << text << "\"";
  }
}

// Random lists of words at random levels, some in capitals, some with bytes that make a line
// no word, some on several lists; the levels must be those of a std::map kept beside them.
TEST(WordLevelsTest, ListsAndTablesAgreeWithAModel) {
  SeededRandom random;
  const std::string letters = "abcde";
  const std::vector<std::string> spoilers = {"'", "\xe9", "1", " ", "-", "\xc3\xa9"};
  for (int round = 0; round < 40; ++round) {
    WordLevels from_lists;
    WordLevels from_table;
    std::string table;
    std::map<std::string, int> model;
    const int lists = 1 + static_cast<int>(random() % 5);
    for (int list = 0; list < lists; ++list) {
      const int level = static_cast<int>(random() % 101);
      std::string text;
      const int lines = static_cast<int>(random() % 30);
      for (int i = 0; i < lines; ++i) {
        std::string word;
        const int length = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) word += letters[random() % letters.size()];
        std::string line = word;
        if (random() % 3 == 0) line[0] = static_cast<char>(std::toupper(line[0]));
        if (random() % 4 == 0) std::transform(line.begin(), line.end(), line.begin(), ::toupper);
        const bool spoiled = random() % 5 == 0;
        if (spoiled)
          line.insert(random() % (line.size() + 1), spoilers[random() % spoilers.size()]);
        text += line + (random() % 2 == 0 ? "\n" : "\r\n");
        table += line + "\t" + std::to_string(level) + "\n";
        if (spoiled) continue;
        const auto [at, added] = model.try_emplace(word, level);
        if (!added) at->second = std::min(at->second, level);
      }
      from_lists.AddList(text, level);
    }
    from_table.AddTable(table, "table");
    EXPECT_EQ(from_lists.Count(), model.size());
    EXPECT_EQ(from_table.Count(), model.size());
    std::vector<int> levels;
    for (const auto& [word, level] : model) {
      EXPECT_EQ(from_lists.LevelOf(word), level) << word;
      EXPECT_EQ(from_table.LevelOf(word), level) << word;
      levels.push_back(level);
    }
    // Words no list names, and lines that are no words, have the top level.
    for (const std::string word : {"abcdea", "zz", "ab'c", ""}) {
      if (model.count(word) == 0) {
        EXPECT_EQ(from_lists.LevelOf(word), kUnlistedLevel) << word;
      }
    }
    levels.push_back(kUnlistedLevel);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    EXPECT_EQ(from_lists.Levels(), levels);
  }
}

class WordLevelsFileTest : public testing::TempFolderTest {};

TEST_F(WordLevelsFileTest, AFolderOfListsTakesEachWordsSmallestLevel) {
  std::filesystem::create_directory(Path("scowl"));
  Put("scowl/english-words.10", "the\ncat\n");
  Put("scowl/english-words.35", "cats\ncat\nCafe\n");
  Put("scowl/english-upper.20", "Trent\nNASA\n");
  // Latin-1 and UTF-8 bytes make a line no word; the rest of the file still counts.
  Put("scowl/english-words.50", "caf\xe9\ncaf\xc3\xa9\ndon't\nzebra\r\n");
  Put("scowl/.hidden", "ignored\n");
  std::filesystem::create_directory(Path("scowl/sub"));
  const WordLevels levels = WordLevels::Load(Path("scowl"));
  const std::vector<std::pair<std::string, int>> expected = {
      {"the", 10},  {"cat", 10},   {"cats", 35}, {"cafe", 35},     {"trent", 20},
      {"nasa", 20}, {"zebra", 50}, {"caf", 100}, {"ignored", 100}, {"dont", 100}};
  for (const auto& [word, level] : expected) EXPECT_EQ(levels.LevelOf(word), level) << word;
  EXPECT_EQ(levels.Count(), 7U);
  EXPECT_EQ(levels.Levels(), (std::vector<int>{10, 20, 35, 50, 100}));
}

TEST_F(WordLevelsFileTest, ATableFileGivesItsLevels) {
  Put("levels.tsv", "cat\t10\nDOG\t20\n\ncat\t40\nit's\t5\n");
  const WordLevels levels = WordLevels::Load(Path("levels.tsv"));
  EXPECT_EQ(levels.LevelOf("cat"), 10);
  EXPECT_EQ(levels.LevelOf("dog"), 20);
  EXPECT_EQ(levels.LevelOf("its"), kUnlistedLevel);
  EXPECT_EQ(levels.Count(), 2U);
}

// A dictionary's own levels: its table round-trips through the file beside it, which is
// read only when it is a regular file.
TEST_F(WordLevelsFileTest, TheLevelsBesideADictionaryAreItsTableReadBack) {
  WordLevels levels;
  levels.AddList("ace\nbat\ncab\n", 10);
  levels.AddList("bat\ndab\nzoo\n", 35);
  TDic dic{TDic::WithoutDicIni{}};
  // bat twice, fig without a level, zoo not in the dictionary.
  FillFromFileBytes(dic, "ace bat bat cab dab fig\n", "test");
  const std::string table = LevelsTable(dic, levels);
  // First the dictionary it is made for: its five words (bat once) and their digest.
  EXPECT_EQ(table, "# levels of 5 words, SHA-256 " +
                       platform::Sha256Hex("ace\nbat\ncab\ndab\nfig\n") +
                       "\nace\t10\nbat\t10\ncab\t10\ndab\t35\n");
  const std::string name = Path("words.dic");
  EXPECT_EQ(LevelsBeside(name), name + ".levels");
  EXPECT_FALSE(LoadLevelsBeside(name).has_value());
  std::filesystem::create_directory(name + ".levels");  // a folder there is none
  EXPECT_FALSE(LoadLevelsBeside(name).has_value());
  std::filesystem::remove(name + ".levels");
  Put("words.dic.levels", table);
  const std::optional<WordLevels> read = LoadLevelsBeside(name);
  ASSERT_TRUE(read.has_value());
  dic.VisitWords([&](std::string_view word, bool, bool, bool) {
    EXPECT_EQ(read->LevelOf(word), levels.LevelOf(word)) << word;
  });
  EXPECT_EQ(read->LevelOf("zoo"), kUnlistedLevel);  // the table holds the dictionary's words
  EXPECT_TRUE(LevelsFitDictionary(*read, dic));
  Put("words.dic.levels", "ace\tcommon\n");
  EXPECT_THROW(LoadLevelsBeside(name), BadLevels);
}

// A table made for a dictionary fits that dictionary only: another word, a word more or less,
// or another order is another dictionary. A table that names none (an older one, one made by
// hand) fits any; the line that names one counts only as the first line.
TEST_F(WordLevelsFileTest, ATableFitsTheDictionaryItWasMadeFor) {
  WordLevels levels;
  levels.AddList("ace\nbat\n", 10);
  const auto dictionary = [](const char* words) {
    auto dic = std::make_unique<TDic>(TDic::WithoutDicIni{});
    FillFromFileBytes(*dic, words, "test");
    return dic;
  };
  const std::unique_ptr<TDic> made_for = dictionary("ace bat cab\n");
  WordLevels read;
  read.AddTable(LevelsTable(*made_for, levels), "table");
  ASSERT_TRUE(read.MadeFor().has_value());
  EXPECT_EQ(read.MadeFor()->words, 3u);
  EXPECT_EQ(read.LevelOf("bat"), 10);
  EXPECT_TRUE(LevelsFitDictionary(read, *made_for));
  for (const char* other :
       {"ace bat cub\n", "ace bat\n", "ace bat cab dab\n", "ace ace bat\n", "\n"}) {
    EXPECT_FALSE(LevelsFitDictionary(read, *dictionary(other))) << other;
  }
  WordLevels old;
  old.AddTable("ace\t10\nbat\t10\n", "old");
  EXPECT_FALSE(old.MadeFor().has_value());
  EXPECT_TRUE(LevelsFitDictionary(old, *dictionary("cub dab\n")));
  // The line is the first or none; a malformed one is a line like any other.
  const std::string line = "# levels of 3 words, SHA-256 " + std::string(64, 'a');
  WordLevels second;
  EXPECT_THROW(second.AddTable("ace\t10\n" + line + "\n", "second"), BadLevels);
  for (const std::string& bad :
       {"# levels of x words, SHA-256 " + std::string(64, 'a'), line.substr(0, line.size() - 1),
        line + "a", "# levels of 3 words, SHA-256 " + std::string(64, 'A')}) {
    WordLevels malformed;
    EXPECT_THROW(malformed.AddTable(bad + "\n", "malformed"), BadLevels) << bad;
  }
}

TEST_F(WordLevelsFileTest, BadSourcesAreRefusedWithTheirReason) {
  std::filesystem::create_directory(Path("empty"));
  std::filesystem::create_directory(Path("badname"));
  Put("badname/words.10", "cat\n");
  Put("badname/README", "about\n");
  std::filesystem::create_directory(Path("badlevel"));
  Put("badlevel/words.ten", "cat\n");
  std::filesystem::create_directory(Path("toohigh"));
  Put("toohigh/words.101", "cat\n");
  Put("letters.tsv", "cat\t10\ndog\tten\n");
  Put("notab.tsv", "cat\t10\ndog 20\n");
  Put("high.tsv", "cat\t250\n");
  const std::string range = "a whole number from 0 to 100";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing", "levels " + Path("missing") +
                      " not found (a folder of NAME.LEVEL lists or a WORD<TAB>LEVEL file)"},
      {"", "levels  not found (a folder of NAME.LEVEL lists or a WORD<TAB>LEVEL file)"},
      {"empty", "levels folder " + Path("empty") + " holds no NAME.LEVEL lists"},
      {"badname",
       "levels folder " + Path("badname") + ": README is not named NAME.LEVEL with LEVEL " + range},
      {"badlevel", "levels folder " + Path("badlevel") +
                       ": words.ten is not named NAME.LEVEL with LEVEL " + range},
      {"toohigh", "levels folder " + Path("toohigh") +
                      ": words.101 is not named NAME.LEVEL with LEVEL " + range},
      {"letters.tsv", Path("letters.tsv") + " line 2: the level \"ten\" is not " + range},
      {"notab.tsv", Path("notab.tsv") + " line 2: no tab between word and level"},
      {"high.tsv", Path("high.tsv") + " line 1: the level \"250\" is not " + range},
  };
  for (const auto& [name, message] : cases) {
    const std::string source = name.empty() ? "" : Path(name);
    try {
      WordLevels::Load(source);
      ADD_FAILURE() << name << " was taken";
    } catch (const BadLevels& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// The level quoted in a table's refusal reaches the user's terminal: in a UTF-8 locale its
// controls, escape sequences and broken bytes are shown escaped, and a long one is cut.
TEST(WordLevelsTest, AHostileLevelIsShownEscaped) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::string range = "a whole number from 0 to 100";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cat\t10\ndog\t1\x1b[2J\n", "t.tsv line 2: the level \"1\\x1b[2J\" is not " + range},
      {"dog\t\xFF\xFE\n", "t.tsv line 1: the level \"\\xff\\xfe\" is not " + range},
      {std::string("dog\t1\0\n", 7), "t.tsv line 1: the level \"1\\x00\" is not " + range},
      {"dog\t" + std::string(200, '7') + "\n",
       "t.tsv line 1: the level \"" + std::string(80, '7') + "...\" is not " + range},
  };
  for (const auto& [text, message] : cases) {
    WordLevels levels;
    try {
      levels.AddTable(text, "t.tsv");
      ADD_FAILURE() << text << " was taken";
    } catch (const BadLevels& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
}

// KeepWordsUpToLevel against the words filtered by hand, for a compressed list with markers
// and repeats and for a list loaded from plain text, at every level.
TEST(KeepWordsUpToLevelTest, KeepsTheWordsAtOrBelowTheLevelWithTheirMarkers) {
  WordLevels levels;
  levels.AddList("ace\nbat\ncab\n", 10);
  levels.AddList("bat\nbed\ndab\n", 35);
  levels.AddList("ebb\n", 70);
  const std::string plain = "Ace bat, cab; BED dab ebb fig gag\nace\n";
  std::string compressed;
  {
    // ace, bat (MarkB), bat again (a repeat), cab (MarkC), fig (MarkA), out of order: dab.
    const std::vector<std::tuple<std::string, std::string, unsigned char>> entries = {
        {"", "ace", 0},
        {"ace", "bat", kMarkBBit},
        {"bat", "bat", 0},
        {"bat", "cab", kMarkCBit},
        {"cab", "fig", kMarkABit},
        {"fig", "dab", 0}};
    for (const auto& [previous, word, marks] : entries) {
      compressed +=
          EncodeEntry(previous, word, marks & kMarkABit, marks & kMarkBBit, marks & kMarkCBit) +
          "\r\n";
    }
  }
  for (const std::string& data : {plain, compressed}) {
    for (const int max_level : {0, 10, 20, 35, 69, 70, 99, 100}) {
      TDic dic{TDic::WithoutDicIni{}};
      FillFromFileBytes(dic, data, "test");
      auto expected = WordsOf(dic);
      std::erase_if(expected, [&](const auto& w) { return levels.LevelOf(w.first) > max_level; });
      if (max_level < kUnlistedLevel) {
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
      }
      TDic copy{TDic::WithoutDicIni{}};
      EXPECT_EQ(KeepWordsUpToLevel(dic, levels, max_level, copy), expected.size());
      EXPECT_EQ(WordsOf(copy), expected) << "level " << max_level;
      EXPECT_EQ(KeepWordsUpToLevel(dic, levels, max_level, dic), expected.size());
      EXPECT_EQ(WordsOf(dic), expected) << "level " << max_level;
      EXPECT_FALSE(dic.IndexStale);
      // The index follows: a range finds the words kept.
      std::size_t in_b = 0;
      dic.VisitRange('b', 3, [&](std::string_view, bool, bool, bool) { ++in_b; });
      EXPECT_EQ(in_b, static_cast<std::size_t>(std::count_if(
                          expected.begin(), expected.end(),
                          [](const auto& w) { return w.first[0] == 'b' && w.first.size() == 3; })));
    }
  }
}

}  // namespace
}  // namespace tessellon::dictionary
