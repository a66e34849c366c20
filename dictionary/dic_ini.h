#ifndef TESSELLON_DICTIONARY_DIC_INI_H_
#define TESSELLON_DICTIONARY_DIC_INI_H_

// Where the dictionary files are found: Dic.ini (see dic_places.h for where it is), section
// "Files".
// Names are used exactly as written, with this file system's letter case: "Dic.ini" and the
// default "Full.Dic" must be spelt so, and a stored name matches only that file.

#include <string>

#include "platform/ini_file.h"

namespace tessellon::dictionary {

inline constexpr char kDicIniName[] = "Dic.ini";
inline constexpr char kFilesSection[] = "Files";
inline constexpr char kSmallDictionaryKey[] = "Small Dictionary";
inline constexpr char kMediumDictionaryKey[] = "Medium Dictionary";
inline constexpr char kLargeDictionaryKey[] = "Large Dictionary";
inline constexpr char kSmallDicDefault[] = "Small.Dic";
inline constexpr char kMediumDicDefault[] = "General.Dic";
inline constexpr char kLargeDicDefault[] = "Full.Dic";
inline constexpr char kLargeChooserTitle[] = "Select Large dictionary";
// The second line of the message when the chosen large dictionary cannot be stored in
// Dic.ini (the first is the write's error); the file is loaded all the same.
inline constexpr char kChoiceNotRemembered[] =
    "The choice of dictionary could not be remembered: it holds for this run only.";

struct DicIniPlace;

// Writes `name` as the "Large Dictionary" into the Dic.ini at `place`, making the user's
// configuration folder first where Dic.ini lives there; the file's other lines stay, and the
// file is replaced in one step. Throws platform::IoError when it cannot be written. The
// window's choice in the chooser and tessellon-dict use both write through here.
void WriteLargeDicName(const DicIniPlace& place, const std::string& name);

// The path of Dic.ini for a program in `program_dir` (ending in '/').
std::string DicIniPath(const std::string& program_dir);

// Reads Dic.ini once at the module start; the snapshot serves both dictionaries' lookups and
// the first LoadLargeDic after it.
const platform::IniFileSnapshot& ReadDicIniAtStart(const std::string& program_dir);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_INI_H_
