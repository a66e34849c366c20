// Fuzzing harness: the profile ini reader and writer on arbitrary bytes.
//
// Input: byte 0 is the section name's length (low 5 bits; bit 7: no file at all), byte 1 the
// key's length (low 5 bits), bytes 2-3 the value's length (little-endian, at most 4095);
// then the section name, the key and the value, and the rest is the file.
//
// Checks: reading is stable; a value that the writer refuses (a line break or byte 0 in a
// name or the value, '=' in the key, a key that is blank or starts with ';' or '[', ']' in
// the section name) raises IoError with the one message and leaves the file byte for byte
// (and creates none); any other value is written, reads back as written (up to 2047
// characters), every other key of the file reads as before, and writing it again changes no
// byte. A file that did not exist is created with just the section and the key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/ini_file.h"
#include "platform/io_error.h"

namespace tessellon::platform {
namespace {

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

std::string Folded(std::string_view s) { return LowerAscii(Trim(s)); }

bool HasBreakOrZero(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Whether the writer must refuse these names and value.
bool Refused(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view k = Trim(key);
  return HasBreakOrZero(section) || section.find(']') != std::string_view::npos ||
         HasBreakOrZero(key) || key.find('=') != std::string_view::npos || k.empty() ||
         k.front() == ';' || k.front() == '[' || HasBreakOrZero(value);
}

// The section and key names that the file's lines hold, a few dozen at most.
std::vector<std::pair<std::string, std::string>> NamesInFile(std::string_view content) {
  std::vector<std::pair<std::string, std::string>> names;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") {
    content.remove_prefix(3);  // a byte-order mark is no part of the first line
  }
  std::string section;
  std::size_t start = 0;
  while (start < content.size() && names.size() < 48) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      end = content.size();
    }
    std::string_view line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    line = Trim(line);
    if (line.empty() || line.front() == ';') {
      continue;
    }
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find(']'));
      section = std::string(Trim(name));
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      names.emplace_back(section, std::string(Trim(line.substr(0, equals))));
    }
  }
  return names;
}

bool Exists(const std::string& name) { return std::ifstream(name).good(); }

constexpr char kDefault[] = "\x01(default)";

}  // namespace
}  // namespace tessellon::platform

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::platform;
  if (size < 4) {
    return 0;
  }
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool no_file = (data[0] & 0x80) != 0;
  std::size_t section_length = data[0] & 0x1F;
  std::size_t key_length = data[1] & 0x1F;
  std::size_t value_length = (data[2] | (data[3] << 8)) & 0x0FFF;
  bytes.remove_prefix(4);
  const auto take = [&](std::size_t n) {
    const std::string_view part = bytes.substr(0, n);
    bytes.remove_prefix(part.size());
    return std::string(part);
  };
  const std::string section = take(section_length);
  const std::string key = take(key_length);
  const std::string value = take(value_length);
  const std::string content(no_file ? std::string_view() : bytes);

  const std::string path = tessellon::fuzz::ScratchFolder() + "Dic.ini";
  std::remove(path.c_str());
  if (!no_file) {
    tessellon::fuzz::WriteFile(path, content);
  }
  IniFile ini(path);

  // Every name of the file, the asked one, and two that are not there.
  auto names = NamesInFile(content);
  names.emplace_back(section, key);
  names.emplace_back(section, key + "\x02missing");
  names.emplace_back("\x02missing", key);
  std::vector<std::string> before;
  for (const auto& [s, k] : names) {
    before.push_back(ini.ReadString(s, k, kDefault));
    FUZZ_CHECK(before.back() == kDefault || before.back().size() <= 2047);
    FUZZ_CHECK_SAME(ini.ReadString(s, k, kDefault), before.back());
  }
  FUZZ_CHECK_SAME(before[before.size() - 2], kDefault);
  FUZZ_CHECK_SAME(before[before.size() - 1], kDefault);

  const bool refused = Refused(section, key, value);
  bool failed = false;
  try {
    ini.WriteString(section, key, value);
  } catch (const IoError& e) {
    failed = true;
    FUZZ_CHECK_SAME(e.what(), "Unable to write to " + path);
  }
  FUZZ_CHECK(failed == refused);
  if (failed) {
    if (no_file) {
      FUZZ_CHECK(!Exists(path));
    } else {
      FUZZ_CHECK_SAME(ReadWholeFile(path), content);
    }
    return 0;
  }

  const std::string written = ReadWholeFile(path);
  if (no_file) {
    const std::string_view v = value;
    const bool quoted =
        !v.empty() &&
        (IsBlank(v.front()) || IsBlank(v.back()) ||
         (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.front() == v.back()));
    FUZZ_CHECK_SAME(written, "[" + std::string(Trim(section)) + "]\n" + std::string(Trim(key)) +
                                 "=" + (quoted ? "\"" + value + "\"" : value) + "\n");
  }
  const std::string section_name = Folded(section);
  const std::string key_name = Folded(key);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& [s, k] = names[i];
    const std::string now = ini.ReadString(s, k, kDefault);
    if (Folded(s) == section_name && Folded(k) == key_name) {
      FUZZ_CHECK_SAME(now, std::string_view(value).substr(0, 2047));
    } else {
      FUZZ_CHECK_SAME(now, before[i]);
    }
  }
  // Written again, the same value changes nothing.
  ini.WriteString(section, key, value);
  FUZZ_CHECK_SAME(ReadWholeFile(path), written);
  return 0;
}
