#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/io_error.h"

namespace tessellon::platform {
namespace {

std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

std::atomic<WriteFaultHook> write_fault_hook{nullptr};
std::atomic<ReplaceFaultHook> replace_fault_hook{nullptr};
std::atomic<bool> unnamed_files_allowed{true};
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

// Reads from `fd` into `data` (from its start, growing it as needed) until the end of the
// file, or until more than `limit` bytes have come. Returns the number of bytes read.
template <typename Buffer>
std::size_t ReadUpTo(int fd, const std::string& name, Buffer& data, std::size_t limit) {
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      if (used > limit) {
        break;
      }
      data.resize(std::min(limit, std::max<std::size_t>(2 * data.size(), 2) - 1) + 1);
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
  return used;
}

// Whether `name` is a symbolic link (any link, also one that leads nowhere).
bool IsSymbolicLink(const std::string& name) {
  struct stat link_info;
  return ::lstat(name.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode);
}

// When `name` is a symbolic link, the file it finally points to, so that replacing the file
// keeps the link; otherwise `name` itself. REQUIRES: the link leads to something.
std::string ResolveLinkTarget(const std::string& name) {
  if (!IsSymbolicLink(name)) {
    return name;
  }
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) {
    return name;
  }
  return resolved;
}

// Writes all of `data` to `fd` in chunks of 1 MiB, asking the fault hook before each chunk.
// Returns 0, or the errno of the failed write.
int WriteAll(int fd, const std::string& name, std::string_view data) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::size_t written = 0;
  do {
    const WriteFaultHook hook = write_fault_hook.load();
    if (hook != nullptr && !hook(name, written)) {
      return ENOSPC;
    }
    const std::size_t size = std::min(kChunk, data.size() - written);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(fd, data.data() + written + done, size - done);
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        return put < 0 ? errno : ENOSPC;
      }
      done += static_cast<std::size_t>(put);
    }
    written += size;
  } while (written < data.size());
  return 0;
}

// The name of the temporary file of a save: hidden, beside the target, naming the process.
// A later save recognises those of processes that have ended by this form.
constexpr std::string_view kTempSuffix = ".tmp";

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

// The process id in a temporary's name ".BASE.PID-N.tmp", or 0 when the name has not that
// form.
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

// Removes, from `folder`, the temporary files that saves of processes which no longer run
// have left (killed in the middle of a save). Only regular files of this user whose name
// has the temporaries' form are touched; failures are ignored.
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

// The named temporary file of the save in progress, removed by the handler below when
// SIGINT, SIGTERM or SIGHUP ends the process during the save (a program's own handler for
// them runs instead, and the save goes on). A fixed buffer: the handler may only read it.
char pending_temp[PATH_MAX + 1];
volatile sig_atomic_t pending_temp_set = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[3];

extern "C" void RemovePendingTempAndPassOn(int signal_number, siginfo_t* info, void* context) {
  for (int i = 0; i < 3; ++i) {
    if (kCleanupSignals[i] != signal_number) continue;
    const struct sigaction& before = previous_actions[i];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      before.sa_sigaction(signal_number, info, context);  // the program's own handler
    } else if (before.sa_handler != SIG_DFL) {
      before.sa_handler(signal_number);
    } else {
      // The signal ends the process: the temporary goes first.
      if (pending_temp_set != 0) ::unlink(pending_temp);
      ::sigaction(signal_number, &before, nullptr);
      ::raise(signal_number);  // delivered, with the default action, when this returns
    }
  }
}

// For the life of a named temporary file: the interrupting signals remove it before they
// take their course. Saves run on one thread at a time (the window's, or a tool's main).
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& temp_name) {
    if (temp_name.size() > PATH_MAX) return;
    std::memcpy(pending_temp, temp_name.c_str(), temp_name.size() + 1);
    struct sigaction action {};
    action.sa_sigaction = RemovePendingTempAndPassOn;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
      ::sigaction(kCleanupSignals[i], nullptr, &previous_actions[i]);
      if (previous_actions[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored
      action.sa_flags = SA_SIGINFO | (previous_actions[i].sa_flags & SA_RESTART);
      ::sigaction(kCleanupSignals[i], &action, nullptr);
      installed_[i] = true;
    }
    pending_temp_set = 1;
  }
  ~TempFileGuard() {
    pending_temp_set = 0;
    for (int i = 0; i < 3; ++i) {
      if (installed_[i]) ::sigaction(kCleanupSignals[i], &previous_actions[i], nullptr);
    }
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  bool installed_[3] = {false, false, false};
};

// Creates a new, empty file beside `target` with a name no other file has. Returns its
// descriptor and stores its name in `temp_name`; -1 with errno set on failure.
int CreateTempFileBeside(const std::string& target, std::string& temp_name) {
  const std::string folder = FolderOf(target);
  const std::string base = TempBase(target, folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_name = TempName(folder, base);
    const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file `fd` the name `temp_name` beside its target. False with errno set
// when it cannot.
bool NameUnnamedFile(int fd, const std::string& temp_name) {
  if (::linkat(fd, "", AT_FDCWD, temp_name.c_str(), AT_EMPTY_PATH) == 0) {
    return true;  // (allowed to privileged processes only)
  }
  const std::string proc_name = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc_name.c_str(), AT_FDCWD, temp_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Writes `data` into `name`, which exists and is neither a regular file nor a folder (a
// device, a FIFO, a terminal, a socket's stand-in): opened and written as a stream, never
// replaced. A FIFO that no process reads is refused rather than waited for.
void WriteIntoStream(const std::string& name, const struct stat& info, std::string_view data) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(info.st_mode)) {
      throw IoError("Cannot create file " + name + ": it is a FIFO that no process reads");
    }
    throw IoError("Cannot create file " + name + ": " + ErrnoText(errno));
  }
  FdCloser closer(fd);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // the writes wait for a slow reader
  }
  if (const int error = WriteAll(fd, name, data); error != 0) {
    throw IoError("Cannot write file " + name + ": " + ErrnoText(error));
  }
  if (::close(closer.Release()) != 0) {
    throw IoError("Cannot write file " + name + ": " + ErrnoText(errno));
  }
}

}  // namespace

bool FileExists(const std::string& name) {
  struct stat info;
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

namespace {

// `room`: the room to read into first for the file's size (and one byte more, to see its end).
template <typename Buffer>
Buffer ReadWhole(const std::string& name, std::size_t (*room)(std::size_t)) {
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
  Buffer data;
  // The size is a hint only: files that grow, shrink or report no size are read to the end.
  std::size_t capacity = S_ISREG(info.st_mode) && info.st_size > 0
                             ? static_cast<std::size_t>(info.st_size) + 1
                             : std::size_t{64} * 1024;
  data.resize(room(capacity));
  data.resize(ReadUpTo(fd, name, data, std::numeric_limits<std::size_t>::max()));
  return data;
}

}  // namespace

std::string ReadWholeFile(const std::string& name) {
  return ReadWhole<std::string>(name, [](std::size_t bytes) { return bytes; });
}

UninitializedVector<char> ReadWholeFileLarge(const std::string& name) {
  // Whole huge pages: the buffer lives only for the load.
  return ReadWhole<UninitializedVector<char>>(name, RoundUpToLargePages);
}

namespace {

// Why ReplaceRegularFile gave up: an unnamed file could be written but not named here (no
// /proc, say), and the caller writes a named one instead.
struct CannotNameUnnamedFile {};

// Writes `data` as a new file beside `target` and renames it over `target` (the regular
// file that `name` names, or the place of a new one). `unnamed`: the new file starts as an
// O_TMPFILE file and gets a temporary name only once complete; otherwise it is written under
// that name from the start, and the interrupting signals remove it.
void ReplaceRegularFile(const std::string& name, const std::string& target, bool replacing,
                        const struct stat& old_info, std::string_view data, bool unnamed) {
  const std::string folder = FolderOf(target);
  std::string temp_name;
  std::optional<TempFileGuard> guard;
  int fd = -1;
  if (unnamed) {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      unnamed = false;  // a file system (or kernel) without unnamed files
    }
  }
  if (!unnamed) {
    fd = CreateTempFileBeside(target, temp_name);
    if (fd >= 0) guard.emplace(temp_name);
  }
  if (fd < 0) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(errno));
  }
  FdCloser closer(fd);
  bool named = !unnamed;
  // Every failure from here on removes the new file and leaves the old one as it was.
  auto fail = [&](const std::string& what, int error) {
    if (const int open_fd = closer.Release(); open_fd >= 0) {
      ::close(open_fd);
    }
    if (named) {
      ::unlink(temp_name.c_str());
    }
    throw IoError("Cannot " + what + name + ": " + ErrnoText(error));
  };

  if (replacing) {
    // The new file takes the old one's owner where allowed, and its permission bits.
    if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, old_info.st_uid, old_info.st_gid);
    }
    if (::fchmod(fd, old_info.st_mode & 07777) != 0) {
      fail("create file ", errno);
    }
  }
  if (const int error = WriteAll(fd, name, data); error != 0) {
    fail("write file ", error);
  }
  if (::fsync(fd) != 0) {
    fail("write file ", errno);
  }
  if (!named) {
    // The complete file gets its temporary name only now; the rename follows at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && !named && error == EEXIST; ++attempt) {
      temp_name = TempName(folder, TempBase(target, folder));
      guard.emplace(temp_name);
      named = NameUnnamedFile(fd, temp_name);
      error = named ? 0 : errno;
      if (!named) guard.reset();
    }
    if (!named) {
      if (error == ENOENT || error == EPERM || error == EACCES || error == EOPNOTSUPP ||
          error == EXDEV || error == ENOTDIR) {
        throw CannotNameUnnamedFile{};
      }
      fail("write file ", error);
    }
  }
  if (::close(closer.Release()) != 0) {
    fail("write file ", errno);
  }
  const ReplaceFaultHook replace_hook = replace_fault_hook.load();
  const int refused = replace_hook != nullptr ? replace_hook(target) : 0;
  if (refused != 0 || ::rename(temp_name.c_str(), target.c_str()) != 0) {
    const int error = refused != 0 ? refused : errno;
    if (replacing) {
      // Some file systems refuse to rename over a file ("File exists"): say what failed.
      ::unlink(temp_name.c_str());
      throw IoError("Cannot write file " + name + ": the file could not be replaced (" +
                    ErrnoText(error) + "); it is kept as it was");
    }
    fail("create file ", error);
  }
  guard.reset();
  // Make the new name durable too; a failure here no longer endangers either file.
  const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

}  // namespace

SmallFileRead ReadSmallRegularFile(const std::string& name, std::size_t limit, std::string& data) {
  data.clear();
  if (const ReadHook hook = read_hook.load(); hook != nullptr) {
    hook(name);
  }
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return SmallFileRead::kMissing;
    }
    throw IoError("Cannot open file " + name + ": " + ErrnoText(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    return SmallFileRead::kMissing;
  }
  if (!S_ISREG(info.st_mode)) {
    return SmallFileRead::kNotRegularFile;  // not even opened: a FIFO's open could wait
  }
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    return SmallFileRead::kTooLarge;
  }
  // (O_NONBLOCK: should the name have become a FIFO since, the open does not wait.)
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return SmallFileRead::kMissing;
    }
    throw IoError("Cannot open file " + name + ": " + ErrnoText(errno));
  }
  FdCloser closer(fd);
  if (::fstat(fd, &info) != 0) {
    throw IoError("Cannot read file " + name + ": " + ErrnoText(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return S_ISDIR(info.st_mode) ? SmallFileRead::kMissing : SmallFileRead::kNotRegularFile;
  }
  // One byte more than the bound tells a file that has grown past it.
  data.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)) + 1);
  const std::size_t used = ReadUpTo(fd, name, data, limit);
  if (used > limit) {
    data.clear();
    return SmallFileRead::kTooLarge;
  }
  data.resize(used);
  return SmallFileRead::kRead;
}

void WriteFileReplacing(const std::string& name, std::string_view data) {
  if (name.empty()) {
    throw IoError("Cannot create file : " + ErrnoText(ENOENT));
  }
  struct stat old_info;
  const bool exists = ::stat(name.c_str(), &old_info) == 0;
  if (!exists && errno == ENOENT && IsSymbolicLink(name)) {
    // Replacing the link with a file would lose the link; creating what it names is a guess.
    throw IoError("Cannot create file " + name +
                  ": it is a symbolic link to a file that does not exist");
  }
  if (!exists && errno != ENOENT) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(errno));
  }
  if (exists && S_ISDIR(old_info.st_mode)) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(EISDIR));
  }
  if (exists && !S_ISREG(old_info.st_mode)) {
    // A device, a FIFO, a terminal: written into, never replaced by a file (/dev/null
    // stays a device, and "convert IN /dev/stdout | gzip" works).
    WriteIntoStream(name, old_info, data);
    return;
  }
  const std::string target = ResolveLinkTarget(name);
  // A file the user may not write stays as it is, even though the folder would allow
  // renaming another file over it.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    throw IoError("Cannot create file " + name + ": " + ErrnoText(errno));
  }
  RemoveStaleTemporaries(FolderOf(target));
  try {
    ReplaceRegularFile(name, target, exists, old_info, data, unnamed_files_allowed.load());
  } catch (const CannotNameUnnamedFile&) {
    ReplaceRegularFile(name, target, exists, old_info, data, /*unnamed=*/false);
  }
}

void SetUnnamedTempFilesForTesting(bool allowed) { unnamed_files_allowed.store(allowed); }

void SetReplaceFaultHookForTesting(ReplaceFaultHook hook) { replace_fault_hook.store(hook); }

void SetWriteFaultHookForTesting(WriteFaultHook hook) { write_fault_hook.store(hook); }

void SetReadHookForTesting(ReadHook hook) { read_hook.store(hook); }

}  // namespace tessellon::platform
