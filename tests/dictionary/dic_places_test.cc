// Where the dictionary files are for a program in a build tree, a portable folder and an
// installed layout (PREFIX/bin beside PREFIX/share/tessellon), built in a temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_ini.h"
#include "dictionary/dic_places.h"
#include "platform/files.h"
#include "platform/user_folders.h"
#include "platform/version.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/platform/unprivileged.h"

namespace tessellon::dictionary::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every file under `root`, relative to it, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemWordLists() {
  return fs::is_directory(kSystemWordListFolder) ? kSystemWordListFolder : "";
}

// The program in folder_/bin/; its installed data folder where the layout puts it.
class PlacesTest : public DicTest {
 protected:
  void SetUp() override {
    DicTest::SetUp();
    bin_ = Path("bin/");
    data_ = DataFolder(bin_);
    ASSERT_EQ(data_.rfind(folder_, 0), 0u) << "the data folder lies outside the prefix";
    fs::create_directories(bin_);
    fs::create_directories(data_);
    platform::SetProgramFolderForTesting(bin_);
    config_ = Path("user-config/tessellon/Dic.ini");
  }

  // The dialogs shown, without the busy cursor's changes.
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> shown;
    for (const std::string& line : toolkit_.log) {
      if (line != "busy" && line != "normal") shown.push_back(line);
    }
    return shown;
  }

  void PutAt(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string bin_;
  std::string data_;
  std::string config_;
};

TEST_F(PlacesTest, TheDataFolderIsTheLayoutsNormalised) {
  EXPECT_EQ(DataFolder(bin_).find("/../"), std::string::npos) << DataFolder(bin_);
  EXPECT_EQ(DataFolder(bin_).back(), '/');
  EXPECT_EQ(DataFolder("/usr/bin/"), "/usr/share/tessellon/");  // the default layout
}

TEST_F(PlacesTest, BundledFilesAndDicIniForEachKindOfProgramFolder) {
  // An installed layout is the program in PREFIX/bin/ beside PREFIX/share/; whatever files
  // it holds, its Dic.ini is the user's. Any other folder is a portable one.
  const std::string portable = Path("portable/");
  fs::create_directories(portable);
  struct Case {
    const char* what;
    bool installed_layout;
    bool full_dic_beside;
    bool full_dic_installed;
    bool dic_ini_beside;
    bool full_dic_found_beside;  // else in the data folder
    bool dic_ini_portable;
  };
  const Case cases[] = {
      {"build tree or portable copy", false, true, false, false, true, true},
      {"portable folder without dictionary", false, false, false, false, true, true},
      {"portable folder with a Dic.ini", false, false, false, true, true, true},
      {"installed", true, false, true, false, false, false},
      {"installed, with a Full.Dic beside the program too", true, true, true, false, true, false},
      {"installed, with a Dic.ini put beside it", true, false, true, true, false, false},
      {"installed without its Full.Dic (a broken install, a prefix of the user's)", true, false,
       false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = c.installed_layout ? bin_ : portable;
    for (const std::string& folder : {bin_, portable}) {
      fs::remove(folder + "Full.Dic");
      fs::remove(folder + "Dic.ini");
    }
    fs::remove(data_ + "Full.Dic");
    if (c.full_dic_beside) PutAt(program + "Full.Dic", "");
    if (c.full_dic_installed) PutAt(data_ + "Full.Dic", "");
    if (c.dic_ini_beside) PutAt(program + "Dic.ini", "");
    EXPECT_EQ(IsInstalledLayout(program), c.installed_layout);
    EXPECT_EQ(BundledFileName(program, kLargeDicDefault),
              (c.full_dic_found_beside ? program : DataFolder(program)) + kLargeDicDefault);
    const DicIniPlace place = FindDicIni(program);
    EXPECT_EQ(place.portable, c.dic_ini_portable);
    EXPECT_EQ(place.name, c.dic_ini_portable ? program + "Dic.ini" : config_);
  }
}

TEST_F(PlacesTest, TheLayoutDecidesWhatIsInstalledNotTheFilesInIt) {
  EXPECT_TRUE(IsInstalledLayout(bin_));
  EXPECT_TRUE(IsInstalledLayout(folder_ + "bin"));  // without its final '/'
  // The build's own install folder is installed whatever lies beside it.
  EXPECT_TRUE(IsInstalledLayout(platform::kInstalledProgramFolder));
  fs::create_directories(Path("tools"));
  EXPECT_FALSE(IsInstalledLayout(Path("tools/")));  // beside share/, but not a bin/
  fs::create_directories(Path("other/bin"));
  EXPECT_FALSE(IsInstalledLayout(Path("other/bin/")));  // a bin/ with no share/ beside it
  fs::remove_all(Path("share"));
  EXPECT_FALSE(IsInstalledLayout(bin_));
}

TEST_F(PlacesTest, TheUserConfigFolderFollowsXdgConfigHomeElseHome) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/conf", "/home/me", "/x/conf/"},
      {"/x/conf/", "/home/me", "/x/conf/"},
      {"relative/conf", "/home/me", "/home/me/.config/"},  // ignored, as the rule says
      {"", "/home/me/", "/home/me/.config/"},
      {nullptr, "/home/me", "/home/me/.config/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg == nullptr ? "unset" : c.xdg);
    if (c.xdg == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(platform::UserConfigFolder(), c.expected);
  }
  setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(PlacesTest, InstalledProgramLoadsTheBundledDictionaryAndWritesNothing) {
  PutAt(data_ + "Full.Dic", E(0x80, "ox\r\n"));
  const std::vector<std::string> before = Tree(folder_);
  TDic dic;
  EXPECT_EQ(dic.LargeDicName, data_ + "Full.Dic");
  dic.LoadLargeDic();
  EXPECT_TRUE(dic.Loaded);
  EXPECT_EQ(dic.DicFileName, data_ + "Full.Dic");
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "ox")));
  EXPECT_THAT(Dialogs(), IsEmpty());
  EXPECT_EQ(Tree(folder_), before);
}

TEST_F(PlacesTest, InstalledProgramKeepsTheChoiceInTheUserConfigFolder) {
  PutAt(data_ + "Full.Dic", E(0x80, "ox\r\n"));
  // The remembered file is gone: the chooser opens in its folder, and the new choice is kept
  // in the user's Dic.ini with every other line.
  PutAt(Path("lists/words"), "yak\n");
  PutAt(config_, "; mine\n[Files]\nLarge Dictionary=" + Path("lists/gone") + "\n");
  {
    TDic dic;
    toolkit_.AnswerChooser(Path("lists/words"));
    dic.LoadLargeDic();
    EXPECT_THAT(Dialogs(), ElementsAre("chooser: Select Large dictionary | " + Path("lists/")));
    EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "yak")));
  }
  EXPECT_EQ(Get("user-config/tessellon/Dic.ini"),
            "; mine\n[Files]\nLarge Dictionary=" + Path("lists/words") + "\n");
  EXPECT_FALSE(fs::exists(bin_ + "Dic.ini"));
  TDic next;
  EXPECT_EQ(next.LargeDicName, Path("lists/words"));
}

// A broken install, or a prefix that the user owns (~/.local): no Full.Dic, and a bin/ that
// the user may write. The first start opens the chooser on the system's word lists, not in
// bin/, and keeps the choice in the user's Dic.ini, never in bin/.
TEST_F(PlacesTest, InstalledProgramWithoutItsFullDicNeverWritesIntoItsFolder) {
  ASSERT_TRUE(platform::FolderWritable(bin_));
  PutAt(Path("lists/words"), "yak\n");
  TDic dic;
  toolkit_.AnswerChooser(Path("lists/words"));
  dic.LoadLargeDic();
  EXPECT_THAT(Dialogs(), ElementsAre("chooser: Select Large dictionary | " + SystemWordLists()));
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "yak")));
  EXPECT_EQ(Get("user-config/tessellon/Dic.ini"),
            "[Files]\nLarge Dictionary=" + Path("lists/words") + "\n");
  EXPECT_THAT(Tree(bin_), IsEmpty());
}

TEST_F(PlacesTest, ChooserOpensOnTheSystemWordListsWhenTheRememberedFolderIsGone) {
  PutAt(data_ + "Full.Dic", E(0x80, "ox\r\n"));
  PutAt(config_, "[Files]\nLarge Dictionary=" + Path("gone/words") + "\n");
  TDic dic;
  toolkit_.AnswerChooser(std::nullopt);  // the load's "not found" message follows
  dic.LoadLargeDic();
  EXPECT_THAT(Dialogs(),
              ElementsAre("chooser: Select Large dictionary | " + SystemWordLists(),
                          "message: Dictionary file " + Path("gone/words") + " not found"));
}

TEST_F(PlacesTest, ReadOnlyProgramFolderMakesThePrivateConfigFolderOnTheFirstChoice) {
  // No dictionary anywhere, and a program folder that the user cannot write: the chooser
  // opens on the system's word lists, and the first choice makes the user's folder (open to
  // nobody else) and its Dic.ini there.
  PutAt(Path("lists/words"), "yak\n");
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);  // the user may make user-config/ here
  ASSERT_EQ(chmod(Path("lists").c_str(), 0755), 0);
  ASSERT_EQ(chmod(Path("lists/words").c_str(), 0644), 0);
  ASSERT_EQ(chmod(bin_.c_str(), 0555), 0);
  platform::testing::RunUnprivileged([&] {
    toolkit_.log.clear();
    TDic dic;
    toolkit_.AnswerChooser(Path("lists/words"));
    dic.LoadLargeDic();
    EXPECT_THAT(Dialogs(), ElementsAre("chooser: Select Large dictionary | " + SystemWordLists()));
    EXPECT_TRUE(dic.Loaded);
  });
  ASSERT_EQ(chmod(bin_.c_str(), 0755), 0);
  EXPECT_EQ(Get("user-config/tessellon/Dic.ini"),
            "[Files]\nLarge Dictionary=" + Path("lists/words") + "\n");
  for (const char* made : {"user-config", "user-config/tessellon"}) {
    struct stat info {};
    ASSERT_EQ(stat(Path(made).c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0077, 0u) << made << " is open to others";
  }
  EXPECT_THAT(Tree(bin_), IsEmpty());
}

}  // namespace
}  // namespace tessellon::dictionary::testing
