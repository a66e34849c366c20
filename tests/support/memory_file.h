#ifndef TESSELLON_TESTS_SUPPORT_MEMORY_FILE_H_
#define TESSELLON_TESTS_SUPPORT_MEMORY_FILE_H_

#include <string>

namespace tessellon::testing {

// An anonymous file in memory (memfd_create), for output that is written to a file
// descriptor: hand fd() to the writer, then read what it wrote with Contents(). The file goes
// with the object. Aborts with a message when no such file can be made.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name = "tessellon-capture");
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return fd_; }
  // Everything written so far, from the first byte.
  std::string Contents() const;

 private:
  int fd_;
};

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_MEMORY_FILE_H_
