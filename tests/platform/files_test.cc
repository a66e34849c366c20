#include "platform/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

namespace tessellon::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RunUnprivileged;
using ::testing::StartsWith;
using testing::TempFolderTest;

TEST(ExtractFileExtTest, TakesTheLastPointAfterTheLastSlash) {
  struct Case {
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"a.txt", ".txt"},
      {"A.TXT", ".TXT"},
      {"words.txt.bak", ".bak"},
      {"noext", ""},
      {"dir.d/file", ""},
      {"dir.d/file.dic", ".dic"},
      {"/home/u/dir.d/file.Dic", ".Dic"},
      {".txt", ".txt"},
      {"dir/.txt", ".txt"},
      {"file.", "."},
      {"", ""},
      {"dir.d/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << "name: \"" << c.name << "\"";
  }
}

class FilesTest : public TempFolderTest {
 protected:
  void TearDown() override {
    SetWriteFaultHookForTesting(nullptr);
    SetReadHookForTesting(nullptr);
    TempFolderTest::TearDown();
  }
};

TEST_F(FilesTest, FileExistsOnlyForFiles) {
  Put("word.dic", "x");
  std::filesystem::create_directory(Path("folder.dic"));
  std::filesystem::create_symlink(Path("word.dic"), Path("link.dic"));
  std::filesystem::create_symlink(Path("gone.dic"), Path("dangling.dic"));
  EXPECT_TRUE(FileExists(Path("word.dic")));
  EXPECT_TRUE(FileExists(Path("link.dic")));
  EXPECT_FALSE(FileExists(Path("folder.dic")));
  EXPECT_FALSE(FileExists(Path("dangling.dic")));
  EXPECT_FALSE(FileExists(Path("missing.dic")));
  EXPECT_FALSE(FileExists(Path("Word.dic")));  // letter case counts
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, ProgramFolderIsTheExecutablesFolderOrTheOverride) {
  const std::string real = ProgramFolder();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.back(), '/');
  EXPECT_EQ(real, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
  SetProgramFolderForTesting("/some/where");
  EXPECT_EQ(ProgramFolder(), "/some/where/");
  SetProgramFolderForTesting(folder_);
  EXPECT_EQ(ProgramFolder(), folder_);
  SetProgramFolderForTesting("");
  EXPECT_EQ(ProgramFolder(), real);
}

TEST_F(FilesTest, ReadWholeFileGivesEveryByte) {
  std::string bytes("a\0b\r\n\x1a\xff", 7);
  Put("f", bytes);
  EXPECT_EQ(ReadWholeFile(Path("f")), bytes);
  Put("empty", "");
  EXPECT_EQ(ReadWholeFile(Path("empty")), "");
  std::string big(3 * 1000 * 1000 + 7, 'q');
  Put("big", big);
  EXPECT_EQ(ReadWholeFile(Path("big")), big);
}

TEST_F(FilesTest, ReadWholeFileErrorsNameTheFile) {
  try {
    ReadWholeFile(Path("missing"));
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file " + Path("missing") + ": No such file or directory");
  }
  std::filesystem::create_directory(Path("folder"));
  EXPECT_THROW(ReadWholeFile(Path("folder")), IoError);
}

TEST_F(FilesTest, WriteFileReplacingCreatesAndReplaces) {
  WriteFileReplacing(Path("out"), "first");
  EXPECT_EQ(Get("out"), "first");
  WriteFileReplacing(Path("out"), std::string("sec\0nd", 6));
  EXPECT_EQ(Get("out"), std::string("sec\0nd", 6));
  WriteFileReplacing(Path("out"), "");
  EXPECT_EQ(Get("out"), "");
  EXPECT_THAT(Names(), ElementsAre("out"));
}

TEST_F(FilesTest, WriteFileReplacingKeepsPermissionBits) {
  Put("out", "old");
  ASSERT_EQ(chmod(Path("out").c_str(), 0640), 0);
  WriteFileReplacing(Path("out"), "new");
  struct stat info;
  ASSERT_EQ(stat(Path("out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const mode_t old_mask = umask(022);
  WriteFileReplacing(Path("fresh"), "x");
  umask(old_mask);
  ASSERT_EQ(stat(Path("fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(FilesTest, WriteFileReplacingLeavesAReadOnlyFileAlone) {
  Put("out", "old");
  ASSERT_EQ(chmod(Path("out").c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);  // the folder would let a new file in
  RunUnprivileged([&] {
    try {
      WriteFileReplacing(Path("out"), "new");
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + Path("out") + ": Permission denied");
    }
  });
  EXPECT_EQ(Get("out"), "old");
  EXPECT_THAT(Names(), ElementsAre("out"));
}

TEST_F(FilesTest, WriteIntoAFolderThatCannotBeWrittenLeavesItAsItWas) {
  Put("out", "old");
  ASSERT_EQ(chmod(Path("out").c_str(), 0666), 0);  // the file itself may be written
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  RunUnprivileged([&] {
    for (const char* name : {"out", "new"}) {
      try {
        WriteFileReplacing(Path(name), "new");
        ADD_FAILURE() << "no error for " << name;
      } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + Path(name) + ": Permission denied");
      }
    }
  });
  EXPECT_EQ(Get("out"), "old");
  EXPECT_THAT(Names(), ElementsAre("out"));
}

TEST_F(FilesTest, ReadWholeFileOfAFileWithoutReadPermission) {
  Put("secret", "bytes");
  ASSERT_EQ(chmod(Path("secret").c_str(), 0200), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  RunUnprivileged([&] {
    EXPECT_TRUE(FileExists(Path("secret")));  // it exists; it only cannot be read
    try {
      ReadWholeFile(Path("secret"));
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot open file " + Path("secret") + ": Permission denied");
    }
  });
}

// The read hook removes the file it is called for, as if it vanished after a caller's
// existence test.
std::vector<std::string> read_hook_calls;
void RemoveBeforeRead(const std::string& name) {
  read_hook_calls.push_back(name);
  std::filesystem::remove(name);
}

TEST_F(FilesTest, ReadHookRunsJustBeforeTheFileIsOpened) {
  Put("f", "bytes");
  read_hook_calls.clear();
  SetReadHookForTesting(&RemoveBeforeRead);
  EXPECT_TRUE(FileExists(Path("f")));
  try {
    ReadWholeFile(Path("f"));
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file " + Path("f") + ": No such file or directory");
  }
  SetReadHookForTesting(nullptr);
  EXPECT_THAT(read_hook_calls, ElementsAre(Path("f")));
  EXPECT_THAT(Names(), ElementsAre());
  Put("f", "bytes");
  EXPECT_EQ(ReadWholeFile(Path("f")), "bytes");  // removed hook: an ordinary read
  EXPECT_THAT(read_hook_calls, ElementsAre(Path("f")));
}

TEST_F(FilesTest, WriteFileReplacingTakesLongNames) {
  const std::string name(250, 'n');
  WriteFileReplacing(Path(name), "x");
  EXPECT_EQ(Get(name), "x");
  EXPECT_THAT(Names(), ElementsAre(name));
}

TEST_F(FilesTest, WriteFileReplacingThroughALinkKeepsTheLink) {
  Put("real", "old");
  std::filesystem::create_symlink(Path("real"), Path("link"));
  WriteFileReplacing(Path("link"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
  EXPECT_EQ(Get("real"), "new");
  EXPECT_THAT(Names(), ElementsAre("link", "real"));
}

TEST_F(FilesTest, WriteIntoAMissingFolderFailsClearly) {
  const std::string name = Path("no/such/folder/out.dic");
  try {
    WriteFileReplacing(name, "x");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + name + ": No such file or directory");
  }
  Put("plain", "p");
  EXPECT_THROW(WriteFileReplacing(Path("plain/out.dic"), "x"), IoError);
  std::filesystem::create_directory(Path("folder"));
  EXPECT_THROW(WriteFileReplacing(Path("folder"), "x"), IoError);
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
  EXPECT_EQ(Get("plain"), "p");
}

// The hook fails the write that would start at `fail_at` bytes written so far.
std::size_t fail_at = 0;
std::vector<std::size_t> hook_calls;
bool FailAt(const std::string&, std::size_t bytes_so_far) {
  hook_calls.push_back(bytes_so_far);
  return bytes_so_far != fail_at;
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileAndNoTempFile) {
  const std::size_t kMiB = std::size_t{1} << 20;
  const std::string old_bytes = "old content\r\nkept byte for byte\r\n";
  const std::string new_bytes(3 * kMiB + 5, 'n');
  for (const std::size_t point : {std::size_t{0}, kMiB, 3 * kMiB}) {
    SCOPED_TRACE("failing at " + std::to_string(point));
    Put("dic", old_bytes);
    fail_at = point;
    hook_calls.clear();
    SetWriteFaultHookForTesting(&FailAt);
    try {
      WriteFileReplacing(Path("dic"), new_bytes);
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), StartsWith("Cannot write file " + Path("dic") + ": "));
      EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
    }
    EXPECT_EQ(hook_calls.back(), point);
    EXPECT_EQ(Get("dic"), old_bytes);
    EXPECT_THAT(Names(), ElementsAre("dic"));
  }
  // A hook that lets every write through sees each chunk once.
  fail_at = std::size_t(-1);
  hook_calls.clear();
  WriteFileReplacing(Path("dic"), new_bytes);
  EXPECT_THAT(hook_calls, ElementsAre(0, kMiB, 2 * kMiB, 3 * kMiB));
  EXPECT_EQ(Get("dic"), new_bytes);
}

TEST_F(FilesTest, FailedFirstWriteOfANewFileLeavesNothing) {
  fail_at = 0;
  SetWriteFaultHookForTesting(&FailAt);
  EXPECT_THROW(WriteFileReplacing(Path("new"), ""), IoError);
  EXPECT_THAT(Names(), ElementsAre());
}

}  // namespace
}  // namespace tessellon::platform
