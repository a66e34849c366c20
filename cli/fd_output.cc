#include "cli/fd_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io_error.h"

namespace tessellon::cli {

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
    // Large pieces go out as they are, without a copy into the buffer.
    Flush();
    WriteOut(bytes.data(), bytes.size());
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
  // Emptied however the write ends: after an error nothing is written twice.
  struct Empty {
    std::string& buffer;
    ~Empty() { buffer.clear(); }
  } empty{buffer_};
  WriteOut(buffer_.data(), buffer_.size());
}

void FdOutput::WriteOut(const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd_, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw OutputClosed();
      throw platform::IoError(std::string("Cannot write the output: ") + std::strerror(errno));
    }
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace tessellon::cli
