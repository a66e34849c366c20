#include "dictionary/dic_ini.h"

#include <string>

#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "dictionary/dic_places.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/io_error.h"
#include "platform/user_folders.h"

namespace tessellon::dictionary {
namespace {

// Stores the chosen large dictionary in Dic.ini, making the user's configuration folder
// first where Dic.ini lives there. A failure is told, and the choice is used all the same
// for this run.
void RememberLargeDic(platform::IniFile& ini, const DicIniPlace& place, const std::string& name) {
  try {
    if (!place.portable) {
      platform::MakeFolders(place.name.substr(0, place.name.rfind('/') + 1));
    }
    ini.WriteString(kFilesSection, kLargeDictionaryKey, name);
  } catch (const platform::IoError& error) {
    platform::CurrentToolkit().ShowMessage(std::string(error.what()) + "\n" + kChoiceNotRemembered);
  }
}

}  // namespace

void TDic::LookUpDicNames() {
  const platform::IniFile ini(FindDicIni(ProgramDir).name);
  const auto look_up = [&](const char* key, const char* default_name) {
    std::string name =
        ini.ReadString(kFilesSection, key, BundledFileName(ProgramDir, default_name));
    return platform::FileExists(name) ? name : std::string();
  };
  SmallDicName = look_up(kSmallDictionaryKey, kSmallDicDefault);
  MediumDicName = look_up(kMediumDictionaryKey, kMediumDicDefault);
  LargeDicName = look_up(kLargeDictionaryKey, kLargeDicDefault);
}

void TDic::LoadLargeDic() {
  const DicIniPlace place = FindDicIni(ProgramDir);
  platform::IniFile ini(place.name);
  const std::string default_name = BundledFileName(ProgramDir, kLargeDicDefault);
  LargeDicName = ini.ReadString(kFilesSection, kLargeDictionaryKey, default_name);
  if (!platform::FileExists(LargeDicName)) {
    if (DicForm == nullptr) {
      EnsureDicForm();
    }
    platform::OpenDialog& chooser = DicForm->OpenDialog1;
    chooser.Title = kLargeChooserTitle;
    chooser.InitialDir = ChooserStartFolder(place, platform::ProgramFolder(),
                                            LargeDicName == default_name ? "" : LargeDicName);
    if (chooser.Execute()) {
      LargeDicName = chooser.FileName;
      RememberLargeDic(ini, place, LargeDicName);
    }
  }
  LoadDicFile(LargeDicName);
}

}  // namespace tessellon::dictionary
