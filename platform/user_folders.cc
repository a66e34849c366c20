/*
 * Finds the user's configuration folder from the environment or the password database, tests
 * whether a folder can be written to, and creates a folder path one component at a time. The
 * functions share no state and need no order of calls.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/io_error.h"

namespace tessellon::platform {

std::string UserConfigFolder() {
  std::string folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    folder = xdg;  // a relative value is to be ignored
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      const passwd* user = ::getpwuid(::getuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    // Must come before the test of the last character, which would index before the start of an
    // empty string.
    if (home == nullptr || home[0] == '\0') return std::string();
    folder = std::string(home) + (home[std::strlen(home) - 1] == '/' ? "" : "/") + ".config";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool FolderWritable(const std::string& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void MakeFolders(const std::string& folder) {
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Searching from `at + 1` steps over a leading '/'. "/a/b/" yields "/a", "/a/b" and then
    // "/a/b/", which is skipped because its last character is '/'.
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    if (part.empty() || part.back() == '/') continue;
    if (::mkdir(part.c_str(), 0700) == 0) continue;
    // Saved at once, as the stat below may overwrite errno before the message is built.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    throw IoError("Cannot create folder " + part + ": " + std::strerror(error));
  }
}

}  // namespace tessellon::platform
