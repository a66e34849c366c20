#ifndef TESSELLON_PLATFORM_FD_CLOSER_H_
#define TESSELLON_PLATFORM_FD_CLOSER_H_

#include <unistd.h>

namespace tessellon::platform {

// Closes a file descriptor when it goes out of scope, unless released.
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

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FD_CLOSER_H_
