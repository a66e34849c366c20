#ifndef TESSELLON_PLATFORM_USER_FOLDERS_H_
#define TESSELLON_PLATFORM_USER_FOLDERS_H_

#include <string>

namespace tessellon::platform {

// The user's folder for configuration files, ending in '/': $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config (the home folder from the password database when HOME is
// not set). Empty when no home folder can be found.
std::string UserConfigFolder();

// Whether the calling user may create and rename files in `folder` (an existing folder
// with write and search permission; a read-only file system does not count).
bool FolderWritable(const std::string& folder);

// Makes `folder` and any missing folder above it, each new one with mode 0700 (less the
// umask). Throws IoError ("Cannot create folder NAME: reason") when one cannot be made.
void MakeFolders(const std::string& folder);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_USER_FOLDERS_H_
