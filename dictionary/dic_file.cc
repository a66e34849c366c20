// The form test, the name test of a save, and the compressed form's bytes. The readers are
// compressed_reader.cc and text_reader.cc.

#include "dictionary/dic_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/text_lines.h"

namespace tessellon::dictionary {

bool IsCompressedForm(std::string_view data) {
  // A UTF-8 byte-order mark before a plain text is no part of it (as Dic.ini's reader takes
  // it): its first byte 0xEF would be a flag byte of count 15, which no first entry has.
  data = platform::WithoutByteOrderMark(data);
  // Blank lines are made of CR and LF only; the first other byte begins the first line that
  // is not empty. A byte 26 there ends the text: no line at all, plain text.
  const std::size_t first = data.find_first_not_of("\r\n");
  return first != std::string_view::npos && (static_cast<unsigned char>(data[first]) & 0x80);
}

bool IsPlainWordListName(std::string_view name) {
  return platform::LowerAscii(platform::ExtractFileExt(name)) == ".txt";
}

std::string CompressedFileBytes(const platform::CompactStringList& entries) {
  std::string data;
  data.reserve(entries.DataBytes() + 2 * entries.Count());
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    data.append(entries[i]);
    data.append("\r\n");
  }
  return data;
}

bool IsAllZeroBytes(std::string_view data) {
  return !data.empty() && data[0] == '\0' &&
         std::memcmp(data.data(), data.data() + 1, data.size() - 1) == 0;
}

std::string ZeroBytesMessage(const std::string& name, std::size_t size) {
  return "Dictionary file " + name + " holds no words: its " + std::to_string(size) +
         " bytes are all zero";
}

}  // namespace tessellon::dictionary
