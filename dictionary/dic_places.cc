/*
 * Works out from the program's folder which files the dictionary module uses. FindDicIni asks
 * IsInstalledLayout first, then settles on a path and a portable flag, which ChooserStartFolder
 * reads later. Nothing is cached, so the answers follow the file system at the time of the call.
 * program_dir is joined to names as it stands, so it must end in '/'.
 */
#include "dictionary/dic_places.h"

#include <sys/stat.h>

#include <filesystem>

#include "dictionary/dic_ini.h"
#include "platform/files.h"
#include "platform/user_folders.h"
#include "platform/version.h"

namespace tessellon::dictionary {
namespace {

bool IsFolder(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder part of `name`, ending in '/'; empty for a bare name.
std::string FolderPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// `folder` as a normalised path ending in '/'.
std::string Normalised(const std::string& folder) {
  // Works on the text alone: "/opt/x/../bin" becomes "/opt/bin/", and symbolic links are not
  // resolved.
  std::string normal = std::filesystem::path(folder).lexically_normal().string();
  if (normal.empty() || normal.back() != '/') normal += '/';
  return normal;
}

}  // namespace

bool IsInstalledLayout(const std::string& program_dir) {
  const std::string folder = Normalised(program_dir);
  if (folder == Normalised(platform::kInstalledProgramFolder)) return true;
  // PREFIX/bin/ beside PREFIX/share/ (the parent of the data folder).
  const std::filesystem::path bin = std::filesystem::path(folder).parent_path();
  const std::filesystem::path installed_bin =
      std::filesystem::path(Normalised(platform::kInstalledProgramFolder)).parent_path();
  // The first parent_path only drops the trailing slash: for /opt/t/bin/ the data folder
  // /opt/t/share/tessellon/ gives /opt/t/share/tessellon, then /opt/t/share.
  const std::filesystem::path share =
      std::filesystem::path(DataFolder(folder)).parent_path().parent_path();
  return bin.filename() == installed_bin.filename() && IsFolder(share.string());
}

std::string DataFolder(const std::string& program_dir) {
  std::string folder =
      std::filesystem::path(program_dir + platform::kDataFolderFromProgram).lexically_normal();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string BundledFileName(const std::string& program_dir, const std::string& name) {
  std::string beside = program_dir + name;
  if (platform::FileExists(beside)) return beside;
  const std::string installed = DataFolder(program_dir) + name;
  // With neither file there, the path beside the program is returned, so callers must still test
  // that it exists.
  return platform::FileExists(installed) ? installed : beside;
}

DicIniPlace FindDicIni(const std::string& program_dir) {
  const std::string beside = program_dir + kDicIniName;
  const bool installed = IsInstalledLayout(program_dir);
  // A Dic.ini already beside the program is enough, even in a folder that cannot be written.
  if (!installed && (platform::FileExists(beside) || platform::FolderWritable(program_dir))) {
    return {beside, true};
  }
  const std::string config = platform::UserConfigFolder();
  if (config.empty()) {
    // No home folder: a portable program keeps Dic.ini beside it, an installed one nowhere.
    return {installed ? std::string() : beside, !installed};
  }
  return {config + "tessellon/" + kDicIniName, false};
}

std::string ChooserStartFolder(const DicIniPlace& place, const std::string& program_dir,
                               const std::string& configured) {
  if (place.portable) return program_dir;
  std::string folder = FolderPart(configured);
  // A bare file name has no folder part and falls through to the word lists.
  if (!folder.empty() && IsFolder(folder)) return folder;
  return IsFolder(kSystemWordListFolder) ? kSystemWordListFolder : std::string();
}

}  // namespace tessellon::dictionary
