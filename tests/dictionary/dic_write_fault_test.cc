// Faults while writing: a full disk at the first write, a write cut off after its first
// mebibyte, and a folder that cannot be written, for every way that writes a dictionary file
// or Dic.ini. Each must report the error, leave the old file byte for byte, keep Modified (and
// the words), and leave no temporary file in the folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "dictionary/dic_ini.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/platform/unprivileged.h"

namespace tessellon::dictionary::testing {
namespace {

using platform::ModalResult;
using platform::testing::RunUnprivileged;
using ::testing::ElementsAre;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The hook fails the write that would start at `fail_at` bytes written so far, and notes
// where each write started.
std::size_t fail_at = 0;
std::vector<std::size_t> write_starts;
bool FailAt(const std::string&, std::size_t bytes_so_far) {
  write_starts.push_back(bytes_so_far);
  return bytes_so_far != fail_at;
}

// Expects `action` to throw IoError with `message`.
template <typename Action>
void ExpectIoError(Action&& action, const std::string& message) {
  EXPECT_THAT(action, ::testing::ThrowsMessage<platform::IoError>(message));
}

class WriteFaultTest : public DicTest {
 protected:
  void SetUp() override {
    DicTest::SetUp();
    old_primary_ = PrimaryDic;
    old_secondary_ = SecondaryDic;
  }
  void TearDown() override {
    PrimaryDic = old_primary_;
    SecondaryDic = old_secondary_;
    DicTest::TearDown();
  }

  // 70000 words of 20 random letters, as plain text: more than a mebibyte in either form,
  // so that a save writes it in two chunks at least.
  static const std::string& BigText() {
    static const std::string text = [] {
      std::mt19937 rng(5);
      std::set<std::string> words;
      while (words.size() < 70000) {
        std::string w(20, 'a');
        for (char& c : w) {
          c = static_cast<char>('a' + rng() % 26);
        }
        words.insert(w);
      }
      std::string joined;
      for (const std::string& w : words) {
        joined += w + "\r\n";
      }
      return joined;
    }();
    return text;
  }

  // The big dictionary loaded from `name` ("src.dic" in the compressed form, "src.txt" as the
  // plain list), then marked modified.
  std::unique_ptr<TDic> Big(const std::string& name) {
    auto dic = LoadFrom("src.txt", BigText());
    if (name != "src.txt") {
      dic = LoadFrom(name, CompressedFileBytes(dic->EntryList));
    }
    dic->Modified = true;
    toolkit_.log.clear();
    return dic;
  }

  TDic* old_primary_ = nullptr;
  TDic* old_secondary_ = nullptr;
};

TEST_F(WriteFaultTest, EveryWayOfSavingKeepsTheOldFile) {
  enum class Via { kSaveDicFile, kLoadDicFile, kFormCloseQuery };
  struct Case {
    const char* name;
    Via via;
    const char* source;  // the file the dictionary was loaded from
    const char* target;  // the file written
  };
  const Case cases[] = {
      {"SaveDicFile, compressed form", Via::kSaveDicFile, "src.dic", "out.dic"},
      {"SaveDicFile, plain word list", Via::kSaveDicFile, "src.dic", "out.txt"},
      {"QuerySave from LoadDicFile, compressed form", Via::kLoadDicFile, "src.dic", "src.dic"},
      {"QuerySave from LoadDicFile, plain word list", Via::kLoadDicFile, "src.txt", "src.txt"},
      {"QuerySave from FormCloseQuery, compressed form", Via::kFormCloseQuery, "src.dic",
       "src.dic"},
      {"QuerySave from FormCloseQuery, plain word list", Via::kFormCloseQuery, "src.txt",
       "src.txt"},
  };
  Put("next.txt", "emu");
  // Every failed save leaves a dictionary as it was, so one of each serves every case.
  const std::unique_ptr<TDic> from_text = Big("src.txt");
  const std::unique_ptr<TDic> from_compressed = Big("src.dic");
  for (const Case& c : cases) {
    TDic* const dic = std::string(c.source) == "src.txt" ? from_text.get() : from_compressed.get();
    const std::string words = CompressedFileBytes(dic->EntryList);  // the entries, compared fast
    ASSERT_GT(CompressedFileBytes(dic->EntryList).size(), kMiB + kMiB / 10);
    TDic secondary;
    PrimaryDic = dic;
    SecondaryDic = &secondary;
    if (std::string(c.target) != c.source) {
      Put(c.target, "old bytes\r\nof the target\r\n");
    }
    const std::string old_bytes = Get(c.target);
    const std::vector<std::string> names = Names();
    for (const std::size_t point : {std::size_t{0}, kMiB}) {
      SCOPED_TRACE(std::string(c.name) + ", failing at byte " + std::to_string(point));
      fail_at = point;
      write_starts.clear();
      platform::SetWriteFaultHookForTesting(&FailAt);
      if (c.via != Via::kSaveDicFile) {
        toolkit_.AnswerConfirm(ModalResult::kYes);  // "Save ...?"
      }
      toolkit_.AnswerConfirm(ModalResult::kYes);  // "Overwrite ...?"
      const std::string message =
          "Cannot write file " + Path(c.target) + ": No space left on device";
      switch (c.via) {
        case Via::kSaveDicFile:
          ExpectIoError([&] { dic->SaveDicFile(Path(c.target)); }, message);
          break;
        case Via::kLoadDicFile:
          ExpectIoError([&] { dic->LoadDicFile(Path("next.txt")); }, message);
          break;
        case Via::kFormCloseQuery:
          ExpectIoError(
              [&] {
                bool can_close = false;
                EnsureDicForm()->FormCloseQuery(can_close);
              },
              message);
          break;
      }
      platform::SetWriteFaultHookForTesting(nullptr);
      ASSERT_FALSE(write_starts.empty());
      EXPECT_EQ(write_starts.back(), point);  // the cut came where it was meant to
      EXPECT_EQ(Get(c.target), old_bytes);
      EXPECT_EQ(Names(), names);  // no partial file left
      EXPECT_TRUE(dic->Modified);
      EXPECT_TRUE(dic->Loaded);
      EXPECT_EQ(dic->DicFileName, Path(c.source));
      EXPECT_EQ(CompressedFileBytes(dic->EntryList), words);
      EXPECT_TRUE(toolkit_.messages.empty());  // the error is the report, not a message box
    }
  }
}

TEST_F(WriteFaultTest, DicIniWriteBackCutOffKeepsDicIniAndTheWords) {
  // A Dic.ini of more than a mebibyte (a long comment kept in it), naming a file that is gone.
  const std::string ini = "[Notes]\r\n; " + std::string(kMiB + kMiB / 2, 'n') +
                          "\r\n[Files]\r\nLarge Dictionary=" + Path("gone.dic") + "\r\n";
  Put("Dic.ini", ini);
  Put("chosen.txt", "yak");
  auto dic = Big("src.dic");
  const std::string words = CompressedFileBytes(dic->EntryList);  // the entries, compared fast
  const std::vector<std::string> names = Names();
  for (const std::size_t point : {std::size_t{0}, kMiB}) {
    SCOPED_TRACE("failing at byte " + std::to_string(point));
    fail_at = point;
    write_starts.clear();
    toolkit_.log.clear();
    platform::SetWriteFaultHookForTesting(&FailAt);
    toolkit_.AnswerChooser(Path("chosen.txt"));
    toolkit_.AnswerConfirm(ModalResult::kCancel);  // the load's "Save ...?"
    dic->LoadLargeDic();
    platform::SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(write_starts.back(), point);
    EXPECT_EQ(Get("Dic.ini"), ini);
    EXPECT_EQ(Names(), names);
    // The failure is told and the load of the choice goes on as ever: its save question,
    // cancelled here, keeps the words and Modified.
    EXPECT_THAT(
        toolkit_.log,
        ElementsAre("chooser: Select Large dictionary | " + folder_,
                    "message: Unable to write to " + Path("Dic.ini") + "\n" + kChoiceNotRemembered,
                    "confirm: Save " + Path("src.dic") + "? [Yes/No/Cancel]"));
    EXPECT_EQ(CompressedFileBytes(dic->EntryList), words);
    EXPECT_TRUE(dic->Modified);
    EXPECT_EQ(dic->DicFileName, Path("src.dic"));
  }
}

// ---------------------------------------------------------------------------------------
// A folder that cannot be written (as an unprivileged user when the tests run as root).

class ReadOnlyFolderTest : public WriteFaultTest {
 protected:
  // Files may be written, the folder may be read and entered by anyone, but not written.
  void LockFolder() {
    for (const std::string& name : Names()) {
      ASSERT_EQ(chmod(Path(name).c_str(), 0666), 0) << name;
    }
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  }
};

TEST_F(ReadOnlyFolderTest, SavesFailAndKeepEverything) {
  Put("next.txt", "emu");
  Put("src.dic", CompressedBytes({E(0x80, "ant"), E(0xC3, "hem")}));
  auto dic = LoadFrom("src.dic", Get("src.dic"));
  dic->Modified = true;
  const std::string old_bytes = Get("src.dic");
  const std::vector<std::string> names = Names();
  LockFolder();
  RunUnprivileged([&] {
    const std::string words = CompressedFileBytes(dic->EntryList);  // the entries, compared fast
    toolkit_.AnswerConfirm(ModalResult::kYes);                      // "Overwrite ...?"
    ExpectIoError([&] { dic->SaveDicFile(Path("src.dic")); },
                  "Cannot create file " + Path("src.dic") + ": Permission denied");
    ExpectIoError([&] { dic->SaveDicFile(Path("new.txt")); },
                  "Cannot create file " + Path("new.txt") + ": Permission denied");
    toolkit_.AnswerConfirm(ModalResult::kYes);  // "Save ...?"
    toolkit_.AnswerConfirm(ModalResult::kYes);  // "Overwrite ...?"
    ExpectIoError([&] { dic->LoadDicFile(Path("next.txt")); },
                  "Cannot create file " + Path("src.dic") + ": Permission denied");
    EXPECT_TRUE(dic->Modified);
    EXPECT_EQ(CompressedFileBytes(dic->EntryList), words);
    EXPECT_TRUE(toolkit_.ScriptUsedUp());
    EXPECT_TRUE(toolkit_.unexpected.empty());
  });
  EXPECT_EQ(Get("src.dic"), old_bytes);
  EXPECT_EQ(Names(), names);
}

TEST_F(ReadOnlyFolderTest, DicIniWriteBackFails) {
  // With a Dic.ini beside the program, the write-back goes there and fails. Without one, the
  // folder is not the user's to write, so Dic.ini belongs in the user's configuration folder:
  // here one that cannot be made (it would lie in the locked folder).
  Put("chosen.txt", "yak");
  for (const bool with_ini : {true, false}) {
    SCOPED_TRACE(with_ini ? "Dic.ini to replace" : "no Dic.ini");
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    const std::string ini = "[Files]\nLarge Dictionary=" + Path("gone.dic") + "\n";
    if (with_ini) {
      Put("Dic.ini", ini);
    } else {
      std::filesystem::remove(Path("Dic.ini"));
    }
    const std::string failure =
        with_ini ? "Unable to write to " + Path("Dic.ini")
                 : "Cannot create folder " + Path("user-config") + ": Permission denied";
    const std::string start_folder =
        with_ini ? folder_
                 : (std::filesystem::is_directory("/usr/share/dict") ? "/usr/share/dict/" : "");
    const std::vector<std::string> names = Names();
    LockFolder();
    RunUnprivileged([&] {
      toolkit_.log.clear();
      TDic dic;
      toolkit_.AnswerChooser(Path("chosen.txt"));
      dic.LoadLargeDic();
      // Told, and the chosen file loaded for this run.
      EXPECT_TRUE(dic.Loaded);
      EXPECT_EQ(dic.EntryList.Count(), 1u);
      EXPECT_THAT(toolkit_.log, ElementsAre("chooser: Select Large dictionary | " + start_folder,
                                            "message: " + failure + "\n" + kChoiceNotRemembered,
                                            "busy", "normal"));
    });
    EXPECT_EQ(Names(), names);
    if (with_ini) {
      EXPECT_EQ(Get("Dic.ini"), ini);
    }
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
