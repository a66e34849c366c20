#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace tessellon::platform {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";

}  // namespace

std::string TempBase(const std::string& target, const std::string& folder) {
  std::string base = target.substr(folder.size());
  if (base.size() > 200) {
    base = "tessellon";  // keeps the temporary name within the file system's length limit
  }
  return base;
}

std::string TempName(const std::string& folder, const std::string& base) {
  static std::atomic<unsigned> counter{0};
  return folder + "." + base + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix);
}

pid_t TempOwner(std::string_view file) {
  if (file.size() < 2 || file[0] != '.' || !file.ends_with(kTempSuffix)) {
    return 0;
  }
  file.remove_suffix(kTempSuffix.size());
  const std::size_t point = file.rfind('.');
  if (point == 0 || point == std::string_view::npos) {
    return 0;
  }
  const std::string_view numbers = file.substr(point + 1);
  const std::size_t dash = numbers.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == numbers.size() ||
      numbers.find_first_not_of("0123456789-") != std::string_view::npos ||
      numbers.find('-', dash + 1) != std::string_view::npos || dash > 9) {
    return 0;
  }
  pid_t pid = 0;
  for (const char c : numbers.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid;
}

void RemoveStaleTemporaries(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    return;
  }
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = TempOwner(entry->d_name);
    if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) {
      continue;  // not a temporary, or its process may still be writing it
    }
    struct stat info;
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace tessellon::platform
