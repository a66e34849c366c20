#include "platform/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "platform/text_lines.h"

namespace tessellon::platform {
namespace {

// A value is read up to this many characters (a read buffer of 2048 with its final zero).
constexpr std::size_t kMaxValueLength = 2047;

// A byte-order mark (text_lines.h) is passed over by reading, and a rewrite keeps it where it
// was.

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && IsBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasEnclosingQuotes(std::string_view s) {
  return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

// One line of the file: its text without the line break, and the break itself ("\r\n", "\n",
// or "" for a last line without one).
struct Line {
  std::string_view text;
  std::string_view ending;
};

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // entry value, trimmed, quotes still on
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t feed = content.find('\n', start);
    if (feed == std::string_view::npos) {
      // A carriage return that ends the file ends its last line, as one before a line feed
      // does; it is no part of the line (a rewrite that adds lines after it completes it).
      std::string_view text = content.substr(start);
      std::string_view ending;
      if (text.back() == '\r') {
        ending = text.substr(text.size() - 1);
        text.remove_suffix(1);
      }
      lines.push_back({text, ending});
      break;
    }
    std::size_t end = feed;
    if (end > start && content[end - 1] == '\r') {
      --end;
    }
    lines.push_back({content.substr(start, end - start), content.substr(end, feed + 1 - end)});
    start = feed + 1;
  }
  return lines;
}

ParsedLine Parse(std::string_view text) {
  ParsedLine parsed;
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed.front() == ';') {
    return parsed;  // blank line or comment
  }
  if (trimmed.front() == '[') {
    std::string_view name = trimmed.substr(1);
    const std::size_t close = name.find(']');
    if (close != std::string_view::npos) {
      name = name.substr(0, close);
    }
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(name);
    return parsed;
  }
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) {
    return parsed;
  }
  parsed.kind = LineKind::kEntry;
  parsed.name = Trim(trimmed.substr(0, equals));
  parsed.value = Trim(trimmed.substr(equals + 1));
  return parsed;
}

// Where a key stands in the file: the index of the first section of that name, and of the
// first entry of that key inside it.
struct Place {
  std::optional<std::size_t> section;
  std::optional<std::size_t> entry;
  std::size_t last_line_of_section = 0;  // last line that is not blank, to append after
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  // Blanks around the asked names are ignored as they are around the names in the file.
  section = Trim(section);
  key = Trim(key);
  Place place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine parsed = Parse(lines[i].text);
    if (!place.section.has_value()) {
      if (parsed.kind == LineKind::kSection && SameName(parsed.name, section)) {
        place.section = i;
        place.last_line_of_section = i;
      }
      continue;
    }
    if (parsed.kind == LineKind::kSection) {
      break;  // the section ends at the next one
    }
    if (!Trim(lines[i].text).empty()) {
      place.last_line_of_section = i;
    }
    if (parsed.kind == LineKind::kEntry && !place.entry.has_value() && SameName(parsed.name, key)) {
      place.entry = i;
    }
  }
  return place;
}

// The file's bytes for reading its entries: nothing when it is missing, no regular file (a
// FIFO, /dev/zero: never read, never waited for), larger than kMaxIniFileBytes, or unreadable.
std::optional<std::string> ReadForEntries(const std::string& path) {
  std::string content;
  try {
    if (ReadSmallRegularFile(path, kMaxIniFileBytes, content) == SmallFileRead::kRead) {
      return content;
    }
  } catch (const IoError&) {
  }
  return std::nullopt;
}

// Reads the file for a rewrite; a missing file has no lines, and neither has one that is no
// regular file (the new lines are written into it as a stream). Anything else that keeps the
// file from being read (no permission, a file that vanished or is too large to be a profile)
// would lose its contents, so it stops the write.
std::optional<std::string> ReadForRewrite(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    return std::string();
  }
  std::string content;
  try {
    switch (ReadSmallRegularFile(path, kMaxIniFileBytes, content)) {
      case SmallFileRead::kRead:
        return content;
      case SmallFileRead::kNotRegularFile:
        return std::string();
      case SmallFileRead::kMissing:
      case SmallFileRead::kTooLarge:
        break;
    }
  } catch (const IoError&) {
  }
  return std::nullopt;
}

// The value of `key` in `section` of `content`, or `default_value`.
std::string ValueIn(std::string_view content, const std::string& section, const std::string& key,
                    const std::string& default_value) {
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(content));
  const Place place = Find(lines, section, key);
  if (!place.entry.has_value()) {
    return default_value;
  }
  std::string_view value = Parse(lines[*place.entry].text).value;
  if (HasEnclosingQuotes(value)) {
    value = value.substr(1, value.size() - 2);
  }
  // The value ends at a byte 0, as the zero-terminated text of the read buffer does: no file
  // name holds one, so what follows it would name nothing.
  value = value.substr(0, std::min(value.find('\0'), kMaxValueLength));
  return std::string(value);
}

// The line break that a line needs when more lines follow it: the file's own for a last line
// without one, CR LF for a last line ended by a carriage return alone.
std::string_view FollowedBreak(std::string_view ending, std::string_view eol) {
  if (ending.empty()) {
    return eol;
  }
  return ending == "\r" ? "\r\n" : ending;
}

bool HasLineBreakOrZero(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The value as written: quoted when reading would otherwise drop its outer blanks or quotes.
std::string EncodeValue(const std::string& value) {
  if (value.empty()) {
    return value;
  }
  if (IsBlank(value.front()) || IsBlank(value.back()) || HasEnclosingQuotes(value)) {
    return '"' + value + '"';
  }
  return value;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& default_value) const {
  const std::optional<std::string> content = ReadForEntries(path_);
  // A file that cannot be read has no entries.
  return content.has_value() ? ValueIn(*content, section, key, default_value) : default_value;
}

IniFileSnapshot::IniFileSnapshot(std::string path)
    : path_(std::move(path)), content_(ReadForEntries(path_)) {}

std::string IniFileSnapshot::ReadString(const std::string& section, const std::string& key,
                                        const std::string& default_value) const {
  return content_.has_value() ? ValueIn(*content_, section, key, default_value) : default_value;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  const IoError failure("Unable to write to " + path_);
  // Names and values that the file's lines cannot hold are refused rather than written so
  // that they would read back differently or break other lines.
  const std::string_view trimmed_key = Trim(key);
  if (HasLineBreakOrZero(section) || section.find(']') != std::string::npos ||
      HasLineBreakOrZero(key) || key.find('=') != std::string::npos || trimmed_key.empty() ||
      trimmed_key.front() == '[' || trimmed_key.front() == ';' || HasLineBreakOrZero(value)) {
    throw failure;
  }
  const std::optional<std::string> old_content = ReadForRewrite(path_);
  if (!old_content.has_value()) {
    throw failure;
  }
  const std::string_view old_lines = WithoutByteOrderMark(*old_content);
  std::vector<Line> lines = SplitLines(old_lines);
  // New lines take the line break of the file's first line; a new file gets line feeds.
  const std::size_t first_feed = old_content->find('\n');
  const std::string_view eol =
      first_feed != std::string::npos && first_feed > 0 && (*old_content)[first_feed - 1] == '\r'
          ? "\r\n"
          : "\n";
  const Place place = Find(lines, section, key);
  const std::string entry_line = std::string(trimmed_key) + "=" + EncodeValue(value);

  std::string content;
  content.reserve(old_content->size() + entry_line.size() + section.size() + 8);
  content.append(*old_content, 0, old_content->size() - old_lines.size());  // the mark, if any
  auto append_line = [&](std::string_view text, std::string_view ending) {
    content.append(text);
    content.append(FollowedBreak(ending, eol));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (place.entry == i) {
      // The key keeps its spelling in the file; only its value changes.
      append_line(std::string(Parse(lines[i].text).name) + "=" + EncodeValue(value),
                  lines[i].ending);
      continue;
    }
    const bool is_last = i + 1 == lines.size();
    if (place.section.has_value() && !place.entry.has_value() && i == place.last_line_of_section) {
      append_line(lines[i].text, lines[i].ending);
      append_line(entry_line, {});
      continue;
    }
    content.append(lines[i].text);
    content.append(is_last && !place.section.has_value() ? FollowedBreak(lines[i].ending, eol)
                                                         : lines[i].ending);
  }
  if (!place.section.has_value()) {
    std::string header = "[";
    header += Trim(section);
    header += ']';
    append_line(header, {});
    append_line(entry_line, {});
  }
  try {
    WriteFileReplacing(path_, content);
  } catch (const IoError&) {
    throw failure;
  }
}

}  // namespace tessellon::platform
