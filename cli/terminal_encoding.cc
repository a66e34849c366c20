/*
 * Converts text between the terminal's encoding and Latin-1, where each character is one byte.
 * FromLocale chooses by the locale's codeset: UTF-8 is worked out here, ASCII passes bytes
 * through, and other codesets go through the C library. The program's locale has to be set before
 * FromLocale is called. It must also stay the same afterwards, since decoding consults the locale
 * at each call while encoding uses the table that FromLocale filled.
 */
#include "cli/terminal_encoding.h"

#include <langinfo.h>

#include <climits>
#include <cwchar>

namespace tessellon::cli {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The number of bytes of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could begin only overlong forms of ASCII, and bytes above 0xF4 would lead past
  // U+10FFFF, so they begin no sequence; nor do continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Characters past U+00FF are left out of latin1 and the scan goes on, so a malformed sequence
// later still gives kInvalid. On kInvalid, latin1 keeps what was added before the fault.
TerminalEncoding::Decoded DecodeUtf8(std::string_view text, std::string& latin1) {
  bool beyond = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 0 || i + length > text.size()) return TerminalEncoding::Decoded::kInvalid;
    for (std::size_t j = 1; j < length; ++j) {
      if (!IsContinuation(static_cast<unsigned char>(text[i + j]))) {
        return TerminalEncoding::Decoded::kInvalid;
      }
    }
    if (length == 1) {
      latin1 += static_cast<char>(lead);
    } else if (length == 2 && lead <= 0xC3) {
      // The leads 0xC2 and 0xC3 cover U+0080 to U+00FF: for C3 A9, 3 << 6 is 0xC0, and with 0x29
      // that makes 0xE9.
      latin1 += static_cast<char>(((lead & 0x1F) << 6) |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3F));
    } else {
      beyond = true;
    }
    i += length;
  }
  return beyond ? TerminalEncoding::Decoded::kBeyondLatin1 : TerminalEncoding::Decoded::kOk;
}

TerminalEncoding::Decoded DecodeWithLocale(std::string_view text, std::string& latin1) {
  std::mbstate_t state{};
  bool beyond = false;
  for (std::size_t i = 0; i < text.size();) {
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
    // mbrtowc returns -1 for a malformed sequence and -2 for one cut off by the end of the text.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      return TerminalEncoding::Decoded::kInvalid;
    }
    if (static_cast<unsigned long>(wide) > 0xFF) {
      beyond = true;
    } else {
      latin1 += static_cast<char>(wide);
    }
    i += used == 0 ? 1 : used;  // 0: an embedded NUL, one byte
  }
  return beyond ? TerminalEncoding::Decoded::kBeyondLatin1 : TerminalEncoding::Decoded::kOk;
}

}  // namespace

TerminalEncoding TerminalEncoding::FromLocale() {
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset == "UTF-8" || codeset == "utf8") return Utf8();
  if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII") {
    return Bytes();
  }
  TerminalEncoding encoding(Kind::kLocale);
  for (int c = 0x80; c <= 0xFF; ++c) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    // A character that the codeset lacks is shown as "?". The state is new for each character, so
    // a failed conversion does not affect the next.
    encoding.upper_half_[c - 0x80] =
        length == static_cast<std::size_t>(-1) ? std::string("?") : std::string(bytes, length);
  }
  return encoding;
}

TerminalEncoding TerminalEncoding::Utf8() { return TerminalEncoding(Kind::kUtf8); }
TerminalEncoding TerminalEncoding::Bytes() { return TerminalEncoding(Kind::kBytes); }

TerminalEncoding::Decoded TerminalEncoding::Decode(std::string_view text,
                                                   std::string& latin1) const {
  switch (kind_) {
    case Kind::kUtf8:
      return DecodeUtf8(text, latin1);
    case Kind::kLocale:
      return DecodeWithLocale(text, latin1);
    case Kind::kBytes:
      break;
  }
  latin1.append(text);
  return Decoded::kOk;
}

void TerminalEncoding::Encode(std::string_view latin1, std::string& out) const {
  if (kind_ == Kind::kBytes) {
    out.append(latin1);
    return;
  }
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (kind_ == Kind::kUtf8) {
      // Two bytes are enough for any Latin-1 character from 0x80 up: 0xE9 gives C3 and A9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      out += upper_half_[byte - 0x80];
    }
  }
}

}  // namespace tessellon::cli
