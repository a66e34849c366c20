/*
 * Owns a memfd descriptor from construction to destruction and reads the file back through it.
 */
#include "tests/support/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessellon::testing {

MemoryFile::MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
  if (fd_ < 0) {
    std::fprintf(stderr, "memfd_create: %s\n", std::strerror(errno));
    std::abort();
  }
}

MemoryFile::~MemoryFile() { ::close(fd_); }

std::string MemoryFile::Contents() const {
  std::string text;
  char buffer[1 << 16];
  off_t at = 0;
  // pread takes its own offset, so reading does not move the one at which writers continue.
  for (ssize_t got; (got = ::pread(fd_, buffer, sizeof buffer, at)) != 0; at += got) {
    if (got < 0) {
      if (errno == EINTR) {
        // Zeroed because `continue` still runs `at += got`, which would otherwise step back by
        // one.
        got = 0;
        continue;
      }
      std::fprintf(stderr, "reading a memory file: %s\n", std::strerror(errno));
      std::abort();
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace tessellon::testing
