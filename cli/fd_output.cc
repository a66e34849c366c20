#include "cli/fd_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/io_error.h"

namespace tessellon::cli {

namespace {

// The buffer is emptied however its write ends: after an error nothing is written twice.
struct EmptiedAtEnd {
  std::string& buffer;
  ~EmptiedAtEnd() { buffer.clear(); }
};

}  // namespace

FdOutput::FdOutput(int fd, TerminalEncoding encoding)
    : FdOutput(fd, std::move(encoding), fd >= 0 && isatty(fd) == 1) {}

FdOutput::FdOutput(int fd, TerminalEncoding encoding, bool immediate)
    : fd_(fd), encoding_(std::move(encoding)), immediate_(immediate) {
  buffer_.reserve(kBufferBytes + 4096);
#ifdef F_SETPIPE_SZ
  // Into a pipe, a larger pipe buffer halves the switches between writer and reader; where
  // the system refuses, the pipe stays as it is.
  struct stat info {};
  if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISFIFO(info.st_mode)) {
    fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
  }
#endif
}

void FdOutput::Came() {
  if (buffer_.empty()) oldest_ = std::chrono::steady_clock::now();
}

void FdOutput::Write(std::string_view bytes) {
  if (bytes.empty()) {
    Tick();
    return;
  }
  if (plain_ && bytes.size() >= kDirectBytes) {
    // Large pieces go out as they are, without a copy into the buffer, in one write with
    // what the buffer holds.
    const EmptiedAtEnd emptied{buffer_};
    WriteOut(buffer_, bytes);
    return;
  }
  Came();
  if (plain_) {
    buffer_.append(bytes);
  } else {
    encoding_.Encode(bytes, buffer_);
  }
  if (buffer_.size() >= kBufferBytes || immediate_) {
    Flush();
  } else {
    Tick();
  }
}

void FdOutput::AppendLine(std::string_view line) {
  Came();
  encoding_.Encode(line, buffer_);
  buffer_ += '\n';
  if (buffer_.size() >= kBufferBytes) Flush();
}

void FdOutput::Tick() {
  if (buffer_.empty()) return;
  if (immediate_ || std::chrono::steady_clock::now() - oldest_ >= kMostDelay) Flush();
}

void FdOutput::Flush() {
  const EmptiedAtEnd emptied{buffer_};
  WriteOut(buffer_, {});
}

void FdOutput::WriteOut(std::string_view first, std::string_view second) {
  iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                    {const_cast<char*>(second.data()), second.size()}};
  iovec* part = parts;
  int count = 2;
  for (;;) {
    while (count > 0 && part->iov_len == 0) {
      ++part;
      --count;
    }
    if (count == 0) return;
    const ssize_t n = ::writev(fd_, part, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw OutputClosed();
      throw platform::IoError(std::string("Cannot write the output: ") + std::strerror(errno));
    }
    // Past what was written (a pipe or a signal may take less than all).
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t taken = std::min(left, part->iov_len);
      part->iov_base = static_cast<char*>(part->iov_base) + taken;
      part->iov_len -= taken;
      left -= taken;
      if (part->iov_len == 0 && left > 0) {
        ++part;
        --count;
      }
    }
  }
}

}  // namespace tessellon::cli
