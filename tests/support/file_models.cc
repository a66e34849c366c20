/*
 * Splits compressed data into lines and plain text into a set of lowercase words, each in one pass
 * over the bytes.
 */
#include "tests/support/file_models.h"

namespace tessellon::testing {

std::vector<std::string_view> CompressedFileLines(std::string_view data) {
  // Without a byte 0, find gives npos and substr keeps the whole view.
  data = data.substr(0, data.find('\0'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\n' || data[i] == '\r') {
      lines.push_back(data.substr(start, i - start));
      // The LF of a pair is skipped, or "a\r\nb" would give an empty line between a and b.
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
        ++i;
      }
      start = i + 1;
    }
  }
  if (start < data.size()) {
    lines.push_back(data.substr(start));
  }
  return lines;
}

std::set<std::string> PlainTextWords(std::string_view text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == 26) {
      break;
    }
    if (c == '\r') {
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += static_cast<char>(c | 0x20);
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  // The text can end, or stop at a byte 26, inside a word.
  if (!word.empty()) {
    words.insert(word);
  }
  return words;
}

}  // namespace tessellon::testing
