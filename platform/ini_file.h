#ifndef TESSELLON_PLATFORM_INI_FILE_H_
#define TESSELLON_PLATFORM_INI_FILE_H_

#include <cstddef>
#include <optional>
#include <string>

namespace tessellon::platform {

// A Windows-profile initialisation file ("[Section]" lines opening sections, "key=value"
// entries), read and written by these rules:
// - section and key names match regardless of ASCII letter case;
// - blanks around a section name, a key or a value are ignored;
// - a value enclosed in matching single or double quotation marks is read without them;
// - a value is read up to 2047 characters, and ends at a byte 0;
// - a missing file reads as having no entries; opening creates nothing;
// - so does a name that is no regular file (a FIFO, /dev/zero: never read or waited for), a
//   file of more than kMaxIniFileBytes, and one that cannot be read; rewriting one of the
//   last two is refused, since its lines would be lost;
// - a UTF-8 byte-order mark at the start of the file is passed over (a rewrite keeps it);
// - lines end at LF (a CR before it is part of the break), the last line also at a CR that
//   ends the file.
// Writing replaces the value of an existing key in place and keeps every other line as it was;
// it appends the key to its section, or a new section at the end, when missing, and creates
// the file when there is none. The file is replaced as a whole, never emptied first. Names
// given are trimmed of blanks too. New lines take the line break of the file's first line
// (line feeds in a new file). A value that reading would change (outer blanks, enclosing
// quotes) is written in double quotes, so it reads back as written; a line break or byte 0
// in a name or value, a key holding '=' or starting with ';' or '[', or a section name
// holding ']' cannot be stored and fails like an unwritable file.
// Larger files are no profile this program reads (a long comment may make one pass a
// mebibyte; 4 MiB bounds the memory and time a hostile file can take).
inline constexpr std::size_t kMaxIniFileBytes = std::size_t{4} << 20;

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }

  // The value of `key` in `section`, or `default_value` when the file, the section or the key
  // is missing. A key present with an empty value gives the empty string.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;

  // Throws IoError("Unable to write to " + Path()) when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
};

// The entries of an initialisation file as they stood when the snapshot was taken: the file
// is read once, by IniFile's rules, however many keys are looked up afterwards.
class IniFileSnapshot {
 public:
  explicit IniFileSnapshot(std::string path);

  const std::string& Path() const { return path_; }

  // As IniFile::ReadString, on the bytes read when the snapshot was taken.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;

 private:
  std::string path_;
  std::optional<std::string> content_;  // none: the file had no entries to give
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_INI_FILE_H_
