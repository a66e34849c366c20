/*
 * Answers questions about paths, some from the text alone and some by asking the system.
 * ProgramFolder looks at the test override first and otherwise uses the folder of the running
 * executable, which it looks up once and then keeps.
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace tessellon::platform {
namespace {

std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FileExists(const std::string& name) {
  struct stat info;
  // A failed stat gives false whatever the reason, so a file behind an unsearchable folder counts
  // as absent too.
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSpecialFile(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
         !S_ISDIR(info.st_mode);
}

std::string ExtractFileExt(std::string_view name) {
  const std::size_t point = name.rfind('.');
  if (point == std::string_view::npos) {
    return std::string();
  }
  const std::size_t slash = name.rfind('/');
  // In "a.d/b" the point is at 1 and the slash at 3, so the point belongs to a folder name.
  if (slash != std::string_view::npos && slash > point) {
    return std::string();
  }
  return std::string(name.substr(point));
}

std::string ProgramFolder() {
  if (!ProgramFolderOverride().empty()) {
    return ProgramFolderOverride();
  }
  static const std::string real_folder = [] {
    char path[PATH_MAX];
    // readlink adds no final zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
      return std::string("./");
    }
    return FolderOf(std::string(path, static_cast<std::size_t>(length)));
  }();
  return real_folder;
}

void SetProgramFolderForTesting(const std::string& folder) {
  ProgramFolderOverride() = folder;
  // An empty folder must stay empty, since that means no override; a '/' added to it would name
  // the root.
  if (!folder.empty() && folder.back() != '/') {
    ProgramFolderOverride() += '/';
  }
}

}  // namespace tessellon::platform
