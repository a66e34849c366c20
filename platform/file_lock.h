#ifndef TESSELLON_PLATFORM_FILE_LOCK_H_
#define TESSELLON_PLATFORM_FILE_LOCK_H_

// An advisory lock on a file that is replaced by rename: every read-modify-write of a file
// (a dictionary edit, a save over a file, the write-back of Dic.ini) takes it for the time from
// its read to its rename, so that two of them one after the other each see what the one
// before wrote, and none is lost.
//
// The lock is flock(2)'s exclusive lock on the file itself, the same lock that flock(1) takes
// (`flock d.Dic tessellon-dict add d.Dic word` waits for it too). A replace gives the name a
// new file: a process that waited on the old one finds, once it holds it, that the name leads
// elsewhere, and locks the new file instead, so it reads what the holder wrote. Nothing is
// left on disk.
//
// On a file system that has no such locks (flock fails with ENOLCK, ENOTSUP or EINVAL: some
// network and FUSE file systems), the lock is not held and held() says so; the caller goes on
// without it, as every program that writes there does.

#include <chrono>
#include <string>

namespace tessellon::platform {

// How long a lock is waited for before the operation gives up.
inline constexpr std::chrono::milliseconds kFileLockWait{3000};

class FileLock {
 public:
  // Locks the file `name`, waiting up to `wait` for another holder. A name that leads to no
  // regular file gives a lock that holds nothing (a new file has nothing to lose yet, and a
  // device is never replaced: held() false, exists() false). Throws IoError "Cannot lock NAME:
  // another program has held it for N seconds; nothing was changed" after the wait, or with the
  // system's reason when the file cannot be opened.
  explicit FileLock(const std::string& name, std::chrono::milliseconds wait = kFileLockWait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  bool exists() const { return exists_; }
  // True when the file is there but its file system takes no locks.
  bool unsupported() const { return exists_ && fd_ < 0; }

  // Test switch: every lock behaves as on a file system without locks.
  static void SetUnsupportedForTesting(bool unsupported);

 private:
  int fd_ = -1;
  bool exists_ = false;
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FILE_LOCK_H_
