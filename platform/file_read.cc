#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/fd_closer.h"
#include "platform/io_error.h"

namespace tessellon::platform {
namespace {

std::atomic<ReadHook> read_hook{nullptr};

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
      throw IoError("Cannot read file " + name + ": " + std::strerror(errno));
    }
    if (got == 0) {
      break;
    }
    used += static_cast<std::size_t>(got);
  }
  return used;
}

// `room`: the room to read into first for the file's size (and one byte more, to see its end).
template <typename Buffer>
Buffer ReadWhole(const std::string& name, std::size_t (*room)(std::size_t)) {
  if (const ReadHook hook = read_hook.load(); hook != nullptr) {
    hook(name);
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw IoError("Cannot open file " + name + ": " + std::strerror(errno));
  }
  FdCloser closer(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    throw IoError("Cannot read file " + name + ": " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    throw IoError("Cannot open file " + name + ": " + std::strerror(EISDIR));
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
    throw IoError("Cannot open file " + name + ": " + std::strerror(errno));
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
    throw IoError("Cannot open file " + name + ": " + std::strerror(errno));
  }
  FdCloser closer(fd);
  if (::fstat(fd, &info) != 0) {
    throw IoError("Cannot read file " + name + ": " + std::strerror(errno));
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

void SetReadHookForTesting(ReadHook hook) { read_hook.store(hook); }

}  // namespace tessellon::platform
