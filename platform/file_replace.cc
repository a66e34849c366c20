#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/fd_closer.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/temp_file_guard.h"
#include "platform/temp_files.h"

namespace tessellon::platform {
namespace {

std::atomic<WriteFaultHook> write_fault_hook{nullptr};
std::atomic<ReplaceFaultHook> replace_fault_hook{nullptr};
std::atomic<bool> unnamed_files_allowed{true};
std::atomic<TempNamedHook> temp_named_hook{nullptr};

void CallTempNamedHook(const std::string& temp_name) {
  if (const TempNamedHook hook = temp_named_hook.load(); hook != nullptr) hook(temp_name);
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

// Creates a new, empty file in `folder` under a temporary name for BASE `base` and check
// `check`, with a name no other file has. Returns its descriptor and stores its name in
// `temp_name`; -1 with errno set on failure.
int CreateTempFile(const std::string& folder, const std::string& base, std::uint64_t check,
                   std::string& temp_name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_name = folder + FormatTempName({base, RandomTempToken(), check});
    const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file `fd` a temporary name in `folder`, stored in `temp_name`. False with
// errno set when it cannot.
bool NameUnnamedFile(int fd, const std::string& folder, const std::string& base,
                     std::uint64_t check, std::string& temp_name) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp_name = folder + FormatTempName({base, RandomTempToken(), check});
    if (::linkat(fd, "", AT_FDCWD, temp_name.c_str(), AT_EMPTY_PATH) == 0) {
      return true;  // (allowed to privileged processes only)
    }
    const std::string proc_name = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc_name.c_str(), AT_FDCWD, temp_name.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      return true;
    }
    error = errno;
  }
  errno = error;
  return false;
}

// Marks the new file `fd` as a save's own for as long as it is open (see temp_files.h).
// Returns a second descriptor of it that holds the lock past the first one's close, or -1
// where the file system has no locks (nothing then tells a running save's file from a
// killed one's but the check, and a save that runs has not its name for long).
int HoldSaveLock(int fd) {
  const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd);
    return -1;
  }
  return lock_fd;
}

// The extended attributes of `source` (the access ACL among them, as
// system.posix_acl_access) given to the open file `fd`, each where the file systems and the
// process's rights allow; those that cannot be kept are left out.
void CopyExtendedAttributes(const std::string& source, int fd) {
  const ssize_t list_size = ::listxattr(source.c_str(), nullptr, 0);
  if (list_size <= 0) return;
  std::string names(static_cast<std::size_t>(list_size), '\0');
  const ssize_t got = ::listxattr(source.c_str(), names.data(), names.size());
  if (got <= 0) return;
  names.resize(static_cast<std::size_t>(got));
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* attribute = names.c_str() + at;
    at += std::strlen(attribute) + 1;
    const ssize_t size = ::getxattr(source.c_str(), attribute, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t read = ::getxattr(source.c_str(), attribute, value.data(), value.size());
    if (read < 0) continue;
    [[maybe_unused]] const int ignored =
        ::fsetxattr(fd, attribute, value.data(), static_cast<std::size_t>(read), 0);
  }
}

// The new file `fd` takes over what the old file `target` had besides its bytes: its group
// (a member of the group may give it one; a shared file stays shared), its owner (only the
// superuser may give that), its permission bits and its extended attributes. Returns 0, or
// the errno when the permission bits cannot be set.
int TakeOverAttributes(int fd, const std::string& target, const struct stat& old_info) {
  struct stat now;
  if (::fstat(fd, &now) == 0) {
    if (now.st_gid != old_info.st_gid) {
      [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old_info.st_gid);
    }
    if (now.st_uid != old_info.st_uid) {
      [[maybe_unused]] const int ignored = ::fchown(fd, old_info.st_uid, static_cast<gid_t>(-1));
    }
  }
  // (After the owner: a change of owner clears the set-user and set-group bits.)
  if (::fchmod(fd, old_info.st_mode & 07777) != 0) return errno;
  CopyExtendedAttributes(target, fd);
  return 0;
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
    throw IoError("Cannot create file " + name + ": " + std::strerror(errno));
  }
  FdCloser closer(fd);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // the writes wait for a slow reader
  }
  if (const int error = WriteAll(fd, name, data); error != 0) {
    throw IoError("Cannot write file " + name + ": " + std::strerror(error));
  }
  if (::close(closer.Release()) != 0) {
    throw IoError("Cannot write file " + name + ": " + std::strerror(errno));
  }
}

// Why ReplaceRegularFile gave up: an unnamed file could be written but not named here (no
// /proc, say), and the caller writes a named one instead.
struct CannotNameUnnamedFile {};

// Writes `data` as a new file beside `target` and renames it over `target` (the regular
// file that `name` names, or the place of a new one). `unnamed`: the new file starts as an
// O_TMPFILE file and gets a temporary name only once complete, with the interrupting signals
// held from the naming until the rename is done; otherwise it is written under that name
// from the start, and the interrupting signals remove it.
void ReplaceRegularFile(const std::string& name, const std::string& target, bool replacing,
                        const struct stat& old_info, std::string_view data, std::uint64_t check,
                        bool unnamed) {
  const std::string folder = FolderOf(target);
  const std::string base = TempBase(target, folder);
  std::string temp_name;
  std::optional<TempFileGuard> guard;
  std::optional<CleanupSignalsHeld> held;
  int fd = -1;
  if (unnamed) {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      unnamed = false;  // a file system (or kernel) without unnamed files
    }
  }
  if (!unnamed) {
    held.emplace();  // a signal that comes before the guard is armed waits for it
    fd = CreateTempFile(folder, base, check, temp_name);
  }
  if (fd < 0) {
    const int error = errno;
    held.reset();
    throw IoError("Cannot create file " + name + ": " + std::strerror(error));
  }
  FdCloser closer(fd);
  FdCloser lock(HoldSaveLock(fd));
  bool named = !unnamed;
  if (named) {
    CallTempNamedHook(temp_name);
    guard.emplace(temp_name);
    held.reset();
  }
  // Every failure from here on removes the new file and leaves the old one as it was.
  auto fail = [&](const std::string& what, int error) {
    if (const int open_fd = closer.Release(); open_fd >= 0) {
      ::close(open_fd);
    }
    if (named) {
      ::unlink(temp_name.c_str());
    }
    throw IoError("Cannot " + what + name + ": " + std::strerror(error));
  };

  if (replacing) {
    if (const int error = TakeOverAttributes(fd, target, old_info); error != 0) {
      fail("create file ", error);
    }
  }
  if (const int error = WriteAll(fd, name, data); error != 0) {
    fail("write file ", error);
  }
  if (::fsync(fd) != 0) {
    fail("write file ", errno);
  }
  if (!named) {
    // The complete file gets its temporary name only now, and the rename follows at once: a
    // signal that comes in between waits until the new file is in place.
    held.emplace();
    named = NameUnnamedFile(fd, folder, base, check, temp_name);
    if (!named) {
      const int error = errno;
      if (error == ENOENT || error == EPERM || error == EACCES || error == EOPNOTSUPP ||
          error == EXDEV || error == ENOTDIR) {
        throw CannotNameUnnamedFile{};
      }
      fail("write file ", error);
    }
    CallTempNamedHook(temp_name);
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
                    std::strerror(error) + "); it is kept as it was");
    }
    fail("create file ", error);
  }
  guard.reset();
  held.reset();
  // Make the new name durable too; a failure here no longer endangers either file.
  const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

}  // namespace

void WriteFileReplacing(const std::string& name, std::string_view data) {
  if (name.empty()) {
    throw IoError(std::string("Cannot create file : ") + std::strerror(ENOENT));
  }
  struct stat old_info;
  const bool exists = ::stat(name.c_str(), &old_info) == 0;
  if (!exists && errno == ENOENT && IsSymbolicLink(name)) {
    // Replacing the link with a file would lose the link; creating what it names is a guess.
    throw IoError("Cannot create file " + name +
                  ": it is a symbolic link to a file that does not exist");
  }
  if (!exists && errno != ENOENT) {
    throw IoError("Cannot create file " + name + ": " + std::strerror(errno));
  }
  if (exists && S_ISDIR(old_info.st_mode)) {
    throw IoError("Cannot create file " + name + ": " + std::strerror(EISDIR));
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
    throw IoError("Cannot create file " + name + ": " + std::strerror(errno));
  }
  RemoveStaleTemporaries(FolderOf(target));
  const std::uint64_t check = ContentCheckOf(data);
  try {
    ReplaceRegularFile(name, target, exists, old_info, data, check, unnamed_files_allowed.load());
  } catch (const CannotNameUnnamedFile&) {
    ReplaceRegularFile(name, target, exists, old_info, data, check, /*unnamed=*/false);
  }
}

void SetUnnamedTempFilesForTesting(bool allowed) { unnamed_files_allowed.store(allowed); }

void SetReplaceFaultHookForTesting(ReplaceFaultHook hook) { replace_fault_hook.store(hook); }

void SetWriteFaultHookForTesting(WriteFaultHook hook) { write_fault_hook.store(hook); }

void SetTempNamedHookForTesting(TempNamedHook hook) { temp_named_hook.store(hook); }

}  // namespace tessellon::platform
