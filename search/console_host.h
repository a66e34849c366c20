#ifndef TESSELLON_SEARCH_CONSOLE_HOST_H_
#define TESSELLON_SEARCH_CONSOLE_HOST_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "search/search_host.h"
#include "search/square_search.h"

namespace tessellon::search {

// The terminal's character encoding, as the locale gives it (LC_CTYPE), and the way between
// it and the program's words, which hold one byte per character: Latin-1.
//   - UTF-8: decoded and encoded by hand; U+0080..U+00FF take two bytes.
//   - the C and POSIX locales: bytes are taken and printed as they are (8-bit clean).
//   - any other encoding: through mbrtowc / wcrtomb (glibc's wide characters are Unicode).
class TerminalEncoding {
 public:
  enum class Decoded { kOk, kInvalid, kBeyondLatin1 };

  // REQUIRES: setlocale(LC_ALL, "") (or another setlocale) has run.
  static TerminalEncoding FromLocale();
  static TerminalEncoding Utf8();
  static TerminalEncoding Bytes();

  // Decodes `text` into `latin1`, one byte per character. kInvalid: the bytes are no valid
  // text in this encoding; kBeyondLatin1: a character lies above U+00FF.
  Decoded Decode(std::string_view text, std::string& latin1) const;
  // Appends `latin1` to `out` in this encoding; a character it cannot show becomes '?'.
  void Encode(std::string_view latin1, std::string& out) const;

 private:
  enum class Kind { kUtf8, kBytes, kLocale };
  explicit TerminalEncoding(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::array<std::string, 128> upper_half_;  // kLocale: the bytes of U+0080..U+00FF
};

// Thrown by ConsoleHost when the reader of its output has gone (a closed pipe): the tool then
// ends quietly.
class OutputClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "output closed"; }
};

// The search host of the command-line tool. The edit box's text is the word given; the memo
// is a file descriptor that receives each line and a line feed, in the terminal's encoding,
// through a large buffer (written when full and by Flush, never per line); the cursor and the
// stop panel do nothing; a yield turns a stop request (the flag that the tool's SIGINT
// handler sets) into StopPanelClick.
class ConsoleHost : public SearchHost {
 public:
  ConsoleHost(SquareSearch& search, std::string first_word, int fd, TerminalEncoding encoding,
              const std::atomic<bool>* stop_requested);

  std::string EditText() override { return first_word_; }
  void ClearMemo() override {}
  void AppendLine(std::string_view line) override;
  void SetBusyCursor(bool) override {}
  void ShowStopPanel(bool) override {}
  void Yield() override;
  std::int64_t NowMilliseconds() override { return SystemNowMilliseconds(); }

  // Writes out what is buffered. Throws OutputClosed on a closed pipe (EPIPE; SIGPIPE must be
  // ignored) and platform::IoError on any other write error.
  void Flush();

 private:
  static constexpr std::size_t kBufferBytes = 1 << 20;

  SquareSearch& search_;
  std::string first_word_;
  int fd_;
  TerminalEncoding encoding_;
  const std::atomic<bool>* stop_requested_;
  std::string buffer_;
};

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_CONSOLE_HOST_H_
