/*
 * Tests what reaches the disk when a dictionary is saved, and which questions come first, whether
 * the save starts from SaveDicFile, QuerySave, LoadDicFile or the form's close query. Each test
 * queues its answers with toolkit_.AnswerConfirm before the call that asks; they are used up in
 * order, and toolkit_.log holds the questions for comparison. Modified is the state to follow: a
 * finished write clears it, while a refused or failed one leaves it set.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "dictionary/entry_list_builder.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using platform::ModalResult;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The low four bits of the first byte count the letters taken over from the word before: 0xC3 with
// "hem" keeps the 3 letters of "ant" and gives "anthem". The bits 0x40, 0x20 and 0x10 are markers,
// so "ant" has none and "dog" has all three.
const std::vector<std::string> kMarked = {E(0x80, "ant"), E(0xC3, "hem"), E(0xA0, "bee"),
                                          E(0xF0, "dog")};

class SaveTest : public DicTest {
 protected:
  // A loaded dictionary with markers, from the compressed file "src.dic".
  std::unique_ptr<TDic> Marked() {
    auto dic = LoadFrom("src.dic", CompressedBytes(kMarked));
    // Cleared so that the log checks see only what the test itself causes.
    toolkit_.log.clear();
    return dic;
  }
};

TEST_F(SaveTest, FormFollowsTheExtension) {
  struct Case {
    const char* name;
    bool text;
  };
  // A directory with the text extension shows that only the last part of the path counts:
  // "dir.txt/plain" is written compressed.
  std::filesystem::create_directory(Path("dir.txt"));
  // Case does not matter, and only the final extension decides. The name ".txt" must count as text
  // although std::filesystem::path reports no extension for it.
  const Case cases[] = {
      {"a.txt", true},        {"b.TXT", true},          {"c.Txt", true},  {"words.txt.bak", false},
      {"noextension", false}, {"dir.txt/plain", false}, {"d.dic", false}, {".txt", true},
  };
  auto dic = Marked();
  for (const Case& t : cases) {
    dic->SaveDicFile(Path(t.name));
    EXPECT_EQ(Get(t.name), t.text ? "ant\r\nanthem\r\nbee\r\ndog\r\n" : CompressedBytes(kMarked))
        << t.name;
  }
  EXPECT_THAT(toolkit_.log, IsEmpty());  // new names: no overwrite question
}

TEST_F(SaveTest, TextExportLeavesTheRangeAtItsEnd) {
  auto dic = Marked();
  // Only "dog" fits this range, so the values checked below must come from the export, which sets
  // its own range: all letters, lengths 1 to 6 ("anthem"), ending at Position 4, after the last
  // entry. Code that walks a range must set it again after a text export.
  dic->SetRange('d', 1, 'd', 9);
  dic->SaveDicFile(Path("out.txt"));
  EXPECT_EQ(dic->FirstLetter, 'a');
  EXPECT_EQ(dic->LastLetter, 'z');
  EXPECT_EQ(dic->MinLength, 1);
  EXPECT_EQ(dic->MaxLength, 6);
  EXPECT_EQ(dic->Position, 4);
  EXPECT_EQ(dic->CurrentWord, "");
  std::string word;
  bool a, b, c;
  EXPECT_FALSE(dic->NextRangeWord(word, a, b, c));
}

TEST_F(SaveTest, TextExportWritesWordsOfAnyLength) {
  TDic dic;
  const std::string w300 = "b" + std::string(299, 'q');  // 300 & 0xFF is 44
  const std::string w256 = "c" + std::string(255, 'r');  // 256 & 0xFF is 0
  EntryListBuilder builder;
  // The words go in already sorted.
  for (const std::string& w : {std::string("ant"), w300, w256, std::string("cz")}) {
    ASSERT_TRUE(builder.Add(w, 0));
  }
  builder.FinishInto(dic);
  dic.SaveDicFile(Path("long.txt"));
  EXPECT_EQ(Get("long.txt"), "ant\r\n" + w300 + "\r\n" + w256 + "\r\ncz\r\n");
  // The upper length stops at 255 although the longest word has 300 letters, so the export must
  // not drop a word for exceeding it.
  EXPECT_EQ(dic.MaxLength, 255);

  // Read back, it gives the same entries.
  auto again = LoadFrom("long.txt", Get("long.txt"));
  EXPECT_EQ(Entries(again->EntryList), Entries(dic.EntryList));
}

TEST_F(SaveTest, PlainRoundTripAndEmptyDictionary) {
  auto dic = LoadFrom("in.txt", "The quick brown fox; the LAZY dog's tail\nquicker quickest\n");
  dic->SaveDicFile(Path("out.txt"));
  auto again = LoadFrom("out.txt", Get("out.txt"));
  EXPECT_EQ(Entries(again->EntryList), Entries(dic->EntryList));

  auto marked = Marked();  // a text export drops the markers
  marked->SaveDicFile(Path("m.txt"));
  auto plain = LoadFrom("m.txt", Get("m.txt"));
  EXPECT_THAT(RangeWords(*plain, 'a', 1, 'z', 255), ElementsAre("ant", "anthem", "bee", "dog"));

  TDic empty;
  // A list without entries gives no bytes in either form, not even a line break.
  empty.SaveDicFile(Path("empty.txt"));
  empty.SaveDicFile(Path("empty.dic"));
  EXPECT_EQ(Get("empty.txt"), "");
  EXPECT_EQ(Get("empty.dic"), "");
}

TEST_F(SaveTest, OverwriteQuestion) {
  auto dic = Marked();
  dic->Modified = true;
  Put("old.dic", "old");
  toolkit_.AnswerConfirm(ModalResult::kNo);
  dic->SaveDicFile(Path("old.dic"));
  EXPECT_EQ(Get("old.dic"), "old");
  EXPECT_TRUE(dic->Modified);

  // The same name again, now with consent: the file is replaced, and only then is Modified
  // cleared.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  dic->SaveDicFile(Path("old.dic"));
  EXPECT_EQ(Get("old.dic"), CompressedBytes(kMarked));
  EXPECT_FALSE(dic->Modified);
  EXPECT_THAT(toolkit_.log, ElementsAre("confirm: Overwrite " + Path("old.dic") + "? [Yes/No]",
                                        "confirm: Overwrite " + Path("old.dic") + "? [Yes/No]"));
}

TEST_F(SaveTest, FailedWriteKeepsTheOldFileAndModified) {
  auto dic = Marked();
  dic->Modified = true;
  const std::string old = CompressedBytes(kMarked);
  // One name for each form, since the text export must keep the old file just as the compressed
  // one does.
  for (const char* name : {"src.dic", "src.txt"}) {
    Put(name, old);
    // A hook that returns false makes the write fail; the Yes is needed to get past the overwrite
    // question to the write.
    platform::SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return false; });
    toolkit_.AnswerConfirm(ModalResult::kYes);
    EXPECT_THROW(dic->SaveDicFile(Path(name)), platform::IoError) << name;
    platform::SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(Get(name), old) << name;
    EXPECT_TRUE(dic->Modified) << name;
  }
  EXPECT_THAT(Names(), ElementsAre("src.dic", "src.txt"));  // no partial file left
}

TEST_F(SaveTest, QuerySave) {
  auto dic = Marked();
  dic->Modified = true;
  // Yes, then No to the overwrite question: nothing written, Modified stays, Yes returned.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  toolkit_.AnswerConfirm(ModalResult::kNo);
  Put("src.dic", "changed on disk");
  // The result is the answer to the save question, not the outcome of the write. Modified tells
  // whether the file was saved.
  EXPECT_EQ(dic->QuerySave(), ModalResult::kYes);
  EXPECT_EQ(Get("src.dic"), "changed on disk");
  EXPECT_TRUE(dic->Modified);
  EXPECT_THAT(toolkit_.log, ElementsAre("confirm: Save " + Path("src.dic") + "? [Yes/No/Cancel]",
                                        "confirm: Overwrite " + Path("src.dic") + "? [Yes/No]"));
  for (ModalResult answer : {ModalResult::kNo, ModalResult::kCancel}) {
    toolkit_.AnswerConfirm(answer);
    EXPECT_EQ(dic->QuerySave(), answer);
    EXPECT_TRUE(dic->Modified);
  }
  // The first Yes is for saving, the second for overwriting src.dic.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  toolkit_.AnswerConfirm(ModalResult::kYes);
  EXPECT_EQ(dic->QuerySave(), ModalResult::kYes);
  EXPECT_EQ(Get("src.dic"), CompressedBytes(kMarked));
  EXPECT_FALSE(dic->Modified);
}

TEST_F(SaveTest, LoadAsksAboutAModifiedDictionaryFirst) {
  Put("next.txt", "emu");
  auto dic = Marked();
  dic->Modified = true;
  // Cancel: nothing changes.
  toolkit_.AnswerConfirm(ModalResult::kCancel);
  dic->LoadDicFile(Path("next.txt"));
  EXPECT_EQ(Entries(dic->EntryList), kMarked);
  EXPECT_EQ(dic->DicFileName, Path("src.dic"));
  // A failed save: the load stops with the words kept.
  platform::SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return false; });
  // Both answers are Yes so that the save gets as far as the failing write; its exception must
  // leave LoadDicFile before the list is touched.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  toolkit_.AnswerConfirm(ModalResult::kYes);
  EXPECT_THROW(dic->LoadDicFile(Path("next.txt")), platform::IoError);
  platform::SetWriteFaultHookForTesting(nullptr);
  EXPECT_EQ(Entries(dic->EntryList), kMarked);
  EXPECT_TRUE(dic->Modified);
  // Yes, then No to the overwrite question: the load goes on and replaces the words.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  toolkit_.AnswerConfirm(ModalResult::kNo);
  dic->LoadDicFile(Path("next.txt"));
  EXPECT_THAT(Entries(dic->EntryList), ElementsAre(E(0x80, "emu")));
  // Cleared by the load, not by a save: the old words were never written.
  EXPECT_FALSE(dic->Modified);
  EXPECT_EQ(Get("src.dic"), CompressedBytes(kMarked));
}

class CloseQueryTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    old_primary_ = PrimaryDic;
    old_secondary_ = SecondaryDic;
    primary_ = Marked();
    secondary_ = std::make_unique<TDic>();
    PrimaryDic = primary_.get();
    SecondaryDic = secondary_.get();
    form_ = EnsureDicForm();
  }
  void TearDown() override {
    // The globals go back before the fixture's members are destroyed, so they never point to a
    // deleted dictionary.
    PrimaryDic = old_primary_;
    SecondaryDic = old_secondary_;
    SaveTest::TearDown();
  }
  bool CanClose() {
    // Starts as false, so a true result can only come from FormCloseQuery.
    bool can_close = false;
    form_->FormCloseQuery(can_close);
    return can_close;
  }

  TDic* old_primary_ = nullptr;
  TDic* old_secondary_ = nullptr;
  std::unique_ptr<TDic> primary_;
  std::unique_ptr<TDic> secondary_;
  TDicForm* form_ = nullptr;
};

TEST_F(CloseQueryTest, UnmodifiedOrNotLoadedIsNotAskedAbout) {
  EXPECT_TRUE(CanClose());
  secondary_->Modified = true;  // modified but not loaded
  EXPECT_TRUE(CanClose());
  EXPECT_THAT(toolkit_.log, IsEmpty());
}

TEST_F(CloseQueryTest, CancelForPrimaryKeepsTheFormOpenWithoutAskingAboutSecondary) {
  primary_->Modified = true;
  secondary_->Loaded = true;
  secondary_->Modified = true;
  // Set by hand, because no load has given this dictionary a name.
  secondary_->DicFileName = Path("second.dic");
  toolkit_.AnswerConfirm(ModalResult::kCancel);
  EXPECT_FALSE(CanClose());
  EXPECT_THAT(toolkit_.log, ElementsAre("confirm: Save " + Path("src.dic") + "? [Yes/No/Cancel]"));

  toolkit_.log.clear();
  toolkit_.AnswerConfirm(ModalResult::kNo);
  toolkit_.AnswerConfirm(ModalResult::kCancel);
  EXPECT_FALSE(CanClose());
  EXPECT_THAT(toolkit_.log,
              ElementsAre("confirm: Save " + Path("src.dic") + "? [Yes/No/Cancel]",
                          "confirm: Save " + Path("second.dic") + "? [Yes/No/Cancel]"));

  toolkit_.AnswerConfirm(ModalResult::kNo);
  // One Yes is enough here: second.dic does not exist yet, so no overwrite question follows.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  EXPECT_TRUE(CanClose());
  EXPECT_EQ(Get("second.dic"), "");  // saved (an empty list)
  EXPECT_FALSE(secondary_->Modified);
  // Answering No lets the form close but does not clear the flag.
  EXPECT_TRUE(primary_->Modified);
}

TEST_F(CloseQueryTest, FailedSaveLeavesTheQuery) {
  primary_->Modified = true;
  platform::SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return false; });
  toolkit_.AnswerConfirm(ModalResult::kYes);
  // The second Yes allows overwriting src.dic, which Marked() left on disk; the write then fails
  // and the error passes through the close query.
  toolkit_.AnswerConfirm(ModalResult::kYes);
  bool can_close = false;
  EXPECT_THROW(form_->FormCloseQuery(can_close), platform::IoError);
  EXPECT_TRUE(primary_->Modified);
}

}  // namespace
}  // namespace tessellon::dictionary::testing
