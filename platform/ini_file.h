#ifndef TESSELLON_PLATFORM_INI_FILE_H_
#define TESSELLON_PLATFORM_INI_FILE_H_

#include <string>

namespace tessellon::platform {

// A Windows-profile initialisation file ("[Section]" lines opening sections, "key=value"
// entries), read and written by these rules:
// - section and key names match regardless of ASCII letter case;
// - blanks around a section name, a key or a value are ignored;
// - a value enclosed in matching single or double quotation marks is read without them;
// - a value is read up to 2047 characters, and ends at a byte 0;
// - a missing file reads as having no entries; opening creates nothing;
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

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_INI_FILE_H_
