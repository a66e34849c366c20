#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/io_error.h"

namespace tessellon::platform {
namespace {

std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

std::atomic<WriteFaultHook> write_fault_hook{nullptr};
std::atomic<ReadHook> read_hook{nullptr};

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a descriptor when it goes out of scope, unless released.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The folder part of `path`, with its final '/', or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// When `name` is a symbolic link, the file it finally points to, so that replacing the file
// keeps the link; otherwise `name` itself.
std::string ResolveLinkTarget(const std::string& name) {
  struct stat link_info;
  if (::lstat(name.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) {
    return name;
  }
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) {
    return name;  // a dangling link: it is replaced like any other name
  }
  return resolved;
}

// Creates a new, empty file beside `target` with a name no other file has. Returns its
// descriptor and stores its name in `temp_name`; -1 with errno set on failure.
int CreateTempFileBeside(const std::string& target, std::string& temp_name) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(target);
  std::string base = target.substr(folder.size());
  if (base.size() > 200) {
    base = "tessellon";  // keeps the temporary name within the file system's length limit
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned number = counter.fetch_add(1);
    temp_name = folder + "." + base + "." + std::to_string(::getpid()) + "-" +
                std::to_string(number) + ".tmp";
    const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool FileExists(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ExtractFileExt(std::string_view name) {
  const std::size_t point = name.rfind('.');
  if (point == std::string_view::npos) {
    return std::string();
  }
  const std::size_t slash = name.rfind('/');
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
  if (!folder.empty() && folder.back() != '/') {
    ProgramFolderOverride() += '/';
  }
}

std::string ReadWholeFile(const std::string& name) {
  if (const ReadHook hook = read_hook.load(); hook != nullptr) {
    hook(name);
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw IoError("Cannot open file " + name + ": " + ErrnoText(errno));
  }
  FdCloser closer(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    throw IoError("Cannot read file " + name + ": " + ErrnoText(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    throw IoError("Cannot open file " + name + ": " + ErrnoText(EISDIR));
  }
  std::string data;
  // The size is a hint only: files that grow, shrink or report no size are read to the end.
  std::size_t capacity = S_ISREG(info.st_mode) && info.st_size > 0
                             ? static_cast<std::size_t>(info.st_size) + 1
                             : std::size_t{64} * 1024;
  data.resize(capacity);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      data.resize(data.size() * 2);
    }
    const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw IoError("Cannot read file " + name + ": " + ErrnoText(errno));
    }
    if (got == 0) {
      break;
    }
    used += static_cast<std::size_t>(got);
  }
  data.resize(used);
  return data;
}

void WriteFileReplacing(const std::string& name, std::string_view data) {
  if (name.empty()) {
    throw IoError("Cannot create file : " + ErrnoText(ENOENT));
  }
  const std::string target = ResolveLinkTarget(name);
  struct stat old_info;
  const bool replacing = ::stat(target.c_str(), &old_info) == 0;
  if (replacing && S_ISDIR(old_info.st_mode)) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(EISDIR));
  }
  // A file the user may not write stays as it is, even though the folder would allow
  // renaming another file over it.
  if (replacing && ::access(target.c_str(), W_OK) != 0) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(errno));
  }

  std::string temp_name;
  const int fd = CreateTempFileBeside(target, temp_name);
  if (fd < 0) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(errno));
  }
  FdCloser closer(fd);
  // Every failure from here on removes the new file and leaves the old one as it was.
  auto fail = [&](const char* what, int error) {
    if (const int open_fd = closer.Release(); open_fd >= 0) {
      ::close(open_fd);
    }
    ::unlink(temp_name.c_str());
    throw IoError(std::string(what) + name + ": " + ErrnoText(error));
  };

  if (replacing) {
    // The new file takes the old one's owner where allowed, and its permission bits.
    if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, old_info.st_uid, old_info.st_gid);
    }
    if (::fchmod(fd, old_info.st_mode & 07777) != 0) {
      fail("Cannot create file ", errno);
    }
  }

  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::size_t written = 0;
  do {
    const WriteFaultHook hook = write_fault_hook.load();
    if (hook != nullptr && !hook(name, written)) {
      fail("Cannot write file ", ENOSPC);
    }
    const std::size_t size = std::min(kChunk, data.size() - written);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(fd, data.data() + written + done, size - done);
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        fail("Cannot write file ", put < 0 ? errno : ENOSPC);
      }
      done += static_cast<std::size_t>(put);
    }
    written += size;
  } while (written < data.size());

  if (::fsync(fd) != 0) {
    fail("Cannot write file ", errno);
  }
  if (::close(closer.Release()) != 0) {
    fail("Cannot write file ", errno);
  }
  if (::rename(temp_name.c_str(), target.c_str()) != 0) {
    fail("Cannot write file ", errno);
  }
  // Make the new name durable too; a failure here no longer endangers either file.
  const std::string folder = FolderOf(target);
  const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

void SetWriteFaultHookForTesting(WriteFaultHook hook) { write_fault_hook.store(hook); }

void SetReadHookForTesting(ReadHook hook) { read_hook.store(hook); }

}  // namespace tessellon::platform
