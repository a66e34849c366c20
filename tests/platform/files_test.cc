/*
 * Pins down the rules of three path helpers: how an extension is cut from a name, what counts as
 * an existing file, and how the program folder is found or overridden. The extension checks run
 * from a plain table, and the file checks use real entries in the fixture's folder. The folder
 * override outlasts the call that sets it, so the fixture clears it after each of its tests.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace tessellon::platform {
namespace {

using tessellon::testing::TempFolderTest;

TEST(ExtractFileExtTest, TakesTheLastPointAfterTheLastSlash) {
  struct Case {
    const char* name;
    const char* ext;
  };
  // "dir.d/file" gives "" because its point stands before the last slash. ".txt" is all extension
  // here, unlike in std::filesystem::path, where it has none.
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
    SetProgramFolderForTesting("");
    TempFolderTest::TearDown();
  }
};

TEST_F(FilesTest, FileExistsOnlyForFiles) {
  Put("word.dic", "x");
  std::filesystem::create_directory(Path("folder.dic"));
  std::filesystem::create_symlink(Path("word.dic"), Path("link.dic"));
  // Links are followed, so one whose target is missing counts as no file.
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
  // folder_ already ends in a slash, so none is added, unlike for "/some/where" above.
  SetProgramFolderForTesting(folder_);
  EXPECT_EQ(ProgramFolder(), folder_);
  SetProgramFolderForTesting("");
  EXPECT_EQ(ProgramFolder(), real);
}

}  // namespace
}  // namespace tessellon::platform
