#ifndef TESSELLON_CLI_TERMINAL_ENCODING_H_
#define TESSELLON_CLI_TERMINAL_ENCODING_H_

#include <array>
#include <string>
#include <string_view>

namespace tessellon::cli {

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
  // True for the C and POSIX locales, whose characters are the bytes as they are.
  bool bytes() const { return kind_ == Kind::kBytes; }
  // Appends `latin1` to `out` in this encoding; a character it cannot show becomes '?'.
  void Encode(std::string_view latin1, std::string& out) const;

 private:
  enum class Kind { kUtf8, kBytes, kLocale };
  explicit TerminalEncoding(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::array<std::string, 128> upper_half_;  // kLocale: the bytes of U+0080..U+00FF
};

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_TERMINAL_ENCODING_H_
