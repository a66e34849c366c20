// Editing dictionaries: the words an edit takes, what it does to each named word and to every
// other word, the marks of the bundled list's build, the plain word list it writes, and a
// model test of random edits against a std::map through saves and reloads in both forms.
#include "dictionary/dic_edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_load.h"
#include "dictionary/entry_coding.h"
#include "dictionary/letter_index.h"
#include "platform/file_lock.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/support/edit_model.h"
#include "tests/support/process.h"

namespace tessellon::dictionary::testing {
namespace {

using tessellon::testing::WaitProcess;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Marks = unsigned char;  // the flag byte's 0x70 bits
using Model = std::map<std::string, Marks>;

// The words of `dic` with their marks, decoded from the entries here, not by the code tested.
Model WordsOf(const TDic& dic) {
  Model words;
  std::string word;
  for (std::size_t i = 0; i < dic.EntryList.Count(); ++i) {
    const unsigned char flag = DecodeEntryInPlace(dic.EntryList[i], word);
    words.emplace(word, static_cast<Marks>(flag & 0x70));
  }
  return words;
}

class EditTest : public DicTest {
 protected:
  std::unique_ptr<TDic> DicWith(const Model& words) {
    return LoadFrom("edit.dic", CompressedBytes(Coded(words)));
  }
  void RunModel(bool plain, unsigned seed, const std::string& path);
};

TEST(DictionaryWordTest, LowersAToZAndTakesOnlyLetters) {
  struct Case {
    std::string text;
    std::optional<std::string> word;
  };
  const Case cases[] = {
      {"cat", "cat"},
      {"Polish", "polish"},
      {"HEART", "heart"},
      {"a", "a"},
      {"", std::nullopt},
      {"don't", std::nullopt},
      {"caf\xC3\xA9", std::nullopt},
      {"x1", std::nullopt},
      {"two words", std::nullopt},
      {"-", std::nullopt},
      {std::string("ab\0", 3), std::nullopt},
      {"ab\r", std::nullopt},
      {"\xC9T\xC9", std::nullopt},  // a Latin-1 capital is not lowered to a letter a to z
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DictionaryWord(c.text), c.word) << c.text;
  }
}

TEST_F(EditTest, AddKeepsTheMarksOfAWordAlreadyThere) {
  auto dic = DicWith({{"ant", 0x40}, {"bee", 0}, {"dog", 0x30}});
  const EditReport report =
      EditWords(*dic, EditKind::kAdd, kMarkBBit, {"dog", "cat", "ant", "cat", "zebra", "a"});
  EXPECT_THAT(report.changed, ElementsAre("a", "cat", "zebra"));
  EXPECT_THAT(report.unchanged, ElementsAre("ant", "dog"));
  EXPECT_THAT(report.missing, IsEmpty());
  EXPECT_EQ(WordsOf(*dic),
            (Model{{"a", 0}, {"ant", 0x40}, {"bee", 0}, {"cat", 0}, {"dog", 0x30}, {"zebra", 0}}));
  // "a" is now the first word, so "ant" is coded against it.
  EXPECT_EQ(Entries(dic->EntryList)[1], E(0xC1, "nt"));
  EXPECT_TRUE(dic->Modified);
}

TEST_F(EditTest, RemoveMarkAndUnmarkReportWhatIsNotThere) {
  struct Case {
    EditKind kind;
    unsigned char mark;
    std::vector<std::string> words;
    Model after;
    std::vector<std::string> changed, unchanged, missing;
  };
  const Model before{{"ant", 0x40}, {"anthem", 0}, {"bee", 0x20}, {"dog", 0x30}};
  const Case cases[] = {
      {EditKind::kRemove,
       0,
       {"anthem", "cat", "dog", "zzz"},
       {{"ant", 0x40}, {"bee", 0x20}},
       {"anthem", "dog"},
       {},
       {"cat", "zzz"}},
      // The first word removed: the next one must be coded against nothing.
      {EditKind::kRemove,
       0,
       {"ant"},
       {{"anthem", 0}, {"bee", 0x20}, {"dog", 0x30}},
       {"ant"},
       {},
       {}},
      {EditKind::kMark,
       kMarkBBit,
       {"ant", "bee", "cow", "anthem"},
       {{"ant", 0x60}, {"anthem", 0x20}, {"bee", 0x20}, {"dog", 0x30}},
       {"ant", "anthem"},
       {"bee"},
       {"cow"}},
      {EditKind::kMark, kMarkCBit, {"dog"}, before, {}, {"dog"}, {}},
      {EditKind::kUnmark,
       kMarkBBit,
       {"dog", "ant", "bee", "eel"},
       {{"ant", 0x40}, {"anthem", 0}, {"bee", 0}, {"dog", 0x10}},
       {"bee", "dog"},
       {"ant"},
       {"eel"}},
      {EditKind::kUnmark, kMarkABit, {"anthem", "nothing"}, before, {}, {"anthem"}, {"nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    auto dic = DicWith(before);
    const std::vector<std::string> entries_before = Entries(dic->EntryList);
    const EditReport report = EditWords(*dic, c.kind, c.mark, c.words);
    EXPECT_EQ(report.changed, c.changed);
    EXPECT_EQ(report.unchanged, c.unchanged);
    EXPECT_EQ(report.missing, c.missing);
    EXPECT_EQ(WordsOf(*dic), c.after);
    EXPECT_EQ(Entries(dic->EntryList), Coded(c.after));
    // Nothing to change leaves the object as it was.
    EXPECT_EQ(dic->Modified, !c.changed.empty());
    if (c.changed.empty()) {
      EXPECT_EQ(Entries(dic->EntryList), entries_before);
    }
  }
}

TEST_F(EditTest, LongWordsAndLongSharedPrefixesSurviveAnEdit) {
  const std::string w300 = std::string(290, 'm') + "abcdefghij";
  const std::string w301 = std::string(290, 'm') + "abcdefghijk";
  const std::string w20 = "nopqrstuvwxyzabcdefg";
  auto dic = DicWith({{"a", 0}, {w300, 0x10}, {w301, 0x40}, {w20, 0}});
  ASSERT_EQ(dic->MaxWordLength, 301);
  EditWords(*dic, EditKind::kAdd, 0, {std::string(290, 'm') + "abcdefghi", "nopqrstuvwxyzabcdefh"});
  EditWords(*dic, EditKind::kRemove, 0, {"a"});
  EditWords(*dic, EditKind::kMark, kMarkBBit, {w301});
  EXPECT_EQ(WordsOf(*dic), (Model{{std::string(290, 'm') + "abcdefghi", 0},
                                  {w300, 0x10},
                                  {w301, 0x60},
                                  {w20, 0},
                                  {"nopqrstuvwxyzabcdefh", 0}}));
  EXPECT_EQ(Entries(dic->EntryList)[1], E(0x9F, w300.substr(15)));  // count stops at 15
  EXPECT_EQ(dic->MaxWordLength, 301);
  EXPECT_EQ(dic->LetterStart['m' - 'a'], 0);
  EXPECT_EQ(dic->LetterStart['n' - 'a'], 3);
  EXPECT_EQ(dic->LetterStart['o' - 'a'], 5);
  EXPECT_EQ(PlainWordListBytes(*dic), std::string(290, 'm') + "abcdefghi\r\n" + w300 + "\r\n" +
                                          w301 + "\r\n" + w20 + "\r\nnopqrstuvwxyzabcdefh\r\n");
}

TEST_F(EditTest, AnEmptyDictionaryTakesWordsAndLosesThemAgain) {
  TDic dic;
  EXPECT_THAT(EditWords(dic, EditKind::kMark, kMarkABit, {"cat"}).missing, ElementsAre("cat"));
  EXPECT_FALSE(dic.Modified);
  EditWords(dic, EditKind::kAdd, 0, {"cat"});
  EXPECT_EQ(Entries(dic.EntryList), std::vector<std::string>{E(0x80, "cat")});
  EXPECT_FALSE(dic.IndexStale);
  EditWords(dic, EditKind::kRemove, 0, {"cat"});
  EXPECT_TRUE(dic.EntryList.Empty());
  EXPECT_EQ(dic.MaxWordLength, 0);
  EXPECT_EQ(dic.LetterStart, (std::array<std::int32_t, 27>{}));
  EXPECT_EQ(PlainWordListBytes(dic), "");
}

TEST_F(EditTest, WordsThatHaveNoLineOfTheirOwnAreMarked) {
  const std::string text =
      "Polish\npolish\nTrent\nheart's\nheart\r\n\xC3\xA9"
      "clair\n  cat \t\nice cream\n"
      "I\nMcDonald\nx-ray\nab\rcd\n\n\x1a"
      "ghost\n";
  auto dic = LoadFrom("names.txt", text);
  EXPECT_EQ(MarkWordsNotOnLinesOfTheirOwn(text, kMarkBBit, *dic), 9u);
  EXPECT_EQ(WordsOf(*dic), (Model{{"abcd", 0},  // a lone CR is dropped from its line
                                  {"cat", 0},
                                  {"clair", 0x20},
                                  {"cream", 0x20},
                                  {"heart", 0},
                                  {"i", 0x20},
                                  {"ice", 0x20},
                                  {"mcdonald", 0x20},
                                  {"polish", 0},
                                  {"ray", 0x20},
                                  {"s", 0x20},
                                  {"trent", 0x20},
                                  {"x", 0x20}}));
  EXPECT_FALSE(dic->IndexStale);
  EXPECT_EQ(dic->LetterStart['c' - 'a'], 1);
}

TEST_F(EditTest, MarkingNamesKeepsTheMarksAlreadyThere) {
  auto dic = DicWith({{"ant", 0x40}, {"bee", 0x10}, {"cow", 0x20}});
  EXPECT_EQ(MarkWordsNotOnLinesOfTheirOwn("bee\nCow\n", kMarkCBit, *dic), 2u);
  EXPECT_EQ(WordsOf(*dic), (Model{{"ant", 0x50}, {"bee", 0x10}, {"cow", 0x30}}));
}

TEST(FirstLineNotAWordTest, FindsWhatARewriteWouldChange) {
  struct Case {
    std::string text;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"cat\r\ndog\r\n", std::nullopt},
      {"dog\ncat\n\ncat\n", std::nullopt},  // unsorted and repeated: no word is lost
      {"cat\nDog\n", "line 2 (\"Dog\")"},
      {"cat\nheart's\n", "line 2 (\"heart's\")"},
      {"cat dog\n", "line 1 (\"cat dog\")"},
      {" cat\n", "line 1 (\" cat\")"},
      {"cat\n\x1a", "a Ctrl-Z (byte 26), after which nothing is read"},
      {"cat\n\x1a"
       "dog\n",
       "a Ctrl-Z (byte 26), after which nothing is read"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstLineNotAWord(c.text), c.found) << c.text;
  }
}

// The line quoted reaches the user's terminal (tessellon-dict's refusal of the edit): in a
// UTF-8 locale its controls, escape sequences and broken bytes are shown escaped, a carriage
// return does not reach it, and a long line is cut.
TEST(FirstLineNotAWordTest, AHostileLineIsShownEscaped) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    std::string text;
    std::string found;
  };
  const Case cases[] = {
      {"cat\n\x1b]0;owned\x07\x1b[2J\n", "line 2 (\"\\x1b]0;owned\\x07\\x1b[2J\")"},
      {"cat\nbad\rline two\r\n", "line 2 (\"badline two\")"},
      {"caf\xE9\n", "line 1 (\"caf\\xe9\")"},
      {"\xC2\x9B"
       "2J\n",
       "line 1 (\"\\xc2\\x9b2J\")"},  // a C1 control (CSI)
      {std::string("nul\0byte\n", 9), "line 1 (\"nul\\x00byte\")"},
      {"back\\slash\n", "line 1 (\"back\\\\slash\")"},
      {"cat\n" + std::string(300, 'Q') + "\n", "line 2 (\"" + std::string(80, 'Q') + "...\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstLineNotAWord(c.text), c.found) << c.text;
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
}

// ---------------------------------------------------------------------------------------
// The model test.

// A random word over a few letters, so that words share long beginnings; now and then one of
// more than 255 letters, or one that goes on from a word of the model by more than 15.
std::string RandomWord(std::mt19937& rng, const Model& model) {
  std::string w;
  const unsigned kind = rng() % 10;
  if (kind == 0) {
    w.assign(250 + rng() % 20, 'c');
  } else if (kind < 3 && !model.empty()) {
    auto it = model.begin();
    std::advance(it, rng() % model.size());
    w = it->first.substr(0, 20) + std::string(rng() % 2 == 0 ? 16 : 1, 'b');
  }
  for (unsigned i = 1 + rng() % 5; i > 0; --i) w.push_back(static_cast<char>('a' + rng() % 4));
  return w;
}

unsigned BaseSeed() {
  const char* seed = std::getenv("TESSELLON_MODEL_SEED");
  return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 1414u;
}

// Random edits on random dictionaries, compared with the model after every step; after every
// step the dictionary is written in its form, loaded again, and the next step edits the
// dictionary loaded. A plain word list holds no marks, so it takes add and remove only.
void EditTest::RunModel(bool plain, unsigned seed, const std::string& path) {
  std::printf("edit model test (%s form): seed %u\n", plain ? "plain" : "compressed", seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (TESSELLON_MODEL_SEED)");
  std::mt19937 rng(seed);
  Model model;
  for (int n = static_cast<int>(rng() % 40); n > 0; --n) {
    model[RandomWord(rng, model)] = plain ? 0 : static_cast<Marks>((rng() % 8) << 4);
  }
  auto dic = std::make_unique<TDic>();
  for (const std::string& e : Coded(model)) dic->EntryList.Add(e);
  dic->BuildLetterIndex();
  const Marks bits[] = {kMarkABit, kMarkBBit, kMarkCBit};
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const auto kind = static_cast<EditKind>(rng() % (plain ? 2 : 4));
    const Marks mark = bits[rng() % 3];
    std::vector<std::string> words;
    for (unsigned n = rng() % 7; n > 0; --n) {
      if (rng() % 2 == 0 && !model.empty()) {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        words.push_back(it->first);
      } else {
        words.push_back(RandomWord(rng, model));
      }
    }
    const std::vector<std::string> entries_before = Entries(dic->EntryList);
    const EditReport expected = tessellon::testing::ApplyEditToModel(model, kind, mark, words);
    const EditReport got = EditWords(*dic, kind, mark, words);
    ASSERT_EQ(got.changed, expected.changed);
    ASSERT_EQ(got.unchanged, expected.unchanged);
    ASSERT_EQ(got.missing, expected.missing);
    ASSERT_EQ(WordsOf(*dic), model);
    ASSERT_EQ(Entries(dic->EntryList), Coded(model));
    if (got.changed.empty()) {
      ASSERT_EQ(Entries(dic->EntryList), entries_before);
    }
    TDic indexed;
    for (const std::string& e : Entries(dic->EntryList)) indexed.EntryList.Add(e);
    indexed.BuildLetterIndex();
    ASSERT_EQ(dic->LetterStart, indexed.LetterStart);
    ASSERT_EQ(dic->MaxWordLength, indexed.MaxWordLength);

    WriteDicFileInForm(*dic, path, plain);
    ASSERT_FALSE(dic->Modified);
    dic = std::make_unique<TDic>();
    dic->LoadDicFile(path);
    ASSERT_THAT(toolkit_.messages, IsEmpty());
    ASSERT_EQ(WordsOf(*dic), model);
  }
}

// The splitter of word lists: words between blanks, tabs and line breaks, lowered, sorted
// and each once, whatever the pieces the list comes in; others refused and counted.
TEST(EditWordSplitterTest, SplitsLowersSortsAndDropsRepeatsInPiecesOfAnySize) {
  const std::string list = "Cow  ant\r\n\n\tcow\vEEL\fx1 ant don't yak";
  for (std::size_t piece = 1; piece <= list.size(); ++piece) {
    EditWordSplitter splitter(1);
    for (std::size_t at = 0; at < list.size(); at += piece) {
      EXPECT_TRUE(splitter.Feed(std::string_view(list).substr(at, piece)));
    }
    splitter.Finish();
    EXPECT_THAT(splitter.words(), ElementsAre("ant", "cow", "eel", "yak")) << piece;
    EXPECT_THAT(splitter.refused(), ElementsAre("x1")) << piece;
    EXPECT_EQ(splitter.refused_count(), 2u) << piece;
    EXPECT_FALSE(splitter.too_long());
  }
  EditWordSplitter splitter(5);
  splitter.Add("c d");  // an argument is one word, blanks and all
  splitter.Feed(std::string(EditWordSplitter::kMaxWordBytes, 'a') + " b");
  splitter.Finish();
  EXPECT_THAT(splitter.refused(), ElementsAre("c d"));
  EXPECT_THAT(splitter.words(),
              ElementsAre(std::string(EditWordSplitter::kMaxWordBytes, 'a'), "b"));
  EditWordSplitter endless(5);
  EXPECT_FALSE(endless.Feed(std::string(EditWordSplitter::kMaxWordBytes + 1, '\0')));
  EXPECT_FALSE(endless.Feed("more words"));
  endless.Finish();
  EXPECT_TRUE(endless.too_long());
  EXPECT_THAT(endless.words(), IsEmpty());
}

// An edit of a file waits for the lock another process holds; when that process replaces the
// file meanwhile (as an edit does, by rename), the edit locks the new file and reads it.
TEST_F(EditTest, AnEditWaitsForTheLockAndReadsTheFileThatReplacedTheLockedOne) {
  const std::string path = Path("d.Dic");
  Put("d.Dic", CompressedBytes({E(0x80, "ant")}));
  Put("next.Dic", CompressedBytes({E(0x80, "ant"), E(0x80, "yak")}));
  const std::string next = Path("next.Dic");
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    // Only async-signal-safe calls here: the test process may have threads.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
      (void)!::write(ready[1], "x", 1);
    }
    char c;
    (void)!::read(go[0], &c, 1);
    ::rename(next.c_str(), path.c_str());
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  FileEdit edit;
  edit.words = {"cat"};
  edit.lock_wait = std::chrono::seconds(20);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(::write(go[1], "x", 1), 1);
  });
  const FileEditResult result = EditDicFile(path, edit);
  release.join();
  EXPECT_EQ(WaitProcess(holder), 0);
  for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  EXPECT_TRUE(result.written);
  EXPECT_FALSE(result.unlocked);
  EXPECT_EQ(Get("d.Dic"), CompressedBytes({E(0x80, "ant"), E(0x80, "cat"), E(0x80, "yak")}));
}

// On a file system without locks the edit is made all the same, and says it had no lock;
// a name that is no regular file is refused with the loaders' words.
TEST_F(EditTest, WithoutLocksTheEditIsMadeAndSaysSo) {
  Put("d.Dic", CompressedBytes({E(0x80, "ant")}));
  platform::FileLock::SetUnsupportedForTesting(true);
  FileEdit edit;
  edit.words = {"cat"};
  const FileEditResult result = EditDicFile(Path("d.Dic"), edit);
  platform::FileLock::SetUnsupportedForTesting(false);
  EXPECT_TRUE(result.unlocked);
  EXPECT_TRUE(result.written);
  EXPECT_EQ(Get("d.Dic"), CompressedBytes({E(0x80, "ant"), E(0x80, "cat")}));
  try {
    EditDicFile(Path("none.Dic"), edit);
    ADD_FAILURE() << "no error";
  } catch (const DicFileRefused& error) {
    EXPECT_EQ(std::string(error.what()), "Dictionary file " + Path("none.Dic") + " not found");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("none.Dic")));
}

TEST_F(EditTest, RandomEditsMatchAMapThroughSavesAndReloads) {
  for (unsigned round = 0; round < 25; ++round) {
    RunModel(false, BaseSeed() + round, Path("model.Dic"));
    RunModel(true, BaseSeed() + 1000 + round, Path("model.txt"));
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
