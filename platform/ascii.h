#ifndef TESSELLON_PLATFORM_ASCII_H_
#define TESSELLON_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

namespace tessellon::platform {

// Lowers the 26 ASCII capitals only; every other byte stays as it is (names, extensions and
// answers are compared this way, whatever the locale).
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_ASCII_H_
