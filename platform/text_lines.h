#ifndef TESSELLON_PLATFORM_TEXT_LINES_H_
#define TESSELLON_PLATFORM_TEXT_LINES_H_

#include <cstddef>
#include <string_view>

namespace tessellon::platform {

// A UTF-8 byte-order mark, which some editors write at the start of a text file. It is no
// part of the first line: readers of text pass over it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `content` without a byte-order mark at its start.
inline std::string_view WithoutByteOrderMark(std::string_view content) {
  if (content.starts_with(kByteOrderMark)) {
    content.remove_prefix(kByteOrderMark.size());
  }
  return content;
}

// Splits text by the plain-text rules of the dictionary's word files:
// - a line ends at a line feed, with or without a carriage return before it;
// - a carriage return that is not followed by a line feed is dropped from the line;
// - a byte 26 (Ctrl-Z) ends the text: nothing after it is read;
// - a line break at the very end of the text does not start another (empty) line.
// The reader works on bytes that the caller keeps alive (for example ReadWholeFile's result).
class TextLineReader {
 public:
  explicit TextLineReader(std::string_view text);

  // Delivers the next line into `line`, overwriting what it held (its buffer is reused);
  // false at the end of the text.
  bool ReadLine(std::string& line);
  bool AtEnd() const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Splits the bytes of a compressed dictionary file into lines: at CR LF, at a lone LF and at
// a lone CR; a byte 0 ends the data; a line break at the very end adds no empty line. Empty
// lines inside the data are delivered (as empty views) so that the caller can judge them.
// Calls `emit(std::string_view line)` for each line in order.
template <typename Emit>
void SplitCompressedLines(std::string_view data, Emit&& emit) {
  std::size_t start = 0;
  std::size_t i = 0;
  const std::size_t n = data.size();
  while (i < n) {
    // Every byte that ends a line or the data is 13 or below; bytes of sound entries never are.
    if (static_cast<unsigned char>(data[i]) > '\r') {
      ++i;
      continue;
    }
    const char c = data[i];
    if (c == '\0') {
      break;
    }
    if (c == '\n' || c == '\r') {
      emit(data.substr(start, i - start));
      if (c == '\r' && i + 1 < n && data[i + 1] == '\n') {
        ++i;
      }
      ++i;
      start = i;
      continue;
    }
    ++i;
  }
  if (i > start) {
    emit(data.substr(start, i - start));
  }
}

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_TEXT_LINES_H_
