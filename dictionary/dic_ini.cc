#include "dictionary/dic_ini.h"

#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace tessellon::dictionary {

void TDic::LookUpDicNames() {
  const platform::IniFile ini(ProgramDir + kDicIniName);
  const auto look_up = [&](const char* key, const char* default_name) {
    std::string name = ini.ReadString(kFilesSection, key, ProgramDir + default_name);
    return platform::FileExists(name) ? name : std::string();
  };
  SmallDicName = look_up(kSmallDictionaryKey, kSmallDicDefault);
  MediumDicName = look_up(kMediumDictionaryKey, kMediumDicDefault);
  LargeDicName = look_up(kLargeDictionaryKey, kLargeDicDefault);
}

void TDic::LoadLargeDic() {
  platform::IniFile ini(ProgramDir + kDicIniName);
  LargeDicName = ini.ReadString(kFilesSection, kLargeDictionaryKey, ProgramDir + kLargeDicDefault);
  if (!platform::FileExists(LargeDicName)) {
    if (DicForm == nullptr) {
      EnsureDicForm();
    }
    platform::OpenDialog& chooser = DicForm->OpenDialog1;
    chooser.Title = kLargeChooserTitle;
    chooser.InitialDir = platform::ProgramFolder();
    if (chooser.Execute()) {
      LargeDicName = chooser.FileName;
      // Throws IoError("Unable to write to ...") before anything is loaded.
      ini.WriteString(kFilesSection, kLargeDictionaryKey, LargeDicName);
    }
  }
  LoadDicFile(LargeDicName);
}

}  // namespace tessellon::dictionary
