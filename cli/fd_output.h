#ifndef TESSELLON_CLI_FD_OUTPUT_H_
#define TESSELLON_CLI_FD_OUTPUT_H_

#include <chrono>
#include <exception>
#include <string>
#include <string_view>

#include "cli/terminal_encoding.h"
#include "search/bulk_search.h"

namespace tessellon::cli {

// Thrown when the reader of the output has gone (a closed pipe): the tool then ends quietly.
class OutputClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "output closed"; }
};

// The tool's standard output: bytes to a file descriptor through a large buffer, the words'
// bytes (Latin-1) turned into the terminal's encoding on the way unless SetPlain(true) says
// none is 128 or above. What is written reaches the file descriptor when the buffer is full,
// at the latest about half a second after it came (looked at on each Write and Tick), and on
// a terminal at once: so a long run shows its squares as it finds them, while bulk output
// still goes out in large writes.
class FdOutput final : public search::BulkSink {
 public:
  // `immediate`: write every piece at once (for a terminal). By default, when fd is one.
  FdOutput(int fd, TerminalEncoding encoding);
  FdOutput(int fd, TerminalEncoding encoding, bool immediate);

  bool immediate() const { return immediate_; }
  void SetPlain(bool plain) override { plain_ = plain; }
  void Write(std::string_view bytes) override;
  // One line and a line feed; no look at the clock (call Tick now and then).
  void AppendLine(std::string_view line);
  // Writes out what has waited long enough.
  void Tick();
  // Writes out everything. Throws OutputClosed on a closed pipe (EPIPE; SIGPIPE must be
  // ignored) and platform::IoError on any other write error; the failed bytes are dropped.
  void Flush();

  static constexpr std::chrono::milliseconds kMostDelay{500};

 private:
  // Pieces of at least kDirectBytes (the bulk runs' pieces, 256 KiB, and most tasks' last
  // pieces) go out without a copy; smaller ones gather in the buffer.
  static constexpr std::size_t kBufferBytes = 1 << 22;
  static constexpr std::size_t kDirectBytes = 1 << 16;
  // Writes first, then second, in as few writes as the file descriptor takes.
  void WriteOut(std::string_view first, std::string_view second);
  void Came();

  int fd_;
  TerminalEncoding encoding_;
  bool immediate_;
  bool plain_ = false;
  std::string buffer_;
  std::chrono::steady_clock::time_point oldest_{};  // when the oldest buffered byte came
};

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_FD_OUTPUT_H_
