/*
 * Checks how a TDic finds its dictionary files: by default names beside the program, by the names
 * in Dic.ini, or by a file chooser whose answer is written back to Dic.ini. A test puts files into
 * the fixture's folder, queues chooser answers in toolkit_, constructs a TDic and often goes on to
 * LoadLargeDic. The outcome is read from the name fields, the entries, the files on disk and
 * toolkit_.log, which keeps choosers, messages and busy changes in order. Files the constructor
 * should find must be in place before the TDic is made.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "dictionary/dic_ini.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using ConfigTest = DicTest;

// A default name is kept only if its file is there; otherwise the field stays empty. Loaded,
// Position and IndexStale show the state before any load.
TEST_F(ConfigTest, ConstructorTakesDefaultsThatExist) {
  Put("Full.Dic", E(0x80, "ox\r\n"));
  // An empty file is enough here: the constructor goes by the file's presence, not by its
  // contents.
  Put("Small.Dic", "");
  TDic dic;
  EXPECT_EQ(dic.ProgramDir, folder_);
  EXPECT_EQ(dic.SmallDicName, Path("Small.Dic"));
  EXPECT_EQ(dic.MediumDicName, "");  // no General.Dic
  EXPECT_EQ(dic.LargeDicName, Path("Full.Dic"));
  EXPECT_FALSE(dic.Loaded);
  EXPECT_EQ(dic.Position, -1);
  EXPECT_TRUE(dic.IndexStale);
  EXPECT_THAT(Names(), ElementsAre("Full.Dic", "Small.Dic"));  // nothing written
  EXPECT_THAT(toolkit_.log, IsEmpty());
}

TEST_F(ConfigTest, ConstructorReadsDicIniInAnyLetterCaseAndEmptiesMissingNames) {
  Put("mine.dic", "");
  // Section and key match in any letter case, blanks before a key are skipped and quotes around a
  // value are dropped, so the first key yields the bare path of mine.dic.
  Put("Dic.ini", "[files]\r\n  LARGE dictionary = \"" + Path("mine.dic") +
                     "\"\r\nmedium Dictionary=" + Path("nothing.dic") +
                     "\r\nSmall Dictionary=" + folder_ + "\r\n");
  TDic dic;
  EXPECT_EQ(dic.LargeDicName, Path("mine.dic"));
  EXPECT_EQ(dic.MediumDicName, "");
  EXPECT_EQ(dic.SmallDicName, "");  // a folder does not count
}

// The module start makes two dictionaries, each with the names Dic.ini gives (here the
// default Full.Dic beside the program), and loads neither.
TEST_F(ConfigTest, MakeDictionariesMakesTwoThatKnowTheNamesAndLoadNothing) {
  // MakeDictionaries overwrites both global pointers. The test therefore keeps the earlier values,
  // deletes the two new objects itself and puts the earlier values back.
  TDic* const old_primary = PrimaryDic;
  TDic* const old_secondary = SecondaryDic;
  Put("Full.Dic", "");
  MakeDictionaries();
  ASSERT_NE(PrimaryDic, nullptr);
  ASSERT_NE(SecondaryDic, nullptr);
  EXPECT_NE(PrimaryDic, SecondaryDic);
  EXPECT_EQ(PrimaryDic->LargeDicName, Path("Full.Dic"));
  EXPECT_EQ(SecondaryDic->LargeDicName, Path("Full.Dic"));
  for (const TDic* dic : {PrimaryDic, SecondaryDic}) {
    EXPECT_FALSE(dic->Loaded);
    EXPECT_TRUE(dic->EntryList.Empty());
  }
  delete PrimaryDic;
  delete SecondaryDic;
  PrimaryDic = old_primary;
  SecondaryDic = old_secondary;
}

// Counts the reads of files named Dic.ini.
int dic_ini_reads = 0;
void CountDicIniReads(const std::string& name) {
  // The slash is part of the comparison, so a file such as "myDic.ini" is not counted.
  if (name.ends_with("/Dic.ini")) ++dic_ini_reads;
}

TEST_F(ConfigTest, AStartReadsDicIniOnceAndNamedFilesNeedItNot) {
  Put("mine.dic", E(0x80, "ox\r\n"));
  Put("Dic.ini", "[Files]\nLarge Dictionary=" + Path("mine.dic") + "\n");
  TDic* const old_primary = PrimaryDic;
  TDic* const old_secondary = SecondaryDic;
  // The counter is a global, so it is set to zero before the hook goes in; the counts below are
  // totals from this point on.
  dic_ini_reads = 0;
  platform::SetReadHookForTesting(&CountDicIniReads);
  // The module start and the first activation's LoadLargeDic: one read in all.
  MakeDictionaries();
  PrimaryDic->LoadLargeDic();
  EXPECT_EQ(dic_ini_reads, 1);
  EXPECT_EQ(PrimaryDic->LargeDicName, Path("mine.dic"));
  EXPECT_EQ(SecondaryDic->LargeDicName, Path("mine.dic"));
  EXPECT_TRUE(PrimaryDic->Loaded);
  // A later LoadLargeDic reads it again, and sees a change.
  Put("other.dic", E(0x80, "ax\r\n"));
  // The name changes on disk while both dictionaries exist. The second LoadLargeDic must raise the
  // count to 2 and load other.dic, which shows that the first reading is not kept for good.
  Put("Dic.ini", "[Files]\nLarge Dictionary=" + Path("other.dic") + "\n");
  PrimaryDic->LoadLargeDic();
  EXPECT_EQ(dic_ini_reads, 2);
  EXPECT_EQ(PrimaryDic->DicFileName, Path("other.dic"));
  // The first pair is deleted here because the next MakeDictionaries stores new objects in the
  // same two pointers.
  delete PrimaryDic;
  delete SecondaryDic;
  // A caller that names its file itself does not read it at all.
  MakeDictionaries(TDic::WithoutDicIni{});
  const TDic alone{TDic::WithoutDicIni{}};
  // The count stays at 2 and the names stay empty although Dic.ini still names other.dic.
  // ProgramDir is set all the same, as it does not come from Dic.ini.
  EXPECT_EQ(dic_ini_reads, 2);
  for (const TDic* dic : std::vector<const TDic*>{PrimaryDic, SecondaryDic, &alone}) {
    EXPECT_EQ(dic->LargeDicName, "");
    EXPECT_EQ(dic->SmallDicName, "");
    EXPECT_EQ(dic->ProgramDir, folder_);
    EXPECT_TRUE(dic->IndexStale);
  }
  // The hook outlives the test unless it is taken out, and would go on counting reads made by
  // later tests.
  platform::SetReadHookForTesting(nullptr);
  delete PrimaryDic;
  delete SecondaryDic;
  PrimaryDic = old_primary;
  SecondaryDic = old_secondary;
  // Two loads, no question or message.
  EXPECT_THAT(toolkit_.log, ElementsAre("busy", "normal", "busy", "normal"));
}

TEST_F(ConfigTest, FullDicBesideTheProgramLoadsWithoutQuestion) {
  Put("Full.Dic", CompressedBytes({E(0x80, "ant"), E(0x80, "bee")}));
  TDic dic;
  dic.LoadLargeDic();
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "ant"), E(0x80, "bee")));
  EXPECT_EQ(dic.DicFileName, Path("Full.Dic"));
  EXPECT_THAT(toolkit_.log, ElementsAre("busy", "normal"));
  // The form is made only when a question has to be asked, so a load that finds its file leaves
  // the pointer null.
  EXPECT_EQ(DicForm, nullptr);
  EXPECT_THAT(Names(), ElementsAre("Full.Dic"));  // no Dic.ini written
}

TEST_F(ConfigTest, MissingFullDicOpensTheChooserAndRemembersTheChoice) {
  std::filesystem::create_directory(Path("words"));
  Put("words/chosen.txt", "Yak\n");
  TDic dic;
  // Answers are queued before the load that will ask for them. A path stands for a confirmed
  // choice, std::nullopt for a cancel.
  toolkit_.AnswerChooser(Path("words/chosen.txt"));
  dic.LoadLargeDic();
  // The question comes before "busy": the busy state covers the reading of the file, not the wait
  // for the user.
  EXPECT_THAT(toolkit_.log,
              ElementsAre("chooser: Select Large dictionary | " + folder_, "busy", "normal"));
  EXPECT_EQ(dic.LargeDicName, Path("words/chosen.txt"));
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "yak")));
  // There was no Dic.ini before, so the write-back has to create the file with its section as well
  // as the key.
  EXPECT_THAT(Get("Dic.ini"), HasSubstr("[Files]"));
  EXPECT_THAT(Get("Dic.ini"), HasSubstr("Large Dictionary=" + Path("words/chosen.txt")));

  // The next start loads it without asking.
  TDic next;
  EXPECT_EQ(next.LargeDicName, Path("words/chosen.txt"));
  // Clearing the log leaves only the second load in it, so a chooser opened by that load could not
  // be mistaken for the first one.
  toolkit_.log.clear();
  next.LoadLargeDic();
  EXPECT_THAT(toolkit_.log, ElementsAre("busy", "normal"));
  EXPECT_EQ(next.EntryList.Count(), 1u);
}

TEST_F(ConfigTest, ChooserTitleAndFolderStayForTheRestOfTheRun) {
  TDic dic;
  toolkit_.AnswerChooser(std::nullopt);
  dic.LoadLargeDic();
  toolkit_.AnswerChooser(std::nullopt);
  dic.LoadDicFile("");
  // Entries 0 and 1 are the first chooser and its "not found" message, so entry 2 is the chooser
  // of LoadDicFile(""). It still shows the title and folder that LoadLargeDic set.
  EXPECT_EQ(toolkit_.log[2], "chooser: Select Large dictionary | " + folder_);
}

// A folder of word lists without an extension (as /usr/share/dict) and no dictionary, where
// the chooser's first filter (*.dic) would show nothing.
TEST_F(ConfigTest, AFolderOfWordListsHoldsListsWithoutExtensionAndNoDictionary) {
  namespace fs = std::filesystem;
  struct Case {
    const char* folder;
    std::vector<std::string> files;  // "x:NAME" an executable, "d:NAME" a folder, "l:NAME" a
                                     // link to nothing
    bool word_lists;
  };
  // A folder qualifies if it holds at least one visible, regular, non-executable file without an
  // extension and no .dic file. In "dict" it is american-english that counts; in
  // "list-and-program" the executable is passed over and "words" still qualifies the folder.
  const Case cases[] = {
      {"dict", {"american-english", "README.select-wordlist", "connectives.gz"}, true},
      {"with-dic", {"american-english", "Small.DIC"}, false},  // .dic in any letter case
      {"text-only", {"notes.txt", "words.lst"}, false},
      {"empty", {}, false},
      {"programs", {"x:tessellon", "x:tessellon-search"}, false},
      {"hidden", {".words"}, false},
      {"folders", {"d:lists"}, false},
      {"dangling", {"l:words"}, false},
      {"list-and-program", {"x:tessellon", "words"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = Path(c.folder);
    fs::create_directory(folder);
    for (const std::string& file : c.files) {
      // Cuts off the two-character kind mark: "x:tessellon" becomes "tessellon", while "words.lst"
      // has no colon in second place and stays whole.
      const std::string name = file.size() > 2 && file[1] == ':' ? file.substr(2) : file;
      const std::string path = folder + "/" + name;
      if (file.starts_with("d:")) {
        fs::create_directory(path);
      } else if (file.starts_with("l:")) {
        // The target "gone" is never created, so the link has a fitting name but leads to no file.
        fs::create_symlink(folder + "/gone", path);
      } else {
        Put(std::string(c.folder) + "/" + name, "yak\n");
        if (file.starts_with("x:"))
          fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
      }
    }
    EXPECT_EQ(IsWordListFolder(folder), c.word_lists);
    // A trailing slash must make no difference, since the folder may be given in either form.
    EXPECT_EQ(IsWordListFolder(folder + "/"), c.word_lists);
  }
  // A missing folder and an empty name answer false instead of raising an error.
  EXPECT_FALSE(IsWordListFolder(Path("no-such-folder")));
  EXPECT_FALSE(IsWordListFolder(""));
}

// The chooser opens with "Any file" selected in a folder of word lists, with the first filter
// elsewhere; once a file has been chosen, the filter of that choice stays.
TEST_F(ConfigTest, ChooserOpensWithAnyFileInAFolderOfWordLists) {
  for (const bool word_lists : {true, false}) {
    SCOPED_TRACE(word_lists ? "word lists" : "a dictionary beside them");
    const std::string folder = Path(word_lists ? "lists/" : "both/");
    std::filesystem::create_directory(folder);
    // Put takes a name relative to the fixture's folder, so that part is cut off the front of the
    // full path.
    Put(folder.substr(folder_.size()) + "american-english", "yak\n");
    if (!word_lists) Put(folder.substr(folder_.size()) + "my.dic", "yak\n");
    platform::SetProgramFolderForTesting(folder);
    // The form keeps its chooser settings between uses. Without a new form the second round would
    // start from the filter index the first one left.
    DestroyDicForm();
    TDic dic;
    toolkit_.AnswerChooser(std::nullopt);
    dic.LoadLargeDic();
    ASSERT_TRUE(toolkit_.last_chooser.has_value());
    EXPECT_EQ(toolkit_.last_chooser->InitialDir, folder);
    // Filter indexes count from 1: 3 is "Any file" and 1 is the *.dic filter.
    EXPECT_EQ(toolkit_.last_chooser->FilterIndex, word_lists ? 3 : 1);
  }

  TDicForm form;
  form.OpenDialog1.InitialDir = Path("lists/");
  form.SelectFilterForFolder();
  EXPECT_EQ(form.OpenDialog1.FilterIndex, 3);
  // With no file chosen yet the index follows the folder both ways, so the 3 set for the word
  // lists goes back to 1 here.
  form.OpenDialog1.InitialDir = Path("both/");
  form.SelectFilterForFolder();
  EXPECT_EQ(form.OpenDialog1.FilterIndex, 1);
  form.OpenDialog1.FileName = Path("both/my.dic");  // chosen under the second filter
  form.OpenDialog1.FilterIndex = 2;
  form.OpenDialog1.InitialDir = Path("lists/");
  // By its folder alone this call would select 3, as above. The non-empty FileName makes it leave
  // the 2 in place.
  form.SelectFilterForFolder();
  EXPECT_EQ(form.OpenDialog1.FilterIndex, 2);
}

TEST_F(ConfigTest, CancelReportsTheStoredNameAndWritesNothing) {
  const std::string ini = "[Files]\r\nLarge Dictionary=" + Path("deleted.dic") + "\r\n";
  Put("Dic.ini", ini);
  TDic dic;
  toolkit_.AnswerChooser(std::nullopt);
  dic.LoadLargeDic();
  // The stored name is not empty, so one cancel ends the questions and the load goes on to report
  // that name as missing.
  EXPECT_THAT(toolkit_.log,
              ElementsAre("chooser: Select Large dictionary | " + folder_,
                          "message: Dictionary file " + Path("deleted.dic") + " not found"));
  EXPECT_EQ(Get("Dic.ini"), ini);
  EXPECT_FALSE(dic.Loaded);
}

TEST_F(ConfigTest, EmptyValueOpensTheChooserTwice) {
  Put("Full.Dic", "ox");  // present, but the key's empty value wins over the default
  Put("Dic.ini", "[Files]\nLarge Dictionary=\n");
  TDic dic;
  EXPECT_EQ(dic.LargeDicName, "");
  // Two answers are needed. LoadLargeDic asks first; after the cancel the name is still empty, and
  // loading an empty name asks once more.
  toolkit_.AnswerChooser(std::nullopt);
  toolkit_.AnswerChooser(std::nullopt);
  dic.LoadLargeDic();
  const std::string chooser = "chooser: Select Large dictionary | " + folder_;
  EXPECT_THAT(toolkit_.log, ElementsAre(chooser, chooser, "message: Dictionary file  not found"));
}

TEST_F(ConfigTest, TypedNameOfNoFileIsStoredThenReportedMissing) {
  TDic dic;
  toolkit_.AnswerChooser(Path("typed.dic"));
  dic.LoadLargeDic();
  // The choice is written before anyone checks that the file exists, so Dic.ini holds the name
  // even though the load then fails.
  EXPECT_THAT(Get("Dic.ini"), HasSubstr("Large Dictionary=" + Path("typed.dic")));
  EXPECT_EQ(toolkit_.messages.back(), "Dictionary file " + Path("typed.dic") + " not found");
}

TEST_F(ConfigTest, FolderNamedLikeTheFileCountsAsMissing) {
  std::filesystem::create_directory(Path("Full.Dic"));
  TDic dic;
  EXPECT_EQ(dic.LargeDicName, "");
  toolkit_.AnswerChooser(std::nullopt);
  dic.LoadLargeDic();
  EXPECT_EQ(toolkit_.log[0], "chooser: Select Large dictionary | " + folder_);
  // LargeDicName is empty, yet the message gives the full default path that was looked for.
  EXPECT_EQ(toolkit_.messages.back(), "Dictionary file " + Path("Full.Dic") + " not found");
}

TEST_F(ConfigTest, NamesKeepTheirLetterCase) {
  Put("full.dic", "ox");
  // Letter case is ignored inside Dic.ini but not in file names. The test therefore needs a file
  // system that tells "dic.ini" from "Dic.ini".
  Put("dic.ini", "[Files]\nLarge Dictionary=" + Path("full.dic") + "\n");
  TDic dic;
  EXPECT_EQ(dic.LargeDicName, "");  // neither dic.ini nor full.dic is looked at
}

TEST_F(ConfigTest, DicIniWithAByteOrderMarkIsReadAndKeepsItOnWriteBack) {
  // As Notepad saves it: a UTF-8 byte-order mark before "[Files]" on the first line.
  const std::string bom = "\xEF\xBB\xBF";
  Put("mine.dic", CompressedBytes({E(0x80, "ox")}));
  // If the mark were taken as part of the first line, "[Files]" would not be recognised: the name
  // would be lost and a write-back would add the section again.
  Put("Dic.ini", bom + "[Files]\r\nLarge Dictionary=" + Path("mine.dic") + "\r\n");
  TDic dic;
  EXPECT_EQ(dic.LargeDicName, Path("mine.dic"));
  dic.LoadLargeDic();
  EXPECT_THAT(toolkit_.log, ElementsAre("busy", "normal"));  // found: no chooser
  EXPECT_EQ(dic.DicFileName, Path("mine.dic"));

  // The file gone, the choice replaces the name in place; the mark stays, no second section.
  std::filesystem::remove(Path("mine.dic"));
  Put("chosen.txt", "yak");
  toolkit_.AnswerChooser(Path("chosen.txt"));
  dic.LoadLargeDic();
  // The whole file is compared, so the CRLF line ends must survive the write-back too.
  EXPECT_EQ(Get("Dic.ini"), bom + "[Files]\r\nLarge Dictionary=" + Path("chosen.txt") + "\r\n");
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "yak")));
}

TEST_F(ConfigTest, FailedWriteBackIsToldAndTheChoiceIsLoadedAllTheSame) {
  Put("Dic.ini", "[Other]\nx=1\n");
  Put("chosen.txt", "ox");
  TDic dic;
  // A hook that returns false makes the write fail, which stands in for a folder or disk that
  // cannot be written.
  platform::SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return false; });
  toolkit_.AnswerChooser(Path("chosen.txt"));
  dic.LoadLargeDic();
  EXPECT_TRUE(dic.Loaded);
  EXPECT_EQ(dic.LargeDicName, Path("chosen.txt"));
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "ox")));
  // The old contents must still be whole after the failed write, with no part of the new text in
  // them.
  EXPECT_EQ(Get("Dic.ini"), "[Other]\nx=1\n");
  EXPECT_THAT(toolkit_.log, ElementsAre("chooser: Select Large dictionary | " + folder_,
                                        "message: Unable to write to " + Path("Dic.ini") + "\n" +
                                            kChoiceNotRemembered,
                                        "busy", "normal"));
}

}  // namespace
}  // namespace tessellon::dictionary::testing
