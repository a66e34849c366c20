#ifndef TESSELLON_PLATFORM_ASCII_H_
#define TESSELLON_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

namespace tessellon::platform {

// The program's one notion of a letter and of letter case: the 26 ASCII letters, in either
// case, whatever the locale. The C library's tests (std::tolower, std::isalpha, ...) follow
// the process locale, which both programs take from the environment: in a Turkish locale
// 'I' does not lower to 'i', and under a Latin-9 locale bytes above 0x7F count as letters.
// Nothing here looks at the locale.

inline constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
inline constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

// Lowers the 26 ASCII capitals only; every other byte stays as it is (names, extensions and
// answers are compared this way, whatever the locale).
inline constexpr char LowerAscii(char c) {
  return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Raises the 26 ASCII small letters only; every other byte stays as it is.
inline constexpr char UpperAscii(char c) {
  return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

inline std::string UpperAscii(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) c = UpperAscii(c);
  return raised;
}

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_ASCII_H_
