#include "platform/text_lines.h"

#include <cstring>
#include <string>

namespace tessellon::platform {

TextLineReader::TextLineReader(std::string_view text) : text_(text) {
  // A Ctrl-Z ends the text; nothing after it is read. (An empty view may hold no pointer,
  // which memchr must not be given.)
  if (const void* end = text_.empty() ? nullptr : std::memchr(text_.data(), 26, text_.size())) {
    text_ = text_.substr(0, static_cast<std::size_t>(static_cast<const char*>(end) - text_.data()));
  }
}

bool TextLineReader::AtEnd() const { return pos_ >= text_.size(); }

bool TextLineReader::ReadLine(std::string& line) {
  if (AtEnd()) {
    return false;
  }
  const char* begin = text_.data() + pos_;
  const std::size_t rest = text_.size() - pos_;
  const void* feed = std::memchr(begin, '\n', rest);
  const std::size_t length =
      feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) : rest;
  pos_ += feed != nullptr ? length + 1 : length;

  // Every carriage return inside the line is dropped: the one before the line feed belongs to
  // the line break, and a lone one is dropped by the rule.
  if (std::memchr(begin, '\r', length) == nullptr) {
    line.assign(begin, length);
    return true;
  }
  line.clear();
  const char* const end = begin + length;
  while (begin < end) {
    const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(end - begin));
    const char* stop = cr != nullptr ? static_cast<const char*>(cr) : end;
    line.append(begin, stop);
    begin = stop + (cr != nullptr ? 1 : 0);
  }
  return true;
}

}  // namespace tessellon::platform
