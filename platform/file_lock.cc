#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/io_error.h"

namespace tessellon::platform {
namespace {

std::atomic<bool> unsupported_for_testing{false};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool LocksUnsupported(int error) {
  return error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL ||
         error == ENOSYS;
}

std::string Seconds(std::chrono::milliseconds wait) {
  const auto tenths = (wait.count() + 50) / 100;
  std::string seconds = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    seconds += '.';
    seconds += std::to_string(tenths % 10);
  }
  return seconds;
}

}  // namespace

void FileLock::SetUnsupportedForTesting(bool unsupported) {
  unsupported_for_testing.store(unsupported);
}

FileLock::FileLock(const std::string& name, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Read-only is enough for flock; O_NONBLOCK keeps a FIFO from holding the open.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) {
        return;  // nothing to lock
      }
      throw IoError("Cannot lock " + name + ": " + std::strerror(errno));
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);  // a device or a FIFO is written into, never replaced: nothing to lock
      return;
    }
    exists_ = true;
    if (unsupported_for_testing.load()) {
      ::close(fd);
      return;
    }
    auto pause = std::chrono::milliseconds(2);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) {
        continue;
      }
      if (error != EWOULDBLOCK) {
        ::close(fd);
        if (LocksUnsupported(error)) {
          return;
        }
        throw IoError("Cannot lock " + name + ": " + std::strerror(error));
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        throw IoError("Cannot lock " + name + ": another program has held it for " + Seconds(wait) +
                      " seconds; nothing was changed");
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    // Held: but while this waited, the holder may have replaced the file. The name must
    // still lead to the file locked, else the new file is locked instead.
    struct stat locked;
    struct stat named;
    if (::fstat(fd, &locked) == 0 && ::stat(name.c_str(), &named) == 0 && SameFile(locked, named)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
    exists_ = false;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

}  // namespace tessellon::platform
