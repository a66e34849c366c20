#include "dictionary/dic_ini.h"

#include <string>

#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "dictionary/dic_places.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/io_error.h"
#include "platform/user_folders.h"

#include <optional>

namespace tessellon::dictionary {
namespace {

// Stores the chosen large dictionary in Dic.ini. A failure is told, and the choice is used
// all the same for this run.
void RememberLargeDic(const DicIniPlace& place, const std::string& name) {
  try {
    WriteLargeDicName(place, name);
  } catch (const platform::IoError& error) {
    platform::CurrentToolkit().ShowMessage(std::string(error.what()) + "\n" + kChoiceNotRemembered);
  }
}

// Dic.ini as the module start read it, until the first LoadLargeDic takes it.
std::optional<platform::IniFileSnapshot>& DicIniAtStart() {
  static std::optional<platform::IniFileSnapshot> snapshot;
  return snapshot;
}

}  // namespace

void WriteLargeDicName(const DicIniPlace& place, const std::string& name) {
  if (!place.portable) {
    platform::MakeFolders(place.name.substr(0, place.name.rfind('/') + 1));
  }
  // The write-back reads the file and replaces it: under the file's lock, so that two
  // writers at the same time (two windows, a window and tessellon-dict use) each keep the
  // other's lines.
  const platform::FileLock lock(place.name);
  platform::IniFile(place.name).WriteString(kFilesSection, kLargeDictionaryKey, name);
}

std::string DicIniPath(const std::string& program_dir) { return FindDicIni(program_dir).name; }

const platform::IniFileSnapshot& ReadDicIniAtStart(const std::string& program_dir) {
  return DicIniAtStart().emplace(DicIniPath(program_dir));
}

void TDic::LookUpDicNames(const platform::IniFileSnapshot& dic_ini) {
  const auto look_up = [&](const char* key, const char* default_name) {
    std::string name =
        dic_ini.ReadString(kFilesSection, key, BundledFileName(ProgramDir, default_name));
    return platform::FileExists(name) ? name : std::string();
  };
  dic_ini_path_ = dic_ini.Path();
  configured_large_dic_ = dic_ini.ReadString(kFilesSection, kLargeDictionaryKey, "");
  SmallDicName = look_up(kSmallDictionaryKey, kSmallDicDefault);
  MediumDicName = look_up(kMediumDictionaryKey, kMediumDicDefault);
  LargeDicName = look_up(kLargeDictionaryKey, kLargeDicDefault);
}

std::string TDic::MissingLargeDicMessage() const {
  if (!configured_large_dic_.empty()) {
    return "no dictionary found: " + configured_large_dic_ + ", the \"" + kLargeDictionaryKey +
           "\" named in " + dic_ini_path_ + ", does not exist";
  }
  return std::string("no dictionary found: neither the \"") + kLargeDictionaryKey + "\" named in " +
         dic_ini_path_ + " nor " + BundledFileName(ProgramDir, kLargeDicDefault) + " exists";
}

void TDic::LoadLargeDic() {
  const DicIniPlace place = FindDicIni(ProgramDir);
  platform::IniFile ini(place.name);
  const std::string default_name = BundledFileName(ProgramDir, kLargeDicDefault);
  // The first call after the module start takes the name from the Dic.ini read there a
  // moment ago; every later one reads the file again.
  std::optional<platform::IniFileSnapshot> at_start;
  at_start.swap(DicIniAtStart());
  LargeDicName = at_start.has_value() && at_start->Path() == ini.Path()
                     ? at_start->ReadString(kFilesSection, kLargeDictionaryKey, default_name)
                     : ini.ReadString(kFilesSection, kLargeDictionaryKey, default_name);
  if (!platform::FileExists(LargeDicName)) {
    if (DicForm == nullptr) {
      EnsureDicForm();
    }
    platform::OpenDialog& chooser = DicForm->OpenDialog1;
    chooser.Title = kLargeChooserTitle;
    chooser.InitialDir = ChooserStartFolder(place, platform::ProgramFolder(),
                                            LargeDicName == default_name ? "" : LargeDicName);
    DicForm->SelectFilterForFolder();
    if (chooser.Execute()) {
      LargeDicName = chooser.FileName;
      RememberLargeDic(place, LargeDicName);
    }
  }
  LoadDicFile(LargeDicName);
}

}  // namespace tessellon::dictionary
