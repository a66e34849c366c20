/*
 * Makes outside text fit to print by rewriting bytes as visible escapes. ShownText walks the text
 * one character at a time, asking the locale once whether a character is a UTF-8 sequence or a
 * single byte, and stops at a limit. WithoutControls goes byte by byte, with neither decoding nor
 * a limit.
 */
#include "platform/shown_text.h"

#include <langinfo.h>

#include <cstdint>
#include <cstring>

namespace tessellon::platform {
namespace {

void AppendEscaped(unsigned char byte, std::string& out) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

bool IsControl(unsigned char byte) { return byte < 32 || byte == 127; }

// The length of the valid UTF-8 sequence at the start of `text` (1 to 4), or 0.
std::size_t Utf8Length(std::string_view text, std::uint32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  if (first < 0x80) {
    code = first;
    return 1;
  }
  // C0 and C1 are left out because they could only begin overlong forms: C1 BF would give 0x7F.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Refuses overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that needs three bytes.
  const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Whether the terminal's characters are UTF-8 (the locale's); else they are single bytes.
bool Utf8Terminal() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

}  // namespace

std::string ShownText(std::string_view text, std::size_t most) {
  const bool utf8 = Utf8Terminal();
  std::string out;
  std::size_t shown = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Tested only while text remains, so exactly `most` characters get no dots. An escaped
    // character counts once, though \x1b fills four columns.
    if (shown == most) {
      out += "...";
      break;
    }
    std::uint32_t code = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8 ? Utf8Length(text.substr(at), code) : 1;
    // A zero length is tested first, since `code` may then hold a half-decoded value. U+0085 is
    // valid but a control, so both its bytes are escaped: \xc2\x85.
    if (length == 0 || code < 32 || (code >= 127 && code < 0xA0)) {
      // A control character's bytes, or a byte that begins no character.
      for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i) {
        AppendEscaped(static_cast<unsigned char>(text[at + i]), out);
      }
      at += std::max<std::size_t>(length, 1);
    } else if (code == '\\') {
      out += "\\\\";
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
    ++shown;
  }
  return out;
}

std::string WithoutControls(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (const char c : message) {
    // Bytes from 128 up pass unchanged, which keeps multi-byte letters whole.
    if (IsControl(static_cast<unsigned char>(c))) {
      AppendEscaped(static_cast<unsigned char>(c), out);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tessellon::platform
